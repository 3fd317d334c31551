#include "Materials/Material.h"
#include "Materials/MaterialExpression.h"
#include "Materials/MaterialExpressionAdd.h"
#include "Materials/MaterialExpressionConstant.h"
#include "Materials/MaterialExpressionIf.h"
#include "Materials/MaterialExpressionMultiply.h"
#include "Materials/MaterialExpressionSceneTexture.h"
#include "UObject/UnrealType.h"

UMaterialExpression::UMaterialExpression(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FLinearColor UMaterialExpression::EvaluateInput(const FExpressionInput& Input, const FStandInMaterialPixel& Pixel, float Constant)
{
	if (!Input.Expression)
	{
		return FLinearColor(Constant, Constant, Constant, Constant);
	}
	const FLinearColor Value = Input.Expression->Evaluate(Pixel, Input.OutputIndex);
	if (!Input.Mask)
	{
		return Value;
	}
	TArray<float, TInlineAllocator<4>> Channels;
	if (Input.MaskR) Channels.Add(Value.R);
	if (Input.MaskG) Channels.Add(Value.G);
	if (Input.MaskB) Channels.Add(Value.B);
	if (Input.MaskA) Channels.Add(Value.A);
	if (Channels.Num() == 1)
	{
		return FLinearColor(Channels[0], Channels[0], Channels[0], Channels[0]);
	}
	while (Channels.Num() < 4)
	{
		Channels.Add(0.0f);
	}
	return FLinearColor(Channels[0], Channels[1], Channels[2], Channels[3]);
}

UMaterialExpressionSceneTexture::UMaterialExpressionSceneTexture(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FLinearColor UMaterialExpressionSceneTexture::Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const
{
	return Pixel.SceneTexture ? Pixel.SceneTexture((int32)SceneTextureId) : FLinearColor(0, 0, 0, 0);
}

UMaterialExpressionMultiply::UMaterialExpressionMultiply(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FLinearColor UMaterialExpressionMultiply::Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const
{
	const FLinearColor L = EvaluateInput(A, Pixel, ConstA);
	const FLinearColor R = EvaluateInput(B, Pixel, ConstB);
	return FLinearColor(L.R * R.R, L.G * R.G, L.B * R.B, L.A * R.A);
}

UMaterialExpressionAdd::UMaterialExpressionAdd(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FLinearColor UMaterialExpressionAdd::Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const
{
	const FLinearColor L = EvaluateInput(A, Pixel, ConstA);
	const FLinearColor R = EvaluateInput(B, Pixel, ConstB);
	return FLinearColor(L.R + R.R, L.G + R.G, L.B + R.B, L.A + R.A);
}

UMaterialExpressionIf::UMaterialExpressionIf(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FLinearColor UMaterialExpressionIf::Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const
{
	const float L = EvaluateInput(A, Pixel, 0.0f).R;
	const float R = EvaluateInput(B, Pixel, ConstB).R;
	if (FMath::Abs(L - R) <= EqualsThreshold)
	{
		return EvaluateInput(AEqualsB.Expression ? AEqualsB : AGreaterThanB, Pixel, 0.0f);
	}
	return EvaluateInput(L > R ? AGreaterThanB : ALessThanB, Pixel, 0.0f);
}

UMaterialExpressionConstant::UMaterialExpressionConstant(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FLinearColor UMaterialExpressionConstant::Evaluate(const FStandInMaterialPixel& Pixel, int32 OutputIndex) const
{
	return FLinearColor(R, R, R, R);
}

