/*
 * Turns two raw facts about an actor into fixed words: a yaw angle into a facing, and a class
 * ancestry into an environment group. Neither function keeps state between calls beyond the
 * constant name tables.
 */
#include "ObjectIds/ZizevaObjectIds.h"

#include "GameFramework/Actor.h"

namespace ZizevaObjectIds
{
	const TCHAR* FacingName(float Yaw)
	{
		// The sign is dropped, so -45 and 45 both read "three-quarter".
		const float Angle = FMath::Abs(Yaw);
		if (Angle <= 30.0f)
		{
			return TEXT("front");
		}
		if (Angle <= 60.0f)
		{
			return TEXT("three-quarter");
		}
		if (Angle <= 120.0f)
		{
			return TEXT("side");
		}
		return TEXT("back");
	}

	FString EnvironmentGroupOf(const AActor* Actor, bool& bOutIsBrush)
	{
		bOutIsBrush = false;
		if (!Actor)
		{
			return FString();
		}
		// Names compare without regard to case; comparing names spares a text per class of every actor drawn.
		static const FName Brush(TEXT("Brush"));
		static const TPair<FName, const TCHAR*> Groups[] = {
			{FName(TEXT("LandscapeProxy")), TEXT("Landscape")},
			{FName(TEXT("InstancedFoliageActor")), TEXT("Foliage")},
			{FName(TEXT("WorldPartitionHLOD")), TEXT("HLOD")},
			{FName(TEXT("PCGPartitionActor")), TEXT("PCG")},
		};
		// The walk starts at the most derived class, so a subclass of a listed class is still
		// recognised through its ancestor.
		for (const UClass* Class = Actor->GetClass(); Class; Class = Class->GetSuperClass())
		{
			const FName Name = Class->GetFName();
			if (Name == Brush)
			{
				bOutIsBrush = true;
				return FString();
			}
			for (const TPair<FName, const TCHAR*>& Group : Groups)
			{
				if (Name == Group.Key)
				{
					return Group.Value;
				}
			}
		}
		return FString();
	}
}
