#include <gtest/gtest.h>

#include "StandIn/StandInGameThread.h"

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
	// The thread that starts the engine is the game thread; in a test program that is the main thread.
	FStandInGameThread::MarkCurrentThread();

	// Per-user settings (sealing keys, preferences) go to a folder of this run, never the real home. A death
	// test's child (this program started again by GoogleTest) uses its parent's folder, which the parent removes.
	bool bDeathTestChild = false;
	for (int Index = 1; Index < argc; ++Index)
	{
		bDeathTestChild = bDeathTestChild || std::string(argv[Index]).rfind("--gtest_internal_run_death_test", 0) == 0;
	}
	std::string ConfigHome;
	if (!bDeathTestChild)
	{
		ConfigHome = (std::filesystem::temp_directory_path() / "zizeva-test-config-XXXXXX").string();
		if (mkdtemp(ConfigHome.data()) != nullptr)
		{
			setenv("XDG_CONFIG_HOME", ConfigHome.c_str(), 1);
		}
		else
		{
			ConfigHome.clear();
		}
	}

	::testing::InitGoogleTest(&argc, argv);
	const int Result = RUN_ALL_TESTS();

	if (!ConfigHome.empty())
	{
		std::error_code Ignored;
		std::filesystem::remove_all(ConfigHome, Ignored);
	}
	return Result;
}
