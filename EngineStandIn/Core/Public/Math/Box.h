// FBox: an axis-aligned box, or no box at all (IsValid 0) until a point or box is added.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

namespace UE::Math
{
	// Keeps a running box that starts empty and grows as points or other boxes are added. IsValid
	// tells an empty box from a real one: the first point sets both corners and turns the flag on,
	// and later points only push the corners apart. FromPoints and TransformBy both build their
	// results through this path.
	template <typename T>
	struct TBox
	{
		TVector<T> Min;
		TVector<T> Max;
		uint8 IsValid;

		/** No box. */
		TBox()
			: Min(T(0))
			, Max(T(0))
			, IsValid(0)
		{
		}

		TBox(const TVector<T>& InMin, const TVector<T>& InMax)
			: Min(InMin)
			, Max(InMax)
			, IsValid(1)
		{
		}

		/** The smallest box holding every point. */
		template <typename PointRange>
		static TBox FromPoints(const PointRange& Points)
		{
			// Stays without a valid box when the range has no points.
			TBox Box;
			for (const TVector<T>& Point : Points)
			{
				Box += Point;
			}
			return Box;
		}

		TBox& operator+=(const TVector<T>& Point)
		{
			if (IsValid)
			{
				Min = Min.ComponentMin(Point);
				Max = Max.ComponentMax(Point);
			}
			else
			{
				// The zero corners of an empty box are replaced, not merged; otherwise a first
				// point (5, 5, 5) would give a box reaching back to the origin.
				Min = Max = Point;
				IsValid = 1;
			}
			return *this;
		}

		TBox& operator+=(const TBox& Other)
		{
			// An empty Other is skipped so that its placeholder zero corners don't stretch this
			// box. For a valid one, adding its two extreme corners is enough.
			if (Other.IsValid)
			{
				*this += Other.Min;
				*this += Other.Max;
			}
			return *this;
		}

		TBox operator+(const TBox& Other) const { return TBox(*this) += Other; }

		TVector<T> GetCenter() const { return (Min + Max) * T(0.5); }
		/** Half the size. */
		TVector<T> GetExtent() const { return (Max - Min) * T(0.5); }
		TVector<T> GetSize() const { return Max - Min; }
		void GetCenterAndExtents(TVector<T>& Center, TVector<T>& Extents) const
		{
			Extents = GetExtent();
			// Uses the half size just stored, so Extents must be set first: Min 2 and Max 6 give
			// extent 2, then centre 4.
			Center = Min + Extents;
		}

		bool IsInside(const TVector<T>& Point) const { return Point.X > Min.X && Point.X < Max.X && Point.Y > Min.Y && Point.Y < Max.Y && Point.Z > Min.Z && Point.Z < Max.Z; }
		bool IsInsideOrOn(const TVector<T>& Point) const { return Point.X >= Min.X && Point.X <= Max.X && Point.Y >= Min.Y && Point.Y <= Max.Y && Point.Z >= Min.Z && Point.Z <= Max.Z; }
		bool Intersect(const TBox& Other) const
		{
			// Two boxes meet when their spans overlap on X, Y and Z; touching faces count.
			return Min.X <= Other.Max.X && Other.Min.X <= Max.X && Min.Y <= Other.Max.Y && Other.Min.Y <= Max.Y && Min.Z <= Other.Max.Z && Other.Min.Z <= Max.Z;
		}
		// W moves both sides, so each dimension grows by 2 * W: 0..10 with W 1 becomes -1..11.
		TBox ExpandBy(T W) const { return TBox(Min - TVector<T>(W), Max + TVector<T>(W)); }

		/** The box around the eight transformed corners. */
		TBox TransformBy(const TTransform<T>& Transform) const
		{
			if (!IsValid)
			{
				return TBox();
			}
			TBox Result;
			for (int32 Corner = 0; Corner < 8; ++Corner)
			{
				// Bits 0, 1 and 2 of Corner pick Max on X, Y and Z: Corner 5 (binary 101) is
				// (Max.X, Min.Y, Max.Z). All eight are needed because a rotation can make a
				// different corner the extreme one.
				const TVector<T> Point((Corner & 1) ? Max.X : Min.X, (Corner & 2) ? Max.Y : Min.Y, (Corner & 4) ? Max.Z : Min.Z);
				Result += Transform.TransformPosition(Point);
			}
			return Result;
		}

		bool operator==(const TBox& Other) const { return Min == Other.Min && Max == Other.Max && IsValid == Other.IsValid; }
		bool operator!=(const TBox& Other) const { return !(*this == Other); }
	};
}

using FBox = UE::Math::TBox<double>;
