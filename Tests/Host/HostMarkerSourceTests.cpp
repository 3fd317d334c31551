// The host's marker source hands the sync service the sample's markers as the editor's track would, and
// takes back key-synced reports only for keys that did not move.
#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "HostMarkerSource.h"

namespace
{
	TSharedRef<FHostSequence> LoadSample()
	{
		TSharedRef<FHostSequence> Sequence = MakeShared<FHostSequence>();
		FString Error;
		EXPECT_TRUE(FHostSequence::LoadFromFile(FString(UTF8_TO_TCHAR(ZIZEVA_SOURCE_DIR)) + TEXT("/Host/Samples/DemoSequence.json"), *Sequence, Error));
		return Sequence;
	}
}

TEST(HostMarkerSource, ServesTheSequenceAsTheTrackHoldsIt)
{
	TSharedRef<FHostSequence> Sequence = LoadSample();
	FHostMarkerSource Source(Sequence);
	TArray<FZizevaMarker> Markers;
	ASSERT_TRUE(Source.GetMarkers(Markers));
	ASSERT_EQ(Markers.Num(), Sequence->Markers.Num());
	EXPECT_EQ(Source.GetSequenceGuid(), Sequence->Guid);
	EXPECT_EQ(Source.GetSequencePath(), Sequence->Path);
	EXPECT_EQ(Source.GetLevel(), Sequence->Level);
	EXPECT_EQ(Source.GetEndFrame(), 312000);
	EXPECT_EQ(Source.GetTickResolution().Numerator, 24000);
	EXPECT_EQ(Source.GetDisplayRate().Numerator, 24);
	EXPECT_TRUE(Source.GetUnavailableReason().IsEmpty());

	for (int32 Index = 0; Index < Markers.Num(); ++Index)
	{
		const FZizevaMarker& Marker = Markers[Index];
		const FHostMarker& Expected = Sequence->Markers[Index];
		EXPECT_EQ(Marker.Id, Expected.Id);
		EXPECT_EQ(Marker.Frame, Expected.Start);
		EXPECT_EQ(Marker.EndFrame, Expected.End);
		ASSERT_NE(Marker.StillKey(), nullptr);
		EXPECT_TRUE(Marker.bHasCameraHint);
		EXPECT_FLOAT_EQ(Marker.CameraHint.FocalLengthMm, Expected.Camera.FocalLengthMm);
	}

	// The camera words follow the moves: a push-in travels, a pan turns, a locked-off shot stays.
	EXPECT_EQ(Markers[0].CameraHint.Motion, TEXT("dolly"));
	EXPECT_NEAR(Markers[0].CameraHint.DollyM, 3.0f, 0.01f);
	EXPECT_EQ(Markers[1].CameraHint.Motion, TEXT("pan"));
	EXPECT_NEAR(Markers[1].CameraHint.PanDeg, 60.0f, 0.01f);
	EXPECT_EQ(Markers[2].CameraHint.Motion, TEXT("static"));
}

TEST(HostMarkerSource, KeepsSyncedCapturesOnlyForKeysStillAtTheirFrame)
{
	TSharedRef<FHostSequence> Sequence = LoadSample();
	FHostMarkerSource Source(Sequence);
	const FHostMarker& Marker = Sequence->Markers[0];

	FZizevaSyncedKey AtFrame;
	AtFrame.MarkerId = Marker.Id;
	AtFrame.KeyId = Marker.Keys[0].Id;
	AtFrame.Frame = Marker.Keys[0].Frame;
	AtFrame.Passes.Add(TEXT("beauty"), TEXT("res_1"));
	Source.ApplySyncedKey(AtFrame);

	FZizevaSyncedKey Moved;
	Moved.MarkerId = Marker.Id;
	Moved.KeyId = Marker.Keys[1].Id;
	Moved.Frame = Marker.Keys[1].Frame + 1000;
	Moved.Passes.Add(TEXT("beauty"), TEXT("res_2"));
	Source.ApplySyncedKey(Moved);

	TArray<FZizevaMarker> Markers;
	ASSERT_TRUE(Source.GetMarkers(Markers));
	EXPECT_EQ(Markers[0].Keys[0].SyncedFrame, Marker.Keys[0].Frame);
	EXPECT_EQ(Markers[0].Keys[0].SyncedPasses.FindRef(TEXT("beauty")), TEXT("res_1"));
	EXPECT_EQ(Markers[0].Keys[1].SyncedPasses.Num(), 0);
	EXPECT_EQ(Markers[0].Keys[1].SyncedFrame, 0);
}
