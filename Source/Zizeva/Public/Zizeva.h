// The runtime module's shared header: its general log category. The API holder's static members
// (FZizevaApi::PluginHeader, DefaultDeadline, RealtimeUrlFor) are in ZizevaApi.h.
#pragma once

#include "CoreMinimal.h"
#include "Logging/LogMacros.h"

ZIZEVA_API DECLARE_LOG_CATEGORY_EXTERN(LogZizeva, Log, All);
