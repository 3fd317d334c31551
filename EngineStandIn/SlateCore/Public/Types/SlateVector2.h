// Vectors that read as either precision: Slate returns sizes and positions as FDeprecateVector2DResult and
// takes them as FDeprecateVector2DParameter, so that callers may keep FVector2D or FVector2f.
#pragma once

#include "CoreMinimal.h"
#include "Math/IntPoint.h"
#include "Math/Vector2D.h"

namespace UE::Slate
{
	struct FDeprecateVector2DResult : public FVector2D
	{
		FDeprecateVector2DResult() = default;
		FDeprecateVector2DResult(const FVector2D& InValue) : FVector2D(InValue) {}
		FDeprecateVector2DResult(const FVector2f& InValue) : FVector2D(InValue.X, InValue.Y) {}

		operator FVector2f() const { return FVector2f(float(X), float(Y)); }
	};

	/** A position or size Slate takes: built from either precision (and from integer points). */
	struct FDeprecateVector2DParameter : public FVector2f
	{
		FDeprecateVector2DParameter() = default;
		FDeprecateVector2DParameter(const FVector2f& InValue) : FVector2f(InValue) {}
		FDeprecateVector2DParameter(const FVector2D& InValue) : FVector2f(float(InValue.X), float(InValue.Y)) {}
		FDeprecateVector2DParameter(const FIntPoint& InValue) : FVector2f(float(InValue.X), float(InValue.Y)) {}

		operator FVector2D() const { return FVector2D(X, Y); }
	};
}
