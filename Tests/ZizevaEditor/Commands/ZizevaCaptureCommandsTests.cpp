// The picture commands without a service: which markers "sequence.capture" marks for the sync and with what
// recapture, the capture passes it puts into the holder and who may change or empty them, its refusals, the
// "width" of "viewport.capture", and the holder's viewport capture going through the router.
#include "Dom/JsonObject.h"
#include "Editor.h"
#include "LevelEditorViewport.h"
#include "MovieScene.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInSceneCaptures.h"
#include "StandIn/StandInWorlds.h"
#include "UnrealClient.h"
#include "Commands/ZizevaCommandRouter.h"
#include "Commands/ZizevaCommandRouterTestSupport.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Track/ZizevaTrackEditorTestSupport.h"

namespace
{
	using ZizevaCommandTest::Json;
	using ZizevaTrackEditorTest::Str;

	class FZizevaCaptureCommandsTest : public ZizevaTrackEditorTest::FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();
			Track->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
			Track->EnsureSequenceGuid();
			First = AddMarker(48000, 120000, TEXT("First"));
			Second = AddMarker(120000, 240000, TEXT("Second"));
			OpenEditor();
			ASSERT_TRUE(Services->Link->IsLinked());
			Services->Api->GetTransport()->AddInterceptor(Recorder);
			// Signed in, as an editor the service sends commands to is: a result goes only as its user.
			Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
			Router = FZizevaCommandRouter::Create(Services);
		}

		void TearDown() override
		{
			Router->Shutdown();
			Router.Reset();
			FZizevaFrameCapture::Shutdown();
			FTrackEditorFixture::TearDown();
		}

		/** Hands the command to the router and returns its id; nothing ticks. */
		FString Dispatch(const TCHAR* Name, const TSharedPtr<FJsonObject>& Args)
		{
			FZizevaHostCommand Command;
			Command.CommandId = FString::Printf(TEXT("cmd_%d"), ++CommandCount);
			Command.ProjectId = TEXT("proj_1");
			Command.Host = TEXT("unreal");
			Command.SessionId = Services->SessionId;
			Command.Name = Name;
			Command.Args = Args;
			Router->Dispatch(Command);
			return Command.CommandId;
		}

		/** The one result of the command so far: "ok <result>", "CODE: message", "none" or "several". */
		std::string Outcome(const FString& CommandId) const
		{
			const TArray<FZizevaHostsV1ReportCommandResultRequest> Found = Recorder->Reports.FilterByPredicate(
				[&CommandId](const FZizevaHostsV1ReportCommandResultRequest& Report) { return Report.Result.CommandId == CommandId; });
			if (Found.Num() != 1)
			{
				return Found.IsEmpty() ? "none" : "several";
			}
			const FZizevaHostsV1CommandResult& Result = Found[0].Result;
			return Result.Ok ? "ok " + ZizevaCommandTest::StructText(Result.Result) : Str(Result.ErrorCode + TEXT(": ") + Result.Error);
		}

		/** Stops the sync: each capture waiting for it ends failed with the reason. */
		void StopSync(TArrayView<const FString> CommandIds)
		{
			Services->Sync->Cancel(TEXT("Stopped by the test."));
			for (const FString& CommandId : CommandIds)
			{
				EXPECT_EQ(Outcome(CommandId), "CAPTURE_FAILED: Stopped by the test.") << Str(CommandId);
			}
		}

		static FString Id(const UMovieSceneZizevaSection* Section)
		{
			return Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
		}

		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Second = nullptr;
		TSharedRef<ZizevaCommandTest::FReportRecorder> Recorder = MakeShared<ZizevaCommandTest::FReportRecorder>();
		TSharedPtr<FZizevaCommandRouter> Router;
		int32 CommandCount = 0;
	};
}

TEST_F(FZizevaCaptureCommandsTest, TheListedMarkersAreMarkedOnceOrNoneAtAll)
{
	const FString Unknown = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	const struct
	{
		FString Args;
		/** The refusal, or empty when the markers below were marked. */
		std::string Refusal;
		TArray<FGuid> Marked;
	} Cases[] = {
		{TEXT("null"), "", {First->MarkerId, Second->MarkerId}},
		{FString::Printf(TEXT("{\"marker_ids\":[\"%s\",\"%s\"]}"), *Id(Second), *Id(Second).ToLower()), "", {Second->MarkerId}},
		{FString::Printf(TEXT("{\"markerIds\":[\"%s\"]}"), *Id(First)), "", {First->MarkerId}},
		{FString::Printf(TEXT("{\"marker_ids\":\"%s\"}"), *Id(First)), "", {First->MarkerId, Second->MarkerId}},
		{TEXT("{\"marker_ids\":[]}"), "", {First->MarkerId, Second->MarkerId}},
		{FString::Printf(TEXT("{\"marker_ids\":[\"%s\",\"not-a-guid\"]}"), *Id(First)), "MARKER_NOT_FOUND: No marker 'not-a-guid' on this sequence.", {}},
		{FString::Printf(TEXT("{\"marker_ids\":[\"%s\",\"%s\"]}"), *Id(First), *Unknown), "MARKER_NOT_FOUND: No marker '" + Str(Unknown) + "' on this sequence.", {}},
		{TEXT("{\"marker_ids\":[null]}"), "MARKER_NOT_FOUND: No marker '' on this sequence.", {}},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Str(Case.Args));
		ClearDirty();
		const FString CommandId = Dispatch(TEXT("sequence.capture"), Json(*Case.Args));
		if (!Case.Refusal.empty())
		{
			EXPECT_EQ(Outcome(CommandId), Case.Refusal);
			EXPECT_TRUE(Dirty().IsEmpty());
			continue;
		}
		EXPECT_EQ(Outcome(CommandId), "none") << "runs until the sync ends";
		EXPECT_EQ(Dirty().Num(), Case.Marked.Num());
		for (const FGuid& Marked : Case.Marked)
		{
			EXPECT_TRUE(Dirty().Contains(Marked));
		}
		StopSync({CommandId});
	}
}

TEST_F(FZizevaCaptureCommandsTest, KeepRefinedDecidesWhetherTheUserAskedForTheRecapture)
{
	const struct
	{
		const TCHAR* Args;
		bool bByUser;
	} Cases[] = {
		{TEXT("{\"keep_refined\":true}"), false},
		{TEXT("{}"), true},
		{TEXT("{\"keep_refined\":false}"), true},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Str(Case.Args));
		const FString CommandId = Dispatch(TEXT("sequence.capture"), Json(Case.Args));
		EXPECT_TRUE(FZizevaSyncServiceTestAccess::ForcedStills(*Services->Sync).Contains(First->MarkerId));
		EXPECT_TRUE(FZizevaSyncServiceTestAccess::ForcedAllKeys(*Services->Sync).Contains(Second->MarkerId));
		EXPECT_EQ(FZizevaSyncServiceTestAccess::RecapturedByUser(*Services->Sync).Contains(Second->MarkerId), Case.bByUser);
		StopSync({CommandId});
	}
}

TEST_F(FZizevaCaptureCommandsTest, APassListHoldsUntilTheLastCaptureThatAskedForItEnds)
{
	// Unknown names are not handed on; "beauty" leads and a repeated name counts once.
	const FString Asked = Dispatch(TEXT("sequence.capture"), Json(TEXT("{\"passes\":[\"clay\",\"depth\",\"Clay\",\"normals\"]}")));
	EXPECT_EQ(Str(FString::Join(Services->PassOverride, TEXT(","))), "beauty,clay,depth");

	// The same passes may join; other passes may not swap them under the running captures; none leaves them.
	const FString Same = Dispatch(TEXT("sequence.capture"), Json(TEXT("{\"passes\":[\"CLAY\",\"depth\"]}")));
	const FString Other = Dispatch(TEXT("sequence.capture"), Json(TEXT("{\"passes\":[\"depth\"]}")));
	const FString Without = Dispatch(TEXT("sequence.capture"), Json(TEXT("{\"passes\":[]}")));
	EXPECT_EQ(Outcome(Other), "BUSY: A marker capture with other passes is running.");
	EXPECT_EQ(Outcome(Same), "none");
	EXPECT_EQ(Outcome(Without), "none");
	EXPECT_EQ(Str(FString::Join(Services->PassOverride, TEXT(","))), "beauty,clay,depth");

	// The captures end together; the passes go with the last one.
	StopSync({Asked, Same, Without});
	EXPECT_TRUE(Services->PassOverride.IsEmpty());

	// Other passes are welcome once none runs.
	const FString Later = Dispatch(TEXT("sequence.capture"), Json(TEXT("{\"passes\":[\"depth\"]}")));
	EXPECT_EQ(Str(FString::Join(Services->PassOverride, TEXT(","))), "beauty,depth");
	StopSync({Later});
}

TEST_F(FZizevaCaptureCommandsTest, AShutDownRouterTakesItsPassesAlong)
{
	Dispatch(TEXT("sequence.capture"), Json(TEXT("{\"passes\":[\"object_id\"]}")));
	EXPECT_EQ(Str(FString::Join(Services->PassOverride, TEXT(","))), "beauty,object_id");
	Router->Shutdown();
	EXPECT_TRUE(Services->PassOverride.IsEmpty());

	// A capture's late end leaves passes set since then alone.
	Services->PassOverride = {TEXT("beauty"), TEXT("clay")};
	ZizevaTest::PumpFor(1.0);
	EXPECT_EQ(Str(FString::Join(Services->PassOverride, TEXT(","))), "beauty,clay");
	Services->PassOverride.Reset();
}

TEST_F(FZizevaCaptureCommandsTest, ACaptureNeedsMarkersAndASyncService)
{
	Track->RemoveSection(*First);
	Track->RemoveSection(*Second);
	EXPECT_EQ(Outcome(Dispatch(TEXT("sequence.capture"), nullptr)), "MARKER_NOT_FOUND: This sequence has no markers.");

	AddMarker(0, 24000, TEXT("Only"));
	const TSharedPtr<FZizevaSyncService> Sync = Services->Sync;
	Services->Sync.Reset();
	EXPECT_EQ(Outcome(Dispatch(TEXT("sequence.capture"), Json(TEXT("{\"passes\":[\"depth\"]}")))), "CAPTURE_FAILED: Zizeva is not initialised.");
	EXPECT_TRUE(Services->PassOverride.IsEmpty());
	Services->Sync = Sync;
}

TEST(ZizevaCaptureCommands, TheWidthIsClampedBeforeItBecomesAnInteger)
{
	const FIntPoint ViewportSize(2560, 1440);
	const struct
	{
		const TCHAR* Args;
		std::string Error;
		FIntPoint Captured;
	} Cases[] = {
		{TEXT("null"), "", FIntPoint(1920, 1080)},
		{TEXT("{\"width\":0}"), "", FIntPoint(1920, 1080)},
		{TEXT("{\"width\":null}"), "", FIntPoint(1920, 1080)},
		{TEXT("{\"width\":10}"), "", FIntPoint(16, 10)},
		{TEXT("{\"width\":640.9}"), "", FIntPoint(640, 360)},
		{TEXT("{\"Width\":640}"), "", FIntPoint(640, 360)},
		{TEXT("{\"width\":10000}"), "", FIntPoint(8192, 4608)},
		{TEXT("{\"width\":1e12}"), "", FIntPoint(8192, 4608)},
		{TEXT("{\"width\":4294967936}"), "", FIntPoint(8192, 4608)},
		{TEXT("{\"width\":-1e12}"), "", FIntPoint(1920, 1080)},
		{TEXT("{\"width\":0.5}"), "", FIntPoint(1920, 1080)},
		{TEXT("{\"width\":\"640\"}"), "width must be a number of pixels.", FIntPoint()},
		{TEXT("{\"width\":true}"), "width must be a number of pixels.", FIntPoint()},
		{TEXT("{\"width\":[640]}"), "width must be a number of pixels.", FIntPoint()},
	};
	for (const auto& Case : Cases)
	{
		int32 Width = -1;
		FString Error;
		const bool bOk = FZizevaCommandRouter::ParseWidthArg(Json(Case.Args), Width, Error);
		EXPECT_EQ(bOk, Case.Error.empty()) << Str(Case.Args);
		EXPECT_EQ(Str(Error), Case.Error) << Str(Case.Args);
		if (bOk)
		{
			EXPECT_EQ(ZizevaFrameCapture::ViewportCaptureSize(Width, ViewportSize), Case.Captured) << Str(Case.Args) << " gave " << Width;
		}
	}
}

TEST_F(FZizevaCaptureCommandsTest, TheViewportCaptureRunsThroughTheRouter)
{
	FStandInWorlds::SpawnBox(GEditor->GetEditorWorldContext().World(), TEXT("Crate"), FVector(0, 0, 0), FVector(50.0));
	FViewport Viewport;
	Viewport.SetInitialSize(FIntPoint(2560, 1440));
	FLevelEditorViewportClient* Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
	Client->SetViewLocation(FVector(-500, 0, 0));
	Client->Viewport = &Viewport;

	// A width that is not a number captures nothing.
	FStandInSceneCaptures::Reset();
	EXPECT_EQ(Outcome(Dispatch(TEXT("viewport.capture"), Json(TEXT("{\"width\":\"640\"}")))), "INVALID_ARGS: width must be a number of pixels.");
	EXPECT_EQ(FStandInSceneCaptures::GetCaptures().Num(), 0);

	// The command captures at its width, and the upload's failure is its result (nothing answers on the API address),
	// once the upload has ridden that out for its time: stepped through on the virtual clock.
	TOptional<ZizevaTest::FScopedVirtualClock> Clock;
	Clock.Emplace();
	const double RideOut = FZizevaCommandRouter::UploadRideOutSeconds + 5.0;
	const FString CommandId = Dispatch(TEXT("viewport.capture"), Json(TEXT("{\"width\":10}")));
	ASSERT_EQ(FStandInSceneCaptures::GetCaptures().Num(), 1);
	EXPECT_EQ(FStandInSceneCaptures::GetCaptures().Last().TargetSize, FIntPoint(16, 10));
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this, &CommandId]() { return Outcome(CommandId) != "none"; }, RideOut, 0.5));
	EXPECT_EQ(Outcome(CommandId).rfind("CAPTURE_FAILED: ", 0), 0u) << Outcome(CommandId);

	// The holder's capture takes the viewport's width, and answers the upload's failure text.
	TOptional<TPair<bool, FString>> Answer;
	Services->RequestViewportCapture([&Answer](bool bOk, const FString& Text) { Answer = TPair<bool, FString>(bOk, Text); });
	ASSERT_EQ(FStandInSceneCaptures::GetCaptures().Num(), 2);
	EXPECT_EQ(FStandInSceneCaptures::GetCaptures().Last().TargetSize, FIntPoint(1920, 1080));
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&Answer]() { return Answer.IsSet(); }, RideOut, 0.5));
	EXPECT_FALSE(Answer->Key);
	EXPECT_FALSE(Answer->Value.IsEmpty());
	Clock.Reset();

	// Once the module has shut its router down, nothing is captured.
	const TFunction<void(TFunction<void(bool, const FString&)>)> Request = Services->RequestViewportCapture;
	FModuleManager::Get().UnloadModule(FName(TEXT("ZizevaEditor")));
	Answer.Reset();
	Request([&Answer](bool bOk, const FString& Text) { Answer = TPair<bool, FString>(bOk, Text); });
	ASSERT_TRUE(Answer.IsSet());
	EXPECT_FALSE(Answer->Key);
	EXPECT_EQ(Answer->Value, TEXT("Zizeva is not initialised."));
	EXPECT_EQ(FStandInSceneCaptures::GetCaptures().Num(), 2);
}
