// The render hardware interface: here a CPU model whose textures are byte buffers.
#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"
#include "RHITypes.h"

/** The most capable shader platform of the running renderer. */
extern RHI_API EShaderPlatform GMaxRHIShaderPlatform;
