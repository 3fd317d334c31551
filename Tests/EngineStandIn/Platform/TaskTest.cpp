// UE::Tasks: a launched task runs on a worker thread, hands back its result, and can be waited for with a
// time limit.
#include "HAL/PlatformTLS.h"
#include "Misc/Timespan.h"
#include "Tasks/Task.h"

#include <gtest/gtest.h>

#include <future>

TEST(Tasks, RunOnAWorkerAndHandBackTheirResult)
{
	const uint32 GameThread = FPlatformTLS::GetCurrentThreadId();
	UE::Tasks::TTask<uint32> Task = UE::Tasks::Launch(TEXT("ThreadId"), []() { return FPlatformTLS::GetCurrentThreadId(); });
	EXPECT_TRUE(Task.IsValid());
	EXPECT_NE(Task.GetResult(), GameThread);
	EXPECT_TRUE(Task.IsCompleted());

	const UE::Tasks::FTask None;
	EXPECT_FALSE(None.IsValid());
	EXPECT_TRUE(None.IsCompleted());
	EXPECT_TRUE(None.Wait(FTimespan::Zero()));
}

TEST(Tasks, ATimedWaitReportsWhetherTheTaskFinished)
{
	std::promise<void> Release;
	std::shared_future<void> Released = Release.get_future().share();
	UE::Tasks::TTask<void> Task = UE::Tasks::Launch(TEXT("Held"), [Released]() { Released.wait(); });
	EXPECT_FALSE(Task.Wait(FTimespan::FromMilliseconds(1.0)));
	EXPECT_FALSE(Task.IsCompleted());
	Release.set_value();
	EXPECT_TRUE(Task.Wait(FTimespan::FromSeconds(60.0)));
	EXPECT_TRUE(Task.IsCompleted());
}
