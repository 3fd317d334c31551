// Engine-wide enums of worlds and attachment.
#pragma once

#include "CoreMinimal.h"

namespace EWorldType
{
	enum Type
	{
		None,
		/** A game world (standalone game). */
		Game,
		/** The world being edited. */
		Editor,
		/** A Play In Editor world. */
		PIE,
		EditorPreview,
		GamePreview,
		GameRPC,
		Inactive,
	};
}
