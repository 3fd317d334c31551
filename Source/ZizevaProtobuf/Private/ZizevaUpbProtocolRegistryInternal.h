// Module-internal services of the descriptor pool.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaUpbProtocolRegistry.h"

/** A copy of the registered files in order of addition, taken under the pool's lock; empty when there is no pool. */
TArray<const FZizevaFileDef*> ZizevaProtobuf_GetRegisteredFiles();

/** Grows by one each time the pool is freed: what was built from the pool before is stale once it changes. */
uint32 ZizevaProtobuf_PoolGeneration();
