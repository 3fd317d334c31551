// AActor: an object placed in a level: its root component and transform, its components, its label,
// folder and tags in the editor, its attachment to other actors, and its hidden and editor-only flags.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Templates/SubclassOf.h"
#include "UObject/Object.h"
#include "Actor.generated.h"

class UActorComponent;
class ULevel;
class USceneComponent;
class UWorld;

UCLASS()
class ENGINE_API AActor : public UObject
{
	GENERATED_BODY()

public:
	AActor(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Tags of the actor, for finding and grouping. */
	UPROPERTY()
	TArray<FName> Tags;

	// World
	virtual UWorld* GetWorld() const override;
	/** The level the actor is in (its outer). */
	ULevel* GetLevel() const;

	// Transform
	USceneComponent* GetRootComponent() const { return RootComponent; }
	bool SetRootComponent(USceneComponent* NewRootComponent);
	FTransform GetActorTransform() const;
	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FQuat GetActorQuat() const;
	FVector GetActorScale3D() const;
	FVector GetActorForwardVector() const;
	bool SetActorLocation(const FVector& NewLocation);
	bool SetActorRotation(const FRotator& NewRotation);
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	bool SetActorTransform(const FTransform& NewTransform);
	void SetActorScale3D(const FVector& NewScale3D);

	// Components
	/** The components the actor owns, in the order they were made. */
	const TArray<UActorComponent*>& GetComponents() const { return OwnedComponents; }
	template <class T>
	void GetComponents(TArray<T*>& OutComponents, bool bIncludeFromChildActors = false) const
	{
		OutComponents.Reset();
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component))
			{
				OutComponents.Add(Typed);
			}
		}
	}
	UActorComponent* GetComponentByClass(TSubclassOf<UActorComponent> ComponentClass) const;
	template <class T>
	T* FindComponentByClass() const
	{
		return Cast<T>(GetComponentByClass(T::StaticClass()));
	}
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);
	void RegisterAllComponents();
	void UnregisterAllComponents();

	// Bounds
	/** The box around the bounds of the registered primitive components (no box without any). */
	FBox GetComponentsBoundingBox(bool bNonColliding = false, bool bIncludeFromChildActors = false) const;
	/** The centre and half size of GetComponentsBoundingBox (zero when there is none). */
	void GetActorBounds(bool bOnlyCollidingComponents, FVector& Origin, FVector& BoxExtent, bool bIncludeFromChildActors = false) const;

	// Attachment
	bool AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	void DetachFromActor(const FDetachmentTransformRules& DetachmentRules);
	/** The actor whose root component this actor's root is attached to, or null. */
	AActor* GetAttachParentActor() const;
	/** The actors attached to this one (directly). */
	void GetAttachedActors(TArray<AActor*>& OutActors, bool bResetArray = true, bool bRecursivelyIncludeAttachedActors = false) const;

	// Visibility
	bool IsHidden() const { return bHidden; }
	void SetHidden(bool bInHidden) { bHidden = bInHidden; }
	void SetActorHiddenInGame(bool bNewHidden) { SetHidden(bNewHidden); }
	/** Whether the actor exists only in the editor (never in a game). */
	virtual bool IsEditorOnly() const override;

#if WITH_EDITOR
	/** The label shown in the editor; an actor without one gets its class name (without prefix) when asked to. */
	const FString& GetActorLabel(bool bCreateDefaultLabelIfNone = true) const;
	/** Sets the label (Modify first when bMarkDirty). */
	void SetActorLabel(const FString& NewActorLabel, bool bMarkDirty = true);
	/** The outliner folder ("Cameras/Main"), None for the root. */
	FName GetFolderPath() const { return FolderPath; }
	void SetFolderPath(const FName& NewFolderPath);
	/** Hidden in the editor: permanently (bHiddenEd) or for this session. */
	virtual bool IsHiddenEd() const { return bHiddenEd || bHiddenEdTemporary; }
	void SetIsTemporarilyHiddenInEditor(bool bIsHidden) { bHiddenEdTemporary = bIsHidden; }
	bool IsTemporarilyHiddenInEditor(bool bIncludeParent = false) const { return bHiddenEdTemporary; }
	/** Whether the editor may select the actor. */
	virtual bool IsSelectable() const { return true; }
	/** The actor the editor selects instead of this one (a level instance around it), or null. */
	virtual AActor* GetSelectionParent() const { return nullptr; }
	virtual void PostEditUndo() override;
#endif

	virtual void PostLoad() override;

#if WITH_EDITORONLY_DATA
	/** The actor exists only in the editor. */
	UPROPERTY()
	bool bIsEditorOnlyActor = false;
#endif

protected:
	UPROPERTY()
	TObjectPtr<USceneComponent> RootComponent;

private:
	UPROPERTY()
	bool bHidden = false;

#if WITH_EDITORONLY_DATA
	UPROPERTY()
	FString ActorLabel;

	UPROPERTY()
	FName FolderPath;

	UPROPERTY()
	bool bHiddenEd = false;

	UPROPERTY(Transient)
	bool bHiddenEdTemporary = false;
#endif

	TArray<UActorComponent*> OwnedComponents;
};
