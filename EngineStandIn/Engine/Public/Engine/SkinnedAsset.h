// USkinnedAsset: the base of skinned assets (skeletal meshes).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "SkinnedAsset.generated.h"

class UMaterialInterface;

UCLASS(abstract)
class ENGINE_API USkinnedAsset : public UObject
{
	GENERATED_BODY()

public:
	USkinnedAsset(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The asset's bounds in its own space. */
	virtual FBoxSphereBounds GetBounds() const { return FBoxSphereBounds(); }
	virtual int32 GetNumMaterials() const { return 0; }
	virtual UMaterialInterface* GetMaterial(int32 MaterialIndex) const { return nullptr; }
};
