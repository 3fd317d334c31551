// FEnumProperty lives with the other properties.
#pragma once

#include "UObject/UnrealType.h"
