// USkinnedMeshComponent: draws a skinned asset (a skeletal mesh).
#pragma once

#include "CoreMinimal.h"
#include "Components/MeshComponent.h"
#include "SkinnedMeshComponent.generated.h"

class UMeshDeformerInstance;
class USkinnedAsset;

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

	virtual int32 GetNumMaterials() const override;
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

private:
	UPROPERTY()
	TObjectPtr<USkinnedAsset> SkinnedAsset;
};
