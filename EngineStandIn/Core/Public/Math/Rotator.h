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

		/** The same rotation as a quaternion (defined with TQuat::Rotator's inverse). */
		explicit TRotator(const TQuat<T>& Quat) { *this = Quat.Rotator(); }

		[[nodiscard]] constexpr bool operator==(const TRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
		[[nodiscard]] constexpr TRotator operator+(const TRotator& R) const { return TRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll); }
		[[nodiscard]] constexpr TRotator operator-(const TRotator& R) const { return TRotator(Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll); }

		/** An angle in (-180, 180]. */
		[[nodiscard]] static T NormalizeAxis(T Angle)
		{
			Angle = FMath::Fmod(Angle, T(360));
			if (Angle < T(0))
			{
				Angle += T(360);
			}
			return Angle > T(180) ? Angle - T(360) : Angle;
		}
		[[nodiscard]] TRotator GetNormalized() const { return TRotator(NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll)); }
		[[nodiscard]] bool Equals(const TRotator& R, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			const TRotator Delta = (*this - R).GetNormalized();
			return FMath::Abs(Delta.Pitch) <= Tolerance && FMath::Abs(Delta.Yaw) <= Tolerance && FMath::Abs(Delta.Roll) <= Tolerance;
		}

		[[nodiscard]] TVector<T> RotateVector(const TVector<T>& V) const { return Quaternion().RotateVector(V); }
		[[nodiscard]] TVector<T> UnrotateVector(const TVector<T>& V) const { return Quaternion().UnrotateVector(V); }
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

	template <typename T>
	TRotator<T> TQuat<T>::Rotator() const
	{
		const T SingularityTest = Z * X - W * Y;
		const T YawY = T(2) * (W * Z + X * Y);
		const T YawX = T(1) - T(2) * (Y * Y + Z * Z);
		const T SingularityThreshold = T(0.4999995);
		const T RadToDeg = T(180) / T(UE_DOUBLE_PI);
		TRotator<T> Result;
		if (SingularityTest < -SingularityThreshold)
		{
			Result.Pitch = T(-90);
			Result.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
			Result.Roll = TRotator<T>::NormalizeAxis(-Result.Yaw - T(2) * FMath::Atan2(X, W) * RadToDeg);
		}
		else if (SingularityTest > SingularityThreshold)
		{
			Result.Pitch = T(90);
			Result.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
			Result.Roll = TRotator<T>::NormalizeAxis(Result.Yaw - T(2) * FMath::Atan2(X, W) * RadToDeg);
		}
		else
		{
			Result.Pitch = FMath::Asin(T(2) * SingularityTest) * RadToDeg;
			Result.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
			Result.Roll = FMath::Atan2(T(-2) * (W * X + Y * Z), T(1) - T(2) * (X * X + Y * Y)) * RadToDeg;
		}
		return Result;
	}
}
