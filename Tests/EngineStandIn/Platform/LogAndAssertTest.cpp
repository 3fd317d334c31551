// UE_LOG formatting, categories and verbosity, GLog's devices, and trapping check/ensure/Fatal.
#include "PlatformTestSupport.h"

#include "CoreGlobals.h"
#include "Misc/OutputDeviceRedirector.h"
#include "StandIn/StandInLog.h"

#include <gtest/gtest.h>

#include <functional>

using namespace PlatformTest;

DEFINE_LOG_CATEGORY_STATIC(LogPlatformTest, Log, All);
DEFINE_LOG_CATEGORY_STATIC(LogPlatformQuiet, Warning, Warning);

namespace
{
	std::string Describe(const TArray<FStandInLogLine>& Lines)
	{
		std::string Result;
		for (const FStandInLogLine& Line : Lines)
		{
			Result += (Result.empty() ? "" : "|") + U8(FStandInLog::FormatLine(Line.Category, Line.Verbosity, Line.Text));
		}
		return Result;
	}

	/** Keeps test runs quiet while lines are captured, and restores the verbosity of the test categories. */
	struct FQuietCapture
	{
		FQuietCapture() { FStandInLog::SetEchoToStderr(false); }
		~FQuietCapture()
		{
			FStandInLog::SetEchoToStderr(true);
			LogPlatformTest.SetVerbosity(ELogVerbosity::Log);
		}
		FStandInLogCapture Capture;
	};
}

TEST(Log, WritesFormattedLinesInTheEngineFormAtTheCategoryVerbosity)
{
	FQuietCapture Quiet;
	UE_LOG(LogPlatformTest, Warning, TEXT("Value %d of %s"), 5, TEXT("five"));
	UE_LOG(LogPlatformTest, Display, TEXT("shown"));
	UE_LOG(LogPlatformTest, Log, TEXT("plain %.2f"), 1.5);
	UE_LOG(LogPlatformTest, Verbose, TEXT("hidden by default"));
	UE_CLOG(false, LogPlatformTest, Error, TEXT("not logged"));
	UE_CLOG(true, LogPlatformTest, Error, TEXT("logged"));
	UE_LOG(LogTemp, Log, TEXT("temp"));
	EXPECT_EQ(Describe(Quiet.Capture.GetLines()),
		"LogPlatformTest: Warning: Value 5 of five|LogPlatformTest: Display: shown|LogPlatformTest: plain 1.50|LogPlatformTest: Error: logged|LogTemp: temp");

	const TArray<FStandInLogLine> Warnings = Quiet.Capture.GetLines(FName(TEXT("LogPlatformTest")), ELogVerbosity::Warning);
	EXPECT_EQ(Describe(Warnings), "LogPlatformTest: Warning: Value 5 of five|LogPlatformTest: Error: logged");
	EXPECT_TRUE(Quiet.Capture.Contains(TEXT("of five")));
	EXPECT_FALSE(Quiet.Capture.Contains(TEXT("hidden")));
}

TEST(Log, VerbosityCanBeRaisedOrLoweredButNotAboveWhatIsCompiledIn)
{
	struct FCase
	{
		const char* Name;
		std::function<void()> Configure;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"default Log", []() {}, "E W D L"},
		{"raised to VeryVerbose", []() { LogPlatformTest.SetVerbosity(ELogVerbosity::VeryVerbose); }, "E W D L V VV"},
		{"lowered by name", []() { EXPECT_TRUE(FStandInLog::SetCategoryVerbosity(FName(TEXT("LogPlatformTest")), ELogVerbosity::Warning)); }, "E W"},
		{"macro", []() { UE_SET_LOG_VERBOSITY(LogPlatformTest, Verbose); }, "E W D L V"},
	};
	for (const FCase& Case : Cases)
	{
		FQuietCapture Quiet;
		Case.Configure();
		UE_LOG(LogPlatformTest, Error, TEXT("E"));
		UE_LOG(LogPlatformTest, Warning, TEXT("W"));
		UE_LOG(LogPlatformTest, Display, TEXT("D"));
		UE_LOG(LogPlatformTest, Log, TEXT("L"));
		UE_LOG(LogPlatformTest, Verbose, TEXT("V"));
		UE_LOG(LogPlatformTest, VeryVerbose, TEXT("VV"));
		std::string Texts;
		for (const FStandInLogLine& Line : Quiet.Capture.GetLines())
		{
			Texts += (Texts.empty() ? "" : " ") + U8(Line.Text);
		}
		EXPECT_EQ(Texts, Case.Expected) << Case.Name;
	}

	FQuietCapture Quiet;
	LogPlatformQuiet.SetVerbosity(ELogVerbosity::VeryVerbose);
	EXPECT_EQ(LogPlatformQuiet.GetVerbosity(), ELogVerbosity::Warning) << "the compiled-in verbosity caps it";
	UE_LOG(LogPlatformQuiet, Log, TEXT("compiled out"));
	UE_LOG(LogPlatformQuiet, Warning, TEXT("kept"));
	EXPECT_EQ(Describe(Quiet.Capture.GetLines()), "LogPlatformQuiet: Warning: kept");
	EXPECT_FALSE(FStandInLog::SetCategoryVerbosity(FName(TEXT("LogNoSuchCategory")), ELogVerbosity::Log));
	EXPECT_EQ(ParseLogVerbosityFromString(TEXT("veryverbose")), ELogVerbosity::VeryVerbose);
	EXPECT_EQ(U8(FString(ToString(ELogVerbosity::Display))), "Display");
}

TEST(Log, OutputDevicesReceiveEveryLineUntilRemoved)
{
	struct FCollect : public FOutputDevice
	{
		std::vector<std::string> Lines;
		virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			Lines.push_back(U8(FStandInLog::FormatLine(Category, Verbosity, FString(V))));
		}
	};
	FQuietCapture Quiet;
	FCollect Device;
	GLog->AddOutputDevice(&Device);
	EXPECT_TRUE(GLog->IsRedirectingTo(&Device));
	UE_LOG(LogPlatformTest, Error, TEXT("one"));
	GLog->Logf(TEXT("two %d"), 2);
	GLog->Log(FName(TEXT("LogCustom")), ELogVerbosity::Warning, TEXT("three"));
	GLog->RemoveOutputDevice(&Device);
	UE_LOG(LogPlatformTest, Error, TEXT("four"));
	EXPECT_EQ(Device.Lines, (std::vector<std::string>{"LogPlatformTest: Error: one", "two 2", "LogCustom: Warning: three"}));
	EXPECT_EQ(Quiet.Capture.GetLines().Num(), 4);
}

TEST(Assertions, FailedChecksEnsuresAndFatalLinesReachTheHandlerAfterBeingLogged)
{
	FQuietCapture Quiet;
	struct FCase
	{
		const char* Name;
		std::function<void()> Fail;
		EStandInFailureKind Kind;
		const char* Expression;
		const char* Message;
	};
	const FCase Cases[] = {
		{"check", []() { check(1 + 1 == 3); }, EStandInFailureKind::Check, "1 + 1 == 3", ""},
		{"checkf", []() { const int32 Count = 7; checkf(Count < 0, TEXT("Count was %d for %s"), Count, TEXT("apples")); }, EStandInFailureKind::Check, "Count < 0", "Count was 7 for apples"},
		{"verify", []() { verify(false); }, EStandInFailureKind::Check, "false", ""},
		{"checkNoEntry", []() { checkNoEntry(); }, EStandInFailureKind::Check, "Enclosing block should never be called", ""},
		{"Fatal log line", []() { UE_LOG(LogPlatformTest, Fatal, TEXT("stopping at %d"), 3); }, EStandInFailureKind::Fatal, "", "stopping at 3"},
	};
	for (const FCase& Case : Cases)
	{
		FFailureTrap Trap;
		bool bThrown = false;
		try
		{
			Case.Fail();
		}
		catch (const FTrappedFailure& Trapped)
		{
			bThrown = true;
			EXPECT_EQ(Trapped.Failure.Kind, Case.Kind) << Case.Name;
			EXPECT_EQ(U8(Trapped.Failure.Expression), Case.Expression) << Case.Name;
			EXPECT_EQ(U8(Trapped.Failure.Message), Case.Message) << Case.Name;
			EXPECT_TRUE(U8(Trapped.Failure.File).find("LogAndAssertTest.cpp") != std::string::npos) << Case.Name;
			EXPECT_GT(Trapped.Failure.Line, 0) << Case.Name;
		}
		EXPECT_TRUE(bThrown) << Case.Name;
	}
	EXPECT_TRUE(Quiet.Capture.Contains(TEXT("Assertion failed: Count < 0")));
	EXPECT_TRUE(Quiet.Capture.Contains(TEXT("Count was 7 for apples")));
	EXPECT_TRUE(Quiet.Capture.Contains(TEXT("stopping at 3")));

	// An ensure returns false to its caller and the code goes on.
	FFailureTrap Recorder(false);
	int32 Reached = 0;
	if (!ensure(Reached == 1))
	{
		++Reached;
	}
	const bool bEnsured = ensureMsgf(Reached == 5, TEXT("Reached is %d"), Reached);
	EXPECT_FALSE(bEnsured);
	EXPECT_TRUE(ensure(true));
	ASSERT_EQ(Recorder.GetFailures().size(), 2u);
	EXPECT_EQ(Recorder.GetFailures()[0].Kind, EStandInFailureKind::Ensure);
	EXPECT_EQ(U8(Recorder.GetFailures()[0].Expression), "Reached == 1");
	EXPECT_EQ(U8(Recorder.GetFailures()[1].Message), "Reached is 1");
	EXPECT_TRUE(Quiet.Capture.Contains(TEXT("Ensure condition failed: Reached == 5")));
}

TEST(AssertionsDeathTest, WithoutAHandlerACheckStopsTheProcess)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH({ check(false); }, "Assertion failed: false");
	EXPECT_DEATH({ UE_LOG(LogPlatformTest, Fatal, TEXT("fatal line")); }, "LogPlatformTest: Fatal: fatal line");
}
