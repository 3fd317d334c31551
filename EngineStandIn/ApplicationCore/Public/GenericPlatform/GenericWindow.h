// FGenericWindow: the platform window behind a Slate window. The headless model has no platform windows; the
// Slate application gives each window it shows one of these, so that code can tell shown windows apart.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericWindowDefinition.h"

class FGenericWindow
{
public:
	virtual ~FGenericWindow() = default;
};
