// Two-component vectors: the engine's FVector2D (double precision) and FVector2f (single precision).
#pragma once

#include "CoreTypes.h"
#include <cmath>
#include <type_traits>

namespace UE::Math
{
	// Provides two-dimensional arithmetic in either precision, calling the standard math library
	// directly instead of FMath. Operators between two vectors work axis by axis, including
	// multiplication and division, so the dot product has its own named function. Distance goes
	// through Size, which in turn takes the root of SizeSquared.
	template <typename T>
	struct TVector2
	{
		// These initializers make a default-constructed value (0, 0), unlike TVector, whose
		// components start uninitialized.
		T X = 0;
		T Y = 0;

		TVector2() = default;
		constexpr TVector2(T InX, T InY) : X(InX), Y(InY) {}
		/** Both components set to one value. */
		explicit constexpr TVector2(T InF) : X(InF), Y(InF) {}
		/** Conversion between precisions is explicit, as in the engine. */
		template <typename FArg>
			requires(!std::is_same_v<FArg, T>)
		explicit constexpr TVector2(const TVector2<FArg>& From) : X(static_cast<T>(From.X)), Y(static_cast<T>(From.Y)) {}

		constexpr bool operator==(const TVector2& Other) const { return X == Other.X && Y == Other.Y; }
		constexpr bool operator!=(const TVector2& Other) const { return !(*this == Other); }
		constexpr TVector2 operator+(const TVector2& Other) const { return TVector2(X + Other.X, Y + Other.Y); }
		constexpr TVector2 operator-(const TVector2& Other) const { return TVector2(X - Other.X, Y - Other.Y); }
		constexpr TVector2 operator*(const TVector2& Other) const { return TVector2(X * Other.X, Y * Other.Y); }
		// A zero component in Other is not caught and gives infinity or NaN on that axis.
		constexpr TVector2 operator/(const TVector2& Other) const { return TVector2(X / Other.X, Y / Other.Y); }
		constexpr TVector2 operator*(T Scale) const { return TVector2(X * Scale, Y * Scale); }
		constexpr TVector2 operator/(T Scale) const { return TVector2(X / Scale, Y / Scale); }
		constexpr TVector2 operator-() const { return TVector2(-X, -Y); }
		TVector2& operator+=(const TVector2& Other) { X += Other.X; Y += Other.Y; return *this; }
		TVector2& operator-=(const TVector2& Other) { X -= Other.X; Y -= Other.Y; return *this; }
		// Scale is passed by value, so V *= V.X still multiplies Y by the old X.
		TVector2& operator*=(T Scale) { X *= Scale; Y *= Scale; return *this; }
		TVector2& operator/=(T Scale) { X /= Scale; Y /= Scale; return *this; }
		// As a friend defined inside the struct this is not a separate template, so the number
		// converts to T and 2 * V compiles for a double vector.
		friend constexpr TVector2 operator*(T Scale, const TVector2& V) { return V * Scale; }

		// An exact test, which -0.0 passes; use Equals with ZeroVector to allow for rounding.
		constexpr bool IsZero() const { return X == 0 && Y == 0; }
		bool Equals(const TVector2& Other, T Tolerance = static_cast<T>(1.e-4)) const
		{
			// Tests each axis separately, so the accepted area is a square, not a circle. A NaN
			// component makes the result false.
			return std::abs(X - Other.X) <= Tolerance && std::abs(Y - Other.Y) <= Tolerance;
		}
		constexpr T SizeSquared() const { return X * X + Y * Y; }
		T Size() const { return static_cast<T>(std::sqrt(SizeSquared())); }
		// Signed comparison: (-5, 2) gives 2, not the component of largest magnitude.
		constexpr T GetMax() const { return X > Y ? X : Y; }
		constexpr T GetMin() const { return X < Y ? X : Y; }
		TVector2 GetAbs() const { return TVector2(std::abs(X), std::abs(Y)); }
		// Each axis is chosen independently, so the result may equal neither input: (1, 5) and (3,
		// 4) give (1, 4).
		constexpr TVector2 ComponentMin(const TVector2& Other) const { return TVector2(X < Other.X ? X : Other.X, Y < Other.Y ? Y : Other.Y); }
		constexpr TVector2 ComponentMax(const TVector2& Other) const { return TVector2(X > Other.X ? X : Other.X, Y > Other.Y ? Y : Other.Y); }
		static constexpr T DotProduct(const TVector2& A, const TVector2& B) { return A.X * B.X + A.Y * B.Y; }
		static T Distance(const TVector2& A, const TVector2& B) { return (B - A).Size(); }

		static const TVector2 ZeroVector;
		// Holds (1, 1), so its length is about 1.414, not 1.
		static const TVector2 UnitVector;
	};

	template <typename T>
	inline const TVector2<T> TVector2<T>::ZeroVector = TVector2<T>(0, 0);
	template <typename T>
	inline const TVector2<T> TVector2<T>::UnitVector = TVector2<T>(1, 1);
}

using FVector2D = UE::Math::TVector2<double>;
using FVector2f = UE::Math::TVector2<float>;
