// The clip renderer against the headless Movie Render Queue executor: refusals and failures before any clip reaches
// the service, the one running job, cancel and a change of the linked sequence, how a render that stops in a clay
// job ends, the caught error line, progress, which delivered stills wait for an exact render, the stills that keep
// their fast capture, how a still render that hands nothing over ends, and what each remaining refusal, failure
// and fallback tells the user.
#include "ClipRender/ZizevaClipRenderTestSupport.h"
#include "UObject/StrongObjectPtr.h"

#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Misc/Paths.h"
#include "MoviePipeline.h"
#include "MoviePipelineConfigBase.h"
#include "MoviePipelineConsoleVariableSetting.h"
#include "MoviePipelineQueue.h"
#include "UObject/Package.h"
#include "StandIn/StandInFunctions.h"
#include "StandIn/StandInObjects.h"
#include "ClipRender/ZizevaClipRenderJobs.h"
#include "ZizevaEditorTestTypes.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ObjectPreview/ZizevaObjectPreview.h"
#include "ClipRender/ZizevaRenderGraphTestSupport.h"
#include "ZizevaSequenceLeaseTestSupport.h"
#include "ZizevaRideOutTestSupport.h"
#include "ZizevaSyncTestSupport.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace ZizevaClipRenderTest;

namespace
{
	FZizevaDeliveredStill Delivered(const FGuid& Marker, const FGuid& Key, int64 Frame, const TCHAR* Hash)
	{
		FZizevaDeliveredStill Still;
		Still.MarkerId = Marker;
		Still.KeyId = Key;
		Still.Frame = Frame;
		Still.ContentHash = Hash;
		return Still;
	}

	/** "identity@frame" of each queued still, in order; identities named by the table. */
	std::string Describe(const TArray<FZizevaDeliveredStill>& Stills, const TMap<FGuid, FString>& Names)
	{
		std::string Text;
		for (const FZizevaDeliveredStill& Still : Stills)
		{
			const FString* Name = Names.Find(ZizevaClipRender::StillIdentity(Still.MarkerId, Still.KeyId));
			Text += (Text.empty() ? "" : " ") + Str(Name ? *Name : FString(TEXT("?"))) + "@" + std::to_string(Still.Frame);
		}
		return Text;
	}
}

TEST(ZizevaClipRenderQueue, DeliveredStillsQueueByIdentity)
{
	const FGuid M = FGuid::NewGuid();
	const FGuid N = FGuid::NewGuid();
	const FGuid K = FGuid::NewGuid();
	const TMap<FGuid, FString> Names = {{M, TEXT("M")}, {N, TEXT("N")}, {K, TEXT("K")}};
	const FZizevaCaptureSwitches DepthOnly{false, false, true};

	TArray<FZizevaDeliveredStill> Pending;
	TMap<FGuid, int64> Covered;
	TMap<FGuid, FString> Rendered;

	// The marker's own still and its key still are two entries.
	ZizevaClipRender::QueueDeliveredStills(Pending, {Delivered(M, FGuid(), 24000, TEXT("a")), Delivered(M, K, 48000, TEXT("b"))}, Covered, Rendered, DepthOnly);
	EXPECT_EQ(Describe(Pending, Names), "M@24000 K@48000");

	// A newer delivery of the same identity replaces the queued one at the end of the queue.
	ZizevaClipRender::QueueDeliveredStills(Pending, {Delivered(M, FGuid(), 30000, TEXT("c"))}, Covered, Rendered, DepthOnly);
	EXPECT_EQ(Describe(Pending, Names), "K@48000 M@30000");

	// A still rendered already with the same frame, hash and switches is skipped, and its older entry goes; another
	// marker's still queues.
	Rendered.Add(K, TEXT("48000|B|f0m0d1"));
	ZizevaClipRender::QueueDeliveredStills(Pending, {Delivered(M, K, 48000, TEXT("b")), Delivered(N, FGuid(), 96000, TEXT("d"))}, Covered, Rendered, DepthOnly);
	EXPECT_EQ(Describe(Pending, Names), "M@30000 N@96000");

	// The same still under other switches renders again.
	ZizevaClipRender::QueueDeliveredStills(Pending, {Delivered(M, K, 48000, TEXT("b"))}, Covered, Rendered, FZizevaCaptureSwitches{true, false, true});
	EXPECT_EQ(Describe(Pending, Names), "M@30000 N@96000 K@48000");

	// A running clip covers a still only at the same frame.
	Covered.Add(N, 96000);
	Covered.Add(M, 12000);
	ZizevaClipRender::QueueDeliveredStills(Pending, {Delivered(N, FGuid(), 96000, TEXT("e")), Delivered(M, FGuid(), 30000, TEXT("f"))}, Covered, Rendered, DepthOnly);
	EXPECT_EQ(Describe(Pending, Names), "K@48000 M@30000");
}

TEST(ZizevaClipRenderProgress, PipelinePercentOnTheClip)
{
	const struct
	{
		int32 Pipeline;
		int32 MainShare;
		bool bClay;
		int32 Expected;
	} Cases[] = {
		{50, 100, false, 50}, {99, 100, false, 99}, {50, 80, false, 40}, {100, 80, false, 80}, {0, 80, true, 80}, {50, 80, true, 90}, {100, 80, true, 100}, {33, 50, true, 66},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ZizevaClipRender::ClipPercent(Case.Pipeline, Case.MainShare, Case.bClay), Case.Expected) << Case.Pipeline << " " << Case.MainShare << " " << Case.bClay;
	}

	// The largest completion among the pipelines that produce frames, floored to whole percent.
	UMoviePipeline* Slow = NewObject<UMoviePipeline>(GetTransientPackage(), NAME_None, RF_Transient);
	UMoviePipeline* Done = NewObject<UMoviePipeline>(GetTransientPackage(), NAME_None, RF_Transient);
	FStandInMovieRenderQueue::SetPipelineProgress(Done, EMovieRenderPipelineState::Finished, 10, 10);
	EXPECT_EQ(ZizevaClipRender::PipelineProgress(), 0);
	FStandInMovieRenderQueue::SetPipelineProgress(Slow, EMovieRenderPipelineState::ProducingFrames, 999, 1000);
	EXPECT_EQ(ZizevaClipRender::PipelineProgress(), 99);
	FStandInMovieRenderQueue::SetPipelineProgress(Slow, EMovieRenderPipelineState::ProducingFrames, 1100, 1000);
	EXPECT_EQ(ZizevaClipRender::PipelineProgress(), 100);
	FStandInMovieRenderQueue::SetPipelineProgress(Slow, EMovieRenderPipelineState::Finished, 1100, 1000);
	EXPECT_EQ(ZizevaClipRender::PipelineProgress(), 0);
}

TEST(ZizevaClipRenderLog, TheFirstErrorLineOfTheRenderWins)
{
	FZizevaMrqLogCatcher Catcher;
	std::thread Writer([]()
		{
			GLog->Serialize(TEXT("slow frame"), ELogVerbosity::Warning, FName(TEXT("LogMovieRenderPipeline")));
			GLog->Serialize(TEXT("elsewhere"), ELogVerbosity::Error, FName(TEXT("LogTemp")));
			GLog->Serialize(TEXT("Could not write clip.FinalImage.mp4"), ELogVerbosity::Error, FName(TEXT("LogMovieRenderPipelineIO")));
			GLog->Serialize(TEXT("second error"), ELogVerbosity::Error, FName(TEXT("LogMovieRenderPipeline")));
		});
	Writer.join();
	EXPECT_EQ(Catcher.GetLine(), TEXT("Could not write clip.FinalImage.mp4"));
}

namespace
{
	using FClipRenderTest = FClipRenderFixture;
}

TEST_F(FClipRenderTest, RefusalsAndFailuresBeforeAnyClipReachesZizeva)
{
	const FGuid Unknown = FGuid::NewGuid();
	UClass* Encoder = FindObject<UClass>(nullptr, ZizevaClipRender::Mp4EncoderClassPath);
	ASSERT_NE(Encoder, nullptr);

	// A sequence that is not a level sequence, with a marker, to open in a Sequencer of its own.
	UZizevaTestSequence* NotLevel = NewObject<UZizevaTestSequence>(GetTransientPackage());
	// Not an asset: the test holds it, as nothing else does.
	const TStrongObjectPtr<UZizevaTestSequence> HeldNotLevel(NotLevel);
	NotLevel->MovieScene = NewObject<UMovieScene>(NotLevel);
	NotLevel->MovieScene->SetTickResolutionDirectly(FFrameRate(24000, 1));
	NotLevel->MovieScene->SetDisplayRate(FFrameRate(24, 1));
	NotLevel->MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(240000)));
	UMovieSceneZizevaTrack* NotLevelTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(NotLevel->MovieScene);
	ZizevaCaptureTest::AddMarkerSection(NotLevelTrack, 48000, 72000, TEXT("First"));

	struct FCase
	{
		const char* Name;
		TFunction<void()> Arrange;
		TArray<FGuid> MarkerIds;
		FString Expected;
		TArray<FString> Started;
		TFunction<void()> Restore;
		/** Lines the renderer logs on the way. */
		TArray<FString> Logged;
		/** Runs once Movie Render Queue has started. */
		TFunction<void()> WhileRendering;
	};
	// An engine whose Movie Render Queue does not take a call that sets up the jobs: the one in place while a case runs.
	TUniquePtr<FStandInFunctionChange> Change;
	const auto Without = [&Change](UClass* Class, const TCHAR* Function) { return [&Change, Class, Function] { Change = MakeUnique<FStandInFunctionChange>(Class, Function); }; };
	const auto Back = [&Change] { Change.Reset(); };

	const FCase Cases[] = {
		{"a requested marker without a span", [] {}, {First->MarkerId, Unknown},
			FString::Printf(TEXT("Marker '%s' has no span to render."), *Unknown.ToString(EGuidFormats::DigitsWithHyphens)), {}, [] {}},
		{"a play session", [] { FStandInEditor::QueuePlaySession(); }, {}, TEXT("Stop the play session before rendering clips."), {},
			[] { FStandInEditor::EndPlaySession(); }},
		{"not linked", [this] { Services->Link->Clear(); }, {}, TEXT("This sequence is not linked to a Zizeva project."), {},
			[this] { Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), GuidText(), EZizevaSyncTarget::Scenes); }},
		{"no mp4 encoder", [Encoder] { FStandInObjects::SetFindable(Encoder, false); }, {}, TEXT("The Movie Render Queue mp4 encoder is not available."), {},
			[Encoder] { FStandInObjects::SetFindable(Encoder, true); }},
		{"a span that cannot be copied", [this, NotLevel] { Services->Sequencer = FStandInSequencer::Open(NotLevel, false, Main); }, {},
			TEXT("The sequence could not be prepared for this span."), {}, [this] { Services->Sequencer = Sequencer; }},
		{"a queue that cannot make a job", Without(UMoviePipelineQueue::StaticClass(), TEXT("AllocateNewJob")), {}, TEXT("The render job could not be made."), {}, Back},
		{"a job setting that cannot be made", Without(UMoviePipelineConfigBase::StaticClass(), TEXT("FindOrAddSettingByClass")), {},
			TEXT("The render job's MoviePipelineDeferredPassBase setting could not be made."), {}, Back},
		{"a console variable that cannot be set", Without(UMoviePipelineConsoleVariableSetting::StaticClass(), TEXT("AddOrUpdateConsoleVariable")), {},
			TEXT("The render job's console variable r.CustomDepth could not be set."), {}, Back},
		// A render graph decides the passes (no matte, no clay) and writes pictures, which are no clip.
		{"a render graph that writes pictures",
			[] { GetMutableDefault<UZizevaProjectSettings>()->RenderGraph = FSoftObjectPath(ZizevaRenderGraphTest::MakeProjectGraph(TEXT("ClipGraph"))); }, {},
			TEXT("No mp4 or mov was written for marker 'First'."), {TEXT("First"), TEXT("Second")},
			[] { GetMutableDefault<UZizevaProjectSettings>()->RenderGraph.Reset(); },
			{TEXT("The render graph decides the passes, so the clips carry no subject matte."), TEXT("The render graph decides the passes, so the clips carry no clay pass."),
				TEXT("The render graph decides motion blur and depth of field; fades follow the capture settings.")}},
		// The renderer does not hear of the change, so the hand-over finds it.
		{"a link generation that moved on unnoticed",
			[this]
			{
				Services->Sync->OnLinkGenerationChanged.RemoveAll(Render.Get());
				FStandInMovieRenderQueue::SetFramesPerTick(1);
			},
			{}, TEXT("The linked sequence changed, so the clips were not synced."), {TEXT("First"), TEXT("First clay"), TEXT("Second"), TEXT("Second clay")}, [] {}, {}, [this] { Services->Sync->ForgetLink(); }},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInMovieRenderQueue::Reset();
		FStandInMovieRenderQueue::SetFramesPerTick(100);
		Log.Clear();
		Case.Arrange();
		TSharedRef<FOutcome> Outcome = StartClips(Case.MarkerIds);
		if (Case.WhileRendering)
		{
			ASSERT_TRUE(StepUntil([]() { return FStandInMovieRenderQueue::GetStartedJobs().Num() > 0; }));
			Case.WhileRendering();
		}
		ASSERT_TRUE(StepThroughUploads([&Outcome]() { return Outcome->bCalled; }));
		EXPECT_FALSE(Outcome->bOk);
		EXPECT_EQ(Outcome->Calls, 1);
		EXPECT_EQ(Outcome->Message, Case.Expected);
		EXPECT_TRUE(Outcome->MarkerIds.IsEmpty());
		EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), Case.Started);
		EXPECT_FALSE(Render->HasJob());
		const TArray<FString> Lines = ClipRenderLines(Log, ELogVerbosity::Log);
		for (const FString& Expected : Case.Logged)
		{
			EXPECT_TRUE(Lines.Contains(Expected)) << Str(Expected);
		}
		Case.Restore();
	}
}

TEST_F(FClipRenderTest, RendersEveryMarkerWithMatteAndClayThenStopsAtTheFailedUpload)
{
	TSharedRef<FOutcome> Outcome = StartClips();
	ASSERT_TRUE(Render->HasJob());
	EXPECT_TRUE(Render->IsRunning());
	EXPECT_EQ(Render->BusyReason().ToString(), TEXT("A clip render is running. Try again when it finishes."));
	EXPECT_EQ(ZizevaClipRender::BlockReason(Services).ToString(), TEXT("Sign in to Zizeva first."));
	// An object-id render waits for it with the same text.
	EXPECT_EQ(ZizevaObjectPreview::BusyReason(Services, Sequencer).ToString(), TEXT("A clip render is running. Try again when it finishes."));
	const TSharedPtr<FZizevaRenderJob> Job = Render->GetJob();
	EXPECT_TRUE(Job->bMatte);
	EXPECT_TRUE(Job->bClay);
	EXPECT_EQ(Job->MainShare, 80);
	ASSERT_EQ(Job->Items.Num(), 2);
	EXPECT_EQ(Job->Items[0].ClipSize, FIntPoint(64, 36));
	EXPECT_EQ(Job->Items[0].OutputDir, FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Zizeva/Clips"), First->MarkerId.ToString(EGuidFormats::DigitsWithHyphens)));

	// A second start is refused and leaves the running job alone.
	TSharedRef<FOutcome> Second = StartClips();
	EXPECT_EQ(Second->Message, TEXT("A clip render is already running."));
	EXPECT_EQ(Render->GetJob(), Job);

	// The four jobs render; the first upload finds the service unreachable and goes again on the calls' ride-out schedule
	// (after 1 and 2 s, then every 4 s) until the uploads' time is over, the last as it ends; nothing reaches the service.
	ASSERT_TRUE(StepUntil([this]() { return Recorder->Count(TEXT("CreateUpload")) == 1; }));
	const double FirstSent = FPlatformTime::Seconds();
	ASSERT_TRUE(StepThroughUploads([&Outcome]() { return Outcome->bCalled; }));
	EXPECT_NEAR(FPlatformTime::Seconds() - FirstSent, FZizevaClipRender::UploadRideOutSeconds, 1.0);
	EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), (TArray<FString>{TEXT("First"), TEXT("First clay"), TEXT("Second"), TEXT("Second clay")}));
	EXPECT_FALSE(Outcome->bOk);
	EXPECT_TRUE(ZizevaObjectPreview::BusyReason(Services, Sequencer).IsEmpty());
	EXPECT_EQ(Outcome->Message, UnsentClip(TEXT("First")));
	ZizevaRideOutTest::ExpectWaits(Recorder->TimesOf(TEXT("CreateUpload")), true, UploadStepSlack);
	EXPECT_FALSE(Render->HasJob());
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Job->Items[0].OutputDir));
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Last(), UnsentClip(TEXT("First")));
	EXPECT_TRUE(Services->Sync->GetProgress().Phase.IsEmpty());
	EXPECT_FALSE(GEditor->IsPlaySessionInProgress());
}

TEST_F(FClipRenderTest, CancelAndSequenceChangeStopTheRender)
{
	FStandInMovieRenderQueue::SetFramesPerTick(1);
	TSharedRef<FOutcome> Outcome = StartClips();
	ASSERT_TRUE(Render->HasJob());
	ZizevaTest::StepVirtual(0.2);
	Render->Cancel();
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Last(), TEXT("Stopping the clip render…"));
	ASSERT_TRUE(StepUntil([&Outcome]() { return Outcome->bCalled; }));
	EXPECT_EQ(Outcome->Message, TEXT("Clip render cancelled."));
	EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs().Num(), 1);

	Outcome = StartClips();
	ZizevaTest::StepVirtual(0.2);
	Services->Sync->ForgetLink();
	ASSERT_TRUE(StepUntil([&Outcome]() { return Outcome->bCalled; }));
	EXPECT_EQ(Outcome->Message, TEXT("The linked sequence changed, so the clip render stopped."));
	EXPECT_EQ(Outcome->Calls, 1);
	EXPECT_FALSE(Render->HasJob());
}

TEST_F(FClipRenderTest, ACancelASequenceChangeOrAShutDownEndsTheWaitOfAnUploadThatGoesAgain)
{
	const struct
	{
		const char* Name;
		TFunction<void()> Stop;
		/** The render's end; unset for a shut-down, which drops the job unanswered. */
		TOptional<FString> Expected;
	} Cases[] = {
		{"a cancel", [this] { Render->Cancel(); }, FString(TEXT("Clip render cancelled."))},
		{"a change of the linked sequence", [this] { Services->Sync->ForgetLink(); }, FString(TEXT("The linked sequence changed, so the clip render stopped."))},
		{"a shut-down", [this] { Render->Shutdown(); }, TOptional<FString>()},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInMovieRenderQueue::Reset();
		FStandInMovieRenderQueue::SetFramesPerTick(100);
		Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), GuidText(), EZizevaSyncTarget::Scenes);
		Recorder->Reset();
		const TSharedRef<FOutcome> Outcome = StartClips();
		// The first clip's upload has found no answer twice, and waits 2 s to go again.
		ASSERT_TRUE(StepUntil([this]() { return Recorder->Count(TEXT("CreateUpload")) == 2; }));
		ZizevaTest::StepVirtual(0.5, 0.05);
		ASSERT_TRUE(Render->HasJob());
		EXPECT_FALSE(Outcome->bCalled);
		Case.Stop();
		ZizevaTest::StepVirtual(FZizevaClipRender::UploadRideOutSeconds, 0.05);
		EXPECT_EQ(Outcome->bCalled, Case.Expected.IsSet());
		if (Case.Expected.IsSet())
		{
			EXPECT_EQ(Outcome->Message, Case.Expected.GetValue());
			EXPECT_EQ(Outcome->Calls, 1);
		}
		EXPECT_EQ(Recorder->Count(TEXT("CreateUpload")), 2);
		EXPECT_FALSE(Render->HasJob());
	}
}

TEST_F(FClipRenderTest, AnExecutorFailureEndsTheRender)
{
	const struct
	{
		const TCHAR* Abort;
		const TCHAR* Fail;
		const TCHAR* ErrorLine;
		FString Expected;
	} Cases[] = {
		// Stopped in the last clay job: every clip rendered, so the uploads start (and stop at the service here).
		{TEXT("Second clay"), nullptr, nullptr, UnsentClip(TEXT("First"))},
		// Stopped in the first clay job: the second clip never rendered.
		{TEXT("First clay"), nullptr, nullptr, TEXT("Movie Render Queue did not finish clip 'Second'.")},
		// A failed main job names its clip, with the caught error line.
		{nullptr, TEXT("First"), TEXT("Disk full"), TEXT("Movie Render Queue did not finish clip 'First'. Disk full")},
		// A failed clay job never fails the clip.
		{nullptr, TEXT("First clay"), nullptr, UnsentClip(TEXT("First"))},
	};
	for (const auto& Case : Cases)
	{
		FStandInMovieRenderQueue::Reset();
		FStandInMovieRenderQueue::SetFramesPerTick(100);
		if (Case.Abort)
		{
			FStandInMovieRenderQueue::AbortInJob(Case.Abort);
		}
		if (Case.Fail)
		{
			FStandInMovieRenderQueue::FailJob(Case.Fail);
		}
		if (Case.ErrorLine)
		{
			FStandInMovieRenderQueue::LogErrorInJob(Case.Fail, TEXT("LogMovieRenderPipeline"), Case.ErrorLine);
		}
		TSharedRef<FOutcome> Outcome = StartClips();
		ASSERT_TRUE(StepThroughUploads([&Outcome]() { return Outcome->bCalled; })) << Str(Case.Expected);
		EXPECT_FALSE(Outcome->bOk);
		EXPECT_EQ(Outcome->Message, Case.Expected);
		EXPECT_FALSE(Render->HasJob());
	}
}

TEST_F(FClipRenderTest, DeliveredStillsRenderOnceAndAClipRequestWaitsBehindThem)
{
	UZizevaProjectSettings* Settings = GetMutableDefault<UZizevaProjectSettings>();
	Settings->StillRenderer = EZizevaStillRenderer::MovieRenderQueue;
	Settings->StillFormat = EZizevaStillFormat::Png;
	FStandInMovieRenderQueue::SetFramesPerTick(1);
	const TArray<FZizevaDeliveredStill> Stills = {Delivered(First->MarkerId, FGuid(), 48000, TEXT("h1")), Delivered(Second->MarkerId, FGuid(), 72000, TEXT("h2"))};
	Services->Sync->OnStillsDelivered.Broadcast(GuidText(), Stills);
	EXPECT_EQ(Render->GetPendingStills().Num(), 2);
	ASSERT_TRUE(StepUntil([this]() { return Render->HasJob(); }));
	EXPECT_TRUE(Render->GetPendingStills().IsEmpty());
	EXPECT_TRUE(Render->GetJob()->bStills);
	EXPECT_FALSE(Render->IsRunning());
	EXPECT_EQ(Render->BusyReason().ToString(), TEXT("A still render is running. Try again when it finishes."));
	EXPECT_EQ(Render->GetRenderedStillKeys().FindRef(First->MarkerId), TEXT("48000|h1|f0m0d1"));

	// A clip request waits behind the still job and runs after it.
	TSharedRef<FOutcome> Clips = StartClips();
	EXPECT_FALSE(Clips->bCalled);
	EXPECT_TRUE(Render->HasQueuedClips());
	EXPECT_TRUE(Render->IsRunning());
	EXPECT_EQ(Render->BusyReason().ToString(), TEXT("A clip render is running. Try again when it finishes."));
	ASSERT_TRUE(StepUntil([this]() { return !Render->HasJob() || !Render->GetJob()->bStills; }));
	EXPECT_TRUE(ZizevaShellTest::ToastTexts().Contains(TEXT("Rendered 2 still(s) with Movie Render Queue.")));
	EXPECT_EQ(Services->Sync->GetUnsyncedCount(), 2);
	ASSERT_TRUE(StepThroughUploads([&Clips]() { return Clips->bCalled; }));
	EXPECT_EQ(Clips->Message, UnsentClip(TEXT("First")));
	EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), (TArray<FString>{TEXT("Zizeva stills 1"), TEXT("First"), TEXT("First clay"), TEXT("Second"), TEXT("Second clay")}));

	// The same stills under the same switches are not rendered again.
	Services->Sync->OnStillsDelivered.Broadcast(GuidText(), Stills);
	EXPECT_TRUE(Render->GetPendingStills().IsEmpty());
}

TEST_F(FClipRenderTest, AStillThatCannotMatchItsFastStillKeepsIt)
{
	UZizevaProjectSettings* Settings = GetMutableDefault<UZizevaProjectSettings>();
	Settings->StillRenderer = EZizevaStillRenderer::MovieRenderQueue;
	const FGuid Key = First->AddKey(FFrameNumber(60000));
	ASSERT_TRUE(Key.IsValid());
	// Past the camera cut, which ends at 10 s.
	UMovieSceneZizevaSection* Late = AddMarker(240000, 264000, TEXT("Late"));
	const struct
	{
		const char* Name;
		TFunction<void()> Arrange;
		FString SequenceGuid;
		FZizevaDeliveredStill Still;
		/** The line that says why, or empty when the still is dropped without one. */
		FString Logged;
	} Cases[] = {
		{"another sequence has the focus", [] {}, TEXT("00000000-0000-0000-0000-000000000001"), Delivered(First->MarkerId, FGuid(), 48000, TEXT("h1")),
			TEXT("The synced sequence lost focus; 1 still(s) keep their scene capture.")},
		{"letterbox", [Settings] { Settings->CaptureAspectPolicy = EZizevaCaptureAspectPolicy::Letterbox; }, GuidText(), Delivered(First->MarkerId, FGuid(), 48000, TEXT("h2")),
			TEXT("The Letterbox and Crop policies frame Movie Render Queue differently from the scene capture; 1 still(s) keep it.")},
		{"crop", [Settings] { Settings->CaptureAspectPolicy = EZizevaCaptureAspectPolicy::Crop; }, GuidText(), Delivered(First->MarkerId, FGuid(), 48000, TEXT("h3")),
			TEXT("The Letterbox and Crop policies frame Movie Render Queue differently from the scene capture; 1 still(s) keep it.")},
		{"a key that moved", [Settings] { Settings->CaptureAspectPolicy = EZizevaCaptureAspectPolicy::Native; }, GuidText(), Delivered(First->MarkerId, Key, 50000, TEXT("h4")),
			FString()},
		{"a still frame that moved", [] {}, GuidText(), Delivered(First->MarkerId, FGuid(), 50000, TEXT("h5")), FString()},
		{"no camera at the frame", [] {}, GuidText(), Delivered(Late->MarkerId, FGuid(), 240000, TEXT("h6")),
			TEXT("No camera-cut camera at frame 240000; that still keeps its scene capture.")},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Log.Clear();
		Case.Arrange();
		Services->Sync->OnStillsDelivered.Broadcast(Case.SequenceGuid, {Case.Still});
		EXPECT_EQ(Render->GetPendingStills().Num(), 1);
		ZizevaTest::StepVirtual(1.0, 0.05);
		EXPECT_TRUE(Render->GetPendingStills().IsEmpty());
		EXPECT_FALSE(Render->HasJob());
		EXPECT_EQ(ClipRenderLines(Log, ELogVerbosity::Log), Case.Logged.IsEmpty() ? TArray<FString>() : TArray<FString>{Case.Logged});
	}
	EXPECT_TRUE(FStandInMovieRenderQueue::GetStartedJobs().IsEmpty());
}

TEST_F(FClipRenderTest, AStillRenderThatHandsNothingOverSaysWhy)
{
	GetMutableDefault<UZizevaProjectSettings>()->StillRenderer = EZizevaStillRenderer::MovieRenderQueue;
	const FString Blocker = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Zizeva/Stills"), TEXT("0"));
	const struct
	{
		const char* Name;
		TFunction<void()> Arrange;
		/** Runs once the still job exists. */
		TFunction<void()> WhileRendering;
		FString Expected;
		TArray<FString> Warnings;
	} Cases[] = {
		// A file where the job's folder goes: Movie Render Queue writes no picture.
		{"no usable picture", [] {}, [&Blocker] { ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("in the way"), *Blocker)); }, TEXT("Movie Render Queue wrote no usable still."),
			{TEXT("No PNG of frame 0 was written for marker 'First'; that still keeps its fast capture.")}},
		{"a failed job",
			[]
			{
				FStandInMovieRenderQueue::FailJob(TEXT("Zizeva stills 1"));
				FStandInMovieRenderQueue::LogErrorInJob(TEXT("Zizeva stills 1"), TEXT("LogMovieRenderPipelineIO"), TEXT("Disk full"));
			},
			[] {}, TEXT("Movie Render Queue did not finish the stills. Disk full"), {}},
		// The renderer does not hear of the change, so the hand-off finds it.
		{"a link generation that moved on unnoticed", [this] { Services->Sync->OnLinkGenerationChanged.RemoveAll(Render.Get()); }, [this] { Services->Sync->ForgetLink(); },
			TEXT("The linked sequence changed, so the stills were not swapped in."), {}},
	};
	int32 Round = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInMovieRenderQueue::Reset();
		FStandInMovieRenderQueue::SetFramesPerTick(100);
		Log.Clear();
		Case.Arrange();
		Services->Sync->OnStillsDelivered.Broadcast(GuidText(), {Delivered(First->MarkerId, FGuid(), 48000, *FString::Printf(TEXT("round %d"), ++Round))});
		ASSERT_TRUE(StepUntil([this]() { return Render->HasJob(); }));
		Case.WhileRendering();
		ASSERT_TRUE(StepUntil([this]() { return !Render->HasJob(); }));
		IFileManager::Get().Delete(*Blocker, false, true, true);
		EXPECT_EQ(ZizevaShellTest::ToastTexts().Last(), Case.Expected);
		EXPECT_TRUE(FZizevaSyncServiceTestAccess::ExactStills(*Services->Sync).IsEmpty());
		EXPECT_EQ(Services->Sync->GetUnsyncedCount(), 0);
		TArray<FString> Warnings = Case.Warnings;
		Warnings.Add(TEXT("Still render failed: ") + Case.Expected);
		EXPECT_EQ(ClipRenderLines(Log, ELogVerbosity::Warning), Warnings);
	}
}

TEST_F(FClipRenderTest, CancelAnswersTheWaitingClipRequestAndStopsTheStillJob)
{
	GetMutableDefault<UZizevaProjectSettings>()->StillRenderer = EZizevaStillRenderer::MovieRenderQueue;
	FStandInMovieRenderQueue::HangInJob(TEXT("Zizeva stills 1"));
	Services->Sync->OnStillsDelivered.Broadcast(GuidText(), {Delivered(First->MarkerId, FGuid(), 48000, TEXT("h1"))});
	ASSERT_TRUE(StepUntil([this]() { return Render->HasJob(); }));
	TSharedRef<FOutcome> Clips = StartClips();
	Services->Sync->OnStillsDelivered.Broadcast(GuidText(), {Delivered(Second->MarkerId, FGuid(), 72000, TEXT("h2"))});
	EXPECT_EQ(Render->GetPendingStills().Num(), 1);

	Render->Cancel();
	EXPECT_TRUE(Clips->bCalled);
	EXPECT_EQ(Clips->Message, TEXT("Clip render cancelled."));
	EXPECT_TRUE(Render->GetPendingStills().IsEmpty());
	ASSERT_TRUE(StepUntil([this]() { return !Render->HasJob(); }));
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Last(), TEXT("Still render cancelled."));
	EXPECT_EQ(Services->Sync->GetUnsyncedCount(), 0);
}

namespace
{
	/** A flat PNG of the size, written to Path. */
	void WritePng(const FString& Path, FIntPoint Size)
	{
		IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Wrappers.CreateImageWrapper(EImageFormat::PNG);
		TArray<uint8> Pixels;
		Pixels.Init(90, Size.X * Size.Y * 4);
		Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), Size.X, Size.Y, ERGBFormat::BGRA, 8);
		const TArray64<uint8> Compressed = Wrapper->GetCompressed(0);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArray<uint8>(Compressed), *Path));
	}

	/** The 64x36 still item of the marker named "First" over the PNGs in Dir. */
	FZizevaClipItem FirstStillsItem(const FGuid& MarkerId, const FString& Dir, TArray<FZizevaExactStillTarget> Stills)
	{
		FZizevaClipItem Item;
		Item.MarkerId = MarkerId;
		Item.Name = TEXT("First");
		Item.OutputDir = Dir;
		Item.ClipSize = FIntPoint(64, 36);
		Item.ExactStills = MoveTemp(Stills);
		return Item;
	}
}

TEST_F(FClipRenderTest, TheCollectorHandsOverThePngsOfTheItemsSizeInTheProjectsFormat)
{
	ZizevaTest::FTempDir Dir;
	WritePng(Dir.File(TEXT("clip.FinalImage.48.png")), FIntPoint(64, 36));
	WritePng(Dir.File(TEXT("clip.FinalImageZizevaMatte.60.png")), FIntPoint(64, 36));
	WritePng(Dir.File(TEXT("clip.FinalImage.62.png")), FIntPoint(64, 35));
	const FGuid KeyA = FGuid::NewGuid();
	const FGuid KeyB = FGuid::NewGuid();
	FZizevaClipItem Item = FirstStillsItem(First->MarkerId, Dir.GetPath(),
		{FZizevaExactStillTarget{FGuid(), 48000, 48}, FZizevaExactStillTarget{KeyA, 60000, 60}, FZizevaExactStillTarget{KeyB, 62000, 62}});
	TArray<uint8> Png;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Png, *Dir.File(TEXT("clip.FinalImage.48.png"))));

	for (const EZizevaStillFormat Format : {EZizevaStillFormat::Png, EZizevaStillFormat::Jpeg})
	{
		GetMutableDefault<UZizevaProjectSettings>()->StillFormat = Format;
		Log.Clear();
		int32 Count = -1;
		EXPECT_TRUE(Render->CollectExactStills(Item, &Count));
		EXPECT_EQ(Count, 1);
		const TMap<FGuid, FZizevaSyncService::FExactStill>& Handed = FZizevaSyncServiceTestAccess::ExactStills(*Services->Sync);
		ASSERT_EQ(Handed.Num(), 1);
		const FZizevaSyncService::FExactStill& Still = Handed.FindChecked(First->MarkerId);
		EXPECT_EQ(Still.Frame, 48000);
		EXPECT_EQ(Still.Size, FIntPoint(64, 36));
		EXPECT_EQ(Still.ContentHash, ZizevaFrameCapture::Sha256Hex(Still.Bytes));
		if (Format == EZizevaStillFormat::Png)
		{
			EXPECT_EQ(Still.Bytes, Png);
		}
		else
		{
			EXPECT_EQ(FZizevaSyncService::ImageType(Still.Bytes).MimeType, TEXT("image/jpeg"));
		}
		EXPECT_EQ(ClipRenderLines(Log, ELogVerbosity::Warning), (TArray<FString>{TEXT("No PNG of frame 60 was written for marker 'First'; that still keeps its fast capture."),
			TEXT("The PNG of frame 62 for marker 'First' is 64x35, not 64x36; that still keeps its fast capture.")}));
	}

	// Key stills alone do not count as the marker's own still; an item without stills hands over nothing.
	Item.ExactStills.RemoveAt(0);
	int32 Count = -1;
	EXPECT_FALSE(Render->CollectExactStills(Item, &Count));
	EXPECT_EQ(Count, 0);
	Item.ExactStills.Reset();
	EXPECT_FALSE(Render->CollectExactStills(Item, &Count));
	EXPECT_EQ(Count, 0);
}

TEST_F(FClipRenderTest, AStillWhosePngIsCutShortKeepsItsFastCapture)
{
	// A full disk or a second editor writing into the same folder leaves a PNG whose header is whole.
	ZizevaTest::FTempDir Dir;
	const FString Whole = Dir.File(TEXT("clip.FinalImage.48.png"));
	WritePng(Whole, FIntPoint(64, 36));
	TArray<uint8> Png;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Png, *Whole));
	const FGuid Key = FGuid::NewGuid();
	const FZizevaClipItem Item = FirstStillsItem(First->MarkerId, Dir.GetPath(), {FZizevaExactStillTarget{FGuid(), 48000, 48}, FZizevaExactStillTarget{Key, 60000, 60}});
	const int32 Cuts[] = {33, Png.Num() / 2, Png.Num() - 13};
	for (const EZizevaStillFormat Format : {EZizevaStillFormat::Png, EZizevaStillFormat::Jpeg})
	{
		for (const int32 Cut : Cuts)
		{
			SCOPED_TRACE(testing::Message() << "format " << (int32)Format << ", cut at " << Cut << " of " << Png.Num());
			GetMutableDefault<UZizevaProjectSettings>()->StillFormat = Format;
			ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArrayView<const uint8>(Png.GetData(), Cut), *Dir.File(TEXT("clip.FinalImage.48.png"))));
			ASSERT_TRUE(FFileHelper::SaveArrayToFile(Png, *Dir.File(TEXT("clip.FinalImage.60.png"))));
			ASSERT_EQ(FZizevaSyncService::ImageSize(TArrayView<const uint8>(Png.GetData(), Cut)), FIntPoint(64, 36));
			FZizevaSyncServiceTestAccess::CapturedFrames(*Services->Sync).Add(First->MarkerId, FZizevaSyncService::FCapturedFrame{48000, 96000});
			Log.Clear();

			int32 Count = -1;
			EXPECT_FALSE(Render->CollectExactStills(Item, &Count)) << "the marker's own still is not handed over";
			EXPECT_EQ(Count, 1);
			const TMap<FGuid, FZizevaSyncService::FExactStill>& Handed = FZizevaSyncServiceTestAccess::ExactStills(*Services->Sync);
			EXPECT_EQ(Handed.Num(), 1);
			EXPECT_TRUE(Handed.Contains(Key));
			EXPECT_FALSE(Handed.Contains(First->MarkerId));
			EXPECT_TRUE(FZizevaSyncServiceTestAccess::CapturedFrames(*Services->Sync).Contains(First->MarkerId)) << "the fast still stays";
			EXPECT_EQ(ClipRenderLines(Log, ELogVerbosity::Warning),
				(TArray<FString>{TEXT("The PNG of frame 48 for marker 'First' does not decode whole (PNG decode failed); that still keeps its fast capture.")}));
		}
	}
}

TEST_F(FClipRenderTest, RefusalsFailuresAndFallbacksOfClipAndStillRendersSayWhy)
{
	UZizevaProjectSettings* Settings = GetMutableDefault<UZizevaProjectSettings>();
	const FGuid Unknown = FGuid::NewGuid();
	const FString FirstDir = ZizevaClipRender::ClipOutputDir(First->MarkerId);
	TSharedPtr<FZizevaSequenceLease> Lease;

	// A level sequence without a marker track.
	ULevelSequence* Bare = FStandInLevelSequences::Create(TEXT("/Game/Cine/ClipBare"));
	Bare->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(240000)));

	// A sequence that is not a level sequence (no render copy of it can be made), with a marker and a camera cut
	// through the map's camera.
	UZizevaTestSequence* NotLevel = NewObject<UZizevaTestSequence>(GetTransientPackage());
	// Not an asset: the test holds it, as nothing else does.
	const TStrongObjectPtr<UZizevaTestSequence> HeldNotLevel(NotLevel);
	NotLevel->MovieScene = NewObject<UMovieScene>(NotLevel);
	NotLevel->MovieScene->SetTickResolutionDirectly(FFrameRate(24000, 1));
	NotLevel->MovieScene->SetDisplayRate(FFrameRate(24, 1));
	NotLevel->MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(240000)));
	const FGuid NotLevelCamera = NotLevel->MovieScene->AddPossessable(TEXT("Cam"), ACameraActor::StaticClass());
	NotLevel->BoundObjects.Add(NotLevelCamera, Camera);
	ZizevaCaptureTest::AddCut(NotLevel, NotLevelCamera, 0, 240000);
	UMovieSceneZizevaTrack* NotLevelTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(NotLevel->MovieScene);
	UMovieSceneZizevaSection* NotLevelMarker = ZizevaCaptureTest::AddMarkerSection(NotLevelTrack, 48000, 72000, TEXT("Take"));
	const FString NotLevelGuid = NotLevelTrack->EnsureSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);

	// A picture whose header says 64x36 and which ends there, as a half-written file does.
	ZizevaTest::FTempDir Dir;
	WritePng(Dir.File(TEXT("clip.FinalImage.48.png")), FIntPoint(64, 36));
	TArray<uint8> HalfPng;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(HalfPng, *Dir.File(TEXT("clip.FinalImage.48.png"))));
	HalfPng.SetNum(33);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(HalfPng, *Dir.File(TEXT("clip.FinalImage.48.png"))));
	ASSERT_EQ(FZizevaSyncService::ImageSize(HalfPng), FIntPoint(64, 36));

	// An engine whose Movie Render Queue does not take a call that sets up the jobs, while a case needs one.
	TUniquePtr<FStandInFunctionChange> Change;

	/** Starts a clip render of the markers and waits for its answer. */
	const auto RenderClips = [this](const TArray<FGuid>& MarkerIds, TFunction<void()> WhileRendering = nullptr)
	{
		const TSharedRef<FOutcome> Outcome = StartClips(MarkerIds);
		if (WhileRendering)
		{
			WhileRendering();
		}
		EXPECT_TRUE(StepThroughUploads([&Outcome]() { return Outcome->bCalled; }));
		EXPECT_EQ(Outcome->Calls, 1);
		EXPECT_FALSE(Outcome->bOk);
		EXPECT_TRUE(Outcome->MarkerIds.IsEmpty());
		return Outcome->Message;
	};
	/** Delivers the still for an exact render and waits until nothing is queued or rendering; the text of the toast
	 *  the render showed, or empty when none. */
	const auto RenderStill = [this](const FString& SequenceGuidText, const FZizevaDeliveredStill& Still, TFunction<void()> WhileRendering = nullptr)
	{
		const int32 ToastsBefore = ZizevaShellTest::ToastTexts().Num();
		Services->Sync->OnStillsDelivered.Broadcast(SequenceGuidText, {Still});
		EXPECT_EQ(Render->GetPendingStills().Num(), 1);
		if (WhileRendering)
		{
			EXPECT_TRUE(StepUntil([this]() { return Render->HasJob(); }));
			WhileRendering();
		}
		EXPECT_TRUE(StepUntil([this]() { return Render->GetPendingStills().IsEmpty() && !Render->HasJob(); }));
		const TArray<FString> Toasts = ZizevaShellTest::ToastTexts();
		return Toasts.Num() > ToastsBefore ? Toasts.Last() : FString();
	};

	struct FCase
	{
		const char* Name;
		/** Sets the case up and runs the render (or the part of it the case is about); returns what the user is told. */
		TFunction<FString()> Run;
		FString Expected;
		/** The clip renderer's warnings, in order. */
		TArray<FString> Warnings;
		/** The Movie Render Queue jobs started. */
		TArray<FString> Started;
		/** What else the case shows, checked after Run. */
		TFunction<void()> Then;
		/** Puts back what Run changed. */
		TFunction<void()> Restore;
	};
	const FCase Cases[] = {
		// Nothing to render comes before the check of each requested marker.
		{"only a marker the track does not hold", [&] { return RenderClips({Unknown}); }, TEXT("No marker with a span to render."), {}, {}, [] {}, [] {}},
		{"a focused sequence without a marker track",
			[&]
			{
				Services->Sequencer = FStandInSequencer::Open(Bare, false, Main);
				return RenderClips({});
			},
			TEXT("No Zizeva track on the focused sequence."), {}, {}, [] {}, [this] { Services->Sequencer = Sequencer; }},
		{"no Sequencer",
			[&]
			{
				Services->Sequencer.Reset();
				return RenderClips({});
			},
			TEXT("No Zizeva track on the focused sequence."), {}, {}, [] {}, [this] { Services->Sequencer = Sequencer; }},
		// The lease is asked before the play session.
		{"a lease another editor holds",
			[&]
			{
				Lease = ZizevaLeaseTest::HeldElsewhere(ZizevaLeaseTest::TargetOf(TEXT("proj_1"), GuidText(), *Sequence), nullptr);
				Services->Lease = Lease;
				FStandInEditor::QueuePlaySession();
				return RenderClips({});
			},
			TEXT("Ada is editing ClipMain. Read-only here."), {}, {}, [] {},
			[&]
			{
				FStandInEditor::EndPlaySession();
				Services->Lease.Reset();
				Lease->Shutdown();
				Lease.Reset();
			}},
		// The clip the folder lists is a link to nothing by the time the uploads start.
		{"a clip that cannot be read",
			[&]
			{
				FStandInMovieRenderQueue::SetFramesPerTick(1);
				return RenderClips({},
					[&]
					{
						ASSERT_TRUE(StepUntil([]() { return FStandInMovieRenderQueue::GetStartedJobs().Contains(TEXT("First clay")); }));
						const std::filesystem::path Clip(Str(FPaths::Combine(FirstDir, TEXT("clip.FinalImage.mp4"))));
						ASSERT_TRUE(std::filesystem::remove(Clip));
						std::filesystem::create_symlink(Clip.parent_path() / "gone.mp4", Clip);
					});
			},
			TEXT("Could not read the clip for marker 'First'."), {TEXT("Clip render failed: Could not read the clip for marker 'First'.")},
			{TEXT("First"), TEXT("First clay"), TEXT("Second"), TEXT("Second clay")}, [this] { EXPECT_EQ(Recorder->Count(TEXT("CreateUpload")), 0); }, [] {}},
		// A render graph that writes a movie beside its pictures: the movie is the clip (and no matte or clay).
		{"a clip written as a QuickTime movie",
			[&]
			{
				UMovieGraphConfig* Graph = ZizevaRenderGraphTest::MakeProjectGraph(TEXT("ClipMovieGraph"));
				ZizevaRenderGraphTest::AddBranch(Graph, TEXT("movie"), UZizevaTestMovieOutputNode::StaticClass());
				Settings->RenderGraph = FSoftObjectPath(Graph);
				return RenderClips({});
			},
			UnsentClip(TEXT("First")), {TEXT("Clip render failed: ") + UnsentClip(TEXT("First"))}, {TEXT("First"), TEXT("Second")},
			[&]
			{
				ASSERT_FALSE(Recorder->Uploads.IsEmpty());
				EXPECT_EQ(Recorder->Uploads[0].Filename, First->MarkerId.ToString(EGuidFormats::DigitsWithHyphens) + TEXT(".mov"));
				EXPECT_EQ(Recorder->Uploads[0].ContentType, TEXT("video/quicktime"));
			},
			[Settings] { Settings->RenderGraph.Reset(); }},
		// The render stops in the last clay job: every clip rendered, so the uploads start without that clay.
		{"a render that stops in a clay job",
			[&]
			{
				FStandInMovieRenderQueue::AbortInJob(TEXT("Second clay"));
				FStandInMovieRenderQueue::LogErrorInJob(TEXT("Second clay"), TEXT("LogMovieRenderPipeline"), TEXT("GPU lost"));
				return RenderClips({});
			},
			UnsentClip(TEXT("First")),
			{TEXT("Movie Render Queue did not finish the clay of clip 'Second'; the clip syncs without it. GPU lost"), TEXT("Clip render failed: ") + UnsentClip(TEXT("First"))},
			{TEXT("First"), TEXT("First clay"), TEXT("Second"), TEXT("Second clay")},
			[this] { ZizevaRideOutTest::ExpectWaits(Recorder->TimesOf(TEXT("CreateUpload")), true, UploadStepSlack); }, [] {}},
		// Stills planned for a sequence no render copy can be made of: nothing renders and no toast is shown.
		{"stills of a sequence that cannot be copied",
			[&]
			{
				Settings->StillRenderer = EZizevaStillRenderer::MovieRenderQueue;
				Services->Sequencer = FStandInSequencer::Open(NotLevel, false, Main);
				return RenderStill(NotLevelGuid, Delivered(NotLevelMarker->MarkerId, FGuid(), 48000, TEXT("n1")));
			},
			FString(), {TEXT("The sequence could not be prepared for the stills; they keep their scene capture.")}, {},
			[this] { EXPECT_TRUE(FZizevaSyncServiceTestAccess::ExactStills(*Services->Sync).IsEmpty()); }, [this] { Services->Sequencer = Sequencer; }},
		// Stills whose job the engine does not let be set up: nothing renders, the same way.
		{"stills whose job setting cannot be made",
			[&]
			{
				Settings->StillRenderer = EZizevaStillRenderer::MovieRenderQueue;
				Change = MakeUnique<FStandInFunctionChange>(UMoviePipelineConfigBase::StaticClass(), TEXT("FindOrAddSettingByClass"));
				return RenderStill(GuidText(), Delivered(First->MarkerId, FGuid(), 48000, TEXT("f1")));
			},
			FString(), {TEXT("The render job's MoviePipelineDeferredPassBase setting could not be made. The stills keep their scene capture.")}, {},
			[this] { EXPECT_TRUE(FZizevaSyncServiceTestAccess::ExactStills(*Services->Sync).IsEmpty()); }, [&Change] { Change.Reset(); }},
		{"a still render when the linked sequence changes",
			[&]
			{
				FStandInMovieRenderQueue::HangInJob(TEXT("Zizeva stills 1"));
				return RenderStill(GuidText(), Delivered(First->MarkerId, FGuid(), 48000, TEXT("s1")),
					[this]
					{
						ASSERT_TRUE(StepUntil([]() { return FStandInMovieRenderQueue::GetStartedJobs().Num() > 0; }));
						Services->Sync->ForgetLink();
					});
			},
			TEXT("The linked sequence changed, so the still render stopped."), {TEXT("Still render failed: The linked sequence changed, so the still render stopped.")},
			{TEXT("Zizeva stills 1")}, [this] { EXPECT_TRUE(FZizevaSyncServiceTestAccess::ExactStills(*Services->Sync).IsEmpty()); },
			[this] { Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), GuidText(), EZizevaSyncTarget::Scenes); }},
		// A picture that does not decode whole is not handed over, whatever its header says: the fast still stays.
		{"an exact still cut short after its header",
			[&]
			{
				Settings->StillFormat = EZizevaStillFormat::Jpeg;
				int32 Count = -1;
				EXPECT_FALSE(Render->CollectExactStills(FirstStillsItem(First->MarkerId, Dir.GetPath(), {FZizevaExactStillTarget{FGuid(), 48000, 48}}), &Count));
				EXPECT_EQ(Count, 0);
				return FString();
			},
			FString(), {TEXT("The PNG of frame 48 for marker 'First' does not decode whole (PNG decode failed); that still keeps its fast capture.")}, {},
			[&] { EXPECT_FALSE(FZizevaSyncServiceTestAccess::ExactStills(*Services->Sync).Contains(First->MarkerId)); },
			[] {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInMovieRenderQueue::Reset();
		FStandInMovieRenderQueue::SetFramesPerTick(100);
		Recorder->Reset();
		Log.Clear();
		EXPECT_EQ(Case.Run(), Case.Expected);
		EXPECT_EQ(ClipRenderLines(Log, ELogVerbosity::Warning), Case.Warnings);
		EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), Case.Started);
		EXPECT_FALSE(Render->HasJob());
		Case.Then();
		Case.Restore();
	}
}
