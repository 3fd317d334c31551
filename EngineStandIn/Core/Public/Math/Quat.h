// A rotation quaternion (X, Y, Z, W). The default constructor leaves the components uninitialized, as the
// engine's does.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"

namespace UE::Math
{
	template <typename T>
	struct TQuat
	{
		using FReal = T;

		T X;
		T Y;
		T Z;
		T W;

		TQuat() = default;
		constexpr TQuat(T InX, T InY, T InZ, T InW) : X(InX), Y(InY), Z(InZ), W(InW) {}

		/** The four-component dot product. */
		[[nodiscard]] constexpr T operator|(const TQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }

		[[nodiscard]] constexpr bool operator==(const TQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
		[[nodiscard]] constexpr bool operator!=(const TQuat& Q) const { return !(*this == Q); }
	};
}
