// A material node A + B (per channel); an unlinked input takes its constant.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialExpression.h"
#include "MaterialExpressionAdd.generated.h"

UCLASS()
class ENGINE_API UMaterialExpressionAdd : public UMaterialExpression
{
	GENERATED_BODY()

public:
	UMaterialExpressionAdd(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	FExpressionInput A;
	FExpressionInput B;
	float ConstA = 0.0f;
	float ConstB = 1.0f;

	virtual FLinearColor Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const override;
};
