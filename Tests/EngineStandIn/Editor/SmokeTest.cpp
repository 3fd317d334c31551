// The editor stand-in end to end: a world with a set and a cine camera, a level sequence whose camera-cut
// track looks through that camera, a section edit in an undo step, undone and redone by its title.

#include "CineCameraActor.h"
#include "EditorTestFixture.h"
#include "Engine/World.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "ScopedTransaction.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "StandIn/StandInCineCameras.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInWorlds.h"
#include "TimerManager.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "UObject/Package.h"
#include "ZizevaTestPump.h"
#include "StandIn/StandInMovieSceneTracks.h"

TEST_F(FEditorFixture, SmokeWorldSequenceCameraCutEditUndoAndRedo)
{
	UWorld* World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Smoke"));
	FStandInEditor::OpenMap(World);
	FStandInWorlds::SpawnBox(World, TEXT("Set"), FVector(0, 0, 0), FVector(500, 500, 10));
	ACineCameraActor* Camera = FStandInCineCameras::Spawn(World, TEXT("Shot Camera"), FVector(-800, 0, 150), FRotator(-5, 0, 0), 50.f);

	ULevelSequence* Sequence = FStandInLevelSequences::Create(TEXT("/Game/Cine/Smoke"));
	UMovieScene* MovieScene = Sequence->GetMovieScene();
	const FGuid CameraGuid = FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World);
	UMovieSceneCameraCutTrack* Cuts = CastChecked<UMovieSceneCameraCutTrack>(MovieScene->AddCameraCutTrack(UMovieSceneCameraCutTrack::StaticClass()));
	UMovieSceneCameraCutSection* Cut = StandInMovieSceneTracks::AddNewCameraCut(Cuts, UE::MovieScene::FRelativeObjectBindingID(CameraGuid), FFrameNumber(0));
	ASSERT_NE(Cut, nullptr);
	EXPECT_EQ(Cut->GetRange(), TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(120000)));

	// The cut resolves to the camera in the world.
	TArray<UObject*, TInlineAllocator<1>> Bound;
	Sequence->LocateBoundObjects(Cut->GetCameraBindingID().GetGuid(), World, Bound);
	ASSERT_EQ(Bound.Num(), 1);
	EXPECT_EQ(Bound[0], Camera);

	Sequence->GetOutermost()->SetDirtyFlag(false);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Move Camera Cut")));
		Cut->SetRange(TRange<FFrameNumber>(FFrameNumber(24000), FFrameNumber(96000)));
	}
	EXPECT_TRUE(Sequence->GetOutermost()->IsDirty());
	EXPECT_EQ(Cut->GetRange(), TRange<FFrameNumber>(FFrameNumber(24000), FFrameNumber(96000)));

	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Move Camera Cut")));
	EXPECT_EQ(Cut->GetRange(), TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(120000)));
	ASSERT_TRUE(FStandInEditor::RedoStep(TEXT("Move Camera Cut")));
	EXPECT_EQ(Cut->GetRange(), TRange<FFrameNumber>(FFrameNumber(24000), FFrameNumber(96000)));

	// The core ticker drives the editor: a timer set for the next tick runs when the ticker is pumped.
	bool bTimerRan = false;
	GEditor->GetTimerManager()->SetTimerForNextTick([&bTimerRan]() { bTimerRan = true; });
	EXPECT_TRUE(ZizevaTest::PumpUntil([&bTimerRan]() { return bTimerRan; }, 5.0));
}
