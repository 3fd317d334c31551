// A vector result that reads as either precision: Slate returns sizes and positions as this, so that
// callers may keep them as FVector2D or as FVector2f.
#pragma once

#include "CoreMinimal.h"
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
}
