// How a platform window is made: the kinds of transparency a window can ask for.
#pragma once

#include "CoreTypes.h"

enum EWindowTransparency
{
	/** The window is opaque. */
	None,
	/** The whole window has one opacity. */
	PerWindow,
	/** Each pixel's alpha counts, on top of the window's opacity. */
	PerPixel,
};
