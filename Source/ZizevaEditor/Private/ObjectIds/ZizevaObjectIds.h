// Object ids: the rules the capture facts and the subject test share with the gathering of objects.
#pragma once

#include "CoreMinimal.h"

class AActor;

namespace ZizevaObjectIds
{
	/** The facing word of a yaw (degrees) by its absolute value: up to 30 "front", up to 60 "three-quarter",
	 *  up to 120 "side", beyond "back". */
	const TCHAR* FacingName(float Yaw);

	/**
	 * The environment group of an actor from the first class of its chain (its class, then each super class)
	 * that names one: "Landscape", "Foliage", "HLOD" or "PCG". A brush class ends the walk with no group and
	 * sets bOutIsBrush. Empty, with bOutIsBrush false, for any other actor or none.
	 */
	FString EnvironmentGroupOf(const AActor* Actor, bool& bOutIsBrush);
}
