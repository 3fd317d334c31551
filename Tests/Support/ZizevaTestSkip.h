// When a test may skip, and when a skip is a failure.
//
// GoogleTest reports every test of a suite whose SetUpTestSuite failed as skipped, and CTest counts a skipped
// test as not run: a suite whose shared peer cannot start would vanish from the count. The test main installs a
// listener that fails such tests instead, with the set-up's failure. A test skips only for a reason it names
// that the machine lacks (ZIZEVA_SKIP_UNLESS_INSTALLED, or GTEST_SKIP with the reason).
#pragma once

#include <gtest/gtest.h>

namespace ZizevaTest
{
	/**
	 * Whether every package and peer that scripts/setup.sh installs must be present: in CI (CI=true), where a
	 * test that finds one missing fails instead of skipping.
	 */
	bool MustHaveEverythingInstalled();

	/** Installs the listener that fails the tests GoogleTest skips because their suite's set-up failed. */
	void InstallSuiteSetUpFailureReporter();
}

/**
 * Skips the calling test when bInstalled is false, naming What (and how to install it); in CI the test fails
 * instead, since setup installs everything there.
 */
#define ZIZEVA_SKIP_UNLESS_INSTALLED(bInstalled, What) \
	if (bInstalled) \
	{ \
	} \
	else if (ZizevaTest::MustHaveEverythingInstalled()) \
	{ \
		FAIL() << What << " is missing, and in CI scripts/setup.sh installs it"; \
	} \
	else \
		GTEST_SKIP() << What << " is not installed"
