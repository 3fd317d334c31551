// A 3-component vector. The default constructor leaves the components uninitialized, as the engine's does.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"

namespace UE::Math
{
	template <typename T>
	struct TVector
	{
		using FReal = T;

		T X;
		T Y;
		T Z;

		/** (0, 0, 0). */
		static const TVector ZeroVector;

		TVector() = default;
		explicit constexpr TVector(T InF) : X(InF), Y(InF), Z(InF) {}
		constexpr TVector(T InX, T InY, T InZ) : X(InX), Y(InY), Z(InZ) {}

		[[nodiscard]] constexpr TVector operator+(const TVector& V) const { return TVector(X + V.X, Y + V.Y, Z + V.Z); }
		[[nodiscard]] constexpr TVector operator-(const TVector& V) const { return TVector(X - V.X, Y - V.Y, Z - V.Z); }
		[[nodiscard]] constexpr TVector operator*(T Scale) const { return TVector(X * Scale, Y * Scale, Z * Scale); }

		/** The dot product. */
		[[nodiscard]] constexpr T operator|(const TVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
		[[nodiscard]] static constexpr T DotProduct(const TVector& A, const TVector& B) { return A | B; }

		[[nodiscard]] constexpr bool operator==(const TVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
		[[nodiscard]] constexpr bool operator!=(const TVector& V) const { return !(*this == V); }

		[[nodiscard]] T Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
		[[nodiscard]] constexpr T SizeSquared() const { return X * X + Y * Y + Z * Z; }
	};

	template <typename T>
	inline const TVector<T> TVector<T>::ZeroVector(T(0), T(0), T(0));
}
