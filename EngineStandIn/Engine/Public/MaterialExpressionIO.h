// FExpressionInput: the link from an input of a material node, or of the material, to an output of another
// node (with an optional channel mask).
#pragma once

#include "CoreMinimal.h"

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
