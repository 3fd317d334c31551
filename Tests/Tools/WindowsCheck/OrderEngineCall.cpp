// Calls an engine function whose name Windows defines as a macro that the engine's Windows wrapper leaves defined.
// Alone, or before a file that includes the Windows headers in a unity file, it compiles; after one that leaves the
// macro defined it does not.
#include "CoreMinimal.h"
#include "Engine/Texture2D.h"

void RefreshForTheCheck(UTexture2D* Texture)
{
	Texture->UpdateResource(); // refused: UpdateResourceW
}
