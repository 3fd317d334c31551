// FBox2D: an axis-aligned rectangle of two-component vectors, or no rectangle at all (bIsValid false).
#pragma once

#include "CoreTypes.h"
#include "Math/Vector2D.h"

namespace UE::Math
{
	template <typename T>
	struct TBox2
	{
		TVector2<T> Min;
		TVector2<T> Max;
		bool bIsValid = false;

		/** No rectangle: both corners zero. */
		TBox2() = default;

		/** A valid rectangle with those corners. */
		TBox2(const TVector2<T>& InMin, const TVector2<T>& InMax)
			: Min(InMin)
			, Max(InMax)
			, bIsValid(true)
		{
		}

		[[nodiscard]] TVector2<T> GetSize() const { return Max - Min; }
		[[nodiscard]] T GetArea() const { return (Max.X - Min.X) * (Max.Y - Min.Y); }
		[[nodiscard]] TVector2<T> GetCenter() const { return (Min + Max) * T(0.5); }

		/** Grows the rectangle to hold the point (a rectangle of that point when there was none). */
		TBox2& operator+=(const TVector2<T>& Point)
		{
			if (bIsValid)
			{
				Min = Min.ComponentMin(Point);
				Max = Max.ComponentMax(Point);
			}
			else
			{
				Min = Max = Point;
				bIsValid = true;
			}
			return *this;
		}

		[[nodiscard]] bool IsInside(const TVector2<T>& Point) const
		{
			return Point.X > Min.X && Point.X < Max.X && Point.Y > Min.Y && Point.Y < Max.Y;
		}

		[[nodiscard]] bool operator==(const TBox2& Other) const { return Min == Other.Min && Max == Other.Max; }
		[[nodiscard]] bool operator!=(const TBox2& Other) const { return !(*this == Other); }
	};
}

using FBox2D = UE::Math::TBox2<double>;
using FBox2f = UE::Math::TBox2<float>;
