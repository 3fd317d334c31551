// A menu pushed with FSlateApplication::PushMenu: its content, its window and its dismissal.
#pragma once

#include "CoreMinimal.h"
#include "Input/PopupMethodReply.h"
#include "Types/SlateEnums.h"

class IMenu;
class SWidget;
class SWindow;

class IMenu
{
public:
	DECLARE_EVENT_OneParam(IMenu, FOnMenuDismissed, TSharedRef<IMenu>);

	virtual ~IMenu() = default;

	virtual EPopupMethod GetPopupMethod() const = 0;
	virtual TSharedPtr<SWindow> GetParentWindow() const = 0;
	virtual TSharedPtr<SWindow> GetOwnedWindow() const = 0;
	virtual TSharedPtr<SWidget> GetContent() const = 0;
	virtual FOnMenuDismissed& GetOnMenuDismissed() = 0;
	/** Closes the menu and the menus opened from it. */
	virtual void Dismiss() = 0;
	virtual bool UsingApplicationMenuStack() const = 0;
};
