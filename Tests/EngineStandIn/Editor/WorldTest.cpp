// Worlds and actors: spawning and destroying (with undo), labels, folders and tags, attachment and
// transforms, bounds, custom depth and materials, cameras and cine cameras, the actor iterator, timers
// and the world events.

#include "Animation/SkeletalMeshActor.h"
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "CineCameraActor.h"
#include "CineCameraComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "EditorTestFixture.h"
#include "Engine/Brush.h"
#include "Engine/Engine.h"
#include "Engine/PointLight.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Pawn.h"
#include "LevelUtils.h"
#include "Materials/Material.h"
#include "ScopedTransaction.h"
#include "StandIn/StandInCineCameras.h"
#include "StandIn/StandInWorlds.h"
#include "TimerManager.h"
#include "UObject/Package.h"

namespace
{
	class FWorldTest : public FEditorFixture
	{
	protected:
		void SetUp() override
		{
			FEditorFixture::SetUp();
			World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Main"));
			FStandInEditor::OpenMap(World);
		}

		TArray<FString> Labels(TArray<AActor*> Actors)
		{
			TArray<FString> Result;
			for (AActor* Actor : Actors)
			{
				Result.Add(Actor->GetActorLabel());
			}
			return Result;
		}

		TArray<AActor*> IteratedActors()
		{
			TArray<AActor*> Result;
			for (AActor* Actor : TActorRange<AActor>(World))
			{
				Result.Add(Actor);
			}
			return Result;
		}

		UWorld* World = nullptr;
	};

	void ExpectNear(const FVector& Actual, const FVector& Expected)
	{
		EXPECT_TRUE(Actual.Equals(Expected, 1.e-3)) << Actual.X << ", " << Actual.Y << ", " << Actual.Z;
	}
}

TEST_F(FWorldTest, AWorldLivesInItsMapPackageWithItsPersistentLevel)
{
	EXPECT_EQ(World->GetPathName(), TEXT("/Game/Maps/Main.Main"));
	EXPECT_EQ(World->PersistentLevel->GetPathName(), TEXT("/Game/Maps/Main.Main:PersistentLevel"));
	EXPECT_EQ(World->GetMapName(), TEXT("Main"));
	EXPECT_TRUE(World->GetOutermost()->HasAnyPackageFlags(PKG_ContainsMap));
	EXPECT_EQ(GEditor->GetEditorWorldContext().World(), World);
	EXPECT_EQ(World->GetLevels(), TArray<ULevel*>({World->PersistentLevel}));
	EXPECT_EQ(World->PersistentLevel->GetWorld(), World);
	EXPECT_EQ(GEngine, GEditor);
}

TEST_F(FWorldTest, SpawnedActorsHaveNamesLabelsAndRegisteredComponents)
{
	AStaticMeshActor* Box = FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(100, 0, 0), FVector(50));
	ACameraActor* Camera = World->SpawnActor<ACameraActor>(FVector(0, 0, 200), FRotator(0, 90, 0));
	FActorSpawnParameters Named;
	Named.Name = TEXT("Hero");
	APawn* Pawn = World->SpawnActor<APawn>(Named);
	ASSERT_NE(Box, nullptr);
	ASSERT_NE(Camera, nullptr);
	ASSERT_NE(Pawn, nullptr);

	EXPECT_EQ(Pawn->GetName(), TEXT("Hero"));
	EXPECT_EQ(Pawn->GetLevel(), World->PersistentLevel);
	EXPECT_EQ(Pawn->GetWorld(), World);
	EXPECT_EQ(World->SpawnActor<APawn>(Named), nullptr);
	EXPECT_EQ(World->SpawnActor(UObject::StaticClass()), nullptr);
	EXPECT_TRUE(Box->HasAnyFlags(RF_Transactional));
	EXPECT_TRUE(Box->GetStaticMeshComponent()->HasAnyFlags(RF_Transactional));

	EXPECT_EQ(Box->GetActorLabel(), TEXT("Crate"));
	// Without a label the class name becomes one.
	EXPECT_EQ(Camera->GetActorLabel(false), TEXT(""));
	EXPECT_EQ(Camera->GetActorLabel(), TEXT("CameraActor"));

	TArray<UActorComponent*> Components = Camera->GetComponents();
	ASSERT_EQ(Components.Num(), 2);
	EXPECT_TRUE(Components[0]->IsRegistered());
	EXPECT_TRUE(Components[1]->IsRegistered());
	EXPECT_EQ(Camera->FindComponentByClass<UCameraComponent>(), Camera->GetCameraComponent());
	EXPECT_EQ(Camera->GetCameraComponent()->GetAttachParent(), Camera->GetRootComponent());
	ExpectNear(Camera->GetCameraComponent()->GetComponentLocation(), FVector(0, 0, 200));
	EXPECT_TRUE(Camera->GetActorRotation().Equals(FRotator(0, 90, 0), 1.e-3));

	Box->Tags.Add(TEXT("Group:Props"));
	Box->SetFolderPath(TEXT("Props/Crates"));
	EXPECT_EQ(Box->GetFolderPath(), FName(TEXT("Props/Crates")));
	EXPECT_TRUE(World->GetOutermost()->IsDirty());
}

TEST_F(FWorldTest, DestroyedActorsLeaveTheIteratorAndComeBackWithUndo)
{
	AStaticMeshActor* First = FStandInWorlds::SpawnBox(World, TEXT("First"), FVector(0), FVector(10));
	AStaticMeshActor* Second = FStandInWorlds::SpawnBox(World, TEXT("Second"), FVector(100, 0, 0), FVector(10));
	ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Camera"), FVector(0), FRotator::ZeroRotator);
	EXPECT_EQ(Labels(IteratedActors()), TArray<FString>({TEXT("First"), TEXT("Second"), TEXT("Camera")}));
	TArray<AStaticMeshActor*> Meshes;
	for (TActorIterator<AStaticMeshActor> It(World); It; ++It)
	{
		Meshes.Add(*It);
	}
	EXPECT_EQ(Meshes, TArray<AStaticMeshActor*>({First, Second}));

	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Delete Actors")));
		EXPECT_TRUE(World->EditorDestroyActor(Second, true));
	}
	EXPECT_FALSE(IsValid(Second));
	EXPECT_FALSE(Second->GetStaticMeshComponent()->IsRegistered());
	EXPECT_EQ(Labels(IteratedActors()), TArray<FString>({TEXT("First"), TEXT("Camera")}));
	EXPECT_FALSE(World->DestroyActor(Second));

	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Delete Actors")));
	EXPECT_TRUE(IsValid(Second));
	EXPECT_TRUE(IsValid(Second->GetStaticMeshComponent()));
	EXPECT_TRUE(Second->GetStaticMeshComponent()->IsRegistered());
	EXPECT_EQ(Labels(IteratedActors()), TArray<FString>({TEXT("First"), TEXT("Second"), TEXT("Camera")}));
	ASSERT_TRUE(FStandInEditor::RedoStep(TEXT("Delete Actors")));
	EXPECT_EQ(Labels(IteratedActors()), TArray<FString>({TEXT("First"), TEXT("Camera")}));
	(void)Camera;
}

TEST_F(FWorldTest, AttachmentKeepsOrSnapsTransforms)
{
	struct FCase
	{
		const char* Name;
		const FAttachmentTransformRules& Rules;
		FVector ExpectedRelative;
		FVector ExpectedWorld;
	};
	// The parent sits at (100, 0, 0) turned 90 degrees about Z; the child at (100, 50, 0) in the world.
	const FCase Cases[] = {
		{"keep world", FAttachmentTransformRules::KeepWorldTransform, FVector(50, 0, 0), FVector(100, 50, 0)},
		{"keep relative", FAttachmentTransformRules::KeepRelativeTransform, FVector(100, 50, 0), FVector(50, 100, 0)},
		{"snap", FAttachmentTransformRules::SnapToTargetNotIncludingScale, FVector(0, 0, 0), FVector(100, 0, 0)},
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		AActor* Parent = FStandInWorlds::SpawnBox(World, FString::Printf(TEXT("Parent%d"), Index), FVector(100, 0, 0), FVector(10));
		Parent->SetActorRotation(FRotator(0, 90, 0));
		AActor* Child = FStandInWorlds::SpawnBox(World, FString::Printf(TEXT("Child%d"), Index++), FVector(100, 50, 0), FVector(10));
		ASSERT_TRUE(Child->AttachToActor(Parent, Case.Rules));
		EXPECT_EQ(Child->GetAttachParentActor(), Parent);
		ExpectNear(Child->GetRootComponent()->GetRelativeLocation(), Case.ExpectedRelative);
		ExpectNear(Child->GetActorLocation(), Case.ExpectedWorld);
		TArray<AActor*> Attached;
		Parent->GetAttachedActors(Attached);
		EXPECT_EQ(Attached, TArray<AActor*>({Child}));

		// Moving the parent moves the child; a cycle is refused.
		Parent->SetActorLocation(FVector(200, 0, 0));
		ExpectNear(Child->GetActorLocation(), Case.ExpectedWorld + FVector(100, 0, 0));
		EXPECT_FALSE(Parent->AttachToActor(Child, FAttachmentTransformRules::KeepWorldTransform));

		Child->DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
		EXPECT_EQ(Child->GetAttachParentActor(), nullptr);
		ExpectNear(Child->GetActorLocation(), Case.ExpectedWorld + FVector(100, 0, 0));
	}
}

TEST_F(FWorldTest, BoundsFollowMeshesAndTransforms)
{
	AStaticMeshActor* Box = FStandInWorlds::SpawnBox(World, TEXT("Box"), FVector(100, 200, 300), FVector(10, 20, 30));
	UStaticMeshComponent* Mesh = Box->GetStaticMeshComponent();
	ExpectNear(Mesh->Bounds.Origin, FVector(100, 200, 300));
	ExpectNear(Mesh->Bounds.BoxExtent, FVector(10, 20, 30));

	Box->SetActorRotation(FRotator(0, 90, 0));
	Box->SetActorScale3D(FVector(2, 2, 2));
	ExpectNear(Mesh->Bounds.BoxExtent, FVector(40, 20, 60));

	FVector Origin;
	FVector Extent;
	Box->GetActorBounds(false, Origin, Extent);
	ExpectNear(Origin, FVector(100, 200, 300));
	ExpectNear(Extent, FVector(40, 20, 60));

	// Actors without primitives have no bounds; unregistered components do not count.
	APawn* Pawn = World->SpawnActor<APawn>();
	EXPECT_FALSE(Pawn->GetComponentsBoundingBox().IsValid);
	Mesh->UnregisterComponent();
	EXPECT_FALSE(Box->GetComponentsBoundingBox().IsValid);
}

TEST_F(FWorldTest, CustomDepthStencilAndMaterials)
{
	AStaticMeshActor* Box = FStandInWorlds::SpawnBox(World, TEXT("Box"), FVector(0), FVector(10));
	UStaticMeshComponent* Mesh = Box->GetStaticMeshComponent();
	struct FCase
	{
		int32 Value;
		int32 Expected;
	};
	const FCase Cases[] = {{7, 7}, {255, 255}, {300, 255}, {-4, 0}};
	for (const FCase& Case : Cases)
	{
		Mesh->SetCustomDepthStencilValue(Case.Value);
		EXPECT_EQ(Mesh->CustomDepthStencilValue, Case.Expected) << Case.Value;
	}
	const int32 Changes = FStandInWorlds::GetRenderStateChangeCount(*Mesh);
	Mesh->SetCustomDepthStencilValue(0);
	EXPECT_EQ(FStandInWorlds::GetRenderStateChangeCount(*Mesh), Changes);
	Mesh->SetRenderCustomDepth(true);
	EXPECT_TRUE(Mesh->bRenderCustomDepth);
	EXPECT_EQ(FStandInWorlds::GetRenderStateChangeCount(*Mesh), Changes + 1);

	UMaterial* Base = NewObject<UMaterial>(GetTransientPackage());
	UMaterial* Override = NewObject<UMaterial>(GetTransientPackage());
	Mesh->GetStaticMesh()->GetStaticMaterials() = {FStaticMaterial(Base), FStaticMaterial(Base)};
	EXPECT_EQ(Mesh->GetNumMaterials(), 2);
	Mesh->SetMaterial(1, Override);
	EXPECT_EQ(Mesh->GetMaterial(0), Base);
	EXPECT_EQ(Mesh->GetMaterial(1), Override);
	EXPECT_EQ(Mesh->GetMaterial(2), nullptr);

	ASkeletalMeshActor* Character = World->SpawnActor<ASkeletalMeshActor>();
	USkeletalMesh* Skeletal = NewObject<USkeletalMesh>(GetTransientPackage());
	Skeletal->GetMaterials().Add(FSkeletalMaterial(Base));
	Skeletal->SetImportedBounds(FBoxSphereBounds(FVector::ZeroVector, FVector(30, 30, 90), 100.0));
	Character->GetSkeletalMeshComponent()->SetSkeletalMesh(Skeletal);
	EXPECT_EQ(Character->GetSkeletalMeshComponent()->GetSkeletalMeshAsset(), Skeletal);
	EXPECT_EQ(Character->GetSkeletalMeshComponent()->GetMaterial(0), Base);
	ExpectNear(Character->GetSkeletalMeshComponent()->Bounds.BoxExtent, FVector(30, 30, 90));
}

TEST_F(FWorldTest, HiddenAndEditorOnlyFlagsAndActorKinds)
{
	APointLight* Light = World->SpawnActor<APointLight>();
	ABrush* Brush = World->SpawnActor<ABrush>();
	EXPECT_TRUE(Light->IsA<ALight>());
	EXPECT_NE(Light->GetLightComponent(), nullptr);
	EXPECT_FALSE(Brush->IsHiddenEd());
	Brush->SetIsTemporarilyHiddenInEditor(true);
	EXPECT_TRUE(Brush->IsHiddenEd());
	EXPECT_TRUE(Brush->IsTemporarilyHiddenInEditor());
	Light->SetActorHiddenInGame(true);
	EXPECT_TRUE(Light->IsHidden());
	EXPECT_FALSE(Light->IsEditorOnly());
	Light->bIsEditorOnlyActor = true;
	EXPECT_TRUE(Light->IsEditorOnly());

	ULevel* SubLevel = FStandInWorlds::AddSubLevel(World, TEXT("/Game/Maps/Main_Lighting"));
	FActorSpawnParameters InSubLevel;
	InSubLevel.OverrideLevel = SubLevel;
	AActor* Lamp = World->SpawnActor<APointLight>(InSubLevel);
	EXPECT_EQ(Lamp->GetLevel(), SubLevel);
	EXPECT_EQ(Lamp->GetWorld(), World);
	EXPECT_FALSE(FLevelUtils::IsLevelLocked(Lamp));
	FLevelUtils::ToggleLevelLock(SubLevel);
	EXPECT_TRUE(FLevelUtils::IsLevelLocked(Lamp));
	EXPECT_FALSE(FLevelUtils::IsLevelLocked(Light));
	EXPECT_TRUE(IteratedActors().Contains(Lamp));
}

TEST_F(FWorldTest, CamerasGiveTheirViewAndCineCamerasTheirLens)
{
	ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Wide"), FVector(10, 20, 30), FRotator(-10, 45, 0), 75.f);
	UCameraComponent* Component = Camera->GetCameraComponent();
	Component->SetAspectRatio(2.f);
	Component->SetConstraintAspectRatio(true);
	FMinimalViewInfo View;
	Component->GetCameraView(0.f, View);
	ExpectNear(View.Location, FVector(10, 20, 30));
	EXPECT_TRUE(View.Rotation.Equals(FRotator(-10, 45, 0), 1.e-3));
	EXPECT_FLOAT_EQ(View.FOV, 75.f);
	EXPECT_FLOAT_EQ(View.AspectRatio, 2.f);
	EXPECT_TRUE(View.bConstrainAspectRatio);
	EXPECT_EQ(View.ProjectionMode, ECameraProjectionMode::Perspective);

	ACineCameraActor* Cine = FStandInCineCameras::Spawn(World, TEXT("Cine"), FVector(0), FRotator::ZeroRotator, 35.f);
	UCineCameraComponent* Lens = Cine->GetCineCameraComponent();
	ASSERT_NE(Lens, nullptr);
	EXPECT_EQ(Cine->GetCameraComponent(), Lens);
	// 2 atan(23.76 / 70) in degrees, a 16:9 filmback.
	EXPECT_NEAR(Lens->GetHorizontalFieldOfView(), 37.497f, 0.01f);
	EXPECT_NEAR(Lens->GetVerticalFieldOfView(), 21.619f, 0.01f);
	Lens->SetCurrentFocalLength(2000.f);
	EXPECT_FLOAT_EQ(Lens->CurrentFocalLength, 1000.f);
	Lens->SetCurrentAperture(0.5f);
	EXPECT_FLOAT_EQ(Lens->CurrentAperture, 1.2f);
	FCameraFocusSettings Focus;
	Focus.ManualFocusDistance = 850.f;
	Lens->SetFocusSettings(Focus);
	EXPECT_FLOAT_EQ(Lens->CurrentFocusDistance, 850.f);
	FCameraFilmbackSettings Filmback;
	Filmback.SensorWidth = 36.f;
	Filmback.SensorHeight = 24.f;
	Lens->SetFilmback(Filmback);
	Lens->SetCurrentFocalLength(50.f);
	FMinimalViewInfo CineView;
	Lens->GetCameraView(0.f, CineView);
	EXPECT_NEAR(CineView.FOV, 39.598f, 0.01f);
	EXPECT_FLOAT_EQ(CineView.AspectRatio, 1.5f);
}

TEST_F(FWorldTest, TimersRunOnTheNextTickAfterTheWorldEvents)
{
	TArray<FString> Log;
	const FDelegateHandle TickHandle = FWorldDelegates::OnWorldPostActorTick.AddLambda([&Log](UWorld* TickedWorld, ELevelTick, float) {
		Log.Add(TEXT("tick ") + TickedWorld->GetMapName());
	});
	GEditor->GetTimerManager()->SetTimerForNextTick([&Log]() { Log.Add(TEXT("editor timer")); });
	FTimerHandle Cleared = World->GetTimerManager().SetTimerForNextTick([&Log]() { Log.Add(TEXT("cleared")); });
	World->GetTimerManager().SetTimerForNextTick([&Log, this]() {
		Log.Add(TEXT("world timer"));
		World->GetTimerManager().SetTimerForNextTick([&Log]() { Log.Add(TEXT("set while ticking")); });
	});
	EXPECT_TRUE(World->GetTimerManager().TimerExists(Cleared));
	World->GetTimerManager().ClearTimer(Cleared);
	EXPECT_FALSE(Cleared.IsValid());

	FStandInEditor::Tick(0.1f);
	EXPECT_EQ(Log, TArray<FString>({TEXT("editor timer"), TEXT("tick Main"), TEXT("world timer")}));
	Log.Reset();
	FStandInEditor::Tick(0.1f);
	EXPECT_EQ(Log, TArray<FString>({TEXT("tick Main"), TEXT("set while ticking")}));
	FWorldDelegates::OnWorldPostActorTick.Remove(TickHandle);
}

TEST_F(FWorldTest, OpeningAnotherMapCleansUpTheWorldItReplaces)
{
	TArray<FString> CleanedUp;
	const FDelegateHandle Handle = FWorldDelegates::OnWorldCleanup.AddLambda([&CleanedUp](UWorld* Cleaned, bool, bool) { CleanedUp.Add(Cleaned->GetMapName()); });
	UWorld* Other = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Other"));
	FStandInEditor::OpenMap(Other);
	EXPECT_EQ(CleanedUp, TArray<FString>({TEXT("Main")}));
	EXPECT_EQ(FStandInEditor::GetEditorWorld(), Other);

	UWorld* Play = FStandInEditor::StartPlaySession();
	EXPECT_TRUE(GEditor->IsPlaySessionInProgress());
	EXPECT_EQ(GEditor->PlayWorld, Play);
	EXPECT_TRUE(Play->IsPlayInEditor());
	EXPECT_NE(GEngine->GetWorldContextFromWorld(Play), nullptr);
	FStandInEditor::EndPlaySession();
	EXPECT_FALSE(GEditor->IsPlaySessionInProgress());
	EXPECT_EQ(CleanedUp, TArray<FString>({TEXT("Main"), TEXT("UEDPIE_0_Other")}));
	FWorldDelegates::OnWorldCleanup.Remove(Handle);
}
