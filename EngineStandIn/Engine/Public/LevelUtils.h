// FLevelUtils: the lock and visibility of levels.
#pragma once

#include "CoreMinimal.h"

class AActor;
class ULevel;

class ENGINE_API FLevelUtils
{
public:
	/** Whether the level is locked against edits (false for null). */
	static bool IsLevelLocked(ULevel* Level);
	/** Whether the actor's level is locked (false for an actor outside a level). */
	static bool IsLevelLocked(AActor* Actor);
	/** Locks or unlocks the level. */
	static void ToggleLevelLock(ULevel* Level);
	static bool IsLevelVisible(const ULevel* Level);
};
