// The render commands over the clip renderer and the headless Movie Render Queue: "sequence.render_clip" starts
// the one clip render, refuses a second while it runs and reports how the render ended; "sequence.render_cancel"
// says whether it stopped a job. The router reports through its own API holder, whose results a test reads.
#include "ClipRender/ZizevaClipRenderTestSupport.h"
#include "Commands/ZizevaCommandRouter.h"
#include "Commands/ZizevaCommandRouterTestSupport.h"

#include <gtest/gtest.h>

namespace
{
	using ZizevaCommandTest::Json;
	using ZizevaShellTest::Str;

	class FZizevaRenderCommandsTest : public ZizevaClipRenderTest::FClipRenderFixture
	{
	protected:
		void SetUp() override
		{
			FClipRenderFixture::SetUp();
			RouterServices = MakeShared<FZizevaEditorServices>();
			RouterServices->Session = Services->Session;
			RouterServices->Api = FZizevaApi::Create(Services->Session.ToSharedRef());
			RouterServices->Api->GetTransport()->AddInterceptor(Reports);
			RouterServices->Link = Services->Link;
			RouterServices->Sync = Services->Sync;
			RouterServices->ClipRender = Services->ClipRender;
			RouterServices->Sequencer = Services->Sequencer;
			RouterServices->SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
			// Signed in, as an editor the service sends commands to is: a result goes only as its user.
			if (!RouterServices->IsSignedIn())
			{
				RouterServices->Session->SetTokens(TEXT("access"), TEXT("refresh"));
			}
			Router = FZizevaCommandRouter::Create(RouterServices);
		}

		void TearDown() override
		{
			Router->Shutdown();
			Router.Reset();
			RouterServices.Reset();
			FClipRenderFixture::TearDown();
		}

		FString Dispatch(const TCHAR* Name, const FString& Args = TEXT("null"), int32 TimeoutSeconds = 0)
		{
			FZizevaHostCommand Command;
			Command.TimeoutSeconds = TimeoutSeconds;
			Command.CommandId = FString::Printf(TEXT("cmd_%d"), ++CommandCount);
			Command.ProjectId = TEXT("proj_1");
			Command.Host = TEXT("unreal");
			Command.SessionId = RouterServices->SessionId;
			Command.Name = Name;
			Command.Args = Json(*Args);
			Router->Dispatch(Command);
			return Command.CommandId;
		}

		/** "ok <result>", "CODE: message", "none" or "several". */
		std::string Outcome(const FString& CommandId) const
		{
			const TArray<FZizevaHostsV1ReportCommandResultRequest> Found = Reports->Reports.FilterByPredicate(
				[&CommandId](const FZizevaHostsV1ReportCommandResultRequest& Report) { return Report.Result.CommandId == CommandId; });
			if (Found.Num() != 1)
			{
				return Found.IsEmpty() ? "none" : "several";
			}
			const FZizevaHostsV1CommandResult& Result = Found[0].Result;
			return Result.Ok ? "ok " + ZizevaCommandTest::StructText(Result.Result) : Str(Result.ErrorCode + TEXT(": ") + Result.Error);
		}

		TSharedPtr<FZizevaEditorServices> RouterServices;
		TSharedRef<ZizevaCommandTest::FReportRecorder> Reports = MakeShared<ZizevaCommandTest::FReportRecorder>();
		TSharedPtr<FZizevaCommandRouter> Router;
		int32 CommandCount = 0;
	};
}

TEST_F(FZizevaRenderCommandsTest, OneClipRenderRunsAndReportsHowItEnded)
{
	// A listed id that is no marker starts nothing.
	EXPECT_EQ(Outcome(Dispatch(TEXT("sequence.render_clip"), TEXT("{\"marker_ids\":[\"not-a-guid\"]}"))), "MARKER_NOT_FOUND: No marker 'not-a-guid' on this sequence.");
	EXPECT_FALSE(Render->HasJob());

	// An empty list renders every marker with a span (given the time its uploads may take); a second render is refused
	// while it runs.
	const FString Running = Dispatch(TEXT("sequence.render_clip"), TEXT("{\"marker_ids\":[]}"), 300);
	ASSERT_TRUE(Render->HasJob());
	EXPECT_EQ(Render->GetJob()->Items.Num(), 2);
	EXPECT_EQ(Outcome(Running), "none");
	EXPECT_EQ(Outcome(Dispatch(TEXT("sequence.render_clip"))), "BUSY: A clip render is already running.");

	// The clips render; the upload is stopped before it leaves (and sent again until the uploads' time is over), and
	// that is the command's result.
	ASSERT_TRUE(StepThroughUploads([this, &Running]() { return Outcome(Running) != "none"; }));
	EXPECT_EQ(Outcome(Running), "RENDER_FAILED: " + Str(ZizevaClipRenderTest::UnsentClip(TEXT("First"))));
	EXPECT_FALSE(Render->HasJob());
}

TEST_F(FZizevaRenderCommandsTest, CancelSaysWhetherItStoppedAJob)
{
	EXPECT_EQ(Outcome(Dispatch(TEXT("sequence.render_cancel"))), "ok {\"cancelled\":false}");

	FStandInMovieRenderQueue::SetFramesPerTick(1);
	const FString Running = Dispatch(TEXT("sequence.render_clip"), FString::Printf(TEXT("{\"markerIds\":[\"%s\"]}"), *First->MarkerId.ToString(EGuidFormats::DigitsWithHyphens)));
	ASSERT_TRUE(Render->HasJob());
	EXPECT_EQ(Render->GetJob()->Items.Num(), 1);
	ZizevaTest::StepVirtual(0.2);
	EXPECT_EQ(Outcome(Dispatch(TEXT("sequence.render_cancel"))), "ok {\"cancelled\":true}");
	ASSERT_TRUE(StepUntil([this, &Running]() { return Outcome(Running) != "none"; }));
	EXPECT_EQ(Outcome(Running), "RENDER_FAILED: Clip render cancelled.");
}

// A clip render still running when its command's time is up stops there: the command said TIMEOUT, and no clip of it
// goes up after that, reported to no one.
TEST_F(FZizevaRenderCommandsTest, AClipRenderStopsWhenItsCommandTimesOut)
{
	FStandInMovieRenderQueue::SetFramesPerTick(1);
	const FString Running = Dispatch(TEXT("sequence.render_clip"), TEXT("{\"marker_ids\":[]}"), 1);
	ASSERT_TRUE(Render->HasJob());
	ZizevaTest::StepVirtual(1.1, 0.05);
	EXPECT_EQ(Outcome(Running), "TIMEOUT: The command did not finish in time.");
	ASSERT_TRUE(StepUntil([this]() { return !Render->HasJob(); })) << "the render went on after its command's end";
	EXPECT_EQ(Outcome(Running), "TIMEOUT: The command did not finish in time.");
}

TEST_F(FZizevaRenderCommandsTest, WithoutAClipRendererNothingRenders)
{
	RouterServices->ClipRender.Reset();
	EXPECT_EQ(Outcome(Dispatch(TEXT("sequence.render_clip"))), "RENDER_FAILED: Zizeva is not initialised.");
	EXPECT_EQ(Outcome(Dispatch(TEXT("sequence.render_cancel"))), "RENDER_FAILED: Zizeva is not initialised.");
	EXPECT_FALSE(Render->HasJob());
}
