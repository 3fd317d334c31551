// A material node that picks one of three inputs by comparing the first channels of A and B: A > B, A = B
// (within EqualsThreshold) or A < B. An unlinked B takes ConstB; an unlinked "equals" input takes the
// "greater" one.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialExpression.h"
#include "MaterialExpressionIf.generated.h"

UCLASS()
class ENGINE_API UMaterialExpressionIf : public UMaterialExpression
{
	GENERATED_BODY()

public:
	UMaterialExpressionIf(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	FExpressionInput A;
	FExpressionInput B;
	FExpressionInput AGreaterThanB;
	FExpressionInput AEqualsB;
	FExpressionInput ALessThanB;
	float EqualsThreshold = 0.00001f;
	float ConstB = 0.0f;

	virtual FLinearColor Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const override;
};
