// The renderer's console variables that plugin code reads or sets.
#include "HAL/IConsoleManager.h"

namespace
{
	FAutoConsoleVariable CVarCustomDepth(
		TEXT("r.CustomDepth"),
		1,
		TEXT("0: custom depth off; 1: custom depth on demand; 2: custom depth always; 3: custom depth with stencil on demand."),
		ECVF_RenderThreadSafe);

	FAutoConsoleVariable CVarAntiAliasingMethod(
		TEXT("r.AntiAliasingMethod"),
		4,
		TEXT("0: none; 1: FXAA; 2: temporal AA; 3: MSAA; 4: TSR."),
		ECVF_RenderThreadSafe);

	FAutoConsoleVariable CVarTemporalAACurrentFrameWeight(
		TEXT("r.TemporalAACurrentFrameWeight"),
		0.04f,
		TEXT("Weight of the current frame in the temporal AA history blend."),
		ECVF_RenderThreadSafe);

	FAutoConsoleVariable CVarSubsurfaceScattering(
		TEXT("r.SubsurfaceScattering"),
		1,
		TEXT("0: subsurface scattering off; 1: on."),
		ECVF_RenderThreadSafe);
}
