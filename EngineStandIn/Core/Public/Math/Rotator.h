// A rotation as pitch, yaw and roll in degrees. The default constructor leaves the components uninitialized,
// as the engine's does.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/Quat.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

namespace UE::Math
{
	template <typename T>
	struct TRotator
	{
		using FReal = T;

		/** Rotation about the right axis (Y): looking up and down. */
		T Pitch;
		/** Rotation about the up axis (Z): turning left and right. */
		T Yaw;
		/** Rotation about the forward axis (X): tilting the head. */
		T Roll;

		/** (0, 0, 0). */
		static const TRotator ZeroRotator;

		TRotator() = default;
		explicit constexpr TRotator(T InF) : Pitch(InF), Yaw(InF), Roll(InF) {}
		constexpr TRotator(T InPitch, T InYaw, T InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}

		[[nodiscard]] constexpr bool operator==(const TRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
		[[nodiscard]] constexpr bool operator!=(const TRotator& R) const { return !(*this == R); }

		/** The unit direction this rotation faces; pitch and yaw decide it, roll does not. */
		[[nodiscard]] TVector<T> Vector() const
		{
			const T PitchRad = FMath::DegreesToRadians(FMath::Fmod(Pitch, T(360)));
			const T YawRad = FMath::DegreesToRadians(FMath::Fmod(Yaw, T(360)));
			const T CP = FMath::Cos(PitchRad);
			const T SP = FMath::Sin(PitchRad);
			const T CY = FMath::Cos(YawRad);
			const T SY = FMath::Sin(YawRad);
			return TVector<T>(CP * CY, CP * SY, SP);
		}

		/** The same rotation as a quaternion: yaw about Z, then pitch about Y, then roll about X. */
		[[nodiscard]] TQuat<T> Quaternion() const
		{
			const T HalfDegToRad = T(UE_DOUBLE_PI) / T(360);
			const T PitchHalf = FMath::Fmod(Pitch, T(360)) * HalfDegToRad;
			const T YawHalf = FMath::Fmod(Yaw, T(360)) * HalfDegToRad;
			const T RollHalf = FMath::Fmod(Roll, T(360)) * HalfDegToRad;
			const T SP = FMath::Sin(PitchHalf);
			const T CP = FMath::Cos(PitchHalf);
			const T SY = FMath::Sin(YawHalf);
			const T CY = FMath::Cos(YawHalf);
			const T SR = FMath::Sin(RollHalf);
			const T CR = FMath::Cos(RollHalf);
			return TQuat<T>(
				CR * SP * SY - SR * CP * CY,
				-CR * SP * CY - SR * CP * SY,
				CR * CP * SY - SR * SP * CY,
				CR * CP * CY + SR * SP * SY);
		}
	};

	template <typename T>
	inline const TRotator<T> TRotator<T>::ZeroRotator(T(0), T(0), T(0));
}
