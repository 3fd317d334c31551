// The protobuf module's general log category (the traffic console writes to it).
#pragma once

#include "CoreMinimal.h"

ZIZEVAPROTOBUF_API DECLARE_LOG_CATEGORY_EXTERN(LogZizevaProtobuf, Log, All);
