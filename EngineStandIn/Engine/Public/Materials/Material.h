// UMaterial: a material asset. Materials built in code carry their graph: the nodes in the expression
// collection and the material's inputs (the emissive colour) linked to node outputs.
#pragma once

#include "CoreMinimal.h"
#include "Engine/BlendableInterface.h"
#include "Materials/MaterialExpression.h"
#include "Materials/MaterialInterface.h"
#include "Material.generated.h"

enum EMaterialDomain : int
{
	MD_Surface,
	MD_DeferredDecal,
	MD_LightFunction,
	MD_Volume,
	MD_PostProcess,
	MD_UI,
	MD_RuntimeVirtualTexture,
};

/** The material's inputs, kept with the editor-only data. */
UCLASS()
class ENGINE_API UMaterialEditorOnlyData : public UMaterialInterfaceEditorOnlyData
{
	GENERATED_BODY()

public:
	UMaterialEditorOnlyData(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	FColorMaterialInput EmissiveColor;
};

UCLASS()
class ENGINE_API UMaterial : public UMaterialInterface
{
	GENERATED_BODY()

public:
	UMaterial(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	EMaterialDomain MaterialDomain = MD_Surface;
	EBlendableLocation BlendableLocation = BL_SceneColorAfterTonemapping;

	FMaterialExpressionCollection& GetExpressionCollection() { return ExpressionCollection; }
	const FMaterialExpressionCollection& GetExpressionCollection() const { return ExpressionCollection; }
	virtual UMaterialEditorOnlyData* GetEditorOnlyData() override { return EditorOnlyData; }
	virtual const UMaterialEditorOnlyData* GetEditorOnlyData() const override { return EditorOnlyData; }

private:
	UPROPERTY()
	FMaterialExpressionCollection ExpressionCollection;

	UPROPERTY()
	TObjectPtr<UMaterialEditorOnlyData> EditorOnlyData;
};
