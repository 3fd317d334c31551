// UMaterialExpression: one node of a material's graph; FMaterialExpressionCollection, the nodes of a graph.
#pragma once

#include "CoreMinimal.h"
#include "MaterialExpressionIO.h"
#include "UObject/Object.h"
#include "MaterialExpression.generated.h"

class UMaterial;
class UMaterialExpression;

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

/** The nodes of a material's graph. */
USTRUCT()
struct FMaterialExpressionCollection
{
	GENERATED_BODY()

	void AddExpression(UMaterialExpression* InExpression) { Expressions.Add(InExpression); }

	UPROPERTY()
	TArray<TObjectPtr<UMaterialExpression>> Expressions;
};
