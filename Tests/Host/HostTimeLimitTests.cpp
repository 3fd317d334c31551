// The job's time limit and its wait for a first host command, from what the command line gives: the wait comes at the
// end of the job, so a limit not given leaves room for it, a wait not given fits in a limit given, and a pair given
// that cannot hold the wait is refused. The tests' controls of the run's other waits only ever shorten them.
#include <gtest/gtest.h>

#include "HostJob.h"
#include "HostTimeLimit.h"
#include "ZizevaSessionTestSupport.h"

TEST(HostTimeLimit, TheLimitLeavesRoomForTheWaitForCommands)
{
	struct FCase
	{
		const char* Name;
		bool bTimeoutGiven;
		double Timeout;
		bool bWaitGiven;
		double Wait;
		bool bOk;
		double ExpectedTimeout;
		double ExpectedWait;
	};
	const FCase Cases[] = {
		{"neither given", false, 0.0, false, 0.0, true, 315.0, 15.0},
		{"the longest wait alone: the default limit comes after it", false, 0.0, true, 600.0, true, 900.0, 600.0},
		{"no wait alone", false, 0.0, true, 0.0, true, 300.0, 0.0},
		{"a wait with a fraction alone", false, 0.0, true, 2.5, true, 302.5, 2.5},
		{"the shortest limit alone: the default wait would not fit", true, 10.0, false, 0.0, true, 10.0, 0.0},
		{"a short limit alone shortens the default wait", true, 20.0, false, 0.0, true, 20.0, 10.0},
		{"a limit alone that holds the default wait", true, 25.0, false, 0.0, true, 25.0, 15.0},
		{"a long limit alone", true, 3600.0, false, 0.0, true, 3600.0, 15.0},
		{"both, the limit 10 s past the wait", true, 30.0, true, 20.0, true, 30.0, 20.0},
		{"both, the shortest limit and no wait", true, 10.0, true, 0.0, true, 10.0, 0.0},
		{"both, a limit shorter than the wait", true, 10.0, true, 20.0, false, 0.0, 0.0},
		{"both, the limit as long as the wait", true, 20.0, true, 20.0, false, 0.0, 0.0},
		{"both, the limit less than 10 s past the wait", true, 29.5, true, 20.0, false, 0.0, 0.0},
		{"both, the default limit with the longest wait", true, 300.0, true, 600.0, false, 0.0, 0.0},
		{"both, the shortest limit with a fraction of a wait", true, 10.0, true, 0.5, false, 0.0, 0.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FHostTimeLimit::FLimits Limits;
		Limits.TimeoutSeconds = -1.0;
		Limits.CommandWaitSeconds = -1.0;
		const bool bOk = FHostTimeLimit::Resolve(Case.bTimeoutGiven, Case.Timeout, Case.bWaitGiven, Case.Wait, Limits);
		EXPECT_EQ(bOk, Case.bOk);
		if (Case.bOk)
		{
			EXPECT_DOUBLE_EQ(Limits.TimeoutSeconds, Case.ExpectedTimeout);
			EXPECT_DOUBLE_EQ(Limits.CommandWaitSeconds, Case.ExpectedWait);
			EXPECT_GE(Limits.TimeoutSeconds, Limits.CommandWaitSeconds + FHostTimeLimit::LeastJobSeconds);
		}
		else
		{
			EXPECT_EQ(Limits.TimeoutSeconds, -1.0) << "a refused pair sets nothing";
			EXPECT_EQ(Limits.CommandWaitSeconds, -1.0) << "a refused pair sets nothing";
		}
	}
}

TEST(HostTimeLimit, ATestControlOnlyShortensAWait)
{
	struct FCase
	{
		const char* Given;
		double Seconds;
		double Expected;
	};
	const FCase Cases[] = {
		{nullptr, 5.0, 5.0},
		{"", 5.0, 5.0},
		{"1", 5.0, 1.0},
		{"2.5", 30.0, 2.5},
		// Never longer, and never below a second.
		{"5", 5.0, 5.0},
		{"60", 5.0, 5.0},
		{"0.5", 5.0, 5.0},
		{"0", 5.0, 5.0},
		{"-3", 5.0, 5.0},
		// What is no number changes nothing.
		{"3s", 5.0, 5.0},
		{"fast", 5.0, 5.0},
	};
	for (const TCHAR* Variable : {FHostJob::TestStepSecondsVariable, FHostJob::TestSignOffSecondsVariable, FHostJob::TestClaimSecondsVariable, FHostJob::TestJobSecondsVariable,
			 FHostJob::TestCommandQuietSecondsVariable, FHostJob::TestRealtimeGraceSecondsVariable})
	{
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(std::string(TCHAR_TO_UTF8(Variable)) + "=" + (Case.Given ? Case.Given : "(unset)"));
			ZizevaSessionTest::FScopedEnv Given(TCHAR_TO_UTF8(Variable), Case.Given);
			EXPECT_DOUBLE_EQ(FHostJob::ShortenedForTests(Variable, Case.Seconds), Case.Expected);
		}
	}
}
