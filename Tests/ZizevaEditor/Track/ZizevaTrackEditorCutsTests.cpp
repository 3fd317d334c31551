// Markers from camera cuts through the marker track editor: the sequence's camera cuts become markers where no
// marker is (short shots joined, long shots split), in one undo step, and the track keeps the cut edges that
// span-edge snapping uses.
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "Camera/CameraActor.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "ZizevaProjectSettings.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	class FTrackEditorCutsTest : public FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();
			Settings = GetMutableDefault<UZizevaProjectSettings>();
			bSavedAnalyse = Settings->bAnalyseFramesForSuggestions;
		}

		void TearDown() override
		{
			Settings->bAnalyseFramesForSuggestions = bSavedAnalyse;
			FTrackEditorFixture::TearDown();
		}

		/** A camera cut whose camera is named Camera (a shot named "Scene" makes the numbered default names). */
		void AddCut(const TCHAR* Camera, int32 Start, int32 End)
		{
			UMovieSceneTrack* CutTrack = MovieScene->GetCameraCutTrack();
			if (!CutTrack)
			{
				CutTrack = MovieScene->AddCameraCutTrack(UMovieSceneCameraCutTrack::StaticClass());
			}
			UMovieSceneCameraCutSection* Cut = CastChecked<UMovieSceneCameraCutSection>(CutTrack->CreateNewSection());
			Cut->SetRange(TRange<FFrameNumber>(FFrameNumber(Start), FFrameNumber(End)));
			Cut->SetCameraBindingID(UE::MovieScene::FRelativeObjectBindingID(MovieScene->AddPossessable(Camera, ACameraActor::StaticClass())));
			CutTrack->AddSection(*Cut);
		}

		/** Name, span and key frames of every marker, by marker frame. */
		FString Markers() const
		{
			TArray<FString> Result;
			for (const UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
			{
				TArray<FString> Keys;
				for (const int32 Frame : KeyFrames(Section))
				{
					Keys.Add(FString::FromInt(Frame));
				}
				Result.Add(FString::Printf(TEXT("%s [%d, %d) keys %s"), *Section->Name, Section->GetMarkerFrame().Value, Section->GetSpanEnd().Value,
					*FString::Join(Keys, TEXT(","))));
			}
			return FString::Join(Result, TEXT("; "));
		}

		UZizevaProjectSettings* Settings = nullptr;
		bool bSavedAnalyse = true;
	};
}

TEST_F(FTrackEditorCutsTest, ThreeShotsBesideAMarkerAddTwoMarkersOnce)
{
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(480000)));
	AddCut(TEXT("Scene"), 0, 132300);
	AddCut(TEXT("Scene"), 132300, 360000);
	AddCut(TEXT("Scene"), 360000, 480000);
	AddMarker(360000, 480000, TEXT("Real"));
	Settings->bAnalyseFramesForSuggestions = false;
	OpenEditor();
	EXPECT_EQ(Track->GetShotEdges(), TArray<int64>({0, 132300, 360000}));

	Editor->OnMarkersFromCameraCuts();
	EXPECT_EQ(Str(Markers()), "Scene 2 [0, 132300) keys 0; Scene 3 [132300, 360000) keys 132300; Real [360000, 480000) keys 360000");
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Added 2 markers. Ctrl+Z undoes them.")}));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Add Zizeva Markers From Camera Cuts"));
	const TArray<UMovieSceneZizevaSection*> Sections = Track->GetMarkerSections();
	EXPECT_TRUE(Dirty().Contains(Sections[0]->MarkerId) && Dirty().Contains(Sections[1]->MarkerId));

	const int32 Steps = UndoSteps();
	Editor->OnMarkersFromCameraCuts();
	EXPECT_EQ(Track->GetMarkerSections().Num(), 3);
	EXPECT_EQ(UndoSteps(), Steps);
	ASSERT_TRUE(FStandInSequencer::Undo());
	EXPECT_EQ(Str(Markers()), "Real [360000, 480000) keys 360000");
}

TEST_F(FTrackEditorCutsTest, AShortShotJoinsItsNeighbourAndALongOneSplits)
{
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(168000)));
	AddCut(TEXT("Scene"), 0, 48000);
	AddCut(TEXT("Scene"), 48000, 168000);
	Settings->bAnalyseFramesForSuggestions = true;
	OpenEditor();
	Editor->OnMarkersFromCameraCuts();
	// The frames are looked at first, behind a progress toast; the markers come when that ends.
	EXPECT_EQ(Str(Markers()), "");
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Analysing 7 frames for the markers from camera cuts\u2026")}));
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return !Markers().IsEmpty(); }, 20.0));
	EXPECT_EQ(Str(Markers()), "Scene 1 [0, 168000) keys 0,96000");
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Added 1 marker. Ctrl+Z undoes it.")}));

	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(600000)));
	AddCut(TEXT("Scene"), 0, 600000);
	Settings->bAnalyseFramesForSuggestions = false;
	TArray<ZizevaLayoutMath::FSample> NoSamples;
	ZizevaLayoutMath::FLayoutResult Result;
	const TArray<UMovieSceneZizevaSection*> Changed = ZizevaTrackEditor::ApplyCutMarkers(Sequence, MoveTemp(NoSamples), false, &Result);
	EXPECT_EQ(Changed.Num(), 3);
	EXPECT_EQ(Str(Markers()), "Scene 1/3 [0, 200000) keys 0; Scene 2/3 [200000, 400000) keys 200000; Scene 3/3 [400000, 600000) keys 400000");
}

TEST_F(FTrackEditorCutsTest, AStoppedFrameAnalysisAddsNothingAndAnInterruptedOneAddsAtOnce)
{
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(168000)));
	AddCut(TEXT("Scene"), 0, 48000);
	AddCut(TEXT("Scene"), 48000, 168000);
	Settings->bAnalyseFramesForSuggestions = true;
	OpenEditor();

	// Stopped from its toast: nothing is added, now or when the capture would have ended.
	Editor->OnMarkersFromCameraCuts();
	Editor->StopCutAnalysis(false, true);
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Frame analysis stopped. No markers added.")}));
	ZizevaTest::PumpFor(1.0);
	EXPECT_EQ(Str(Markers()), "");
	EXPECT_EQ(UndoSteps(), 0);

	// Interrupted by scrubbing: the markers are planned at once from what was looked at so far.
	FStandInNotifications::Reset();
	Editor->OnMarkersFromCameraCuts();
	Editor->StopCutAnalysis(true, false);
	EXPECT_EQ(Str(Markers()), "Scene 1 [0, 168000) keys 0,96000");
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("Added 1 marker. Ctrl+Z undoes it.")}));
	ZizevaTest::PumpFor(1.0);
	EXPECT_EQ(Track->GetMarkerSections().Num(), 1);
}
