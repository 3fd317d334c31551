// TVector4: four components (X, Y, Z, W), as shader parameters take them.
#pragma once

#include "CoreTypes.h"

namespace UE::Math
{
	template <typename T>
	struct TVector4
	{
		T X = 0;
		T Y = 0;
		T Z = 0;
		T W = 1;

		TVector4() = default;
		TVector4(T InX, T InY, T InZ, T InW = 1)
			: X(InX)
			, Y(InY)
			, Z(InZ)
			, W(InW)
		{
		}

		bool operator==(const TVector4& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z && W == Other.W; }
	};
}

using FVector4 = UE::Math::TVector4<double>;
using FVector4f = UE::Math::TVector4<float>;
