// SMenuAnchor: a widget that opens a menu next to itself. Opening takes the menu content (made anew by
// OnGetMenuContent when bound) and pushes it as a menu of the Slate application; the anchor is open until
// that menu is dismissed.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Application/IMenu.h"
#include "Framework/SlateDelegates.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SLATE_API SMenuAnchor : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SMenuAnchor)
		: _Content()
		, _MenuContent()
		, _Placement(MenuPlacement_BelowAnchor)
		, _FitInWindow(true)
		, _UseApplicationMenuStack(true)
		, _IsCollapsedByParent(false)
		{}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(TSharedPtr<SWidget>, MenuContent)
		SLATE_EVENT(FOnGetContent, OnGetMenuContent)
		SLATE_EVENT(FOnIsOpenChanged, OnMenuOpenChanged)
		SLATE_ATTRIBUTE(EMenuPlacement, Placement)
		SLATE_ARGUMENT(bool, FitInWindow)
		SLATE_ARGUMENT(TOptional<EPopupMethod>, Method)
		SLATE_ARGUMENT(bool, UseApplicationMenuStack)
		SLATE_ARGUMENT(bool, IsCollapsedByParent)
	SLATE_END_ARGS()

	SMenuAnchor();
	virtual ~SMenuAnchor() override;
	void Construct(const FArguments& InArgs);

	/** Opens or closes the menu; opening builds its content now. */
	virtual void SetIsOpen(bool InIsOpen, const bool bFocusMenu = true, const int32 FocusUserIndex = 0);
	bool IsOpen() const;
	/** Whether a click on the anchor should open it (it is closed). */
	bool ShouldOpenDueToClick() const { return !IsOpen(); }
	void SetMenuContent(TSharedRef<SWidget> InMenuContent) { MenuContent = InMenuContent; }
	void SetContent(TSharedRef<SWidget> InContent) { ChildSlot.AttachWidget(InContent); }
	/** The open menu, or null. */
	TSharedPtr<IMenu> GetOpenMenu() const { return OpenMenu.Pin(); }
	/** The window the open menu shows in: its own window, or the anchor's window for a menu drawn inside
	 *  the current window; null while closed. */
	TSharedPtr<SWindow> GetMenuWindow() const;
	EMenuPlacement GetMenuPlacement() const { return Placement.Get(); }

protected:
	TSharedPtr<SWidget> MenuContent;
	FOnGetContent OnGetMenuContent;
	FOnIsOpenChanged OnMenuOpenChanged;
	TAttribute<EMenuPlacement> Placement;
	TOptional<EPopupMethod> Method;
	TWeakPtr<IMenu> OpenMenu;
	bool bIsCollapsedByParent = false;

private:
	void HandleMenuDismissed(TSharedRef<IMenu> InMenu);
};
