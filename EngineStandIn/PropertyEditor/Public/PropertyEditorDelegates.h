// The delegates a details panel calls to make a class's customisation.
#pragma once

#include "CoreMinimal.h"

class IDetailCustomization;

DECLARE_DELEGATE_RetVal(TSharedRef<IDetailCustomization>, FOnGetDetailCustomizationInstance);
