// A lock that every test program on the machine shares by name, for a resource of the machine that tests must use in
// turn: a fixed port the system under test listens on. Copies of the suite run side by side (two CI jobs on one
// runner, a developer's run beside CI), and CTest's RESOURCE_LOCK orders the tests of one run only.
#pragma once

#include <string>

namespace ZizevaTest
{
	/**
	 * Holds the machine-wide lock Name while it lives, waiting for the test program that holds it now: a file lock
	 * (flock) on /tmp/zizeva-test-<Name>.lock. The place is fixed, whatever TMPDIR says, since each copy of the suite
	 * may have a TMPDIR of its own. The lock goes with the process that holds it, however that process ends. Locks of
	 * one name in one process nest: the first takes the file lock, the last lets it go. IsHeld() is false, with
	 * GetError() saying why, when the lock file cannot be opened or locked, or when another program still holds it
	 * after WaitSeconds (GetError() then names that program).
	 */
	class FMachineLock
	{
	public:
		explicit FMachineLock(const char* Name, double WaitSeconds = GetDefaultWaitSeconds());
		~FMachineLock();
		FMachineLock(const FMachineLock&) = delete;
		FMachineLock& operator=(const FMachineLock&) = delete;

		bool IsHeld() const { return bHeld; }
		const std::string& GetError() const { return Error; }

		/** The lock file of Name. */
		static std::string PathOf(const char* Name);

		/**
		 * How long a lock waits for the program that holds it: 120 s in the plain build, stretched as WorkSeconds
		 * stretches bounds on real work, so well under the CTest time-out of a test case (300 s, stretched alike) that
		 * a hung holder would otherwise end, and long enough for copies of the suite to take their turns.
		 */
		static double GetDefaultWaitSeconds();

	private:
		std::string Name;
		bool bHeld = false;
		std::string Error;
	};

	/** The sign-in's callback ports (47391-47395): every test that starts a browser sign-in holds it. */
	inline constexpr const char* SignInPortsLock = "sign-in-callback-ports";
}
