// Driving the game thread from tests: pump the core ticker and the game-thread queue until a condition
// holds, and step the virtual clock instead of sleeping.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

#include <string>

namespace ZizevaTest
{
	/**
	 * A bound on real work (a peer's answer, a worker thread's result, a child process) that takes Seconds in the
	 * plain build: Seconds there, and as many times longer in a sanitizer build as that build runs slower
	 * (ZIZEVA_TEST_TIME_SCALE, cmake/ZizevaSanitize.cmake), so that the bound holds there too.
	 */
	double WorkSeconds(double Seconds);

	/**
	 * Pumps the game thread (queued tasks, then the core ticker) in real time until Condition holds or
	 * TimeoutSeconds pass, stretched as WorkSeconds stretches them. For work that a real peer or a worker thread
	 * finishes. Returns Condition's last value.
	 */
	bool PumpUntil(TFunctionRef<bool()> Condition, double TimeoutSeconds = 10.0);

	/**
	 * Waits in real time, running nothing of the game thread, until Condition holds or TimeoutSeconds pass,
	 * stretched as WorkSeconds stretches them. For what another thread finishes while no frame runs (an answer
	 * the HTTP module queues for the game thread, a request's status). Returns Condition's last value.
	 */
	bool WaitWithoutAFrame(TFunctionRef<bool()> Condition, double TimeoutSeconds = 20.0);

	/** Pumps the game thread in real time for Seconds, whatever happens. For "nothing more arrives" checks. */
	void PumpFor(double Seconds);

	/**
	 * Advances the virtual clock by Seconds in steps of at most StepSeconds, pumping after each step, so
	 * that timers fire in order. The virtual clock must be on (see FScopedVirtualClock).
	 */
	void StepVirtual(double Seconds, double StepSeconds = 0.01);

	/**
	 * Steps the virtual clock until Condition holds or MaxSeconds of virtual time pass; returns Condition's
	 * last value. Work queued by worker threads is waited for in real time between steps.
	 */
	bool StepVirtualUntil(TFunctionRef<bool()> Condition, double MaxSeconds, double StepSeconds = 0.01);

	/** Turns the virtual clock on for its lifetime. */
	class FScopedVirtualClock
	{
	public:
		FScopedVirtualClock();
		~FScopedVirtualClock();
		FScopedVirtualClock(const FScopedVirtualClock&) = delete;
		FScopedVirtualClock& operator=(const FScopedVirtualClock&) = delete;
	};

	/** Where a FTempDir lies. */
	enum class ETempDirPlace
	{
		/** The system's temporary folder. */
		TempFolder,
		/** The machine's shared memory folder (/dev/shm) when it has one that this user can write, else the temporary
		 *  folder: files whose flush to disk must not be measured, as another program that keeps the disk busy can hold
		 *  a flush for a second. */
		Memory,
	};

	/** The folder that a temporary folder of Place is made in. */
	std::string TempParent(ETempDirPlace Place);

	/** A fresh, empty directory, removed with everything in it at the end. */
	class FTempDir
	{
	public:
		explicit FTempDir(ETempDirPlace Place = ETempDirPlace::TempFolder);
		~FTempDir();
		FTempDir(const FTempDir&) = delete;
		FTempDir& operator=(const FTempDir&) = delete;

		/** The directory, with a trailing slash. */
		const FString& GetPath() const { return Path; }

		/** A path inside the directory. */
		FString File(const FString& Name) const { return Path + Name; }

	private:
		FString Path;
	};

	/**
	 * Makes a folder below Dir the process's working directory for its lifetime, so that a test of relative paths
	 * runs elsewhere than in the binary's folder. The folder lies deeper than the binary's, so that a path taken
	 * from the binary's folder ("../../tmp/x") names another place from there.
	 */
	class FScopedWorkingDirectory
	{
	public:
		explicit FScopedWorkingDirectory(const FString& Dir);
		~FScopedWorkingDirectory();
		FScopedWorkingDirectory(const FScopedWorkingDirectory&) = delete;
		FScopedWorkingDirectory& operator=(const FScopedWorkingDirectory&) = delete;

	private:
		FString Saved;
	};

	/**
	 * Caps the size of every file the process writes (RLIMIT_FSIZE) at Bytes for its lifetime, so that a write
	 * beyond it fails (EFBIG) as on a full disk; SIGXFSZ is ignored meanwhile, so the write fails instead of the
	 * process. IsSet is false when the limit could not be set.
	 */
	class FScopedFileSizeLimit
	{
	public:
		explicit FScopedFileSizeLimit(uint64 Bytes);
		~FScopedFileSizeLimit();
		FScopedFileSizeLimit(const FScopedFileSizeLimit&) = delete;
		FScopedFileSizeLimit& operator=(const FScopedFileSizeLimit&) = delete;

		bool IsSet() const { return bSet; }

	private:
		uint64 SavedCurrent = 0;
		void (*SavedHandler)(int) = nullptr;
		bool bSaved = false;
		bool bSet = false;
	};
}
