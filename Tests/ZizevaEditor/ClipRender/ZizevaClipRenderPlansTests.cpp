// Planning a clip or exact-still render: render keys, clip sizes against the capture layout, frame conversion,
// which rendered file is which pass, which stills a clip frame replaces, how stills split into jobs, how an
// exact still's PNG is found by its frame number, and the still format.
#include "StandIn/StandInStringPrinters.h"
#include "ClipRender/ZizevaClipRenderTypes.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaSyncService.h"

#include <gtest/gtest.h>

namespace
{
	FGuid Id(uint32 A)
	{
		return FGuid(A, 0, 0, 1);
	}

	FZizevaPlannedStill Planned(uint32 Marker, uint32 Key, int32 DisplayFrame, FIntPoint Size)
	{
		FZizevaPlannedStill Still;
		Still.MarkerId = Id(Marker);
		Still.KeyId = Key ? Id(Key) : FGuid();
		Still.DisplayFrame = DisplayFrame;
		Still.Frame = DisplayFrame * 1000;
		Still.Size = Size;
		return Still;
	}
}

TEST(ZizevaClipRenderPlans, TheRenderKeyNamesFrameHashAndSwitches)
{
	FZizevaDeliveredStill Still;
	Still.Frame = 24000;
	Still.ContentHash = TEXT("abc");
	FZizevaCaptureSwitches DepthOnly;
	DepthOnly.bFade = false;
	DepthOnly.bMotionBlur = false;
	DepthOnly.bDepthOfField = true;
	EXPECT_EQ(ZizevaClipRender::StillRenderKey(Still, DepthOnly), TEXT("24000|abc|f0m0d1"));
	FZizevaCaptureSwitches All{true, true, true};
	EXPECT_EQ(ZizevaClipRender::StillRenderKey(Still, All), TEXT("24000|abc|f1m1d1"));
	Still.Frame = -5;
	EXPECT_EQ(ZizevaClipRender::StillRenderKey(Still, FZizevaCaptureSwitches{false, true, false}), TEXT("-5|abc|f0m1d0"));
}

TEST(ZizevaClipRenderPlans, ClipSizesAreThoseOfTheCaptureLayout)
{
	const FIntPoint Wide = ZizevaClipRender::ClipOutputSize(TEXT("16:9"), 1920, 2.39f, EZizevaCaptureAspectPolicy::Native);
	EXPECT_NEAR((double)Wide.X / Wide.Y, 2.39, 0.005);
	EXPECT_TRUE(ZizevaFrameCapture::RendersWithoutBar(Wide, 2.39f));
	EXPECT_EQ(ZizevaClipRender::ClipOutputSize(TEXT("16:9"), 1920, 0.5625f, EZizevaCaptureAspectPolicy::Native), FIntPoint(1080, 1920));
	EXPECT_EQ(ZizevaClipRender::ClipOutputSize(TEXT("16:9"), 1920, 2.39f, EZizevaCaptureAspectPolicy::Letterbox), FIntPoint(1920, 1080));
	EXPECT_EQ(ZizevaClipRender::ClipOutputSize(TEXT("9:16"), 1920, 1.7777778f, EZizevaCaptureAspectPolicy::Crop), FIntPoint(1080, 1920));
	EXPECT_EQ(ZizevaClipRender::ClipOutputSize(TEXT("21:9"), 1920, 0.0f, EZizevaCaptureAspectPolicy::Native), FIntPoint(1920, 822));

	const TCHAR* Aspects[] = {TEXT("16:9"), TEXT("9:16"), TEXT("1:1"), TEXT("21:9"), TEXT("4:5")};
	const float Cameras[] = {0.0f, 1.0f, 1.7777778f, 2.39f, 0.5625f};
	const EZizevaCaptureAspectPolicy Policies[] = {EZizevaCaptureAspectPolicy::Native, EZizevaCaptureAspectPolicy::Letterbox, EZizevaCaptureAspectPolicy::Crop};
	for (const TCHAR* Aspect : Aspects)
	{
		for (const float Camera : Cameras)
		{
			for (const EZizevaCaptureAspectPolicy Policy : Policies)
			{
				for (const int32 Edge : {1280, 1920, 3840})
				{
					EXPECT_EQ(ZizevaClipRender::ClipOutputSize(Aspect, Edge, Camera, Policy), ZizevaFrameCapture::ComputeCaptureLayout(Aspect, Edge, Camera, Policy).OutputSize);
				}
			}
		}
	}

	// A clay clip at min(long edge, 1920).
	const FIntPoint Clay = ZizevaClipRender::ClipOutputSize(TEXT("16:9"), FMath::Min(3840, 1920), 2.39f, EZizevaCaptureAspectPolicy::Native);
	EXPECT_EQ(FMath::Max(Clay.X, Clay.Y), 1920);
	EXPECT_TRUE(ZizevaFrameCapture::RendersWithoutBar(Clay, 2.39f));
}

TEST(ZizevaClipRenderPlans, FramesConvertToTheNearestOrTheFrameBelow)
{
	const FFrameRate Ticks(24000, 1);
	const FFrameRate Ntsc(30000, 1001);
	struct FCase
	{
		int32 Frame;
		FFrameRate To;
		bool bFloor;
		int32 Expected;
	};
	const FCase Cases[] = {{800, Ntsc, false, 1}, {801, Ntsc, false, 1}, {1300, Ntsc, false, 2}, {800, Ntsc, true, 0}, {24000, FFrameRate(24, 1), false, 24},
		{24000, FFrameRate(24, 1), true, 24}, {500, FFrameRate(24, 1), false, 1}, {499, FFrameRate(24, 1), false, 0}, {1234, Ticks, true, 1234}};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaClipRender::ConvertFrame(Case.Frame, Ticks, Case.To, Case.bFloor), Case.Expected) << Case.Frame << " floor " << Case.bFloor;
	}
}

TEST(ZizevaClipRenderPlans, RenderedFilesAreToldApartByTheirPassToken)
{
	using ZizevaClipRender::FindRenderedOutput;
	const TArray<FString> Three = {TEXT("/o/clip.LightingOnly.mp4"), TEXT("/o/clip.FinalImageZizevaMatte.mp4"), TEXT("/o/clip.FinalImage.mp4")};
	EXPECT_EQ(FindRenderedOutput(Three, EZizevaClipPass::Beauty), TEXT("/o/clip.FinalImage.mp4"));
	EXPECT_EQ(FindRenderedOutput(Three, EZizevaClipPass::Matte), TEXT("/o/clip.FinalImageZizevaMatte.mp4"));
	EXPECT_EQ(FindRenderedOutput(Three, EZizevaClipPass::Clay), TEXT("/o/clip.LightingOnly.mp4"));

	// Pass clips are never the beauty; a lighting-only matte is never the matte.
	const TArray<FString> Passes = {TEXT("clip.LightingOnlyZizevaMatte.mp4"), TEXT("clip.FinalImageZizevaMatte.MP4"), TEXT("clip.LightingOnly.mp4")};
	EXPECT_EQ(FindRenderedOutput(Passes, EZizevaClipPass::Beauty), FString());
	EXPECT_EQ(FindRenderedOutput(Passes, EZizevaClipPass::Matte), TEXT("clip.FinalImageZizevaMatte.MP4"));

	const TArray<FString> Plain = {TEXT("clip.png"), TEXT("clip.FinalImage.0024.png"), TEXT("clip.mp4")};
	EXPECT_EQ(FindRenderedOutput(Plain, EZizevaClipPass::Beauty), TEXT("clip.mp4"));
	EXPECT_EQ(FindRenderedOutput(Plain, EZizevaClipPass::Matte), FString());
	EXPECT_EQ(FindRenderedOutput(Plain, EZizevaClipPass::Clay), FString());

	// A render-graph output with a pass of its own is the beauty; mov counts in any case.
	EXPECT_EQ(FindRenderedOutput({TEXT("shot.Deferred_Main.MOV")}, EZizevaClipPass::Beauty), TEXT("shot.Deferred_Main.MOV"));
	EXPECT_EQ(FindRenderedOutput({}, EZizevaClipPass::Beauty), FString());
}

TEST(ZizevaClipRenderPlans, AClipFrameReplacesAStillOnlyAtTheSameNativeSize)
{
	const FIntPoint Clip = ZizevaClipRender::ClipOutputSize(TEXT("16:9"), 1920, 2.39f, EZizevaCaptureAspectPolicy::Native);
	const FIntPoint SameStill = ZizevaClipRender::ClipOutputSize(TEXT("16:9"), 1920, 2.39f, EZizevaCaptureAspectPolicy::Native);
	EXPECT_EQ(ZizevaClipRender::StillClipMismatch(false, SameStill, Clip), FString());
	const FIntPoint Small = ZizevaClipRender::ClipOutputSize(TEXT("16:9"), 1280, 2.39f, EZizevaCaptureAspectPolicy::Native);
	EXPECT_EQ(ZizevaClipRender::StillClipMismatch(false, Small, Clip), FString::Printf(TEXT("the still is %dx%d and the clip is %dx%d"), Small.X, Small.Y, Clip.X, Clip.Y));
	const FIntPoint Other = ZizevaClipRender::ClipOutputSize(TEXT("16:9"), 1920, 1.0f, EZizevaCaptureAspectPolicy::Native);
	EXPECT_FALSE(ZizevaClipRender::StillClipMismatch(false, Other, Clip).IsEmpty());
	EXPECT_EQ(ZizevaClipRender::StillClipMismatch(true, FIntPoint(1920, 1080), FIntPoint(1920, 1080)),
		TEXT("the Letterbox and Crop policies frame the clip differently from the still"));
}

TEST(ZizevaClipRenderPlans, ExactStillTargetsAreTheStillThenTheOtherKeysInTheSpan)
{
	FZizevaMarker Marker;
	Marker.Id = Id(1);
	Marker.Frame = 1000;
	Marker.EndFrame = 5000;
	auto Key = [](uint32 KeyId, int64 Frame, bool bCover)
	{
		FZizevaMarkerKey Result;
		Result.Id = Id(KeyId);
		Result.Frame = Frame;
		Result.bCover = bCover;
		return Result;
	};
	Marker.Keys = {Key(10, 1000, false), Key(11, 2000, true), Key(12, 3000, false), Key(13, 5000, false), Key(14, 500, false)};
	TArray<FZizevaExactStillTarget> Targets = ZizevaClipRender::ExactStillTargets(Marker);
	ASSERT_EQ(Targets.Num(), 3);
	EXPECT_FALSE(Targets[0].KeyId.IsValid());
	EXPECT_EQ(Targets[0].Frame, 2000);
	EXPECT_EQ(Targets[1].KeyId, Id(10));
	EXPECT_EQ(Targets[1].Frame, 1000);
	EXPECT_EQ(Targets[2].KeyId, Id(12));

	// Without a still key the still is at the marker's start, and every key in the span follows.
	Marker.Keys = {Key(10, 1000, false), Key(12, 3000, false)};
	Targets = ZizevaClipRender::ExactStillTargets(Marker);
	ASSERT_EQ(Targets.Num(), 3);
	EXPECT_EQ(Targets[0].Frame, 1000);
	EXPECT_FALSE(Targets[0].KeyId.IsValid());

	EXPECT_EQ(ZizevaClipRender::ClipLabel(TEXT("Intro"), Id(1)), TEXT("Intro"));
	EXPECT_EQ(ZizevaClipRender::ClipLabel(FString(), Id(1)), Id(1).ToString(EGuidFormats::DigitsWithHyphens));
}

TEST(ZizevaClipRenderPlans, StillsSplitIntoOneJobPerSizeWithTheLastOfAnIdentity)
{
	const FIntPoint Hd(1920, 1080);
	const FIntPoint Scope(1920, 802);
	const FZizevaPlannedStill Stills[] = {Planned(1, 0, 10, Hd), Planned(1, 7, 34, Hd), Planned(2, 0, 96, Scope), Planned(3, 0, 50, FIntPoint(0, 0)),
		Planned(1, 0, 12, Hd)};
	const TArray<TArray<FZizevaPlannedStill>> Jobs = ZizevaClipRender::PlanStillJobs(Stills);
	ASSERT_EQ(Jobs.Num(), 2);
	ASSERT_EQ(Jobs[0].Num(), 2);
	EXPECT_EQ(Jobs[0][0].KeyId, Id(7));
	EXPECT_EQ(Jobs[0][0].DisplayFrame, 34);
	EXPECT_EQ(Jobs[0][1].MarkerId, Id(1));
	EXPECT_EQ(Jobs[0][1].DisplayFrame, 12);
	ASSERT_EQ(Jobs[1].Num(), 1);
	EXPECT_EQ(Jobs[1][0].MarkerId, Id(2));
	EXPECT_EQ(Jobs[1][0].Size, Scope);
	EXPECT_TRUE(ZizevaClipRender::PlanStillJobs({}).IsEmpty());
}

TEST(ZizevaClipRenderPlans, AnExactStillIsFoundByItsFrameNumberOnly)
{
	const TArray<FString> Clip = {TEXT("clip.FinalImageZizevaMatte.0024.png"), TEXT("clip.LightingOnly.0024.png"), TEXT("clip.FinalImage.0024.png"),
		TEXT("clip.FinalImage.0072.png"), TEXT("clip.FinalImage.mp4")};
	struct FCase
	{
		TArray<FString> Names;
		int32 Frame;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{Clip, 24, TEXT("clip.FinalImage.0024.png")},
		{Clip, 72, TEXT("clip.FinalImage.0072.png")},
		{Clip, 48, TEXT("")},
		{{TEXT("clip.FinalImageZizevaMatte.0024.png"), TEXT("clip.LightingOnly.0024.png")}, 24, TEXT("")},
		{{TEXT("clip.0120.png"), TEXT("clip.mp4")}, 120, TEXT("clip.0120.png")},
		{{TEXT("clip.0120.png"), TEXT("clip.mp4")}, 12, TEXT("")},
		{{TEXT("still.3.PNG")}, 3, TEXT("still.3.PNG")},
		{{TEXT("a.b.FinalImage.0003.png"), TEXT("3.png"), TEXT("still.x3.png"), TEXT("still.99999999999.png")}, 3, TEXT("")},
		{{TEXT("still..0003.png")}, 3, TEXT("still..0003.png")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaClipRender::FindExactStillFile(Case.Names, Case.Frame), Case.Expected) << Case.Frame;
	}
}

TEST(ZizevaClipRenderPlans, AnExactStillIsSentInTheProjectsStillFormat)
{
	TArray<FColor> Pixels;
	Pixels.Init(FColor(10, 200, 30, 0), 16 * 8);
	TArray<uint8> Png;
	FString Error;
	ASSERT_TRUE(ZizevaFrameCapture::EncodePng(Pixels, FIntPoint(16, 8), Png, Error));
	TArray<uint8> Still = Png;
	EXPECT_TRUE(ZizevaClipRender::EncodeExactStill(Still, EZizevaStillFormat::Png, Error)) << Error;
	EXPECT_EQ(Still, Png);
	EXPECT_TRUE(ZizevaClipRender::EncodeExactStill(Still, EZizevaStillFormat::Jpeg, Error)) << Error;
	EXPECT_EQ(FZizevaSyncService::ImageType(Still).MimeType, TEXT("image/jpeg"));
	EXPECT_EQ(FZizevaSyncService::ImageSize(Still), FIntPoint(16, 8));

	// What does not decode whole is refused in either format and left as it came: no picture, a PNG cut
	// short after its header, one cut inside its last data chunk.
	TArray<uint8> NotAPicture;
	NotAPicture.Init(7, 3);
	const TArray<uint8> Broken[] = {NotAPicture, TArray<uint8>(Png.GetData(), 33), TArray<uint8>(Png.GetData(), Png.Num() - 13)};
	for (const TArray<uint8>& Bytes : Broken)
	{
		for (const EZizevaStillFormat Format : {EZizevaStillFormat::Png, EZizevaStillFormat::Jpeg})
		{
			Still = Bytes;
			Error.Reset();
			EXPECT_FALSE(ZizevaClipRender::EncodeExactStill(Still, Format, Error)) << Bytes.Num();
			EXPECT_EQ(Still, Bytes);
			EXPECT_EQ(Error, TEXT("PNG decode failed"));
		}
	}
}
