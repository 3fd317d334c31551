// How a still is asked for and read back: the sync still's request from the project settings, the still
// renderer's anti-aliasing and warm-up, the even temporal weights, and GPU readbacks from a render target
// through the render thread, with padded rows, failures from the start, time limits and release.
#include "Engine/TextureRenderTarget2D.h"
#include "RenderingThread.h"
#include "StandIn/StandInRHI.h"
#include "StandIn/StandInRenderTargets.h"
#include "StandIn/StandInRendering.h"
#include "StandIn/StandInStringPrinters.h"
#include "UObject/Package.h"
#include "Capture/ZizevaCaptureReadback.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaProjectSettings.h"

#include <gtest/gtest.h>

TEST(ZizevaCaptureStill, AntiAliasingOfTheStillRenderers)
{
	using EStill = EZizevaStillRenderer;
	const struct
	{
		EStill Renderer;
		int32 WarmUp;
		int32 Method;
		int32 Captures;
		bool bEven;
	} Cases[] = {
		{EStill::SceneCaptureTsr, 8, 4, 8, false},
		{EStill::SceneCaptureTaa, 8, 2, 8, true},
		{EStill::SceneCaptureFxaa, 8, 1, 0, false},
		{EStill::MovieRenderQueue, 16, 4, 16, false},
		{EStill::SceneCaptureTsr, 0, 1, 0, false},
		{EStill::SceneCaptureTaa, 0, 1, 0, false},
	};
	for (const auto& Case : Cases)
	{
		const FZizevaStillAntiAliasing Choice = ZizevaFrameCapture::ChooseStillAntiAliasing((uint8)Case.Renderer, Case.WarmUp);
		EXPECT_EQ(Choice.Method, Case.Method) << (int)Case.Renderer << " " << Case.WarmUp;
		EXPECT_EQ(Choice.WarmUpCaptures, Case.Captures) << (int)Case.Renderer << " " << Case.WarmUp;
		EXPECT_EQ(Choice.bEvenTaaWeights, Case.bEven) << (int)Case.Renderer << " " << Case.WarmUp;
	}
	const FZizevaStillAntiAliasing Default;
	EXPECT_EQ(Default.Method, -1);
	EXPECT_EQ(Default.WarmUpCaptures, 0);
}

TEST(ZizevaCaptureStill, TemporalWeightsAverageEvenly)
{
	EXPECT_EQ(ZizevaFrameCapture::TaaCurrentFrameWeight(0), 1.0f);
	EXPECT_EQ(ZizevaFrameCapture::TaaCurrentFrameWeight(1), 0.5f);
	EXPECT_FLOAT_EQ(ZizevaFrameCapture::TaaCurrentFrameWeight(8), 1.0f / 9.0f);
	EXPECT_EQ(ZizevaFrameCapture::TaaCurrentFrameWeight(-1), 1.0f);
	for (int32 Count : {1, 9, 17})
	{
		// History blending: each new capture takes its weight, the history keeps the rest.
		TArray<double> Shares;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const double Weight = ZizevaFrameCapture::TaaCurrentFrameWeight(Index);
			for (double& Share : Shares)
			{
				Share *= 1.0 - Weight;
			}
			Shares.Add(Weight);
		}
		for (double Share : Shares)
		{
			EXPECT_NEAR(Share, 1.0 / Count, 1e-6) << Count;
		}
	}
	for (const uint8 Value : {0, 1, 2, 3, 255})
	{
		EXPECT_EQ(ZizevaFrameCapture::ToCaptureEnum(Value), Value == 1 || Value == 2 ? Value : 0) << (int)Value;
	}
}

TEST(ZizevaCaptureStill, RequestRecordDefaultsAndOptionalCopies)
{
	const FZizevaCaptureSettings Default;
	EXPECT_EQ(Default.AspectRatio, TEXT("16:9"));
	EXPECT_EQ(Default.LongEdge, 1920);
	EXPECT_EQ(Default.SettleTicks, 1);
	EXPECT_EQ(Default.WarmUpCaptures, 0);
	EXPECT_FALSE(Default.bJpeg);
	EXPECT_FALSE(Default.StillRenderer.IsSet());
	EXPECT_FALSE(Default.Switches.IsSet());
	EXPECT_TRUE(Default.bObjectList);
	EXPECT_FALSE(Default.bBackground);

	FZizevaCaptureSettings Set;
	Set.StillRenderer = EZizevaStillRenderer::SceneCaptureTaa;
	Set.Switches = FZizevaCaptureSwitches{true, true, true};
	Set = Default;
	EXPECT_FALSE(Set.StillRenderer.IsSet());
	EXPECT_FALSE(Set.Switches.IsSet());

	FZizevaCaptureResult Result;
	Result.Error = TEXT("late");
	EXPECT_FALSE(Result.IsSuccess());
	EXPECT_EQ(Result.Layout.OutputSize, FIntPoint(1920, 1080));
	EXPECT_TRUE(Result.bCapturing);
	EXPECT_FALSE(Result.bIsEncoded.load());
}

TEST(ZizevaCaptureStill, UnpacksPaddedRows)
{
	uint8 Padded[21];
	for (int32 Row = 0; Row < 3; ++Row)
	{
		for (int32 Byte = 0; Byte < 7; ++Byte)
		{
			Padded[Row * 7 + Byte] = Byte < 4 ? (uint8)(Row * 10 + Byte) : 0xEE;
		}
	}
	TArray<uint8> Out;
	ZizevaFrameCapture::UnpackRows(Padded, 7, 2, FIntPoint(2, 3), Out);
	EXPECT_EQ(Out, (TArray<uint8>{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}));

	const uint8 Tight[] = {1, 2, 3, 4, 5, 6};
	ZizevaFrameCapture::UnpackRows(Tight, 2, 1, FIntPoint(2, 3), Out);
	EXPECT_EQ(Out, (TArray<uint8>{1, 2, 3, 4, 5, 6}));

	ZizevaFrameCapture::UnpackRows(Tight, 1, 2, FIntPoint(2, 1), Out);
	EXPECT_TRUE(Out.IsEmpty());
	ZizevaFrameCapture::UnpackRows(nullptr, 8, 4, FIntPoint(2, 1), Out);
	EXPECT_TRUE(Out.IsEmpty());
}

namespace
{
	class FCaptureReadbackTest : public ::testing::Test
	{
	protected:
		void TearDown() override
		{
			FStandInRHI::Reset();
			FStandInRendering::Reset();
		}

		static UTextureRenderTarget2D* MakeTarget(int32 Width, int32 Height)
		{
			UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage());
			FStandInRenderTargets::InitCustomFormat(Target, Width, Height, PF_B8G8R8A8, false);
			FStandInRenderTargets::WritePixels(Target, [](int32 X, int32 Y, uint8* Pixel)
			{
				Pixel[0] = (uint8)X;
				Pixel[1] = (uint8)Y;
				Pixel[2] = 7;
				Pixel[3] = 255;
			});
			return Target;
		}
	};
}

TEST_F(FCaptureReadbackTest, ReadsARectangleThroughTheRenderThreadWithPaddedRows)
{
	FStandInRHI::SetReadbackPollsBeforeReady(2);
	UTextureRenderTarget2D* Target = MakeTarget(100, 50);
	TSharedPtr<FReadbackState> State = ZizevaFrameCapture::StartReadback(Target, FIntRect(10, 5, 74, 41), 4);
	ASSERT_TRUE(ZizevaFrameCapture::WaitForReadback(State, 10.0));
	EXPECT_EQ(State->Size, FIntPoint(64, 36));
	ASSERT_TRUE(ZizevaFrameCapture::HasReadbackPixels(State, 2304));
	EXPECT_FALSE(ZizevaFrameCapture::HasReadbackPixels(State, 2305));
	// Pixel (x, y) of the rectangle is pixel (x + 10, y + 5) of the target.
	const uint8* Pixel = State->Pixels.GetData() + (3 * 64 + 2) * 4;
	EXPECT_EQ(Pixel[0], 12);
	EXPECT_EQ(Pixel[1], 8);
	EXPECT_EQ(Pixel[2], 7);

	TArray<uint8> Stencil;
	ASSERT_TRUE(ZizevaFrameCapture::ReadStencilBytes(State, Stencil));
	EXPECT_EQ(Stencil.Num(), 2304);
	TArray<float> Depths;
	EXPECT_FALSE(ZizevaFrameCapture::ReadDepthFloats(State, Depths));

	// Abandoning a finished readback makes it a failure, although its bytes stay.
	ZizevaFrameCapture::ReleaseReadback(State);
	EXPECT_FALSE(ZizevaFrameCapture::HasReadbackPixels(State, 1));
	EXPECT_FALSE(State->Pixels.IsEmpty());
	FlushRenderingCommands();
	EXPECT_EQ(FStandInRHI::NumLiveReadbacks(), 0);
}

TEST_F(FCaptureReadbackTest, FailsFromTheStartOrAtTheLimit)
{
	UTextureRenderTarget2D* Target = MakeTarget(16, 16);
	for (const FIntRect& Rect : {FIntRect(0, 0, 0, 8), FIntRect(4, 4, 2, 8)})
	{
		TSharedPtr<FReadbackState> State = ZizevaFrameCapture::StartReadback(Target, Rect, 4);
		EXPECT_TRUE(State->bDone && State->bFailed);
		EXPECT_FALSE(ZizevaFrameCapture::WaitForReadback(State, 10.0));
	}
	TSharedPtr<FReadbackState> NoTarget = ZizevaFrameCapture::StartReadback(nullptr, FIntRect(0, 0, 8, 8), 4);
	EXPECT_TRUE(NoTarget->bDone && NoTarget->bFailed);

	// A limit of 0 still polls once: a readback that is ready at once succeeds.
	TSharedPtr<FReadbackState> AtOnce = ZizevaFrameCapture::StartReadback(Target, FIntRect(0, 0, 8, 8), 4);
	EXPECT_TRUE(ZizevaFrameCapture::WaitForReadback(AtOnce, 0.0));

	FStandInRHI::SetReadbackPollsBeforeReady(-1);
	TSharedPtr<FReadbackState> Never = ZizevaFrameCapture::StartReadback(Target, FIntRect(0, 0, 8, 8), 4);
	EXPECT_FALSE(ZizevaFrameCapture::WaitForReadback(Never, 0.0));
	EXPECT_TRUE(Never->bDone && Never->bFailed);
	FlushRenderingCommands();
	EXPECT_EQ(FStandInRHI::NumLiveReadbacks(), 0);
}

TEST(ZizevaCaptureStill, TheSyncStillFollowsTheProject)
{
	UZizevaProjectSettings* Project = GetMutableDefault<UZizevaProjectSettings>();
	const EZizevaStillFormat SavedFormat = Project->StillFormat;
	const EZizevaStillRenderer SavedRenderer = Project->StillRenderer;
	const EZizevaCaptureAspectPolicy SavedPolicy = Project->CaptureAspectPolicy;
	const bool bSavedMotionBlur = Project->bCaptureMotionBlur;
	Project->StillFormat = EZizevaStillFormat::Jpeg;
	Project->StillRenderer = EZizevaStillRenderer::SceneCaptureTaa;
	Project->CaptureAspectPolicy = EZizevaCaptureAspectPolicy::Crop;
	Project->bCaptureMotionBlur = true;
	FZizevaCaptureSettings Settings = ZizevaFrameCapture::MakeCaptureSettings(TEXT("16:9"));
	EXPECT_TRUE(Settings.bJpeg);
	EXPECT_EQ(Settings.AspectRatio, TEXT("16:9"));
	EXPECT_EQ(Settings.AspectPolicy, 2);
	ASSERT_TRUE(Settings.StillRenderer.IsSet());
	EXPECT_EQ(Settings.StillRenderer.GetValue(), EZizevaStillRenderer::SceneCaptureTaa);
	// Without a focused sequence the project's switches apply.
	ASSERT_TRUE(Settings.Switches.IsSet());
	EXPECT_EQ(Settings.Switches->bMotionBlur, true);
	EXPECT_EQ(Settings.LongEdge, Project->ResolveQuality().StillLongEdge);

	Project->StillFormat = EZizevaStillFormat::Png;
	EXPECT_FALSE(ZizevaFrameCapture::MakeCaptureSettings(TEXT("16:9")).bJpeg);
	Project->StillFormat = SavedFormat;
	Project->StillRenderer = SavedRenderer;
	Project->CaptureAspectPolicy = SavedPolicy;
	Project->bCaptureMotionBlur = bSavedMotionBlur;
}
