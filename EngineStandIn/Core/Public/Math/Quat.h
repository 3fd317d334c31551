// A rotation quaternion (X, Y, Z, W). The default constructor leaves the components uninitialized, as the
// engine's does.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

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

		/** No rotation. */
		static const TQuat Identity;

		TQuat() = default;
		constexpr TQuat(T InX, T InY, T InZ, T InW) : X(InX), Y(InY), Z(InZ), W(InW) {}

		/** A * B rotates by B first, then by A. */
		[[nodiscard]] constexpr TQuat operator*(const TQuat& Q) const
		{
			return TQuat(
				W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y,
				W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
				W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W,
				W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
		}

		/** The rotation back (for a unit quaternion). */
		[[nodiscard]] constexpr TQuat Inverse() const { return TQuat(-X, -Y, -Z, W); }

		[[nodiscard]] TVector<T> RotateVector(const TVector<T>& V) const
		{
			const TVector<T> Q(X, Y, Z);
			const TVector<T> TT = (Q ^ V) * T(2);
			return V + TT * W + (Q ^ TT);
		}

		[[nodiscard]] TVector<T> UnrotateVector(const TVector<T>& V) const { return Inverse().RotateVector(V); }

		/** The same rotation as pitch, yaw and roll in degrees (defined with TRotator). */
		[[nodiscard]] TRotator<T> Rotator() const;

		[[nodiscard]] bool Equals(const TQuat& Q, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			// q and -q are the same rotation.
			const bool bSame = FMath::Abs(X - Q.X) <= Tolerance && FMath::Abs(Y - Q.Y) <= Tolerance && FMath::Abs(Z - Q.Z) <= Tolerance && FMath::Abs(W - Q.W) <= Tolerance;
			const bool bOpposite = FMath::Abs(X + Q.X) <= Tolerance && FMath::Abs(Y + Q.Y) <= Tolerance && FMath::Abs(Z + Q.Z) <= Tolerance && FMath::Abs(W + Q.W) <= Tolerance;
			return bSame || bOpposite;
		}

		/** The four-component dot product. */
		[[nodiscard]] constexpr T operator|(const TQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }

		[[nodiscard]] constexpr bool operator==(const TQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
		[[nodiscard]] constexpr bool operator!=(const TQuat& Q) const { return !(*this == Q); }
	};

	template <typename T>
	inline const TQuat<T> TQuat<T>::Identity(T(0), T(0), T(0), T(1));
}
