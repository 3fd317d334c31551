// Subjects of a sequence: what counts as a subject, the binding list of a sequence with cameras and shots,
// the subjects Sequencer's focused sequence binds in a world, and the camera-cut camera's aspect at a frame.
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "CineCameraActor.h"
#include "Components/PrimitiveComponent.h"
#include "LevelSequenceActor.h"
#include "StandIn/StandInEditor.h"
#include "Engine/Brush.h"
#include "Engine/EngineTypes.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieScenePossessable.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInCineCameras.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "Tracks/MovieSceneCinematicShotTrack.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "ZizevaEditorTestTypes.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ObjectIds/ZizevaObjectIds.h"
#include "Sequence/ZizevaSubjectBindings.h"

#include <gtest/gtest.h>

namespace
{
	ULevelSequence* MakeSequence()
	{
		return ZizevaCaptureTest::MakeSequence(0, 240000);
	}

	using ZizevaCaptureTest::AddCut;

	class FZizevaSubjectWorld : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			static int32 Count = 0;
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/Subjects%d"), ++Count));
		}

		void TearDown() override
		{
			FStandInSequencer::CloseAll();
		}

		UWorld* World = nullptr;
	};
}

TEST_F(FZizevaSubjectWorld, WhatCountsAsASubject)
{
	AStaticMeshActor* Box = FStandInWorlds::SpawnBox(World, TEXT("Box"), FVector::ZeroVector, FVector(50.0));
	ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector::ZeroVector, FRotator::ZeroRotator);
	ACineCameraActor* Cine = FStandInCineCameras::Spawn(World, TEXT("Cine"), FVector::ZeroVector, FRotator::ZeroRotator);
	AActor* CameraRooted = World->SpawnActor<AActor>();
	UCameraComponent* Lens = NewObject<UCameraComponent>(CameraRooted);
	CameraRooted->SetRootComponent(Lens);
	AActor* Brush = World->SpawnActor<ABrush>();
	AActor* Landscape = World->SpawnActor<AZizevaTestLandscape>();
	AActor* Rig = World->SpawnActor<ACameraRig_Crane>();
	AActor* Gone = FStandInWorlds::SpawnBox(World, TEXT("Gone"), FVector::ZeroVector, FVector(50.0));
	Gone->MarkAsGarbage();

	EXPECT_TRUE(ZizevaSubjectBindings::IsSubjectActor(Box));
	EXPECT_FALSE(ZizevaSubjectBindings::IsSubjectActor(nullptr));
	EXPECT_FALSE(ZizevaSubjectBindings::IsSubjectActor(Camera));
	EXPECT_FALSE(ZizevaSubjectBindings::IsSubjectActor(Cine));
	EXPECT_FALSE(ZizevaSubjectBindings::IsSubjectActor(CameraRooted));
	EXPECT_FALSE(ZizevaSubjectBindings::IsSubjectActor(Brush));
	EXPECT_FALSE(ZizevaSubjectBindings::IsSubjectActor(Landscape));
	EXPECT_FALSE(ZizevaSubjectBindings::IsSubjectActor(Rig));
	EXPECT_FALSE(ZizevaSubjectBindings::IsSubjectActor(Gone));

	bool bBrush = true;
	EXPECT_EQ(ZizevaObjectIds::EnvironmentGroupOf(Landscape, bBrush), TEXT("Landscape"));
	EXPECT_FALSE(bBrush);
	EXPECT_EQ(ZizevaObjectIds::EnvironmentGroupOf(Brush, bBrush), TEXT(""));
	EXPECT_TRUE(bBrush);
	EXPECT_EQ(ZizevaObjectIds::EnvironmentGroupOf(Box, bBrush), TEXT(""));
	EXPECT_FALSE(bBrush);
	bBrush = true;
	EXPECT_EQ(ZizevaObjectIds::EnvironmentGroupOf(nullptr, bBrush), TEXT(""));
	EXPECT_FALSE(bBrush);
}

TEST(ZizevaSubjectBindings, TheKeyLeavesOutCamerasAndWhatHangsUnderThem)
{
	ULevelSequence* Root = MakeSequence();
	UMovieScene* MovieScene = Root->GetMovieScene();
	const FGuid Plane = MovieScene->AddPossessable(TEXT("Plane"), AStaticMeshActor::StaticClass());
	const FGuid Drone = MovieScene->AddSpawnable(TEXT("Drone"), *NewObject<AStaticMeshActor>(GetTransientPackage()));
	const FGuid Cam = MovieScene->AddPossessable(TEXT("Cam"), ACameraActor::StaticClass());
	const FGuid Lens = MovieScene->AddPossessable(TEXT("CameraComponent"), UCameraComponent::StaticClass());
	MovieScene->FindPossessable(Lens)->SetParent(Cam, MovieScene);
	AddCut(Root, Cam, 0, 96000);

	ULevelSequence* Shot = MakeSequence();
	const FGuid Pilot = Shot->GetMovieScene()->AddPossessable(TEXT("Pilot"), AStaticMeshActor::StaticClass());
	AddCut(Shot, Shot->GetMovieScene()->AddPossessable(TEXT("ShotCam"), ACameraActor::StaticClass()), 0, 96000);
	UMovieSceneCinematicShotTrack* Shots = CastChecked<UMovieSceneCinematicShotTrack>(MovieScene->AddTrack(UMovieSceneCinematicShotTrack::StaticClass()));
	UMovieSceneSubSection* ShotSection = Shots->AddSequence(Shot, FFrameNumber(0), 96000);

	const TArray<FZizevaSubjectBindingRef> Expected = {
		{Plane, MovieSceneSequenceID::Root},
		{Drone, MovieSceneSequenceID::Root},
		{Pilot, ShotSection->GetSequenceID()},
	};
	EXPECT_EQ(ZizevaSubjectBindings::ComputeKey(Root), Expected);
	EXPECT_TRUE(ZizevaSubjectBindings::ComputeKey(nullptr).IsEmpty());

	// A disabled shot track hides the shot's bindings.
	Shots->SetEvalDisabled(true);
	EXPECT_EQ(ZizevaSubjectBindings::ComputeKey(Root).Num(), 2);
}

TEST_F(FZizevaSubjectWorld, CollectsTheBoundSubjectsWithWhatIsAttached)
{
	AStaticMeshActor* Plane = FStandInWorlds::SpawnBox(World, TEXT("Plane"), FVector::ZeroVector, FVector(50.0));
	AStaticMeshActor* Wing = FStandInWorlds::SpawnBox(World, TEXT("Wing"), FVector(0, 100, 0), FVector(10.0));
	ACameraActor* Onboard = FStandInWorlds::SpawnCamera(World, TEXT("Onboard"), FVector::ZeroVector, FRotator::ZeroRotator);
	AStaticMeshActor* Bystander = FStandInWorlds::SpawnBox(World, TEXT("Bystander"), FVector(500, 0, 0), FVector(10.0));
	ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector(-500, 0, 0), FRotator::ZeroRotator);
	Wing->AttachToActor(Plane, FAttachmentTransformRules::KeepWorldTransform);
	Onboard->AttachToActor(Plane, FAttachmentTransformRules::KeepWorldTransform);

	ULevelSequence* Sequence = MakeSequence();
	FStandInLevelSequences::BindPossessable(*Sequence, *Plane, World);
	AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World), 0, 96000);
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence, false, World);

	const TSet<AActor*> Subjects = ZizevaSubjectBindings::Collect(Sequencer);
	EXPECT_EQ(Subjects.Num(), 2);
	EXPECT_TRUE(Subjects.Contains(Plane));
	EXPECT_TRUE(Subjects.Contains(Wing));
	EXPECT_FALSE(Subjects.Contains(Onboard));
	EXPECT_FALSE(Subjects.Contains(Bystander));
	EXPECT_FALSE(Subjects.Contains(Camera));
}

TEST_F(FZizevaSubjectWorld, CameraAspectAtAFrame)
{
	ACameraActor* Wide = FStandInWorlds::SpawnCamera(World, TEXT("Wide"), FVector::ZeroVector, FRotator::ZeroRotator);
	Wide->GetCameraComponent()->SetAspectRatio(2.39f);
	ACineCameraActor* Cine = FStandInCineCameras::Spawn(World, TEXT("Cine"), FVector::ZeroVector, FRotator::ZeroRotator);
	ULevelSequence* Sequence = MakeSequence();
	AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Wide, World), 0, 48000);
	AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Cine, World), 48000, 96000);
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence, false, World);
	Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(100)));

	EXPECT_FLOAT_EQ(ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, 24000), 2.39f);
	FMinimalViewInfo CineView;
	Cine->GetCameraComponent()->GetCameraView(0.0f, CineView);
	EXPECT_FLOAT_EQ(ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, 50000), CineView.AspectRatio);
	EXPECT_EQ(ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, 120000), 0.0f);
	EXPECT_EQ(ZizevaFrameCapture::GetCameraAspectRatioAt(nullptr, 0), 0.0f);
	// The playhead is back where it was.
	EXPECT_EQ(Sequencer->GetGlobalTime().Time, FFrameTime(FFrameNumber(100)));

	// At the playhead itself nothing moves.
	Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(24000)));
	const int32 Evaluations = FStandInSequencer::GetEvaluationCount(Sequencer);
	EXPECT_FLOAT_EQ(ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, 24000), 2.39f);
	EXPECT_EQ(FStandInSequencer::GetEvaluationCount(Sequencer), Evaluations);

	AActor* Found = nullptr;
	EXPECT_EQ(ZizevaFrameCapture::FindCutCamera(Sequencer, Found), Wide->GetCameraComponent());
	EXPECT_EQ(Found, Wide);
}

TEST_F(FZizevaSubjectWorld, TheWatchMarksSubjectsInThePlayWorldAndRestoresThem)
{
	FStandInEditor::Start();
	UWorld* PlayWorld = FStandInEditor::StartPlaySession();
	AStaticMeshActor* Plane = FStandInWorlds::SpawnBox(PlayWorld, TEXT("Plane"), FVector::ZeroVector, FVector(50.0));
	AStaticMeshActor* Marked = FStandInWorlds::SpawnBox(PlayWorld, TEXT("Marked"), FVector(200, 0, 0), FVector(50.0));
	ACameraActor* Camera = FStandInWorlds::SpawnCamera(PlayWorld, TEXT("Cam"), FVector(-500, 0, 0), FRotator::ZeroRotator);
	UPrimitiveComponent* PlaneMesh = Plane->FindComponentByClass<UPrimitiveComponent>();
	UPrimitiveComponent* MarkedMesh = Marked->FindComponentByClass<UPrimitiveComponent>();
	PlaneMesh->SetCustomDepthStencilValue(7);
	MarkedMesh->SetCustomDepthStencilValue(FZizevaSubjectBindings::SubjectStencil);
	MarkedMesh->SetRenderCustomDepth(true);

	ULevelSequence* Sequence = MakeSequence();
	FStandInLevelSequences::BindPossessable(*Sequence, *Plane, PlayWorld);
	FStandInLevelSequences::BindPossessable(*Sequence, *Marked, PlayWorld);
	AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, PlayWorld), 0, 96000);
	PlayWorld->SpawnActor<ALevelSequenceActor>()->SetSequence(Sequence);

	{
		FZizevaSubjectBindings Idle;
		Idle.RestoreCustomDepth();
		EXPECT_FALSE(Idle.IsWatching());
	}

	TUniquePtr<FZizevaSubjectBindings> Watch = MakeUnique<FZizevaSubjectBindings>();
	*Watch = ZizevaSubjectBindings::ComputeKey(Sequence);
	ASSERT_EQ(Watch->Bindings.Num(), 2);
	World->Tick(LEVELTICK_All, 0.0f);
	EXPECT_EQ(PlaneMesh->CustomDepthStencilValue, 7) << "only play worlds are watched";

	PlayWorld->Tick(LEVELTICK_All, 0.0f);
	EXPECT_EQ(PlaneMesh->CustomDepthStencilValue, FZizevaSubjectBindings::SubjectStencil);
	EXPECT_TRUE(PlaneMesh->bRenderCustomDepth);
	EXPECT_EQ(Watch->SavedDepth.Num(), 2);

	// A later change is caught on the next tick; the first saved state is kept.
	PlaneMesh->SetCustomDepthStencilValue(3);
	PlayWorld->Tick(LEVELTICK_All, 0.0f);
	EXPECT_EQ(PlaneMesh->CustomDepthStencilValue, FZizevaSubjectBindings::SubjectStencil);

	Watch->RestoreCustomDepth();
	EXPECT_EQ(PlaneMesh->CustomDepthStencilValue, 7);
	EXPECT_FALSE(PlaneMesh->bRenderCustomDepth);
	EXPECT_EQ(MarkedMesh->CustomDepthStencilValue, FZizevaSubjectBindings::SubjectStencil);
	EXPECT_TRUE(MarkedMesh->bRenderCustomDepth);
	EXPECT_FALSE(Watch->IsWatching());
	EXPECT_TRUE(Watch->Bindings.IsEmpty());
	PlayWorld->Tick(LEVELTICK_All, 0.0f);
	EXPECT_EQ(PlaneMesh->CustomDepthStencilValue, 7) << "no longer registered";

	// Destroying a watching object restores too.
	*Watch = ZizevaSubjectBindings::ComputeKey(Sequence);
	PlayWorld->Tick(LEVELTICK_All, 0.0f);
	Watch.Reset();
	EXPECT_EQ(PlaneMesh->CustomDepthStencilValue, 7);
	FStandInEditor::EndPlaySession();
	FStandInEditor::Stop();
}
