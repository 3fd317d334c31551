// UStaticMesh: a static mesh asset: its bounds and its material slots.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Engine/StreamableRenderAsset.h"
#include "StaticMesh.generated.h"

class UMaterialInterface;

/** One material slot of a static mesh. */
USTRUCT()
struct FStaticMaterial
{
	GENERATED_BODY()

	FStaticMaterial() = default;
	FStaticMaterial(UMaterialInterface* InMaterialInterface, FName InMaterialSlotName = NAME_None)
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
class ENGINE_API UStaticMesh : public UStreamableRenderAsset
{
	GENERATED_BODY()

public:
	UStaticMesh(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The mesh's bounds in its own space. */
	FBoxSphereBounds GetBounds() const { return ExtendedBounds; }
	FBox GetBoundingBox() const { return ExtendedBounds.GetBox(); }
	void SetExtendedBounds(const FBoxSphereBounds& InExtendedBounds) { ExtendedBounds = InExtendedBounds; }

	TArray<FStaticMaterial>& GetStaticMaterials() { return StaticMaterials; }
	const TArray<FStaticMaterial>& GetStaticMaterials() const { return StaticMaterials; }
	UMaterialInterface* GetMaterial(int32 MaterialIndex) const;

private:
	UPROPERTY()
	TArray<FStaticMaterial> StaticMaterials;

	FBoxSphereBounds ExtendedBounds;
};
