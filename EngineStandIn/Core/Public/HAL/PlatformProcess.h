// Process-level services: sleeping, events, well-known user folders and opening URLs.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FEvent;

struct CORE_API FPlatformProcess
{
	static void Sleep(float Seconds);
	static void SleepNoStats(float Seconds);
	static void SleepInfinite();

	/** An event from the pool; give it back with ReturnSynchEventToPool. */
	static FEvent* GetSynchEventFromPool(bool bIsManualReset = false);
	static void ReturnSynchEventToPool(FEvent* Event);

	/** The per-user settings folder ($XDG_CONFIG_HOME, else ~/.config), with a trailing slash. */
	static const TCHAR* UserSettingsDir();

	/** The user's documents folder (~/Documents), with a trailing slash. */
	static const TCHAR* UserDir();

	/** The home folder, with a trailing slash. */
	static const TCHAR* UserHomeDir();

	/** The temporary folder ($TMPDIR, else /tmp), with a trailing slash. */
	static const TCHAR* UserTempDir();

	/** The folder of the running executable, with a trailing slash. */
	static const TCHAR* BaseDir();

	static const TCHAR* ExecutableName(bool bRemoveExtension = true);
	static uint32 GetCurrentProcessId();
	static const TCHAR* ComputerName();
	static const TCHAR* UserName(bool bOnlyAlphaNumeric = true);

	/**
	 * Opens a URL in the system browser. Here the request goes to the handler a test or the host installed;
	 * without one nothing is run. A failure is reported through Error (when given).
	 */
	static void LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error);

	/** Whether LaunchURL would be handled. */
	static bool CanLaunchURL(const TCHAR* URL);
};
