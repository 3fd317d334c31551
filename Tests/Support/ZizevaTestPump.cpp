#include "ZizevaTestPump.h"

#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInGameThread.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

// The test support's build sets the scale (cmake/ZizevaSanitize.cmake); the benchmarks that compile this file
// themselves wait as the plain build does.
#ifndef ZIZEVA_TEST_TIME_SCALE
#define ZIZEVA_TEST_TIME_SCALE 1
#endif

namespace ZizevaTest
{
	namespace
	{
		double RealSeconds()
		{
			using namespace std::chrono;
			return duration<double>(steady_clock::now().time_since_epoch()).count();
		}

		constexpr double RealStep = 0.005;

		bool PumpUntilRealSeconds(TFunctionRef<bool()> Condition, double Seconds)
		{
			const double Deadline = RealSeconds() + Seconds;
			double Last = FPlatformTime::Seconds();
			while (true)
			{
				if (Condition())
				{
					return true;
				}
				if (RealSeconds() >= Deadline)
				{
					return Condition();
				}
				// Wait for queued work briefly rather than spinning; timers still tick at the step rate.
				FStandInGameThread::WaitForQueued(RealStep);
				const double Now = FPlatformTime::Seconds();
				FStandInGameThread::PumpOnce(static_cast<float>(Now - Last));
				Last = Now;
			}
		}
	}

	double WorkSeconds(double Seconds)
	{
		return Seconds * ZIZEVA_TEST_TIME_SCALE;
	}

	bool PumpUntil(TFunctionRef<bool()> Condition, double TimeoutSeconds)
	{
		return PumpUntilRealSeconds(Condition, WorkSeconds(TimeoutSeconds));
	}

	bool WaitWithoutAFrame(TFunctionRef<bool()> Condition, double TimeoutSeconds)
	{
		const double Deadline = RealSeconds() + WorkSeconds(TimeoutSeconds);
		while (!Condition())
		{
			if (RealSeconds() >= Deadline)
			{
				return Condition();
			}
			FPlatformProcess::SleepNoStats(0.001f);
		}
		return true;
	}

	void PumpFor(double Seconds)
	{
		PumpUntilRealSeconds([] { return false; }, Seconds);
	}

	void StepVirtual(double Seconds, double StepSeconds)
	{
		check(FStandInClock::IsVirtual());
		double Remaining = Seconds;
		FStandInGameThread::PumpOnce(0.0f);
		while (Remaining > 0.0)
		{
			const double Step = Remaining < StepSeconds ? Remaining : StepSeconds;
			FStandInClock::Advance(Step);
			FStandInGameThread::PumpOnce(static_cast<float>(Step));
			Remaining -= Step;
		}
	}

	bool StepVirtualUntil(TFunctionRef<bool()> Condition, double MaxSeconds, double StepSeconds)
	{
		check(FStandInClock::IsVirtual());
		double Elapsed = 0.0;
		FStandInGameThread::PumpOnce(0.0f);
		while (!Condition())
		{
			if (Elapsed >= MaxSeconds)
			{
				return false;
			}
			// Let worker threads hand their results over before time moves on.
			FStandInGameThread::WaitForQueued(RealStep);
			FStandInClock::Advance(StepSeconds);
			FStandInGameThread::PumpOnce(static_cast<float>(StepSeconds));
			Elapsed += StepSeconds;
		}
		return true;
	}

	FScopedVirtualClock::FScopedVirtualClock()
	{
		FStandInClock::EnableVirtual();
	}

	FScopedVirtualClock::~FScopedVirtualClock()
	{
		FStandInClock::DisableVirtual();
	}

	std::string TempParent(ETempDirPlace Place)
	{
		const char* Memory = "/dev/shm";
		std::error_code Ignored;
		if (Place == ETempDirPlace::Memory && std::filesystem::is_directory(Memory, Ignored) && access(Memory, W_OK | X_OK) == 0)
		{
			return Memory;
		}
		return std::filesystem::temp_directory_path().string();
	}

	FTempDir::FTempDir(ETempDirPlace Place)
	{
		std::string Template = (std::filesystem::path(TempParent(Place)) / "zizeva-test-XXXXXX").string();
		char* Made = mkdtemp(Template.data());
		check(Made != nullptr);
		Path = FString(UTF8_TO_TCHAR(Made)) + TEXT("/");
	}

	FTempDir::~FTempDir()
	{
		std::error_code Ignored;
		std::filesystem::remove_all(std::filesystem::path(std::string(TCHAR_TO_UTF8(*Path))), Ignored);
	}

	FScopedWorkingDirectory::FScopedWorkingDirectory(const FString& Dir)
		: Saved(UTF8_TO_TCHAR(std::filesystem::current_path().string().c_str()))
	{
		std::filesystem::path Deep(std::string(TCHAR_TO_UTF8(*Dir)));
		const std::filesystem::path Binary(std::string(TCHAR_TO_UTF8(FPlatformProcess::BaseDir())));
		for (auto Part = Binary.begin(); Part != Binary.end(); ++Part)
		{
			Deep /= "below";
		}
		std::filesystem::create_directories(Deep);
		std::filesystem::current_path(Deep);
	}

	FScopedWorkingDirectory::~FScopedWorkingDirectory()
	{
		std::error_code Ignored;
		std::filesystem::current_path(std::filesystem::path(std::string(TCHAR_TO_UTF8(*Saved))), Ignored);
	}

	FScopedFileSizeLimit::FScopedFileSizeLimit(uint64 Bytes)
	{
		rlimit Limit{};
		if (getrlimit(RLIMIT_FSIZE, &Limit) != 0)
		{
			return;
		}
		SavedCurrent = Limit.rlim_cur;
		SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
		bSaved = true;
		Limit.rlim_cur = static_cast<rlim_t>(Bytes);
		bSet = setrlimit(RLIMIT_FSIZE, &Limit) == 0;
	}

	FScopedFileSizeLimit::~FScopedFileSizeLimit()
	{
		rlimit Limit{};
		if (bSaved && getrlimit(RLIMIT_FSIZE, &Limit) == 0)
		{
			Limit.rlim_cur = static_cast<rlim_t>(SavedCurrent);
			setrlimit(RLIMIT_FSIZE, &Limit);
			std::signal(SIGXFSZ, SavedHandler);
		}
	}
}
