// A rectangle of integers: Min is inclusive, Max exclusive (a pixel rectangle).
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"
#include "Math/MathFwd.h"

namespace UE::Math
{
	// Stores a half-open rectangle as two corners and derives its sizes by plain subtraction. The
	// corners are kept as given, without sorting, so a reversed pair yields negative sides, which
	// IsEmpty reports as empty.
	template <typename InIntType>
	struct TIntRect
	{
		using IntType = InIntType;
		using IntPointType = TIntPoint<IntType>;

		// The zeros are spelled out because TIntPoint's default constructor leaves X and Y unset.
		IntPointType Min = IntPointType(0, 0);
		IntPointType Max = IntPointType(0, 0);

		constexpr TIntRect() = default;
		constexpr TIntRect(IntType X0, IntType Y0, IntType X1, IntType Y1) : Min(X0, Y0), Max(X1, Y1) {}
		constexpr TIntRect(IntPointType InMin, IntPointType InMax) : Min(InMin), Max(InMax) {}

		// No + 1 is needed with Max exclusive: X from 2 to 5 covers 2, 3 and 4, a width of 3.
		[[nodiscard]] constexpr IntType Width() const { return Max.X - Min.X; }
		[[nodiscard]] constexpr IntType Height() const { return Max.Y - Min.Y; }
		[[nodiscard]] constexpr IntType Area() const { return Width() * Height(); }
		[[nodiscard]] constexpr IntPointType Size() const { return IntPointType(Width(), Height()); }
		// Tests each side rather than the area, since two negative sides multiply to a positive
		// one: -2 by -3 gives 6.
		[[nodiscard]] constexpr bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
		/** Whether the point lies inside (Min inclusive, Max exclusive). */
		[[nodiscard]] constexpr bool Contains(IntPointType P) const { return P.X >= Min.X && P.X < Max.X && P.Y >= Min.Y && P.Y < Max.Y; }

		[[nodiscard]] constexpr bool operator==(const TIntRect& Other) const { return Min == Other.Min && Max == Other.Max; }
		[[nodiscard]] constexpr bool operator!=(const TIntRect& Other) const { return !(*this == Other); }
	};
}
