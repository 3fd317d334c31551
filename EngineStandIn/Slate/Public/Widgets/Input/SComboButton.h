// SComboButton: a button that opens a drop-down menu (its menu anchor) on click.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateTypes.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SMenuAnchor.h"

// Adds a clickable button to a menu anchor. The inherited anchor holds the open state, the menu
// content and its placement, while this class holds the button and turns its click into a call
// that opens or closes the menu. Callers can also drive the menu directly through SetIsOpen.
class SLATE_API SComboButton : public SMenuAnchor
{
public:
	SLATE_BEGIN_ARGS(SComboButton)
		: _ComboButtonStyle(&FComboButtonStyle::GetDefault())
		, _ButtonStyle(nullptr)
		, _ButtonContent()
		, _MenuContent()
		, _IsFocusable(true)
		, _HasDownArrow(true)
		, _ContentPadding(FMargin(5.0f))
		, _MenuPlacement(MenuPlacement_ComboBox)
		, _HAlign(HAlign_Fill)
		, _VAlign(VAlign_Center)
		, _CollapseMenuOnParentFocus(false)
		{}
		SLATE_STYLE_ARGUMENT(FComboButtonStyle, ComboButtonStyle)
		SLATE_STYLE_ARGUMENT(FButtonStyle, ButtonStyle)
		SLATE_NAMED_SLOT(FArguments, ButtonContent)
		SLATE_NAMED_SLOT(FArguments, MenuContent)
		SLATE_EVENT(FOnGetContent, OnGetMenuContent)
		SLATE_EVENT(FOnIsOpenChanged, OnMenuOpenChanged)
		SLATE_EVENT(FOnComboBoxOpened, OnComboBoxOpened)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_ARGUMENT(bool, HasDownArrow)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(FSlateColor, ButtonColorAndOpacity)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_ATTRIBUTE(EMenuPlacement, MenuPlacement)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ARGUMENT(TOptional<EPopupMethod>, Method)
		SLATE_ARGUMENT(bool, CollapseMenuOnParentFocus)
	SLATE_END_ARGS()

	SComboButton();
	void Construct(const FArguments& InArgs);

	// The base method has the same name, so the qualified call is needed: an unqualified one would
	// call this method again without end. OnGetMenuContent is left as it is, and a bound delegate
	// still supplies the content at the next opening.
	void SetMenuContent(TSharedRef<SWidget> InMenuContent) { SMenuAnchor::SetMenuContent(InMenuContent); }
	// Takes effect at the next opening, since that is when the content is built; a menu already
	// open keeps what it shows.
	void SetOnGetMenuContent(FOnGetContent InOnGetMenuContent) { OnGetMenuContent = InOnGetMenuContent; }
	void SetButtonContent(TSharedRef<SWidget> InButtonContent);
	/** The button inside the combo. */
	TSharedPtr<SButton> GetButton() const { return Button; }

	// Default arguments are chosen by the static type of the caller's pointer, so these must stay
	// equal to those of SMenuAnchor::SetIsOpen.
	virtual void SetIsOpen(bool InIsOpen, const bool bFocusMenu = true, const int32 FocusUserIndex = 0) override;

protected:
	/** The button's click: toggles the menu. */
	FReply OnButtonClicked();

	TSharedPtr<SButton> Button;
	TSharedPtr<SWidget> ButtonContentHolder;
	FOnComboBoxOpened OnComboBoxOpened;
};
