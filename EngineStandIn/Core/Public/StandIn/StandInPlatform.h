// Settings of the platform layer that the host or a test chooses: the project folder and what opening a URL does.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"

struct CORE_API FStandInPlatform
{
	/**
	 * Sets the project folder (made absolute, trailing slash added). FPaths::ProjectDir() and the folders under
	 * it follow, and so do the ini file names (GEngineIni, GEditorPerProjectIni, ...). Default: the current folder.
	 */
	static void SetProjectDir(const FString& Dir);

	/** Sets the engine folder that FPaths::EngineDir() reports. Default: "Engine/" under the project folder. */
	static void SetEngineDir(const FString& Dir);

	/**
	 * Receives FPlatformProcess::LaunchURL calls: the URL and parameters; a non-empty returned text is the
	 * error handed back to the caller. An unset handler (the default) runs nothing and reports no error.
	 */
	using FLaunchURLHandler = TFunction<FString(const FString& URL, const FString& Parms)>;

	/** Installs a handler; returns the previous one. */
	static FLaunchURLHandler SetLaunchURLHandler(FLaunchURLHandler Handler);
};
