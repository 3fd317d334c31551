// What generated headers need beyond the markup: objects, classes and properties.
#pragma once

#include "UObject/ObjectMacros.h"
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"
#include "UObject/ObjectPtr.h"
