// How a popup is shown: in a window of its own or inside the current window.
#pragma once

#include "CoreMinimal.h"

enum class EPopupMethod : uint8
{
	CreateNewWindow,
	UseCurrentWindow,
};
