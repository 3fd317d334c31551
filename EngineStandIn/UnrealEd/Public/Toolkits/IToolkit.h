// How an asset editor is hosted.
#pragma once

#include "CoreMinimal.h"

class IToolkitHost;

namespace EToolkitMode
{
	enum Type
	{
		/** A window of its own. */
		Standalone,
		/** Inside the level editor. */
		WorldCentric
	};
}
