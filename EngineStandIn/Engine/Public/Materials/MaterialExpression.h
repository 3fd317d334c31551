// UMaterialExpression: one node of a material's graph, and FExpressionInput, the link from an input of a
// node or of the material to an output of another node (with an optional channel mask).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "MaterialExpression.generated.h"

class UMaterial;
class UMaterialExpression;

struct FExpressionInput
{
	UMaterialExpression* Expression = nullptr;
	int32 OutputIndex = 0;
	/** With Mask set, only the channels whose Mask* is set pass. */
	int32 Mask = 0;
	int32 MaskR = 0;
	int32 MaskG = 0;
	int32 MaskB = 0;
	int32 MaskA = 0;

	void Connect(int32 InOutputIndex, UMaterialExpression* InExpression)
	{
		OutputIndex = InOutputIndex;
		Expression = InExpression;
	}
	void SetMask(int32 UseMask, int32 R, int32 G, int32 B, int32 A)
	{
		Mask = UseMask;
		MaskR = R;
		MaskG = G;
		MaskB = B;
		MaskA = A;
	}
	bool IsConnected() const { return Expression != nullptr; }
};

struct FColorMaterialInput : FExpressionInput
{
};

/** What a graph node is given while the engine evaluates a post-process material at one pixel. */
struct FStandInMaterialPixel
{
	/** Scene textures by ESceneTextureId, each a colour (r, g, b, a). */
	TFunction<FLinearColor(int32 SceneTextureId)> SceneTexture;
};

UCLASS(abstract)
class ENGINE_API UMaterialExpression : public UObject
{
	GENERATED_BODY()

public:
	UMaterialExpression(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	TObjectPtr<UMaterial> Material;

	/** The node's output OutputIndex at a pixel (the stand-in renderer evaluates graphs as data). */
	virtual FLinearColor Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const { return FLinearColor(0, 0, 0, 0); }

	/** An input's value: its linked output masked to its channels (a single channel spreads to all), or the
	 *  constant when nothing is linked. */
	static FLinearColor EvaluateInput(const FExpressionInput& Input, const FStandInMaterialPixel& Pixel, float Constant);
};
