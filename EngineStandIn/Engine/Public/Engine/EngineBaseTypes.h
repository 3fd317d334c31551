// What a world tick updates.
#pragma once

#include "CoreMinimal.h"

enum ELevelTick
{
	/** Time only. */
	LEVELTICK_TimeOnly = 0,
	/** Time and viewports. */
	LEVELTICK_ViewportsOnly = 1,
	/** Everything. */
	LEVELTICK_All = 2,
	/** Delta time is zero, still ticks. */
	LEVELTICK_PauseTick = 3,
};
