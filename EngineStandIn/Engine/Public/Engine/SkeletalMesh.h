// USkeletalMesh: a skeletal mesh asset: its bounds and its materials.
#pragma once

#include "CoreMinimal.h"
#include "Engine/SkinnedAsset.h"
#include "SkeletalMesh.generated.h"

/** One material of a skeletal mesh. */
USTRUCT()
struct FSkeletalMaterial
{
	GENERATED_BODY()

	FSkeletalMaterial() = default;
	explicit FSkeletalMaterial(UMaterialInterface* InMaterialInterface, FName InMaterialSlotName = NAME_None)
		: MaterialInterface(InMaterialInterface)
		, MaterialSlotName(InMaterialSlotName)
	{
	}

	UPROPERTY()
	TObjectPtr<UMaterialInterface> MaterialInterface;

	UPROPERTY()
	FName MaterialSlotName;
};

UCLASS()
class ENGINE_API USkeletalMesh : public USkinnedAsset
{
	GENERATED_BODY()

public:
	USkeletalMesh(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual FBoxSphereBounds GetBounds() const override { return ImportedBounds; }
	void SetImportedBounds(const FBoxSphereBounds& InBounds) { ImportedBounds = InBounds; }

	TArray<FSkeletalMaterial>& GetMaterials() { return Materials; }
	const TArray<FSkeletalMaterial>& GetMaterials() const { return Materials; }
	virtual int32 GetNumMaterials() const override { return Materials.Num(); }
	virtual UMaterialInterface* GetMaterial(int32 MaterialIndex) const override;

private:
	UPROPERTY()
	TArray<FSkeletalMaterial> Materials;

	FBoxSphereBounds ImportedBounds;
};
