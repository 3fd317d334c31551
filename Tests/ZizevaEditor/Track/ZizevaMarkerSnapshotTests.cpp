// The marker snapshot: the markers of a movie scene's marker track as the sync service receives them.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "ZizevaCameraMath.h"

using namespace ZizevaMarkerTest;

namespace
{
	class FMarkerSnapshotTest : public FMarkerTrackFixture
	{
	};
}

TEST_F(FMarkerSnapshotTest, MarkersInMarkerOrderWithTheirKeys)
{
	// The later marker is created first, so creation order cannot pass for the order by frame that
	// is expected below.
	UMovieSceneZizevaSection* Second = AddMarker(120000, 240000, TEXT("Second"));
	UMovieSceneZizevaSection* First = AddMarker(0, 96000, TEXT("First"));
	First->Note = TEXT("Wide");
	UMovieSceneZizevaSection* Keyed = AddMarker(264000, 360000, TEXT("Keyed"));
	AddKey(Keyed, 288000);
	AddKey(Keyed, 336000);
	// Index 1 is the key on 288000, because the still holds index 0. The synced values are written
	// directly so that the copy into the snapshot can be checked.
	Keyed->Keys[1].SyncedFrame = FFrameNumber(288000);
	Keyed->Keys[1].SyncedPasses.Add(TEXT("beauty"), TEXT("res-7"));

	FZizevaMarkerSnapshot Snapshot;
	ASSERT_TRUE(ZizevaTrackEditor::SnapshotMarkers(MovieScene, Snapshot));
	ASSERT_EQ(Snapshot.Markers.Num(), 3);
	// The end is that of the last span, 264000 to 360000, and not the start of the last marker.
	EXPECT_EQ(Snapshot.EndFrame, 360000);
	EXPECT_EQ(Snapshot.TickResolution.Numerator, 24000);
	EXPECT_EQ(Snapshot.TickResolution.Denominator, 1);
	EXPECT_EQ(Snapshot.DisplayRate.Numerator, 24);

	const FZizevaMarker& Opening = Snapshot.Markers[0];
	EXPECT_EQ(Opening.Id, First->MarkerId);
	EXPECT_EQ(Opening.Name, TEXT("First"));
	EXPECT_EQ(Opening.Note, TEXT("Wide"));
	EXPECT_EQ(Opening.Frame, 0);
	EXPECT_EQ(Opening.EndFrame, 96000) << "a span carries its own end";
	EXPECT_EQ(Snapshot.Markers[1].Id, Second->MarkerId);
	EXPECT_EQ(Snapshot.Markers[1].Frame, 120000);
	EXPECT_EQ(Snapshot.Markers[1].EndFrame, 240000);

	const FZizevaMarker& WithKeys = Snapshot.Markers[2];
	// The count is asserted first because the lines below index into the array.
	ASSERT_EQ(WithKeys.Keys.Num(), 3);
	// The still is a key like the others in the snapshot, and bCover is what tells it apart.
	EXPECT_TRUE(WithKeys.Keys[0].bCover);
	EXPECT_EQ(WithKeys.Keys[0].Frame, 264000);
	EXPECT_FALSE(WithKeys.Keys[1].bCover);
	EXPECT_EQ(WithKeys.Keys[1].Id, Keyed->Keys[1].Id);
	EXPECT_EQ(WithKeys.Keys[1].SyncedFrame, 288000);
	EXPECT_EQ(WithKeys.Keys[1].SyncedPasses.FindRef(TEXT("beauty")), TEXT("res-7"));
	EXPECT_EQ(WithKeys.Keys[2].Frame, 336000);

	// The snapshot appends; callers pass an empty one.
	ASSERT_TRUE(ZizevaTrackEditor::SnapshotMarkers(MovieScene, Snapshot));
	// Three markers from the first call and three from the second. A caller that reuses a snapshot
	// would get each marker twice.
	EXPECT_EQ(Snapshot.Markers.Num(), 6);
}

TEST_F(FMarkerSnapshotTest, CameraHints)
{
	UMovieSceneZizevaSection* None = AddMarker(0, 96000, TEXT("None"));
	UMovieSceneZizevaSection* Still = AddMarker(96000, 192000, TEXT("Still"));
	// This marker has a camera but no end pose, so its hint has to come out as static with zero
	// motion, although its location is not the origin.
	Still->bHasCameraHint = true;
	Still->CameraFocalLengthMM = 35.0f;
	Still->CameraSensorWidthMM = 36.0f;
	Still->CameraLocation = FVector(100.0, 0.0, 0.0);
	UMovieSceneZizevaSection* Moving = AddMarker(192000, 288000, TEXT("Moving"));
	Moving->bHasCameraHint = true;
	Moving->CameraFocalLengthMM = 50.0f;
	Moving->CameraLocation = FVector(0.0, 0.0, 0.0);
	Moving->CameraRotation = FRotator(0.0, 0.0, 0.0);
	// The flag makes the end pose count. The camera travels 300 units along X and turns 30 degrees
	// in yaw, the second argument of FRotator.
	Moving->bHasCameraEnd = true;
	Moving->CameraEndLocation = FVector(300.0, 0.0, 0.0);
	Moving->CameraEndRotation = FRotator(0.0, 30.0, 0.0);
	(void)None;

	FZizevaMarkerSnapshot Snapshot;
	ASSERT_TRUE(ZizevaTrackEditor::SnapshotMarkers(MovieScene, Snapshot));
	ASSERT_EQ(Snapshot.Markers.Num(), 3);
	EXPECT_FALSE(Snapshot.Markers[0].bHasCameraHint);
	// A marker without a camera gets an empty motion, which differs from the "static" of a camera
	// that stands still.
	EXPECT_TRUE(Snapshot.Markers[0].CameraHint.Motion.IsEmpty());

	const FZizevaProjectsV1CameraHint& Static = Snapshot.Markers[1].CameraHint;
	EXPECT_TRUE(Snapshot.Markers[1].bHasCameraHint);
	EXPECT_EQ(Static.FocalLengthMm, 35.0f);
	EXPECT_EQ(Static.SensorWidthMm, 36.0f);
	EXPECT_EQ(Static.Motion, TEXT("static"));
	EXPECT_EQ(Static.TranslationM, 0.0f);
	EXPECT_EQ(Static.PanDeg, 0.0f);

	// The motion from the first to the last frame of the span.
	const ZizevaCameraMath::FZizevaCameraDelta Delta = ZizevaCameraMath::ComputeDelta(FVector::ZeroVector, FRotator::ZeroRotator,
		FVector(300.0, 0.0, 0.0), FRotator(0.0, 30.0, 0.0));
	const FZizevaProjectsV1CameraHint& Motion = Snapshot.Markers[2].CameraHint;
	EXPECT_EQ(Motion.FocalLengthMm, 50.0f);
	// Exact equality is fine for these fields, as both sides come from the same calculation on the
	// same poses.
	EXPECT_EQ(Motion.DollyM, Delta.DollyM);
	EXPECT_EQ(Motion.TruckM, Delta.TruckM);
	EXPECT_EQ(Motion.CraneM, Delta.CraneM);
	EXPECT_EQ(Motion.PanDeg, Delta.PanDeg);
	EXPECT_EQ(Motion.TiltDeg, Delta.TiltDeg);
	EXPECT_EQ(Motion.RollDeg, Delta.RollDeg);
	EXPECT_EQ(Motion.TranslationM, Delta.TranslationM);
	EXPECT_EQ(Motion.RotationDeg, Delta.RotationDeg);
	// Fixed numbers back up the comparison above, which would also pass if the shared calculation
	// were wrong. Unreal units are centimetres, so 300 along the view direction is a dolly of 3 m.
	EXPECT_NEAR(Motion.DollyM, 3.0f, 1e-4f);
	EXPECT_NEAR(Motion.PanDeg, 30.0f, 1e-4f);
	// A move combined with a pan is classed as an orbit here.
	EXPECT_EQ(Motion.Motion, TEXT("orbit"));
	EXPECT_TRUE(Motion.Prompt.IsEmpty());
}

TEST_F(FMarkerSnapshotTest, LegacyEndSectionsEmptyTracksAndNoTrack)
{
	// A legacy end section makes no marker, but its end still counts.
	AddMarker(0, 96000);
	UMovieSceneZizevaSection* End = AddMarker(420000, 420001);
	// The flag alone turns an ordinary section into a legacy end. Its span of one tick ends at
	// 420001, which is the end frame expected below.
	End->bIsEndMarker = true;
	FZizevaMarkerSnapshot Snapshot;
	ASSERT_TRUE(ZizevaTrackEditor::SnapshotMarkers(MovieScene, Snapshot));
	EXPECT_EQ(Snapshot.Markers.Num(), 1);
	EXPECT_EQ(Snapshot.EndFrame, 420001);

	// A track without sections.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(25, 1));
	// A track with no sections is still a success: the rates are filled in, the marker list is
	// empty and the end is 0.
	FZizevaMarkerSnapshot Empty;
	ASSERT_TRUE(ZizevaTrackEditor::SnapshotMarkers(MovieScene, Empty));
	EXPECT_EQ(Empty.Markers.Num(), 0);
	EXPECT_EQ(Empty.EndFrame, 0);
	EXPECT_EQ(Empty.DisplayRate.Numerator, 25);
	EXPECT_EQ(ZizevaTrackEditor::GetTrackEndFrame(Track), 0);

	// No track, no movie scene: false, the snapshot untouched.
	ASSERT_TRUE(MovieScene->RemoveTrack(*Track));
	FZizevaMarkerSnapshot Untouched;
	// An arbitrary non-zero value, so that a write on the failing path would show.
	Untouched.EndFrame = 7;
	EXPECT_FALSE(ZizevaTrackEditor::SnapshotMarkers(MovieScene, Untouched));
	EXPECT_FALSE(ZizevaTrackEditor::SnapshotMarkers(nullptr, Untouched));
	EXPECT_EQ(Untouched.EndFrame, 7);
	// 0/1 is what the snapshot holds before it is filled, so neither failing call wrote the rates.
	EXPECT_EQ(Untouched.TickResolution.Numerator, 0);
	EXPECT_EQ(Untouched.TickResolution.Denominator, 1);
	// The lookups accept a missing track or a null argument and answer with null, an empty list or
	// 0, so callers need no check of their own first.
	EXPECT_EQ(ZizevaTrackEditor::FindZizevaTrack(MovieScene), nullptr);
	EXPECT_EQ(ZizevaTrackEditor::GetMarkerSections(nullptr).Num(), 0);
	EXPECT_EQ(ZizevaTrackEditor::GetTrackEndFrame(nullptr), 0);
}
