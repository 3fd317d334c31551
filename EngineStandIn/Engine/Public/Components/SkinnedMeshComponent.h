// USkinnedMeshComponent: draws a skinned asset (a skeletal mesh) in the pose of its bones. The headless engine
// poses one bone, the root, which carries the asset's bounds; a follower takes its leader's pose.
#pragma once

#include "CoreMinimal.h"
#include "Components/MeshComponent.h"
#include "SkinnedMeshComponent.generated.h"

class UMeshDeformerInstance;
class USkinnedAsset;
struct FActorComponentTickFunction;

UCLASS(abstract)
class ENGINE_API USkinnedMeshComponent : public UMeshComponent
{
	GENERATED_BODY()

public:
	USkinnedMeshComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	USkinnedAsset* GetSkinnedAsset() const { return SkinnedAsset; }
	/** Sets the asset and updates the bounds. */
	virtual void SetSkinnedAssetAndUpdate(USkinnedAsset* InSkinnedAsset, bool bReinitPose = true);

	/** The component whose pose this one follows, if any. */
	TWeakObjectPtr<USkinnedMeshComponent> LeaderPoseComponent;

	/** The mesh deformer that runs for this component; none in the headless engine. */
	UMeshDeformerInstance* GetMeshDeformerInstance() const { return nullptr; }

	/** Evaluates the bones' pose and the bounds it gives; each class of component poses its bones its own way. */
	virtual void RefreshBoneTransforms(FActorComponentTickFunction* TickFunction = nullptr) {}
	/** Ends the pose update of a frame. The headless engine keeps a single pose, so there is nothing to swap. */
	virtual void FinalizeBoneTransform() {}
	/** Brings the bounds of the components that follow this one's pose up to it. */
	void RefreshFollowerComponents();

	virtual int32 GetNumMaterials() const override;
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

private:
	friend class USkeletalMeshComponent;

	UPROPERTY()
	TObjectPtr<USkinnedAsset> SkinnedAsset;

	/** The root bone in the component's space, as the last bone refresh evaluated it. */
	FTransform RootBoneTransform;
};
