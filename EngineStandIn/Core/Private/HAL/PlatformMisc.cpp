/*
 * Wraps C library and Linux calls for environment access, GUID creation, core counts, path
 * expansion, process exit and raw debug output. Strings are converted to UTF-8 on the way into the
 * C library and back again on return. NormalizePath depends on FPlatformProcess::UserHomeDir,
 * which reads HOME through GetEnvironmentVariable here, so a changed HOME affects the next
 * expansion.
 */
#include "HAL/PlatformMisc.h"

#include "CoreGlobals.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Guid.h"
#include "StandIn/StandInStringUtil.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <sys/random.h>
#include <unistd.h>

FString FPlatformMisc::GetEnvironmentVariable(const TCHAR* VariableName)
{
	if (!VariableName || !*VariableName)
	{
		return FString();
	}
	// An unset variable and one set to an empty string both come back as an empty string.
	const char* Value = std::getenv(StandIn::ToUtf8(StandIn::ToStd(VariableName)).c_str());
	return Value ? StandIn::FStringFromUtf8(Value) : FString();
}

void FPlatformMisc::SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value)
{
	if (!VariableName || !*VariableName)
	{
		return;
	}
	const std::string Name = StandIn::ToUtf8(StandIn::ToStd(VariableName));
	// A null or empty value removes the variable instead of storing an empty one.
	if (!Value || !*Value)
	{
		unsetenv(Name.c_str());
	}
	else
	{
		setenv(Name.c_str(), StandIn::ToUtf8(StandIn::ToStd(Value)).c_str(), 1);
	}
}

void FPlatformMisc::CreateGuid(FGuid& Result)
{
	// The kernel's generator: as strong as the crypto library's, without its per-call set-up cost.
	uint32 Parts[4];
	// A failed or short read discards what arrived, and all four words are drawn again from the
	// fallback.
	if (getrandom(Parts, sizeof(Parts), 0) != (ssize_t)sizeof(Parts))
	{
		std::random_device Device;
		for (uint32& Part : Parts)
		{
			Part = Device();
		}
	}
	Result = FGuid(Parts[0], Parts[1], Parts[2], Parts[3]);
}

int32 FPlatformMisc::NumberOfCores()
{
	const unsigned Count = std::thread::hardware_concurrency();
	// hardware_concurrency may report 0 when the count is unknown; callers get at least 1.
	return Count > 0 ? (int32)Count : 1;
}

int32 FPlatformMisc::NumberOfCoresIncludingHyperthreads()
{
	return NumberOfCores();
}

void FPlatformMisc::NormalizePath(FString& InPath)
{
	std::u16string Path = StandIn::ToStd(InPath);
	// Expands "~" and "~/x" only; "~name/x" stays as it is.
	if (!Path.empty() && Path[0] == u'~' && (Path.size() == 1 || Path[1] == u'/'))
	{
		std::u16string Home = StandIn::ToStd(FPlatformProcess::UserHomeDir());
		// UserHomeDir ends in a slash and the rest of the path begins with one: "/home/u/" and
		// "~/a" must give "/home/u/a".
		if (!Home.empty() && Home.back() == u'/')
		{
			Home.pop_back();
		}
		Path = Home + Path.substr(1);
		InPath = StandIn::ToFString(Path);
	}
}

void FPlatformMisc::RequestExit(bool Force, const TCHAR* CallSite)
{
	if (Force)
	{
		// _Exit runs no atexit handlers or static destructors and need not flush streams, so
		// stderr is flushed by hand.
		std::fflush(stderr);
		std::_Exit(1);
	}
	RequestEngineExit(CallSite ? CallSite : TEXT("FPlatformMisc::RequestExit"));
}

void FPlatformMisc::LowLevelOutputDebugString(const TCHAR* Message)
{
	if (Message)
	{
		const std::string Text = StandIn::ToUtf8(StandIn::ToStd(Message));
		std::fwrite(Text.data(), 1, Text.size(), stderr);
	}
}
