// A material node A x B (per channel); an unlinked input takes its constant.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialExpression.h"
#include "MaterialExpressionMultiply.generated.h"

UCLASS()
class ENGINE_API UMaterialExpressionMultiply : public UMaterialExpression
{
	GENERATED_BODY()

public:
	UMaterialExpressionMultiply(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	FExpressionInput A;
	FExpressionInput B;
	float ConstA = 0.0f;
	float ConstB = 1.0f;

	virtual FLinearColor Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const override;
};
