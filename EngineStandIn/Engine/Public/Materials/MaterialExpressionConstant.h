// A material node with one constant value.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialExpression.h"
#include "MaterialExpressionConstant.generated.h"

// A leaf of a material graph: it declares no FExpressionInput to link, and its Evaluate replaces
// the base node's result of zero in all four channels.
UCLASS()
class ENGINE_API UMaterialExpressionConstant : public UMaterialExpression
{
	GENERATED_BODY()

public:
	UMaterialExpressionConstant(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	float R = 0.0f;

	virtual FLinearColor Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const override;
};
