// Facts about the running application.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Guid.h"

// Answers questions about the running process through static members alone, so no instance is
// needed. The mode queries are fixed inline: callers see a development editor that is neither a
// game nor installed and can render neither images nor audio. Project name, unattended state,
// current time and delta time come with setters.
class CORE_API FApp
{
public:
	/** The project's name ("" when none is set). */
	static const TCHAR* GetProjectName();
	static bool HasProjectName();
	static void SetProjectName(const TCHAR* InProjectName);

	static const TCHAR* GetName() { return TEXT("UnrealEditor"); }
	static const TCHAR* GetBuildVersion();
	static FString GetBranchName();
	static int32 GetEngineIsPromotedBuild() { return 0; }
	// __DATE__ expands when the including source file is compiled, so this is that compile's date,
	// not the time of the call.
	static FString GetBuildDate() { return FString(TEXT(__DATE__)); }
	static const TCHAR* GetBuildConfiguration() { return TEXT("Development"); }

	static FGuid GetInstanceId();
	static FGuid GetSessionId();
	static FString GetInstanceName();

	/** True when run with -unattended (no one to answer dialogs). */
	static bool IsUnattended();
	static void SetUnattended(bool bInUnattended);

	static bool IsGame() { return false; }
	static bool IsInstalled() { return false; }
	static bool IsEngineInstalled() { return false; }
	static bool CanEverRender() { return false; }
	static bool CanEverRenderAudio() { return false; }
	static bool IsBenchmarking() { return false; }
	static bool UseFixedTimeStep() { return false; }

	static double GetCurrentTime();
	static void SetCurrentTime(double Seconds);
	static double GetDeltaTime();
	static void SetDeltaTime(double Seconds);
};
