// Compiles on Linux, where the stand-in's TCHAR is char16_t; on Windows TEXT() makes wchar_t text, which a char16_t
// pointer does not take. Common code (no Windows condition anywhere), as most of the plugin is.
#include "CoreMinimal.h"

const char16_t* TitleForTheCheck()
{
	return TEXT("Zizeva"); // refused: wchar_t text
}
