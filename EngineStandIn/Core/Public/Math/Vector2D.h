// A two-component vector, the engine's FVector2D (double precision).
#pragma once

#include "CoreTypes.h"

namespace UE::Math
{
	template <typename T>
	struct TVector2
	{
		T X = 0;
		T Y = 0;

		TVector2() = default;
		TVector2(T InX, T InY) : X(InX), Y(InY) {}

		bool operator==(const TVector2& Other) const { return X == Other.X && Y == Other.Y; }
		bool operator!=(const TVector2& Other) const { return !(*this == Other); }
		TVector2 operator+(const TVector2& Other) const { return TVector2(X + Other.X, Y + Other.Y); }
		TVector2 operator-(const TVector2& Other) const { return TVector2(X - Other.X, Y - Other.Y); }
		TVector2 operator*(T Scale) const { return TVector2(X * Scale, Y * Scale); }

		bool IsZero() const { return X == 0 && Y == 0; }

		static const TVector2 ZeroVector;
	};

	template <typename T>
	inline const TVector2<T> TVector2<T>::ZeroVector = TVector2<T>(0, 0);
}

using FVector2D = UE::Math::TVector2<double>;
