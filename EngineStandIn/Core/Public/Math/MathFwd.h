// Forward declarations of the engine's math templates and their usual names.
#pragma once

#include "CoreTypes.h"

namespace UE::Math
{
	template <typename T>
	struct TVector;
	template <typename T>
	struct TRotator;
	template <typename T>
	struct TQuat;
	template <typename InIntType>
	struct TIntPoint;
	template <typename InIntType>
	struct TIntRect;
}

using FVector = UE::Math::TVector<double>;
using FRotator = UE::Math::TRotator<double>;
using FQuat = UE::Math::TQuat<double>;
using FIntPoint = UE::Math::TIntPoint<int32>;
using FIntRect = UE::Math::TIntRect<int32>;

struct FColor;
struct FLinearColor;
