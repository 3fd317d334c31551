// The clip renderer against the headless Movie Render Queue executor: refusals in their order, the one running
// job, cancel and a change of the linked sequence, how a render that stops in a clay job ends, the caught error
// line, progress, and which delivered stills wait for an exact render.
#include "ZizevaClipRenderTestSupport.h"

#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Misc/Paths.h"
#include "MoviePipeline.h"
#include "UObject/Package.h"
#include "ZizevaFrameCapture.h"
#include "ZizevaObjectPreview.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSyncTestSupport.h"

#include <gtest/gtest.h>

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

TEST_F(FClipRenderTest, RefusalsComeInTheirOrder)
{
	// A requested marker that has no span.
	const FGuid Unknown = FGuid::NewGuid();
	TSharedRef<FOutcome> Outcome = StartClips({First->MarkerId, Unknown});
	EXPECT_TRUE(Outcome->bCalled);
	EXPECT_FALSE(Outcome->bOk);
	EXPECT_EQ(Outcome->Message, FString::Printf(TEXT("Marker '%s' has no span to render."), *Unknown.ToString(EGuidFormats::DigitsWithHyphens)));

	// A play session comes before the sequence.
	FStandInEditor::QueuePlaySession();
	Outcome = StartClips();
	EXPECT_EQ(Outcome->Message, TEXT("Stop the play session before rendering clips."));
	FStandInEditor::EndPlaySession();

	// Not linked comes first of all.
	Services->Link->Clear();
	Outcome = StartClips();
	EXPECT_EQ(Outcome->Message, TEXT("This sequence is not linked to a Zizeva project."));
	EXPECT_FALSE(Render->HasJob());
	EXPECT_TRUE(FStandInMovieRenderQueue::GetStartedJobs().IsEmpty());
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

	// The four jobs render; the first upload is stopped by the unreachable service and nothing reaches it.
	ASSERT_TRUE(StepUntil([&Outcome]() { return Outcome->bCalled; }));
	EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), (TArray<FString>{TEXT("First"), TEXT("First clay"), TEXT("Second"), TEXT("Second clay")}));
	EXPECT_FALSE(Outcome->bOk);
	EXPECT_TRUE(ZizevaObjectPreview::BusyReason(Services, Sequencer).IsEmpty());
	EXPECT_EQ(Outcome->Message, TEXT("kept by the test"));
	EXPECT_EQ(Recorder->Count(TEXT("CreateUpload")), 1);
	EXPECT_FALSE(Render->HasJob());
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Job->Items[0].OutputDir));
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Last(), TEXT("kept by the test"));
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

TEST_F(FClipRenderTest, AnExecutorFailureEndsTheRender)
{
	const struct
	{
		const TCHAR* Abort;
		const TCHAR* Fail;
		const TCHAR* ErrorLine;
		const TCHAR* Expected;
	} Cases[] = {
		// Stopped in the last clay job: every clip rendered, so the uploads start (and stop at the service here).
		{TEXT("Second clay"), nullptr, nullptr, TEXT("kept by the test")},
		// Stopped in the first clay job: the second clip never rendered.
		{TEXT("First clay"), nullptr, nullptr, TEXT("Movie Render Queue did not finish clip 'Second'.")},
		// A failed main job names its clip, with the caught error line.
		{nullptr, TEXT("First"), TEXT("Disk full"), TEXT("Movie Render Queue did not finish clip 'First'. Disk full")},
		// A failed clay job never fails the clip.
		{nullptr, TEXT("First clay"), nullptr, TEXT("kept by the test")},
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
		ASSERT_TRUE(StepUntil([&Outcome]() { return Outcome->bCalled; })) << Str(Case.Expected);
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
	ASSERT_TRUE(StepUntil([&Clips]() { return Clips->bCalled; }));
	EXPECT_EQ(Clips->Message, TEXT("kept by the test"));
	EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), (TArray<FString>{TEXT("Zizeva stills 1"), TEXT("First"), TEXT("First clay"), TEXT("Second"), TEXT("Second clay")}));

	// The same stills under the same switches are not rendered again.
	Services->Sync->OnStillsDelivered.Broadcast(GuidText(), Stills);
	EXPECT_TRUE(Render->GetPendingStills().IsEmpty());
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
}

TEST_F(FClipRenderTest, TheCollectorHandsOverThePngsOfTheItemsSizeInTheProjectsFormat)
{
	ZizevaTest::FTempDir Dir;
	WritePng(Dir.File(TEXT("clip.FinalImage.48.png")), FIntPoint(64, 36));
	WritePng(Dir.File(TEXT("clip.FinalImageZizevaMatte.60.png")), FIntPoint(64, 36));
	WritePng(Dir.File(TEXT("clip.FinalImage.62.png")), FIntPoint(64, 35));
	const FGuid KeyA = FGuid::NewGuid();
	const FGuid KeyB = FGuid::NewGuid();
	FZizevaClipItem Item;
	Item.MarkerId = First->MarkerId;
	Item.Name = TEXT("First");
	Item.OutputDir = Dir.GetPath();
	Item.ClipSize = FIntPoint(64, 36);
	Item.ExactStills = {FZizevaExactStillTarget{FGuid(), 48000, 48}, FZizevaExactStillTarget{KeyA, 60000, 60}, FZizevaExactStillTarget{KeyB, 62000, 62}};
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
		TArray<FString> Warnings;
		for (const FStandInLogLine& Line : Log.GetLines(FName(TEXT("LogZizevaClipRender")), ELogVerbosity::Warning))
		{
			Warnings.Add(Line.Text);
		}
		EXPECT_EQ(Warnings, (TArray<FString>{TEXT("No PNG of frame 60 was written for marker 'First'; that still keeps its fast capture."),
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
