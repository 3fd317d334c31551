// A 2D point of integers (also used for sizes: X is the width, Y the height).
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"

namespace UE::Math
{
	template <typename InIntType>
	struct TIntPoint
	{
		using IntType = InIntType;

		IntType X;
		IntType Y;

		constexpr TIntPoint() = default;
		constexpr TIntPoint(IntType InX, IntType InY) : X(InX), Y(InY) {}

		[[nodiscard]] constexpr bool operator==(const TIntPoint& Other) const { return X == Other.X && Y == Other.Y; }
		[[nodiscard]] constexpr bool operator!=(const TIntPoint& Other) const { return !(*this == Other); }
	};
}
