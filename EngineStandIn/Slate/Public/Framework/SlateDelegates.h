// Delegate types that Slate widgets' events use.
#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Types/SlateEnums.h"

// Declares the callback signatures that widget events share. A forward declaration of SWidget is
// enough here, because the signatures pass it only through shared pointers.
class SWidget;
class ITableRow;
class STableViewBase;

DECLARE_DELEGATE_RetVal(FReply, FOnClicked);
DECLARE_DELEGATE_OneParam(FOnBooleanValueChanged, bool);
DECLARE_DELEGATE_OneParam(FOnFloatValueChanged, float);
DECLARE_DELEGATE_TwoParams(FOnFloatValueCommitted, float, ETextCommit::Type);
DECLARE_DELEGATE_OneParam(FOnTextChanged, const FText&);
DECLARE_DELEGATE_TwoParams(FOnTextCommitted, const FText&, ETextCommit::Type);
DECLARE_DELEGATE_RetVal(TSharedRef<SWidget>, FOnGetContent);
// The result is a TSharedPtr, so a handler may answer null; FOnGetContent returns a TSharedRef and
// must supply a widget.
DECLARE_DELEGATE_RetVal(TSharedPtr<SWidget>, FOnContextMenuOpening);
DECLARE_DELEGATE(FOnComboBoxOpening);
DECLARE_DELEGATE(FOnComboBoxOpened);
DECLARE_DELEGATE_OneParam(FOnIsOpenChanged, bool);
DECLARE_DELEGATE_OneParam(FOnCheckStateChanged, ECheckBoxState);
