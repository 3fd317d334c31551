#include "StandIn/StandInWorlds.h"

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Components/ActorComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "UObject/Package.h"

UWorld* FStandInWorlds::CreateMap(const FString& PackageName)
{
	UPackage* Package = CreatePackage(*PackageName);
	Package->SetPackageFlags(PKG_NewlyCreated);
	return UWorld::CreateWorld(EWorldType::Editor, false, NAME_None, Package);
}

ULevel* FStandInWorlds::AddSubLevel(UWorld* World, const FString& PackageName)
{
	UWorld* SubWorld = CreateMap(PackageName);
	ULevel* Level = SubWorld->PersistentLevel;
	World->AddLevel(Level);
	return Level;
}

UStaticMesh* FStandInWorlds::MakeBoxMesh(const FVector& Extent)
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage());
	Mesh->SetExtendedBounds(FBoxSphereBounds(FVector::ZeroVector, Extent, Extent.Size()));
	return Mesh;
}

AStaticMeshActor* FStandInWorlds::SpawnBox(UWorld* World, const FString& Label, const FVector& Location, const FVector& Extent)
{
	AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, FRotator::ZeroRotator);
	Actor->GetStaticMeshComponent()->SetStaticMesh(MakeBoxMesh(Extent));
	Actor->SetActorLabel(Label, false);
	return Actor;
}

ACameraActor* FStandInWorlds::SpawnCamera(UWorld* World, const FString& Label, const FVector& Location, const FRotator& Rotation, float FieldOfView)
{
	ACameraActor* Actor = World->SpawnActor<ACameraActor>(Location, Rotation);
	Actor->GetCameraComponent()->SetFieldOfView(FieldOfView);
	Actor->SetActorLabel(Label, false);
	return Actor;
}

int32 FStandInWorlds::GetRenderStateChangeCount(const UActorComponent& Component)
{
	return Component.RenderStateChangeCount;
}
