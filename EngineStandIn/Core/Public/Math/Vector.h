// A 3-component vector. The default constructor leaves the components uninitialized, as the engine's does.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"

namespace UE::Math
{
	// Provides the arithmetic for positions, directions and scales in three dimensions. Binary
	// operators return new vectors, while the compound ones change the vector in place.
	// Multiplying by a number scales the whole vector, and multiplying by another vector works
	// axis by axis, which is how TTransform applies its scale. The length, distance and
	// normalizing methods all rest on the sum of squares, with FMath supplying the root in the
	// precision of T.
	template <typename T>
	struct TVector
	{
		using FReal = T;

		T X;
		T Y;
		T Z;

		/** (0, 0, 0). */
		static const TVector ZeroVector;
		/** (1, 1, 1). */
		static const TVector OneVector;
		/** (1, 0, 0), (0, 1, 0), (0, 0, 1). */
		static const TVector ForwardVector;
		static const TVector RightVector;
		static const TVector UpVector;

		TVector() = default;
		// Being explicit stops a bare number from silently becoming a vector, as in V + 1.0.
		explicit constexpr TVector(T InF) : X(InF), Y(InF), Z(InF) {}
		constexpr TVector(T InX, T InY, T InZ) : X(InX), Y(InY), Z(InZ) {}

		[[nodiscard]] constexpr TVector operator+(const TVector& V) const { return TVector(X + V.X, Y + V.Y, Z + V.Z); }
		[[nodiscard]] constexpr TVector operator-(const TVector& V) const { return TVector(X - V.X, Y - V.Y, Z - V.Z); }
		[[nodiscard]] constexpr TVector operator*(T Scale) const { return TVector(X * Scale, Y * Scale, Z * Scale); }
		// Scale is not checked; zero gives infinities or NaN in floating point.
		[[nodiscard]] constexpr TVector operator/(T Scale) const { return TVector(X / Scale, Y / Scale, Z / Scale); }
		/** The component-wise product. */
		[[nodiscard]] constexpr TVector operator*(const TVector& V) const { return TVector(X * V.X, Y * V.Y, Z * V.Z); }
		[[nodiscard]] constexpr TVector operator-() const { return TVector(-X, -Y, -Z); }
		TVector& operator+=(const TVector& V) { X += V.X; Y += V.Y; Z += V.Z; return *this; }
		TVector& operator-=(const TVector& V) { X -= V.X; Y -= V.Y; Z -= V.Z; return *this; }
		// Scale is a copy, so V *= V.X uses the old X for all three components.
		TVector& operator*=(T Scale) { X *= Scale; Y *= Scale; Z *= Scale; return *this; }

		/** The cross product. */
		[[nodiscard]] constexpr TVector operator^(const TVector& V) const { return TVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X); }
		// Order matters, since swapping A and B flips the sign. ForwardVector ^ RightVector gives
		// UpVector.
		[[nodiscard]] static constexpr TVector CrossProduct(const TVector& A, const TVector& B) { return A ^ B; }

		/** The dot product. */
		[[nodiscard]] constexpr T operator|(const TVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
		// In operator form, | and ^ bind more loosely than + and ==, so expressions such as (A |
		// B) == 0 need the parentheses.
		[[nodiscard]] static constexpr T DotProduct(const TVector& A, const TVector& B) { return A | B; }

		[[nodiscard]] constexpr bool operator==(const TVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
		[[nodiscard]] constexpr bool operator!=(const TVector& V) const { return !(*this == V); }

		[[nodiscard]] T Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
		// Avoids the root when only comparing lengths, but the limit must be squared too: (3, 4,
		// 0) gives 25 for a length of 5.
		[[nodiscard]] constexpr T SizeSquared() const { return X * X + Y * Y + Z * Z; }
		[[nodiscard]] static T Dist(const TVector& A, const TVector& B) { return (B - A).Size(); }
		[[nodiscard]] static T Distance(const TVector& A, const TVector& B) { return Dist(A, B); }

		// Compares signed values: (-5, 2, 1) gives 2. Use GetAbs() first to get the largest
		// magnitude, 5.
		[[nodiscard]] constexpr T GetMax() const { return FMath::Max(FMath::Max(X, Y), Z); }
		[[nodiscard]] constexpr T GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
		[[nodiscard]] constexpr TVector GetAbs() const { return TVector(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }
		[[nodiscard]] constexpr TVector ComponentMin(const TVector& V) const { return TVector(FMath::Min(X, V.X), FMath::Min(Y, V.Y), FMath::Min(Z, V.Z)); }
		[[nodiscard]] constexpr TVector ComponentMax(const TVector& V) const { return TVector(FMath::Max(X, V.X), FMath::Max(Y, V.Y), FMath::Max(Z, V.Z)); }
		[[nodiscard]] bool IsNearlyZero(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const { return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance; }
		// Each axis is tested alone, so two equal vectors may lie up to about 1.73 times Tolerance
		// apart in distance.
		[[nodiscard]] bool Equals(const TVector& V, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const { return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance; }
		/** The unit vector of this direction, or zero for a vector too short to have one. */
		[[nodiscard]] TVector GetSafeNormal(T Tolerance = T(UE_SMALL_NUMBER)) const
		{
			const T SquareSum = SizeSquared();
			// Tolerance is compared with the squared length, so the default of 1.e-8 rejects
			// lengths below about 0.0001. For (3, 4, 0) the factor is 1 / 5, giving (0.6, 0.8, 0).
			return SquareSum < Tolerance ? ZeroVector : *this * (T(1) / FMath::Sqrt(SquareSum));
		}
	};

	// Both arguments must agree on T: with a double vector, 2.0 * V compiles but 2 * V does not.
	template <typename T>
	[[nodiscard]] constexpr TVector<T> operator*(T Scale, const TVector<T>& V) { return V * Scale; }

	template <typename T>
	inline const TVector<T> TVector<T>::ZeroVector(T(0), T(0), T(0));
	template <typename T>
	inline const TVector<T> TVector<T>::OneVector(T(1), T(1), T(1));
	template <typename T>
	inline const TVector<T> TVector<T>::ForwardVector(T(1), T(0), T(0));
	template <typename T>
	inline const TVector<T> TVector<T>::RightVector(T(0), T(1), T(0));
	template <typename T>
	inline const TVector<T> TVector<T>::UpVector(T(0), T(0), T(1));
}
