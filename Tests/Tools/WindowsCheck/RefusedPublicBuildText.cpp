// Compiles on Linux in both builds, where the stand-in's TCHAR is char16_t, and for Windows in the build that is
// not public; only the public build's branch hands TEXT()'s wchar_t text to a char16_t pointer.
#include "CoreMinimal.h"

const char16_t* EnvironmentForTheCheck()
{
#if ZIZEVA_PUBLIC_BUILD
	return TEXT("Production"); // refused: wchar_t text
#else
	return u"Staging";
#endif
}
