// The layout sampler: a sample from a captured frame's beauty pass and camera, and a run of the sampler
// against the capture service (completion, cancel, abort).
#include "Camera/CameraActor.h"
#include "Containers/Ticker.h"
#include "Engine/World.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "RenderingThread.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Capture/ZizevaLayoutSampler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
	constexpr FIntPoint Size(64, 36);

	TArray<FColor> Image(TFunctionRef<uint8(int32 X, int32 Y)> Grey)
	{
		TArray<FColor> Pixels;
		for (int32 Y = 0; Y < Size.Y; ++Y)
		{
			for (int32 X = 0; X < Size.X; ++X)
			{
				const uint8 Value = Grey(X, Y);
				Pixels.Add(FColor(Value, Value, Value, 255));
			}
		}
		return Pixels;
	}

	TMap<FString, TArray<uint8>> BeautyPass(const TArray<FColor>& Pixels, bool bJpeg = false)
	{
		TArray<uint8> Bytes;
		FString Error;
		const bool bEncoded = bJpeg ? ZizevaFrameCapture::EncodeJpeg(Pixels, Size, Bytes, Error) : ZizevaFrameCapture::EncodePng(Pixels, Size, Bytes, Error);
		EXPECT_TRUE(bEncoded) << Error;
		TMap<FString, TArray<uint8>> Passes;
		Passes.Add(TEXT("Beauty"), MoveTemp(Bytes));
		return Passes;
	}

	FZizevaCaptureCamera CutCamera()
	{
		FZizevaCaptureCamera Camera;
		Camera.Name = TEXT("Cam");
		Camera.Location = FVector(100, 0, 50);
		Camera.Rotation = FRotator(0, 90, 0);
		Camera.FieldOfView = 60.f;
		return Camera;
	}

	FZizevaCaptureCamera ViewportCamera()
	{
		FZizevaCaptureCamera Camera;
		Camera.Name = TEXT("Level viewport");
		Camera.Location = FVector(7, 8, 9);
		Camera.FieldOfView = 90.f;
		Camera.bFromViewport = true;
		return Camera;
	}
}

TEST(ZizevaLayoutSampler, ADarkFrameFromACameraCutKeepsItsPose)
{
	const TArray<FColor> Flat = Image([](int32, int32) { return uint8(5); });
	for (const bool bJpeg : {false, true})
	{
		ZizevaLayoutMath::FSample Sample;
		ASSERT_TRUE(ZizevaLayoutSampler::MakeSample(24000, BeautyPass(Flat, bJpeg), CutCamera(), Sample)) << bJpeg;
		EXPECT_EQ(Sample.Frame, 24000);
		EXPECT_GE(Sample.MeanLuma, 0.f);
		EXPECT_LT(Sample.MeanLuma, 12.f);
		EXPECT_TRUE(Sample.bHasHash);
		EXPECT_TRUE(Sample.bHasCamera);
		EXPECT_TRUE(Sample.Location.Equals(FVector(100, 0, 50), 0.0001));
		EXPECT_EQ(Sample.Rotation, FRotator(0, 90, 0));
		EXPECT_EQ(Sample.FieldOfView, 60.f);
	}
}

TEST(ZizevaLayoutSampler, RampsHashApartAndTheViewportGivesNoPose)
{
	ZizevaLayoutMath::FSample Horizontal;
	ZizevaLayoutMath::FSample Vertical;
	ASSERT_TRUE(ZizevaLayoutSampler::MakeSample(1, BeautyPass(Image([](int32 X, int32) { return uint8(4 * X); })), ViewportCamera(), Horizontal));
	ASSERT_TRUE(ZizevaLayoutSampler::MakeSample(2, BeautyPass(Image([](int32, int32 Y) { return uint8(7 * Y); })), ViewportCamera(), Vertical));
	EXPECT_TRUE(Horizontal.bHasHash);
	EXPECT_TRUE(Vertical.bHasHash);
	EXPECT_NE(Horizontal.Hash, Vertical.Hash);
	EXPECT_GT(Horizontal.MeanLuma, 12.f);
	EXPECT_FALSE(Horizontal.bHasCamera);
	EXPECT_EQ(Horizontal.FieldOfView, 0.f);
	EXPECT_EQ(Horizontal.Location, FVector::ZeroVector);
}

TEST(ZizevaLayoutSampler, FramesWithoutADecodableBeautyGiveNoSample)
{
	ZizevaLayoutMath::FSample Sample;
	TMap<FString, TArray<uint8>> NoBeauty = BeautyPass(Image([](int32, int32) { return uint8(100); }));
	NoBeauty.Add(TEXT("depth"), NoBeauty.FindChecked(TEXT("beauty")));
	NoBeauty.Remove(TEXT("beauty"));
	EXPECT_FALSE(ZizevaLayoutSampler::MakeSample(1, NoBeauty, CutCamera(), Sample));

	TMap<FString, TArray<uint8>> NotAnImage;
	NotAnImage.Add(TEXT("beauty"), {1, 2, 3, 4});
	EXPECT_FALSE(ZizevaLayoutSampler::MakeSample(1, NotAnImage, CutCamera(), Sample));

	TMap<FString, TArray<uint8>> Empty;
	Empty.Add(TEXT("beauty"), {});
	EXPECT_FALSE(ZizevaLayoutSampler::MakeSample(1, Empty, CutCamera(), Sample));
}

TEST(ZizevaLayoutSampler, NothingToSampleNeverCallsBack)
{
	const TSharedRef<ZizevaLayoutSampler> Sampler = MakeShared<ZizevaLayoutSampler>();
	bool bCalled = false;
	EXPECT_FALSE(Sampler->SampleFrames(nullptr, {24000}, TEXT("16:9"), [&bCalled](TArray<ZizevaLayoutMath::FSample>&&) { bCalled = true; }));
	EXPECT_FALSE(bCalled);
	EXPECT_EQ(Sampler->JobId, 0);
	EXPECT_FALSE(Sampler->OnDone);
}

namespace
{
	/** A map with a crate seen by a camera cut over the first five seconds, Sequencer open on it, virtual clock. */
	class FZizevaSamplerRunTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			static int32 Count = 0;
			FStandInClock::EnableVirtual();
			FStandInEditor::Start();
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/Sampler%d"), ++Count));
			FStandInEditor::OpenMap(World);
			FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, 0, 100), FVector(50.0));
			ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector(-500, 0, 170), FRotator::ZeroRotator, 60.f);
			ULevelSequence* Sequence = ZizevaCaptureTest::MakeSequence(0, 240000);
			ZizevaCaptureTest::AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World), 0, 120000);
			Sequencer = FStandInSequencer::Open(Sequence, false, World);
		}

		void TearDown() override
		{
			Sampler.Reset();
			FZizevaFrameCapture::Shutdown();
			FStandInSequencer::CloseAll();
			FStandInEditor::Stop();
			FStandInClock::DisableVirtual();
		}

		bool TickUntil(TFunctionRef<bool()> Condition, int32 Limit = 900)
		{
			for (int32 Index = 0; Index < Limit && !Condition(); ++Index)
			{
				FStandInClock::Advance(1.0 / 60.0);
				FStandInGameThread::PumpOnce(1.0f / 60.0f);
				FlushRenderingCommands();
				if (!Condition())
				{
					// The stills are encoded on worker threads, which a loaded machine may run late: each virtual
					// frame leaves them real time, so the bound does not depend on how busy the machine is.
					std::this_thread::sleep_for(std::chrono::milliseconds(10));
				}
			}
			return Condition();
		}

		UWorld* World = nullptr;
		TSharedPtr<ISequencer> Sequencer;
		TSharedPtr<ZizevaLayoutSampler> Sampler = MakeShared<ZizevaLayoutSampler>();
		int32 Calls = 0;
		TArray<ZizevaLayoutMath::FSample> Received;
	};
}

TEST_F(FZizevaSamplerRunTest, EveryFrameOfTheRunArrivesWithItsCamera)
{
	ASSERT_TRUE(Sampler->SampleFrames(Sequencer, {24000, 48000, 72000}, TEXT("16:9"), [this](TArray<ZizevaLayoutMath::FSample>&& Samples) { ++Calls; Received = MoveTemp(Samples); }));
	EXPECT_NE(Sampler->JobId, 0);
	EXPECT_EQ(Calls, 0);
	ASSERT_TRUE(TickUntil([this] { return Calls > 0; }));
	EXPECT_EQ(Calls, 1);
	ASSERT_EQ(Received.Num(), 3);
	EXPECT_EQ(Received[0].Frame, 24000);
	EXPECT_EQ(Received[2].Frame, 72000);
	for (const ZizevaLayoutMath::FSample& Sample : Received)
	{
		EXPECT_TRUE(Sample.bHasCamera);
		EXPECT_EQ(Sample.FieldOfView, 60.f);
		EXPECT_TRUE(Sample.bHasHash);
		EXPECT_GE(Sample.MeanLuma, 0.f);
	}
	EXPECT_EQ(Sampler->JobId, 0);
	EXPECT_TRUE(Sampler->Samples.IsEmpty());
}

TEST_F(FZizevaSamplerRunTest, CancelHandsOverWhatCameAndAbortNothing)
{
	ASSERT_TRUE(Sampler->SampleFrames(Sequencer, {24000, 48000, 72000, 96000}, TEXT("16:9"), [this](TArray<ZizevaLayoutMath::FSample>&& Samples) { ++Calls; Received = MoveTemp(Samples); }));
	ASSERT_TRUE(TickUntil([this] { return Sampler->Samples.Num() >= 1; }));
	const int32 SoFar = Sampler->Samples.Num();
	Sampler->Cancel(true);
	EXPECT_EQ(Calls, 1);
	EXPECT_EQ(Received.Num(), SoFar);
	EXPECT_EQ(Sampler->JobId, 0);
	TickUntil([] { return FZizevaFrameCapture::Get().IsIdle(); });
	EXPECT_EQ(Calls, 1);

	Calls = 0;
	ASSERT_TRUE(Sampler->SampleFrames(Sequencer, {24000, 48000}, TEXT("16:9"), [this](TArray<ZizevaLayoutMath::FSample>&&) { ++Calls; }));
	Sampler->Abort();
	EXPECT_EQ(Sampler->JobId, 0);
	EXPECT_FALSE(Sampler->OnDone);
	TickUntil([] { return FZizevaFrameCapture::Get().IsIdle(); });
	EXPECT_EQ(Calls, 0);

	// Starting again aborts a run that is still going.
	ASSERT_TRUE(Sampler->SampleFrames(Sequencer, {24000}, TEXT("16:9"), [this](TArray<ZizevaLayoutMath::FSample>&&) { ++Calls; }));
	ASSERT_TRUE(Sampler->SampleFrames(Sequencer, {48000}, TEXT("16:9"), [this](TArray<ZizevaLayoutMath::FSample>&& Samples) { Calls += 10; Received = MoveTemp(Samples); }));
	ASSERT_TRUE(TickUntil([this] { return Calls > 0; }));
	EXPECT_EQ(Calls, 10);
	ASSERT_EQ(Received.Num(), 1);
	EXPECT_EQ(Received[0].Frame, 48000);
	EXPECT_FALSE(Sampler->SampleFrames(Sequencer, {}, TEXT("16:9"), [this](TArray<ZizevaLayoutMath::FSample>&&) { ++Calls; }));
	EXPECT_EQ(Calls, 10);
}
