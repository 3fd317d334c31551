// Sending pictures to the service, and what the sends report about the editor.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaSend
{
	/**
	 * The level the user works in, as sends, syncs and link notes report it: the name of the package holding
	 * the editor world's persistent level (the world's own package without one), e.g. "/Game/Maps/Main"; empty
	 * without an editor or an editor world.
	 */
	FString GetLevelName();
}
