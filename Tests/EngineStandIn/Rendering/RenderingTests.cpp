// The render thread, render targets and GPU readbacks of the stand-in: commands run in submission order on
// one thread (or at once when rendering is inline), and a readback copies a rectangle of a target into a
// padded staging buffer that turns ready after the polls a test asks for.
#include "Engine/TextureRenderTarget2D.h"
#include "HAL/PlatformTLS.h"
#include "HAL/UnrealMemory.h"
#include "RHIGPUReadback.h"
#include "RenderGraphBuilder.h"
#include "RenderGraphUtils.h"
#include "RenderTargetPool.h"
#include "RenderingThread.h"
#include "StandIn/StandInRHI.h"
#include "StandIn/StandInRenderTargets.h"
#include "StandIn/StandInRendering.h"
#include "StandIn/StandInStringPrinters.h"
#include "TextureResource.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
	class FRenderingTest : public ::testing::Test
	{
	protected:
		void SetUp() override { FStandInRendering::Reset(); }
		void TearDown() override
		{
			FStandInRendering::Reset();
			FStandInRHI::Reset();
		}

		/** A 5 x 3 BGRA target whose pixel (x, y) holds the bytes x, y, 10x + y, 255. */
		UTextureRenderTarget2D* MakeTarget()
		{
			UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackageAsObject());
			FStandInRenderTargets::InitCustomFormat(Target, 5, 3, PF_B8G8R8A8, true);
			FStandInRenderTargets::WritePixels(Target, [](int32 X, int32 Y, uint8* Pixel)
			{
				Pixel[0] = (uint8)X;
				Pixel[1] = (uint8)Y;
				Pixel[2] = (uint8)(10 * X + Y);
				Pixel[3] = 255;
			});
			return Target;
		}
	};
}

TEST_F(FRenderingTest, CommandsRunInOrderOnTheRenderThreadOrAtOnceWhenInline)
{
	const uint32 GameThread = FPlatformTLS::GetCurrentThreadId();
	std::atomic<uint32> RanOn{0};
	TArray<int32> Order;
	FStandInRendering::HoldRenderThread();
	for (int32 Index = 0; Index < 3; ++Index)
	{
		ENQUEUE_RENDER_COMMAND(TestCommand)([&Order, &RanOn, Index](FRHICommandListImmediate&)
		{
			Order.Add(Index);
			RanOn = FPlatformTLS::GetCurrentThreadId();
			EXPECT_TRUE(IsInRenderingThread());
		});
	}
	EXPECT_EQ(FStandInRendering::NumQueuedCommands(), 3);
	EXPECT_TRUE(Order.IsEmpty());
	FStandInRendering::ReleaseRenderThread();
	FlushRenderingCommands();
	EXPECT_EQ(Order, (TArray<int32>{0, 1, 2}));
	EXPECT_NE(RanOn.load(), GameThread);
	EXPECT_FALSE(IsInRenderingThread());
	EXPECT_EQ(FStandInRendering::CommandsRun(), (TArray<FString>{TEXT("TestCommand"), TEXT("TestCommand"), TEXT("TestCommand")}));

	FStandInRendering::SetThreaded(false);
	bool bRan = false;
	ENQUEUE_RENDER_COMMAND(InlineCommand)([&bRan]() { bRan = true; });
	EXPECT_TRUE(bRan);
	EXPECT_TRUE(IsInRenderingThread());
}

TEST_F(FRenderingTest, AReadbackCopiesAtEnqueueIntoPaddedRowsAndTurnsReadyAfterTheAskedPolls)
{
	UTextureRenderTarget2D* Target = MakeTarget();
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	ASSERT_NE(Resource, nullptr);
	FStandInRHI::SetReadbackRowAlignment(4);
	FStandInRHI::SetReadbackPollsBeforeReady(2);

	FRHIGPUTextureReadback* Readback = nullptr;
	ENQUEUE_RENDER_COMMAND(Copy)([Resource, &Readback](FRHICommandListImmediate& RHICmdList)
	{
		FRDGBuilder GraphBuilder(RHICmdList);
		FRDGTextureRef Texture = GraphBuilder.RegisterExternalTexture(CreateRenderTarget(Resource->GetRenderTargetTexture(), TEXT("Target")));
		Readback = new FRHIGPUTextureReadback(TEXT("Test"));
		AddEnqueueCopyPass(GraphBuilder, Readback, Texture, FResolveRect(1, 1, 4, 3));
		GraphBuilder.Execute();
	});
	FlushRenderingCommands();
	ASSERT_NE(Readback, nullptr);
	EXPECT_EQ(FStandInRHI::NumLiveReadbacks(), 1);

	// The copy was taken at enqueue: later writes do not reach it.
	FStandInRenderTargets::WritePixels(Target, [](int32, int32, uint8* Pixel) { Pixel[2] = 0; });

	TArray<bool> Ready;
	TArray<uint8> Rows;
	int32 Pitch = 0;
	int32 Height = 0;
	ENQUEUE_RENDER_COMMAND(Resolve)([&](FRHICommandListImmediate&)
	{
		for (int32 Poll = 0; Poll < 3; ++Poll)
		{
			Ready.Add(Readback->IsReady());
		}
		const uint8* Data = static_cast<const uint8*>(Readback->Lock(Pitch, &Height));
		Rows.Append(Data, Pitch * Height * 4);
		Readback->Unlock();
		delete Readback;
	});
	FlushRenderingCommands();
	EXPECT_EQ(Ready, (TArray<bool>{false, false, true}));
	EXPECT_EQ(Pitch, 4);
	EXPECT_EQ(Height, 2);
	ASSERT_EQ(Rows.Num(), 4 * 2 * 4);
	// Red bytes of the 3 x 2 rectangle from (1, 1), then the padding pixel.
	EXPECT_EQ(Rows[2], 11);
	EXPECT_EQ(Rows[4 + 2], 21);
	EXPECT_EQ(Rows[8 + 2], 31);
	EXPECT_EQ(Rows[12 + 3], 0);
	EXPECT_EQ(Rows[16 + 2], 12);
	EXPECT_EQ(FStandInRHI::NumLiveReadbacks(), 0);
}

TEST_F(FRenderingTest, AReadbackSetNeverToFinishStaysNotReady)
{
	UTextureRenderTarget2D* Target = MakeTarget();
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	FStandInRHI::SetReadbackPollsBeforeReady(-1);
	bool bEverReady = false;
	ENQUEUE_RENDER_COMMAND(Copy)([Resource, &bEverReady](FRHICommandListImmediate& RHICmdList)
	{
		FRHIGPUTextureReadback Readback(TEXT("Never"));
		int32 Pitch = 1;
		EXPECT_EQ(Readback.Lock(Pitch), nullptr);
		Readback.EnqueueCopy(RHICmdList, Resource->GetRenderTargetTexture());
		for (int32 Poll = 0; Poll < 100; ++Poll)
		{
			bEverReady |= Readback.IsReady();
		}
	});
	FlushRenderingCommands();
	EXPECT_FALSE(bEverReady);
}

TEST_F(FRenderingTest, ARenderTargetClearsToItsColourAndRemakesItsResource)
{
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackageAsObject());
	EXPECT_EQ(Target->GameThread_GetRenderTargetResource(), nullptr);
	Target->ClearColor = FLinearColor(0.0f, 0.0f, 1.0f, 1.0f);
	FStandInRenderTargets::InitCustomFormat(Target, 2, 1, PF_B8G8R8A8, true);
	EXPECT_EQ(FStandInRenderTargets::ReadPixels(Target), (TArray<uint8>{255, 0, 0, 255, 255, 0, 0, 255}));

	FStandInRenderTargets::InitCustomFormat(Target, 1, 1, PF_A32B32G32R32F, true);
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	ASSERT_NE(Resource, nullptr);
	EXPECT_EQ(Resource->GetSizeXY(), FIntPoint(1, 1));
	const TArray<uint8> Pixels = FStandInRenderTargets::ReadPixels(Target);
	ASSERT_EQ(Pixels.Num(), 16);
	float Blue = 0.0f;
	FMemory::Memcpy(&Blue, &Pixels[8], sizeof(float));
	EXPECT_EQ(Blue, 1.0f);
}
