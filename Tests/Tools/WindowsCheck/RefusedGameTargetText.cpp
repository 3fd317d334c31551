// Compiles on Linux for the editor and for a game, and for Windows in the editor; only a game target's branch
// (no editor code) hands TEXT()'s wchar_t text to a char16_t pointer. An editor module is never built for a game.
#include "CoreMinimal.h"

const char16_t* HostForTheCheck()
{
#if !WITH_EDITOR
	return TEXT("Game"); // refused: wchar_t text
#else
	return u"Editor";
#endif
}
