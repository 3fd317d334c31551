// UMaterial: a material asset. Materials built in code carry their graph: the nodes in the expression
// collection and the material's inputs (the emissive colour) linked to node outputs.
#pragma once

#include "CoreMinimal.h"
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

/** Where a post-process material runs in the post-process chain. */
enum EBlendableLocation : int
{
	BL_AfterTonemapping = 0,
	BL_BeforeTonemapping = 1,
	BL_BeforeTranslucency = 2,
	/** Takes the tonemapper's place: its output is the final colour. */
	BL_ReplacingTonemapper = 3,
	BL_SSRInput = 4,
};

/** The nodes of a material's graph. */
struct FMaterialExpressionCollection
{
	TArray<TObjectPtr<UMaterialExpression>> Expressions;

	void AddExpression(UMaterialExpression* InExpression) { Expressions.Add(InExpression); }
};

/** The material's inputs, kept with the editor-only data. */
struct FMaterialEditorOnlyData
{
	FColorMaterialInput EmissiveColor;
};

UCLASS()
class ENGINE_API UMaterial : public UMaterialInterface
{
	GENERATED_BODY()

public:
	UMaterial(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	EMaterialDomain MaterialDomain = MD_Surface;
	EBlendableLocation BlendableLocation = BL_AfterTonemapping;

	FMaterialExpressionCollection& GetExpressionCollection() { return ExpressionCollection; }
	const FMaterialExpressionCollection& GetExpressionCollection() const { return ExpressionCollection; }
	FMaterialEditorOnlyData* GetEditorOnlyData() { return &EditorOnlyData; }
	const FMaterialEditorOnlyData* GetEditorOnlyData() const { return &EditorOnlyData; }

	/** Compiles the graph's shaders (the stand-in counts the compile). */
	void EnsureIsComplete();
	bool IsCompiled() const { return CompileCount > 0; }

	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent) override;
	/** PostEditChangeProperty with no property named: the material as a whole changed. */
	void PostEditChange();

private:
	FMaterialExpressionCollection ExpressionCollection;
	FMaterialEditorOnlyData EditorOnlyData;
	int32 CompileCount = 0;
};
