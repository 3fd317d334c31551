// ULevel: the actors of one level of a world. A world's persistent level lives inside the world; a
// streamed level is the persistent level of another map's world, added to this world's levels.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Level.generated.h"

class AActor;
class UWorld;

UCLASS()
class ENGINE_API ULevel : public UObject
{
	GENERATED_BODY()

public:
	ULevel(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The actors, in spawn order; a destroyed actor leaves a null entry. */
	UPROPERTY()
	TArray<TObjectPtr<AActor>> Actors;

	/** The world the level is part of (for a streamed level, the world it was added to). */
	UPROPERTY(Transient)
	TObjectPtr<UWorld> OwningWorld;

#if WITH_EDITORONLY_DATA
	/** Locked levels refuse selection and edits of their actors. */
	UPROPERTY()
	bool bLocked = false;
#endif

	/** Whether the level is shown. */
	UPROPERTY(Transient)
	bool bIsVisible = true;

	virtual UWorld* GetWorld() const override;
	bool IsPersistentLevel() const;
};
