// Miscellaneous platform services: environment variables, GUID creation, CPU counts.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct FGuid;

struct CORE_API FPlatformMisc
{
	/** The value of an environment variable; empty when it is not set. */
	static FString GetEnvironmentVariable(const TCHAR* VariableName);

	/** Sets an environment variable of this process; an empty value removes it. */
	static void SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value);

	/** A new random GUID. */
	static void CreateGuid(FGuid& Result);

	static int32 NumberOfCores();
	static int32 NumberOfCoresIncludingHyperthreads();

	static const TCHAR* GetDefaultPathSeparator() { return TEXT("/"); }
	static const TCHAR* GetLineEnd() { return TEXT("\n"); }
	static const TCHAR* GetPlatformName() { return TEXT("Linux"); }

	/** Expands a leading "~" to the home folder. */
	static void NormalizePath(FString& InPath);

	static void RequestExit(bool Force, const TCHAR* CallSite = nullptr);
	static void LowLevelOutputDebugString(const TCHAR* Message);
	static bool IsDebuggerPresent() { return false; }
};
