#include <gtest/gtest.h>

#include "StandIn/StandInGameThread.h"
#include "Containers/StringConv.h"
#include "StandIn/StandInModules.h"
#include "StandIn/StandInPlatform.h"
#include "ZizevaTestPump.h"
#include "ZizevaTestSkip.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
	/**
	 * Fails the test in which a module was loaded off the game thread: the engine logs that (and
	 * LoadModuleChecked ensures), so code that does it is wrong even where the stand-in lets it pass.
	 */
	class FModuleLoadThreadCheck : public ::testing::EmptyTestEventListener
	{
	public:
		void OnTestStart(const ::testing::TestInfo&) override
		{
			FStandInModules::TakeLoadsOffGameThread();
		}

		void OnTestEnd(const ::testing::TestInfo&) override
		{
			for (const FString& Name : FStandInModules::TakeLoadsOffGameThread())
			{
				ADD_FAILURE() << "module '" << TCHAR_TO_UTF8(*Name) << "' was loaded off the game thread; load it on the game thread and get it on workers";
			}
		}
	};
}

int main(int argc, char** argv)
{
	// The thread that starts the engine is the game thread; in a test program that is the main thread.
	FStandInGameThread::MarkCurrentThread();
	// The engine may collect garbage at the end of any frame: every pump of the game thread collects, so that an
	// object that nothing holds is gone at the next frame, as it may be in the editor.
	FStandInGameThread::SetCollectGarbageEveryFrame(true);

	// Per-user settings (sealing keys, preferences) go to a folder of this run, never the real home, in memory: the
	// flush of a sealing key's first write, on the game thread during a sign-in, is not what a test measures, and a
	// disk that other programs keep busy can hold it for a second. A death test's child (this program started again by
	// GoogleTest) uses its parent's folder, which the parent removes.
	bool bDeathTestChild = false;
	for (int Index = 1; Index < argc; ++Index)
	{
		bDeathTestChild = bDeathTestChild || std::string(argv[Index]).rfind("--gtest_internal_run_death_test", 0) == 0;
	}
	std::string ConfigHome;
	// The project folder (Saved/, Config/) is this run's own too: test programs run side by side, and two runs
	// sharing the working directory's Saved/ folder would delete each other's render output.
	std::string ProjectDir;
	if (!bDeathTestChild)
	{
		ConfigHome = (std::filesystem::path(ZizevaTest::TempParent(ZizevaTest::ETempDirPlace::Memory)) / "zizeva-test-config-XXXXXX").string();
		if (mkdtemp(ConfigHome.data()) != nullptr)
		{
			setenv("XDG_CONFIG_HOME", ConfigHome.c_str(), 1);
		}
		else
		{
			ConfigHome.clear();
		}
		ProjectDir = (std::filesystem::temp_directory_path() / "zizeva-test-project-XXXXXX").string();
		if (mkdtemp(ProjectDir.data()) != nullptr)
		{
			FStandInPlatform::SetProjectDir(FString(UTF8_TO_TCHAR(ProjectDir.c_str())));
		}
		else
		{
			ProjectDir.clear();
		}
	}

	::testing::InitGoogleTest(&argc, argv);
	ZizevaTest::InstallSuiteSetUpFailureReporter();
	::testing::UnitTest::GetInstance()->listeners().Append(new FModuleLoadThreadCheck());
	const int Result = RUN_ALL_TESTS();

	for (const std::string& Dir : {ConfigHome, ProjectDir})
	{
		if (!Dir.empty())
		{
			std::error_code Ignored;
			std::filesystem::remove_all(Dir, Ignored);
		}
	}
	return Result;
}
