// The synthetic renderer: the same frame always gives the same pixels, another camera pose other pixels.
#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "HostSequence.h"
#include "HostStillRenderer.h"

namespace
{
	FHostSequence LoadSample()
	{
		FHostSequence Sequence;
		FString Error;
		EXPECT_TRUE(FHostSequence::LoadFromFile(FString(UTF8_TO_TCHAR(ZIZEVA_SOURCE_DIR)) + TEXT("/Host/Samples/DemoSequence.json"), Sequence, Error));
		return Sequence;
	}

	int32 DifferingPixels(const TArray<uint8>& A, const TArray<uint8>& B)
	{
		int32 Count = 0;
		for (int32 Index = 0; Index + 3 < A.Num() && Index + 3 < B.Num(); Index += 4)
		{
			Count += (A[Index] != B[Index] || A[Index + 1] != B[Index + 1] || A[Index + 2] != B[Index + 2]) ? 1 : 0;
		}
		return Count;
	}
}

TEST(HostStillRenderer, SameFrameSamePixelsOtherPoseOtherPixels)
{
	const FHostSequence Sequence = LoadSample();
	TArray<uint8> A, B;
	FHostStillRenderer::Render(Sequence, 0, A);
	FHostStillRenderer::Render(Sequence, 0, B);
	ASSERT_EQ(A.Num(), Sequence.StillWidth * Sequence.StillHeight * 4);
	EXPECT_EQ(A, B);

	// Every marker's still frame looks different from every other one.
	TArray<TArray<uint8>> Stills;
	for (const FHostMarker& Marker : Sequence.Markers)
	{
		FHostStillRenderer::Render(Sequence, Marker.Keys[0].Frame, Stills.AddDefaulted_GetRef());
	}
	for (int32 I = 0; I < Stills.Num(); ++I)
	{
		for (int32 J = I + 1; J < Stills.Num(); ++J)
		{
			EXPECT_GT(DifferingPixels(Stills[I], Stills[J]), Sequence.StillWidth * Sequence.StillHeight / 10) << I << " vs " << J;
		}
	}

	// A pan moves the picture: the pan marker's first and last frames differ.
	const FHostMarker& Pan = Sequence.Markers[1];
	TArray<uint8> Start, End;
	FHostStillRenderer::Render(Sequence, Pan.Start, Start);
	FHostStillRenderer::Render(Sequence, Pan.End - 1, End);
	EXPECT_GT(DifferingPixels(Start, End), 0);
	for (int32 Index = 3; Index < A.Num(); Index += 4)
	{
		ASSERT_EQ(A[Index], 255);
	}
}

TEST(HostStillRenderer, ProgressStripGrowsAcrossTheSpan)
{
	TArray<uint8> Pixels;
	const int32 W = 120, H = 60;
	const auto Lit = [&](float Progress)
	{
		FHostStillRenderer::RenderPose(FHostCameraPose(), 35.0f, 36.0f, Progress, W, H, Pixels);
		int32 Count = 0;
		for (int32 X = 0; X < W; ++X)
		{
			Count += Pixels[((H - 1) * W + X) * 4] == 250 ? 1 : 0;
		}
		return Count;
	};
	EXPECT_EQ(Lit(0.0f), 0);
	EXPECT_EQ(Lit(0.5f), W / 2);
	EXPECT_EQ(Lit(1.0f), W);
}
