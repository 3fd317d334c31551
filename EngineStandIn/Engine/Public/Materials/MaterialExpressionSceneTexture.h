// A material node that reads a scene texture (scene depth, custom depth, custom stencil, ...).
#pragma once

#include "CoreMinimal.h"
#include "MaterialSceneTextureId.h"
#include "Materials/MaterialExpression.h"
#include "MaterialExpressionSceneTexture.generated.h"

UCLASS()
class ENGINE_API UMaterialExpressionSceneTexture : public UMaterialExpression
{
	GENERATED_BODY()

public:
	UMaterialExpressionSceneTexture(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	ESceneTextureId SceneTextureId = PPI_SceneColor;

	/** Output 0 is the texture's colour. */
	virtual FLinearColor Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const override;
};
