// How the camera moves across a marker, measured between its pose at the marker's start and at its end, and the
// one word that names the move.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaCameraMath
{
	/** The camera move between two poses; all zero when default-constructed. */
	struct FZizevaCameraDelta
	{
		/** Metres along the start yaw's horizontal forward direction (positive forward). */
		float DollyM = 0.0f;
		/** Metres along the start yaw's horizontal right direction (positive right). */
		float TruckM = 0.0f;
		/** Metres of height change (positive up). */
		float CraneM = 0.0f;
		/** Degrees of yaw change, wrapped into (-180, 180]. */
		float PanDeg = 0.0f;
		/** Degrees of pitch change, wrapped into (-180, 180]. */
		float TiltDeg = 0.0f;
		/** Degrees of roll change, wrapped into (-180, 180]. */
		float RollDeg = 0.0f;
		/** Metres between the two locations. */
		float TranslationM = 0.0f;
		/** Degrees of the rotation from the start orientation to the end orientation, 0 to 180. */
		float RotationDeg = 0.0f;
	};

	/** Locations in centimetres, rotations in degrees. */
	ZIZEVA_API FZizevaCameraDelta ComputeDelta(const FVector& StartLocation, const FRotator& StartRotation,
		const FVector& EndLocation, const FRotator& EndRotation);

	/** "static", "pan", "dolly" or "orbit": turning means more than 5 degrees, travelling more than half a metre. */
	ZIZEVA_API FString MotionFor(const FZizevaCameraDelta& Delta);
}
