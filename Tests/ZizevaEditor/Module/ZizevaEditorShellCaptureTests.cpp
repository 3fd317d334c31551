// The frame-capture bridge between the sync service and the editor's frame capture, through the stand-in editor
// and its synthetic renderer on the virtual clock: what a capture asks for and hands back, the camera it gives
// the track editor, generations that end older jobs, and requests that complete exactly once.
#include "Camera/CameraActor.h"
#include "Engine/World.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "RenderingThread.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaLink.h"
#include "ZizevaSyncService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
	constexpr float TickSeconds = 1.0f / 60.0f;

	/** What one capture request heard. */
	struct FHeard
	{
		TArray<bool> Oks;
		TArray<TArray<FString>> Passes;
		TArray<FZizevaCaptureOutput> Outputs;
	};

	class FCaptureBridgeTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			static int32 Count = 0;
			FStandInClock::EnableVirtual();
			FStandInEditor::Start();
			UWorld* World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/Bridge%d"), ++Count));
			FStandInEditor::OpenMap(World);
			FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, 0, 100), FVector(50.0));
			ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector(-500, 0, 170), FRotator::ZeroRotator, 90.f);
			Sequence = ZizevaCaptureTest::MakeSequence(0, 240000);
			ZizevaCaptureTest::AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World), 0, 240000);
			Sequencer = FStandInSequencer::Open(Sequence, false, World);

			Services = MakeShared<FZizevaEditorServices>();
			Services->Link = MakeShared<FZizevaLink>();
			Services->Sync = FZizevaSyncService::CreateForTest(nullptr, Services->Link.ToSharedRef(), false);
			Services->Sequencer = Sequencer;
			Services->PassOverride = {TEXT("beauty"), TEXT("depth")};
			Services->ApplyCameraHint = [this](int64 Frame, const FZizevaCaptureCamera&) { HintFrames.Add(Frame); };
		}

		void TearDown() override
		{
			Services.Reset();
			FZizevaFrameCapture::Shutdown();
			FStandInSequencer::CloseAll();
			Sequencer.Reset();
			FStandInEditor::Stop();
			FStandInClock::DisableVirtual();
		}

		/** Asks for a still of the frame as the sync service does; the request's answers go to Heard. */
		void Capture(int64 Frame, FHeard& Heard)
		{
			FZizevaEditorModule::CaptureFrameForSync(Services, Jobs, Frame, Frame + 24000, [this, Frame, &Heard](bool bOk, FZizevaCaptureOutput Output)
				{
					Completed.Add(Frame);
					Heard.Oks.Add(bOk);
					TArray<FString> Names;
					Output.Passes.GetKeys(Names);
					Heard.Passes.Add(Names);
					Heard.Outputs.Add(MoveTemp(Output));
				});
		}

		bool TickUntil(TFunctionRef<bool()> Condition, int32 Limit = 600)
		{
			for (int32 Index = 0; Index < Limit && !Condition(); ++Index)
			{
				FStandInClock::Advance(TickSeconds);
				FStandInGameThread::PumpOnce(TickSeconds);
				FlushRenderingCommands();
				if (!Condition())
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
				}
			}
			return Condition();
		}

		ULevelSequence* Sequence = nullptr;
		TSharedPtr<ISequencer> Sequencer;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedRef<FZizevaCaptureJobs> Jobs = MakeShared<FZizevaCaptureJobs>();
		TArray<int64> HintFrames;
		/** The frames of the requests that completed, in order. */
		TArray<int64> Completed;
	};
}

TEST_F(FCaptureBridgeTest, ACurrentCaptureHandsBackItsPassesHashesAndCamera)
{
	FHeard Heard;
	Capture(24000, Heard);
	EXPECT_EQ(Jobs->Num(), 1);
	ASSERT_TRUE(TickUntil([&Heard]() { return Heard.Oks.Num() > 0; }));
	EXPECT_EQ(Heard.Oks, TArray<bool>({true}));
	EXPECT_EQ(Heard.Passes[0], TArray<FString>({TEXT("beauty"), TEXT("depth")})) << "the holder's pass override wins";
	const FZizevaCaptureOutput& Output = Heard.Outputs[0];
	for (const TPair<FString, TArray<uint8>>& Pass : Output.Passes)
	{
		EXPECT_EQ(Output.PassHashes.FindRef(Pass.Key), ZizevaFrameCapture::Sha256Hex(Pass.Value)) << TCHAR_TO_UTF8(*Pass.Key);
	}
	EXPECT_EQ(Output.ContentHash.Len(), 64);
	EXPECT_TRUE(Output.Facts.IsValid());
	EXPECT_EQ(HintFrames, TArray<int64>({24000}));
	EXPECT_EQ(Jobs->Num(), 0);
}

TEST_F(FCaptureBridgeTest, ANewGenerationEndsOlderJobsInOrderAndKeepsItsOwn)
{
	FHeard First, Second, Third;
	Capture(24000, First);
	Capture(48000, Second);
	Services->Sync->ForgetLink();
	Capture(72000, Third);
	ASSERT_EQ(Jobs->Num(), 3);
	FZizevaEditorModule::CancelCaptureJobs(Services, *Jobs, Services->Sync->GetLinkGeneration());
	EXPECT_EQ(Completed, TArray<int64>({24000, 48000}));
	EXPECT_EQ(First.Oks, TArray<bool>({false}));
	EXPECT_EQ(Second.Oks, TArray<bool>({false}));
	EXPECT_TRUE(First.Outputs[0].Passes.IsEmpty() && !First.Outputs[0].Facts.IsValid());
	EXPECT_TRUE(Third.Oks.IsEmpty()) << "the new generation's job is still pending";
	EXPECT_EQ(Jobs->Num(), 1);
	ASSERT_TRUE(TickUntil([&Third]() { return Third.Oks.Num() > 0; }));
	EXPECT_EQ(Third.Oks, TArray<bool>({true}));
	TickUntil([]() { return FZizevaFrameCapture::Get().IsIdle(); });
	EXPECT_EQ(First.Oks.Num() + Second.Oks.Num(), 2) << "each cancelled request completed once";
}

TEST_F(FCaptureBridgeTest, ARunningJobCancelledCompletesOnceAndAStaleOneFails)
{
	FHeard Running, Stale;
	Capture(24000, Running);
	TickUntil([]() { return !FZizevaFrameCapture::Get().IsIdle(); }, 2);
	FZizevaEditorModule::CancelAllCaptures(Services, Jobs);
	EXPECT_EQ(Running.Oks, TArray<bool>({false}));
	TickUntil([]() { return FZizevaFrameCapture::Get().IsIdle(); });
	EXPECT_EQ(Running.Oks.Num(), 1);

	// A capture that finishes after its generation moved on reports failure and gives no camera.
	Capture(48000, Stale);
	Services->Sync->ForgetLink();
	ASSERT_TRUE(TickUntil([&Stale]() { return Stale.Oks.Num() > 0; }));
	EXPECT_EQ(Stale.Oks, TArray<bool>({false}));
	EXPECT_FALSE(Stale.Outputs[0].Passes.IsEmpty()) << "its pictures still come along";
	EXPECT_TRUE(HintFrames.IsEmpty());
}

TEST_F(FCaptureBridgeTest, ARequestWithoutItsHolderFailsAtOnceAndQueuesNothing)
{
	FHeard Heard;
	TWeakPtr<FZizevaEditorServices> Gone;
	FZizevaEditorModule::CaptureFrameForSync(Gone, Jobs, 24000, 48000, [&Heard](bool bOk, FZizevaCaptureOutput Output)
		{
			Heard.Oks.Add(bOk);
			Heard.Outputs.Add(MoveTemp(Output));
		});
	EXPECT_EQ(Heard.Oks, TArray<bool>({false}));
	EXPECT_TRUE(Heard.Outputs[0].Passes.IsEmpty());
	EXPECT_EQ(Jobs->Num(), 0);
}

TEST_F(FCaptureBridgeTest, APassWithoutItsOwnHashGetsTheSha256OfItsBytes)
{
	FHeard Heard;
	FZizevaCapturePayload Payload;
	Payload.Passes.Add(TEXT("beauty"), {1, 2, 3});
	Payload.Passes.Add(TEXT("depth"), {4, 5});
	Payload.Hashes.Add(TEXT("depth"), TEXT("own-hash"));
	Payload.Facts.ContentHash = TEXT("content");
	FZizevaEditorModule::OnCaptureDone(Services, Jobs, 7, MakeShared<bool>(false), MakeShared<bool>(false), Services->Sync->GetLinkGeneration(), 24000,
		[&Heard](bool bOk, FZizevaCaptureOutput Output)
		{
			Heard.Oks.Add(bOk);
			Heard.Outputs.Add(MoveTemp(Output));
		},
		true, Payload, FZizevaCaptureCamera());
	ASSERT_EQ(Heard.Oks, TArray<bool>({true}));
	EXPECT_EQ(Heard.Outputs[0].PassHashes.FindRef(TEXT("beauty")), ZizevaFrameCapture::Sha256Hex(TArray<uint8>({1, 2, 3})));
	EXPECT_EQ(Heard.Outputs[0].PassHashes.FindRef(TEXT("depth")), TEXT("own-hash"));
	EXPECT_EQ(Heard.Outputs[0].ContentHash, TEXT("content"));
}
