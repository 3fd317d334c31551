// The Centrifuge client's log category.
#pragma once

#include "CoreMinimal.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaCentrifuge, Log, All);
