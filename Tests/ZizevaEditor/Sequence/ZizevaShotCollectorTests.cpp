// The shot collector on the worked hierarchies: cuts and cinematic shots at 24,000 ticks per second, trimmed
// in-points, shots without cuts, sub-sequences nested two deep, and the camera cut found at a frame.
#include "Camera/CameraActor.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "Sections/MovieSceneCinematicShotSection.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInStringPrinters.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "Tracks/MovieSceneCinematicShotTrack.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "Sequence/ZizevaShotCollector.h"

#include <gtest/gtest.h>
#include "StandIn/StandInMovieSceneTracks.h"
#include "StandIn/StandInMovieScene.h"

namespace
{
	using ZizevaLayoutMath::FShot;

	using ZizevaCaptureTest::MakeSequence;

	UMovieSceneCameraCutSection* AddCut(ULevelSequence* Sequence, const TCHAR* Camera, int32 Start, int32 End, bool bActive = true)
	{
		return ZizevaCaptureTest::AddNamedCut(Sequence, Camera, Start, End, bActive);
	}

	template <typename TrackType>
	UMovieSceneSubSection* AddSub(ULevelSequence* Parent, ULevelSequence* Child, int32 Start, int32 End, int32 StartOffset = 0)
	{
		UMovieScene* MovieScene = Parent->GetMovieScene();
		TrackType* Track = MovieScene->FindTrack<TrackType>();
		if (!Track)
		{
			Track = CastChecked<TrackType>(MovieScene->AddTrack(TrackType::StaticClass()));
		}
		UMovieSceneSubSection* Section = Track->AddSequence(Child, FFrameNumber(Start), End - Start);
		Section->Parameters.StartFrameOffset = FFrameNumber(StartOffset);
		return Section;
	}

	UMovieSceneSubSection* AddShot(ULevelSequence* Parent, ULevelSequence* Child, int32 Start, int32 End, int32 StartOffset = 0)
	{
		return AddSub<UMovieSceneCinematicShotTrack>(Parent, Child, Start, End, StartOffset);
	}

	void ExpectShots(const TArray<FShot>& Actual, std::initializer_list<FShot> Expected)
	{
		ASSERT_EQ(Actual.Num(), (int32)Expected.size());
		int32 Index = 0;
		for (const FShot& Shot : Expected)
		{
			EXPECT_EQ(Actual[Index].Start, Shot.Start) << Index;
			EXPECT_EQ(Actual[Index].End, Shot.End) << Index;
			EXPECT_EQ(Actual[Index].Name, Shot.Name) << Index;
			++Index;
		}
	}

	/** The trimmed shot: 12,000 ticks of its start hidden, "Cam2a" then "Cam2b". */
	ULevelSequence* TrimmedShotSequence()
	{
		ULevelSequence* Shot = MakeSequence(0, 192000);
		AddCut(Shot, TEXT("Cam2a"), 0, 48000);
		AddCut(Shot, TEXT("Cam2b"), 48000, 192000);
		return Shot;
	}
}

TEST(ZizevaShotCollector, CutsOfOneLevel)
{
	ULevelSequence* Root = MakeSequence(0, 480000);
	AddCut(Root, TEXT("CamB"), 96000, 192000);
	AddCut(Root, TEXT("CamA"), 0, 96000);
	AddCut(Root, TEXT("CamA"), 240000, 336000);
	AddCut(Root, TEXT("Off"), 336000, 400000, false);
	ExpectShots(ZizevaShotCollector::GatherCuts(Root), {{0, 96000, TEXT("CamA")}, {96000, 192000, TEXT("CamB")}, {240000, 336000, TEXT("CamA")}});
	EXPECT_EQ(ZizevaShotCollector::CollectShots(Root), (TArray<int64>{0, 96000, 192000, 240000, 336000}));

	ULevelSequence* Clipped = MakeSequence(48000, 144000);
	AddCut(Clipped, TEXT("CamA"), 0, 96000);
	AddCut(Clipped, TEXT("CamB"), 96000, 192000);
	AddCut(Clipped, TEXT("CamC"), 200000, 240000);
	ExpectShots(ZizevaShotCollector::GatherCuts(Clipped), {{48000, 96000, TEXT("CamA")}, {96000, 144000, TEXT("CamB")}});
	EXPECT_EQ(ZizevaShotCollector::CollectShots(Clipped), (TArray<int64>{48000, 96000}));
}

TEST(ZizevaShotCollector, LaterCutWinsTheOverlapAndDisabledRowsCountForNothing)
{
	ULevelSequence* Root = MakeSequence(0, 100000);
	AddCut(Root, TEXT("Long"), 0, 100000);
	AddCut(Root, TEXT("Late"), 40000, 60000);
	UMovieSceneCameraCutSection* Hidden = AddCut(Root, TEXT("Hidden"), 80000, 90000);
	Hidden->SetRowIndex(1);
	StandInMovieScene::SetRowEvalDisabled(Root->GetMovieScene()->GetCameraCutTrack(), true, 1);
	ExpectShots(ZizevaShotCollector::GatherCuts(Root), {{0, 40000, TEXT("Long")}, {40000, 60000, TEXT("Late")}, {60000, 100000, TEXT("Long")}});

	Root->GetMovieScene()->GetCameraCutTrack()->SetEvalDisabled(true);
	EXPECT_TRUE(ZizevaShotCollector::GatherCuts(Root).IsEmpty());
}

TEST(ZizevaShotCollector, CinematicShotsMapTheirCutsBack)
{
	ULevelSequence* Root = MakeSequence(0, 276000);
	ULevelSequence* First = MakeSequence(0, 120000);
	AddCut(First, TEXT("Cam1"), 0, 120000);
	AddShot(Root, First, 0, 96000);
	AddShot(Root, TrimmedShotSequence(), 96000, 276000, 12000);
	ExpectShots(ZizevaShotCollector::GatherCuts(Root), {{0, 96000, TEXT("Cam1")}, {96000, 132000, TEXT("Cam2a")}, {132000, 276000, TEXT("Cam2b")}});
	EXPECT_EQ(ZizevaShotCollector::CollectShots(Root), (TArray<int64>{0, 96000, 132000}));
}

TEST(ZizevaShotCollector, SubSectionsWithoutCutsAreShotsOfTheirOwn)
{
	ULevelSequence* Root = MakeSequence(0, 192000);
	UMovieSceneSubSection* Shot = AddShot(Root, MakeSequence(0, 96000), 24000, 120000);
	StandInMovieSceneTracks::SetShotDisplayName(CastChecked<UMovieSceneCinematicShotSection>(Shot), TEXT("Opening"));
	AddSub<UMovieSceneSubTrack>(Root, MakeSequence(0, 48000), 144000, 192000);
	ExpectShots(ZizevaShotCollector::GatherCuts(Root), {{24000, 120000, TEXT("Opening")}, {144000, 192000, TEXT("")}});
	EXPECT_EQ(ZizevaShotCollector::CollectShots(Root), (TArray<int64>{24000, 120000, 144000}));
}

TEST(ZizevaShotCollector, ASubSectionShowingNoneOfItsCutsLeavesAHole)
{
	ULevelSequence* Root = MakeSequence(0, 96000);
	ULevelSequence* Elsewhere = MakeSequence(0, 200000);
	AddCut(Elsewhere, TEXT("Late"), 100000, 120000);
	AddShot(Root, Elsewhere, 0, 48000);
	ULevelSequence* Under = MakeSequence(0, 96000);
	AddCut(Under, TEXT("CamB"), 0, 96000);
	AddShot(Root, Under, 0, 96000)->SetRowIndex(1);
	ExpectShots(ZizevaShotCollector::GatherCuts(Root), {{48000, 96000, TEXT("CamB")}});
}

TEST(ZizevaShotCollector, NothingWithoutAUsableRange)
{
	EXPECT_TRUE(ZizevaShotCollector::GatherCuts(nullptr).IsEmpty());
	EXPECT_TRUE(ZizevaShotCollector::CollectShots(nullptr).IsEmpty());
	const TRange<FFrameNumber> Ranges[] = {
		TRange<FFrameNumber>(FFrameNumber(10), FFrameNumber(10)),
		TRange<FFrameNumber>(FFrameNumber(20), FFrameNumber(10)),
		TRange<FFrameNumber>::Exclusive(FFrameNumber(10), FFrameNumber(11)),
	};
	for (const TRange<FFrameNumber>& Range : Ranges)
	{
		ULevelSequence* Root = MakeSequence(0, 1);
		AddCut(Root, TEXT("Cam"), 0, 100000);
		Root->GetMovieScene()->SetPlaybackRange(Range);
		EXPECT_TRUE(ZizevaShotCollector::GatherCuts(Root).IsEmpty());
	}
	// An inclusive upper bound takes its own frame.
	ULevelSequence* Inclusive = MakeSequence(0, 1);
	AddCut(Inclusive, TEXT("Cam"), 0, 100000);
	Inclusive->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>::Inclusive(FFrameNumber(10), FFrameNumber(20)));
	ExpectShots(ZizevaShotCollector::GatherCuts(Inclusive), {{10, 21, TEXT("Cam")}});
}

TEST(ZizevaShotCollector, FindsTheCameraCutAtAFrame)
{
	ULevelSequence* Root = MakeSequence(0, 300000);
	UMovieSceneCameraCutSection* RootCut = AddCut(Root, TEXT("RootCam"), 0, 24000);
	ULevelSequence* First = MakeSequence(0, 96000);
	UMovieSceneCameraCutSection* Cam1 = AddCut(First, TEXT("Cam1"), 0, 96000);
	UMovieSceneSubSection* FirstShot = AddShot(Root, First, 0, 96000);
	ULevelSequence* Trimmed = TrimmedShotSequence();
	UMovieSceneSubSection* TrimmedShot = AddShot(Root, Trimmed, 96000, 276000, 12000);
	ULevelSequence* Deep = MakeSequence(0, 24000);
	UMovieSceneCameraCutSection* CamDeep = AddCut(Deep, TEXT("CamDeep"), 0, 24000);
	ULevelSequence* Outer = MakeSequence(0, 24000);
	UMovieSceneSubSection* Inner = AddSub<UMovieSceneSubTrack>(Outer, Deep, 0, 24000);
	UMovieSceneSubSection* LastShot = AddShot(Root, Outer, 276000, 300000);

	const struct
	{
		int32 Frame;
		UMovieSceneCameraCutSection* Cut;
		FMovieSceneSequenceID SequenceID;
		int32 LocalFrame;
		const TCHAR* Name;
	} Cases[] = {
		{10000, RootCut, MovieSceneSequenceID::Root, 10000, TEXT("RootCam")},
		{50000, Cam1, FirstShot->GetSequenceID(), 50000, TEXT("Cam1")},
		{100000, CastChecked<UMovieSceneCameraCutSection>(Trimmed->GetMovieScene()->GetCameraCutTrack()->GetAllSections()[0]), TrimmedShot->GetSequenceID(), 16000, TEXT("Cam2a")},
		{280000, CamDeep, FMovieSceneSequenceID(HashCombine(Inner->GetSequenceID().GetInternalValue(), LastShot->GetSequenceID().GetInternalValue())), 4000, TEXT("CamDeep")},
	};
	for (const auto& Case : Cases)
	{
		FZizevaCameraCutHit Hit;
		ASSERT_TRUE(ZizevaShotCollector::FindCameraCutInHierarchy(Root, Case.Frame, Hit)) << Case.Frame;
		EXPECT_EQ(Hit.CutSection, Case.Cut) << Case.Frame;
		EXPECT_EQ(Hit.SequenceID, Case.SequenceID) << Case.Frame;
		EXPECT_EQ(Hit.LocalTime, FFrameTime(FFrameNumber(Case.LocalFrame))) << Case.Frame;
		EXPECT_EQ(Hit.Name, Case.Name) << Case.Frame;
	}

	FZizevaCameraCutHit Miss;
	Miss.Name = TEXT("stale");
	EXPECT_FALSE(ZizevaShotCollector::FindCameraCutInHierarchy(Root, 310000, Miss));
	EXPECT_EQ(Miss.CutSection, nullptr);
	EXPECT_TRUE(Miss.Name.IsEmpty());
	EXPECT_FALSE(ZizevaShotCollector::FindCameraCutInHierarchy(nullptr, 0, Miss));
}

TEST(ZizevaShotCollector, CoveredRanges)
{
	using ZizevaShotCollector::FCoveredRange;
	TArray<FCoveredRange> Covered;
	ZizevaShotCollector::AddCovered(Covered, 50, 60);
	ZizevaShotCollector::AddCovered(Covered, 10, 20);
	ZizevaShotCollector::AddCovered(Covered, 20, 30);
	ASSERT_EQ(Covered.Num(), 2);
	EXPECT_EQ(Covered[0].Start, 10);
	EXPECT_EQ(Covered[0].End, 30);
	EXPECT_EQ(Covered[1].Start, 50);

	ZizevaShotCollector::FCutSpan Span;
	Span.Start = 0;
	Span.End = 100;
	Span.Name = TEXT("S");
	TArray<ZizevaShotCollector::FCutSpan> Pieces;
	ZizevaShotCollector::SubtractCovered(Covered, Span, Pieces);
	ASSERT_EQ(Pieces.Num(), 3);
	EXPECT_EQ(Pieces[0].Start, 0);
	EXPECT_EQ(Pieces[0].End, 10);
	EXPECT_EQ(Pieces[1].Start, 30);
	EXPECT_EQ(Pieces[1].End, 50);
	EXPECT_EQ(Pieces[2].Start, 60);
	EXPECT_EQ(Pieces[2].End, 100);
	EXPECT_EQ(Pieces[2].Name, TEXT("S"));
}
