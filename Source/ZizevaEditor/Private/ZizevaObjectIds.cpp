#include "ZizevaObjectIds.h"

#include "GameFramework/Actor.h"

namespace ZizevaObjectIds
{
	const TCHAR* FacingName(float Yaw)
	{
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
		static const TCHAR* const Groups[][2] = {
			{TEXT("LandscapeProxy"), TEXT("Landscape")},
			{TEXT("InstancedFoliageActor"), TEXT("Foliage")},
			{TEXT("WorldPartitionHLOD"), TEXT("HLOD")},
			{TEXT("PCGPartitionActor"), TEXT("PCG")},
		};
		for (const UClass* Class = Actor->GetClass(); Class; Class = Class->GetSuperClass())
		{
			const FString Name = Class->GetName();
			if (Name.Equals(TEXT("Brush"), ESearchCase::IgnoreCase))
			{
				bOutIsBrush = true;
				return FString();
			}
			for (const auto& Group : Groups)
			{
				if (Name.Equals(Group[0], ESearchCase::IgnoreCase))
				{
					return Group[1];
				}
			}
		}
		return FString();
	}
}
