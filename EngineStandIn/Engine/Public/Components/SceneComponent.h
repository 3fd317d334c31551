// USceneComponent: a component with a transform relative to its attach parent, and bounds.
#pragma once

#include "CoreMinimal.h"
#include "Components/ActorComponent.h"
#include "Engine/EngineTypes.h"
#include "SceneComponent.generated.h"

UCLASS()
class ENGINE_API USceneComponent : public UActorComponent
{
	GENERATED_BODY()

public:
	USceneComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	// Relative transform
	FVector GetRelativeLocation() const { return RelativeLocation; }
	FRotator GetRelativeRotation() const { return RelativeRotation; }
	FVector GetRelativeScale3D() const { return RelativeScale3D; }
	FTransform GetRelativeTransform() const { return FTransform(RelativeRotation, RelativeLocation, RelativeScale3D); }
	void SetRelativeLocation(const FVector& NewLocation);
	void SetRelativeRotation(const FRotator& NewRotation);
	void SetRelativeScale3D(const FVector& NewScale3D);
	void SetRelativeTransform(const FTransform& NewTransform);
	void SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);

	// World transform
	const FTransform& GetComponentTransform() const { return ComponentToWorld; }
	FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
	FRotator GetComponentRotation() const { return ComponentToWorld.Rotator(); }
	FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
	FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
	FVector GetForwardVector() const { return ComponentToWorld.TransformVectorNoScale(FVector::ForwardVector); }
	FVector GetRightVector() const { return ComponentToWorld.TransformVectorNoScale(FVector::RightVector); }
	FVector GetUpVector() const { return ComponentToWorld.TransformVectorNoScale(FVector::UpVector); }
	void SetWorldLocation(const FVector& NewLocation);
	void SetWorldRotation(const FRotator& NewRotation);
	void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	void SetWorldTransform(const FTransform& NewTransform);

	// Attachment
	USceneComponent* GetAttachParent() const { return AttachParent; }
	FName GetAttachSocketName() const { return AttachSocketName; }
	const TArray<TObjectPtr<USceneComponent>>& GetAttachChildren() const { return AttachChildren; }
	/** Attaches to Parent, keeping or snapping the transform as the rules say; false when Parent is this
	 *  component or attached below it. */
	bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	void DetachFromComponent(const FDetachmentTransformRules& DetachmentRules);
	/** Sets the parent while the owner is being built (before the component is placed). */
	void SetupAttachment(USceneComponent* InParent, FName InSocketName = NAME_None);
	bool IsAttachedTo(const USceneComponent* Component) const;

	// Visibility
	bool IsVisible() const { return bVisible; }
	bool GetVisibleFlag() const { return bVisible; }
	void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
	void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);

	/** Hidden in game views (editor views still show the component). */
	UPROPERTY()
	uint8 bHiddenInGame : 1;

	// Bounds
	/** The world bounds, kept up to date with the transform. */
	FBoxSphereBounds Bounds;
	/** The bounds for a transform: a point at the component's location unless a derived class knows more. */
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const;
	void UpdateBounds();

	/** Recomputes the world transform and bounds of this component and those attached below it. */
	virtual void UpdateComponentToWorld(EUpdateTransformFlags UpdateTransformFlags = EUpdateTransformFlags::None, ETeleportType Teleport = ETeleportType::None) override;

	virtual void PostInitProperties() override;
	virtual void PostLoad() override;
#if WITH_EDITOR
	virtual void PostEditUndo() override;
#endif

private:
	UPROPERTY()
	TObjectPtr<USceneComponent> AttachParent;

	UPROPERTY()
	FName AttachSocketName;

	UPROPERTY()
	TArray<TObjectPtr<USceneComponent>> AttachChildren;

	UPROPERTY()
	FVector RelativeLocation;

	UPROPERTY()
	FRotator RelativeRotation;

	UPROPERTY()
	FVector RelativeScale3D;

	UPROPERTY()
	bool bVisible = true;

	FTransform ComponentToWorld;
};
