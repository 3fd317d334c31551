// UPrimitiveComponent: a component that is drawn: materials, and the custom-depth pass with its stencil value.
#pragma once

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "PrimitiveComponent.generated.h"

class FPrimitiveSceneProxy;
class UMaterialInterface;

UCLASS(abstract)
class ENGINE_API UPrimitiveComponent : public USceneComponent
{
	GENERATED_BODY()

public:
	UPrimitiveComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Whether the component is drawn into the custom-depth buffer. */
	UPROPERTY()
	bool bRenderCustomDepth = false;

	/** The stencil value written with custom depth, 0 to 255. */
	UPROPERTY()
	int32 CustomDepthStencilValue = 0;

	/** Whether the component draws into the depth pre-pass and into the main pass. */
	UPROPERTY()
	bool bRenderInDepthPass = true;
	UPROPERTY()
	bool bRenderInMainPass = true;

	/** The renderer's copy of the component; the headless engine keeps no render scene, so it stays null. */
	FPrimitiveSceneProxy* SceneProxy = nullptr;

	void SetRenderCustomDepth(bool bValue);
	/** Sets the stencil value, clamped to 0..255. */
	void SetCustomDepthStencilValue(int32 Value);

	virtual int32 GetNumMaterials() const { return 0; }
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const { return nullptr; }
	virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) {}
	/** The materials the component draws with (nulls left out). */
	void GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials) const;
};
