// A 3D vector of integers (a screenshot's size is X by Y, with Z unused).
#pragma once

#include "CoreTypes.h"

namespace UE::Math
{
	template <typename InIntType>
	struct TIntVector3
	{
		using IntType = InIntType;

		IntType X = 0;
		IntType Y = 0;
		IntType Z = 0;

		constexpr TIntVector3() = default;
		constexpr TIntVector3(IntType InX, IntType InY, IntType InZ) : X(InX), Y(InY), Z(InZ) {}

		[[nodiscard]] constexpr bool operator==(const TIntVector3& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z; }
		[[nodiscard]] constexpr bool operator!=(const TIntVector3& Other) const { return !(*this == Other); }
	};
}

using FIntVector = UE::Math::TIntVector3<int32>;
