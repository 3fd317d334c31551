#pragma once

#include "GenericPlatform/GenericPlatformHttp.h"

using FPlatformHttp = FGenericPlatformHttp;
