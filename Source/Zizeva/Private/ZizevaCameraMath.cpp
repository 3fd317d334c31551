#include "ZizevaCameraMath.h"

namespace ZizevaCameraMath
{
	namespace
	{
		constexpr double MetresPerCentimetre = 0.01;
		constexpr double SquareMetresPerSquareCentimetre = 0.0001;
		constexpr double DegreesPerRadian = 57.29577951308232;
		constexpr double TurnDegreesLimit = 5.0;
		constexpr double TravelMetresLimit = 0.5;

		/** An angle difference wrapped into (-180, 180]. */
		double WrapDegrees(double Difference)
		{
			double Wrapped = FMath::Fmod(Difference, 360.0);
			if (!(Wrapped >= 0.0))
			{
				Wrapped += 360.0;
			}
			if (Wrapped > 180.0)
			{
				Wrapped -= 360.0;
			}
			return Wrapped;
		}
	}

	FZizevaCameraDelta ComputeDelta(const FVector& StartLocation, const FRotator& StartRotation,
		const FVector& EndLocation, const FRotator& EndRotation)
	{
		const FVector Offset = EndLocation - StartLocation;

		// Directions in the horizontal plane of the start yaw: the start pitch and roll play no part.
		const FVector Forward = FRotator(0.0, StartRotation.Yaw, 0.0).Vector();
		const FVector Right = FRotator(0.0, StartRotation.Yaw + 90.0, 0.0).Vector();
		const FVector OffsetMetres = Offset * MetresPerCentimetre;

		FZizevaCameraDelta Delta;
		Delta.DollyM = static_cast<float>(OffsetMetres | Forward);
		Delta.TruckM = static_cast<float>(OffsetMetres | Right);
		Delta.CraneM = static_cast<float>(OffsetMetres.Z);
		Delta.PanDeg = static_cast<float>(WrapDegrees(EndRotation.Yaw - StartRotation.Yaw));
		Delta.TiltDeg = static_cast<float>(WrapDegrees(EndRotation.Pitch - StartRotation.Pitch));
		Delta.RollDeg = static_cast<float>(WrapDegrees(EndRotation.Roll - StartRotation.Roll));
		Delta.TranslationM = static_cast<float>(FMath::Sqrt((Offset.X * Offset.X + Offset.Y * Offset.Y + Offset.Z * Offset.Z) * SquareMetresPerSquareCentimetre));

		// The angle of the relative rotation, whatever the signs of the two quaternions: cos(angle) = 2w² - 1.
		const double W = StartRotation.Quaternion() | EndRotation.Quaternion();
		double Cosine = 2.0 * W * W - 1.0;
		if (!(Cosine >= -1.0))
		{
			Cosine = -1.0;
		}
		if (Cosine > 1.0)
		{
			Cosine = 1.0;
		}
		Delta.RotationDeg = static_cast<float>(FMath::Acos(Cosine) * DegreesPerRadian);
		return Delta;
	}

	FString MotionFor(const FZizevaCameraDelta& Delta)
	{
		const bool bTurning = !(Delta.RotationDeg <= TurnDegreesLimit);
		if (Delta.TranslationM <= TravelMetresLimit)
		{
			return bTurning ? TEXT("pan") : TEXT("static");
		}
		return bTurning ? TEXT("orbit") : TEXT("dolly");
	}
}
