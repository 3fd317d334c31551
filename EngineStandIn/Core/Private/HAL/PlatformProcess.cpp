/*
 * Supplies events, sleeping, per-user directories, executable details and URL launching on top of
 * the C++ thread library and POSIX calls. FEventRef obtains its event from GetSynchEventFromPool
 * and gives it back in its destructor. The directory methods read the environment first and fall
 * back to paths under HomeDir, then pass the finished string to StandIn::Intern for the pointer
 * they return. LaunchURL opens nothing itself: it forwards to the handler installed through
 * SetLaunchURLHandler, which both reach through the mutex-guarded FLaunchState.
 */
#include "HAL/PlatformProcess.h"

#include "HAL/Event.h"
#include "HAL/PlatformMisc.h"
#include "StandIn/StandInInternal.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInStringUtil.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

namespace
{
	// An event made of a flag, a mutex and a condition variable. A manual-reset event stays
	// signalled until Reset; an auto-reset event is cleared by the Wait that succeeds on it.
	class FEventStd final : public FEvent
	{
	public:
		virtual bool Create(bool bInIsManualReset = false) override
		{
			// Written without the lock, so Create has to run before another thread can see the
			// event, as it does in GetSynchEventFromPool.
			bManualReset = bInIsManualReset;
			return true;
		}

		virtual bool IsManualReset() override { return bManualReset; }

		// The wake is given with the lock held: a waiter may return from Wait as soon as it sees the flag (on a spurious
		// wake-up or its timeout) and free the event at once, as an FEventRef on its stack does, so nothing of the event
		// may be touched after the lock is let go.
		virtual void Trigger() override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bSignalled = true;
			if (bManualReset)
			{
				Signal.notify_all();
			}
			else
			{
				Signal.notify_one();
			}
		}

		virtual void Reset() override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bSignalled = false;
		}

		virtual bool Wait(uint32 WaitTime, const bool bIgnoreThreadIdleStats = false) override
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			// Testing the flag covers spurious wake-ups and also a Trigger that came before the
			// Wait.
			const auto IsSignalled = [this]() { return bSignalled; };
			bool bResult;
			// The largest uint32 means wait without limit. A WaitTime of 0 polls: it tests the
			// flag and returns at once.
			if (WaitTime == 0xffffffffu)
			{
				Signal.wait(Lock, IsSignalled);
				bResult = true;
			}
			else
			{
				bResult = Signal.wait_for(Lock, std::chrono::milliseconds(WaitTime), IsSignalled);
			}
			// The signal is consumed under the same lock that saw it, so one Trigger lets one
			// waiter through. Two Triggers before a Wait count as one, because the flag holds no
			// count.
			if (bResult && !bManualReset)
			{
				bSignalled = false;
			}
			return bResult;
		}

	private:
		std::mutex Mutex;
		std::condition_variable Signal;
		bool bSignalled = false;
		bool bManualReset = false;
	};

	struct FLaunchState
	{
		std::mutex Mutex;
		FStandInPlatform::FLaunchURLHandler Handler;

		static FLaunchState& Get()
		{
			// Allocated once and never deleted, so it stays valid for calls made while static
			// objects are being destroyed at exit.
			static FLaunchState* State = new FLaunchState();
			return *State;
		}
	};

	std::u16string WithTrailingSlash(std::u16string Dir)
	{
		// "/a" becomes "/a/", "/a/" is unchanged and an empty string becomes "/".
		if (Dir.empty() || Dir.back() != u'/')
		{
			Dir.push_back(u'/');
		}
		return Dir;
	}

	std::u16string HomeDir()
	{
		// Tries HOME, then the password database, then "/tmp", so the result is never empty.
		std::u16string Home = StandIn::ToStd(FPlatformMisc::GetEnvironmentVariable(TEXT("HOME")));
		if (Home.empty())
		{
			if (const passwd* Entry = getpwuid(getuid()))
			{
				Home = StandIn::FromUtf8(Entry->pw_dir ? Entry->pw_dir : "");
			}
		}
		return Home.empty() ? std::u16string(u"/tmp") : Home;
	}

	std::u16string ExecutablePath()
	{
		char Buffer[PATH_MAX];
		// readlink writes no terminating zero, so the string is built from the returned length.
		// Failure gives an empty path, which BaseDir and ExecutableName must cope with.
		const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
		return Length > 0 ? StandIn::FromUtf8(std::string_view(Buffer, (size_t)Length)) : std::u16string();
	}
}

void FPlatformProcess::Sleep(float Seconds)
{
	SleepNoStats(Seconds);
}

void FPlatformProcess::SleepNoStats(float Seconds)
{
	// Zero and negative times give up the rest of the time slice instead of sleeping.
	if (Seconds > 0.0f)
	{
		std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
	}
	else
	{
		std::this_thread::yield();
	}
}

void FPlatformProcess::SleepInfinite()
{
	for (;;)
	{
		// pause returns after a signal handler has run, hence the loop around it.
		pause();
	}
}

FEvent* FPlatformProcess::GetSynchEventFromPool(bool bIsManualReset)
{
	// Each call allocates a new event, which the caller must hand to ReturnSynchEventToPool.
	FEvent* Event = new FEventStd();
	Event->Create(bIsManualReset);
	return Event;
}

void FPlatformProcess::ReturnSynchEventToPool(FEvent* Event)
{
	// The event is destroyed, not kept for reuse, so no thread may still be waiting on it.
	delete Event;
}

FEventRef::FEventRef(EEventMode Mode)
	: Event(FPlatformProcess::GetSynchEventFromPool(Mode == EEventMode::ManualReset))
{
}

FEventRef::~FEventRef()
{
	FPlatformProcess::ReturnSynchEventToPool(Event);
}

const TCHAR* FPlatformProcess::UserSettingsDir()
{
	const std::u16string Xdg = StandIn::ToStd(FPlatformMisc::GetEnvironmentVariable(TEXT("XDG_CONFIG_HOME")));
	// A relative path is ignored and the default under the home directory is used instead.
	if (!Xdg.empty() && Xdg[0] == u'/')
	{
		// The path is a local string, so a pointer into it would dangle; Intern provides the one
		// to return.
		return StandIn::Intern(WithTrailingSlash(Xdg));
	}
	return StandIn::Intern(WithTrailingSlash(HomeDir()) + u".config/");
}

const TCHAR* FPlatformProcess::UserDir()
{
	const std::u16string Xdg = StandIn::ToStd(FPlatformMisc::GetEnvironmentVariable(TEXT("XDG_DOCUMENTS_DIR")));
	if (!Xdg.empty() && Xdg[0] == u'/')
	{
		return StandIn::Intern(WithTrailingSlash(Xdg));
	}
	return StandIn::Intern(WithTrailingSlash(HomeDir()) + u"Documents/");
}

const TCHAR* FPlatformProcess::UserHomeDir()
{
	return StandIn::Intern(WithTrailingSlash(HomeDir()));
}

const TCHAR* FPlatformProcess::UserTempDir()
{
	const std::u16string Tmp = StandIn::ToStd(FPlatformMisc::GetEnvironmentVariable(TEXT("TMPDIR")));
	// Unlike the XDG variables above, TMPDIR is accepted even when it is relative.
	return StandIn::Intern(WithTrailingSlash(Tmp.empty() ? std::u16string(u"/tmp") : Tmp));
}

const TCHAR* FPlatformProcess::BaseDir()
{
	std::u16string Path = ExecutablePath();
	const size_t Slash = Path.rfind(u'/');
	// Keeps the slash: "/opt/app/tool" gives "/opt/app/". Without a known path the result is "./".
	Path = Slash == std::u16string::npos ? std::u16string(u"./") : Path.substr(0, Slash + 1);
	return StandIn::Intern(Path);
}

const TCHAR* FPlatformProcess::ExecutableName(bool bRemoveExtension)
{
	std::u16string Path = ExecutablePath();
	const size_t Slash = Path.rfind(u'/');
	if (Slash != std::u16string::npos)
	{
		Path = Path.substr(Slash + 1);
	}
	if (bRemoveExtension)
	{
		const size_t Dot = Path.rfind(u'.');
		// Only the last extension goes, so "tool.x.bin" becomes "tool.x". A dot in first place is
		// kept, or ".tool" would end up empty.
		if (Dot != std::u16string::npos && Dot > 0)
		{
			Path = Path.substr(0, Dot);
		}
	}
	return StandIn::Intern(Path);
}

uint32 FPlatformProcess::GetCurrentProcessId()
{
	return (uint32)getpid();
}

const TCHAR* FPlatformProcess::ComputerName()
{
	// Zero-filled and passed one byte short, so the name is terminated even if gethostname cuts it
	// off.
	char Buffer[256] = {};
	if (gethostname(Buffer, sizeof(Buffer) - 1) != 0)
	{
		return TEXT("localhost");
	}
	return StandIn::Intern(StandIn::FromUtf8(Buffer));
}

const TCHAR* FPlatformProcess::UserName(bool bOnlyAlphaNumeric)
{
	std::u16string Name;
	if (const passwd* Entry = getpwuid(getuid()))
	{
		Name = StandIn::FromUtf8(Entry->pw_name ? Entry->pw_name : "");
	}
	if (bOnlyAlphaNumeric)
	{
		std::u16string Filtered;
		for (char16_t C : Name)
		{
			// Only ASCII letters and digits pass, so "a.b-1" becomes "ab1" and a name without any
			// becomes empty.
			if ((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9'))
			{
				Filtered.push_back(C);
			}
		}
		Name = Filtered;
	}
	return StandIn::Intern(Name);
}

void FPlatformProcess::LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error)
{
	if (Error)
	{
		Error->Empty();
	}
	FStandInPlatform::FLaunchURLHandler Handler;
	{
		FLaunchState& State = FLaunchState::Get();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		// The handler is copied under the lock and called after its release, so it may itself call
		// SetLaunchURLHandler without deadlock.
		Handler = State.Handler;
	}
	// With no handler the call does nothing, and Error has already been emptied.
	if (!Handler)
	{
		return;
	}
	const FString Result = Handler(FString(URL ? URL : TEXT("")), FString(Parms ? Parms : TEXT("")));
	if (Error)
	{
		*Error = Result;
	}
}

bool FPlatformProcess::CanLaunchURL(const TCHAR* URL)
{
	// Tests for a null pointer only; an empty string passes, and so does a URL when no handler is
	// installed.
	return URL != nullptr;
}

FStandInPlatform::FLaunchURLHandler FStandInPlatform::SetLaunchURLHandler(FLaunchURLHandler Handler)
{
	FLaunchState& State = FLaunchState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	// The old handler is returned so that a caller can put it back later.
	FLaunchURLHandler Previous = MoveTemp(State.Handler);
	State.Handler = MoveTemp(Handler);
	return Previous;
}
