// The application services of this platform.
#pragma once

#include "GenericPlatform/GenericPlatformApplicationMisc.h"

typedef FGenericPlatformApplicationMisc FPlatformApplicationMisc;
