// Calls an engine function whose name Windows defines as a macro that the engine's Windows wrapper undoes: alone,
// before or after a file that includes the Windows headers in a unity file, it compiles.
#include "CoreMinimal.h"
#include "Engine/Texture2D.h"

void RefreshForTheCheck(UTexture2D* Texture)
{
	Texture->UpdateResource();
}
