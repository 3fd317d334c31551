// UEngine: the global engine object (GEngine) and the world contexts it keeps, one per world it runs.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"
#include "Engine.generated.h"

class UWorld;

/** One world the engine runs and what kind of world it is. */
struct ENGINE_API FWorldContext
{
	EWorldType::Type WorldType = EWorldType::None;
	FName ContextHandle;

	UWorld* World() const { return ThisCurrentWorld; }
	void SetCurrentWorld(UWorld* World) { ThisCurrentWorld = World; }

private:
	UWorld* ThisCurrentWorld = nullptr;
};

UCLASS(abstract, transient)
class ENGINE_API UEngine : public UObject
{
	GENERATED_BODY()

public:
	UEngine(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Adds a context of that type (without a world yet). */
	FWorldContext& CreateNewWorldContext(EWorldType::Type WorldType);
	void DestroyWorldContext(UWorld* InWorld);
	/** The context running the world, or null. */
	FWorldContext* GetWorldContextFromWorld(const UWorld* InWorld);
	const TArray<TUniquePtr<FWorldContext>>& GetWorldContextList() const { return WorldList; }

	/** One frame of the engine. */
	virtual void Tick(float DeltaSeconds, bool bIdleMode) {}

	/** The diffuse colour of every surface in the lighting-only view. */
	FLinearColor LightingOnlyBrightness = FLinearColor(0.3f, 0.3f, 0.3f, 1.0f);

	/** The colour the editor draws selected objects with. */
	FLinearColor SelectedMaterialColor = FLinearColor(0.828f, 0.364f, 0.003f, 1.0f);
	const FLinearColor& GetSelectedMaterialColor() const { return SelectedMaterialColor; }

protected:
	TArray<TUniquePtr<FWorldContext>> WorldList;
	int32 NextWorldContextHandle = 0;
};

/** The engine object; null before the engine starts and after it stops. */
extern ENGINE_API UEngine* GEngine;

/** The distance of the near clipping plane of perspective views, cm. */
extern ENGINE_API float GNearClippingPlane;
