// The renderer's console variables that plugin code reads or sets.
#include "HAL/IConsoleManager.h"

namespace
{
	FAutoConsoleVariable CVarCustomDepth(
		TEXT("r.CustomDepth"),
		1,
		TEXT("0: custom depth off; 1: custom depth on demand; 2: custom depth always; 3: custom depth with stencil on demand."),
		ECVF_RenderThreadSafe);
}
