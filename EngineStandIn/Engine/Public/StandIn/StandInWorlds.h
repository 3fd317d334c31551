// Test and host helpers that build worlds: maps with their levels, and actors with meshes and cameras.
#pragma once

#include "CoreMinimal.h"

class ACameraActor;
class AStaticMeshActor;
class UActorComponent;
class ULevel;
class UStaticMesh;
class UWorld;

struct ENGINE_API FStandInWorlds
{
	/** A new editor world in its own map package ("/Game/Maps/Main" makes "/Game/Maps/Main.Main") with its
	 *  persistent level; the engine is not told about it (the editor opens it). */
	static UWorld* CreateMap(const FString& PackageName);

	/** A level streamed into World: the persistent level of a new map in PackageName, added to World's levels. */
	static ULevel* AddSubLevel(UWorld* World, const FString& PackageName);

	/** A static mesh asset in the transient package: a box of that half size around the origin. */
	static UStaticMesh* MakeBoxMesh(const FVector& Extent);

	/** A static-mesh actor labelled Label at Location, drawing a box of that half size. */
	static AStaticMeshActor* SpawnBox(UWorld* World, const FString& Label, const FVector& Location, const FVector& Extent);

	/** A camera actor labelled Label at Location looking along Rotation, with that field of view. */
	static ACameraActor* SpawnCamera(UWorld* World, const FString& Label, const FVector& Location, const FRotator& Rotation, float FieldOfView = 90.f);

	/** How often the component's render state was marked changed (a renderer would rebuild it each time). */
	static int32 GetRenderStateChangeCount(const UActorComponent& Component);
};
