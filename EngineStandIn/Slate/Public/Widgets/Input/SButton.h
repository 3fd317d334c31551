// SButton: a clickable border around its content (or a text). A left press captures the mouse; a release
// over the button while it is enabled runs OnClicked.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Styling/SlateTypes.h"
#include "Widgets/Layout/SBorder.h"

// Adds a pressed flag, a style and click, press and hover delegates to the border it derives from,
// which keeps the padding. The mouse overrides cover a whole press, from button down to release or
// lost capture, and ExecuteOnClick turns the bound handler's answer into the input reply. The
// style is shared by pointer, while the delegates belong to each button.
class SLATE_API SButton : public SBorder
{
public:
	// The default padding is 4 at the left and right and 2 at the top and bottom, so it adds 8 to
	// the width and 4 to the height around the content.
	SLATE_BEGIN_ARGS(SButton)
		: _Content()
		, _ButtonStyle(&FButtonStyle::GetDefault())
		, _TextStyle(&FTextBlockStyle::GetDefault())
		, _HAlign(HAlign_Fill)
		, _VAlign(VAlign_Fill)
		, _ContentPadding(FMargin(4.0f, 2.0f))
		, _Text()
		, _ClickMethod(0)
		, _IsFocusable(true)
		, _ButtonColorAndOpacity(FLinearColor::White)
		, _ForegroundColor(FSlateColor::UseStyle())
		{}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_STYLE_ARGUMENT(FButtonStyle, ButtonStyle)
		SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_EVENT(FOnClicked, OnClicked)
		SLATE_EVENT(FSimpleDelegate, OnPressed)
		SLATE_EVENT(FSimpleDelegate, OnReleased)
		SLATE_EVENT(FSimpleDelegate, OnHovered)
		SLATE_EVENT(FSimpleDelegate, OnUnhovered)
		SLATE_ARGUMENT(uint8, ClickMethod)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_ATTRIBUTE(FSlateColor, ButtonColorAndOpacity)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(FVector2D, DesiredSizeScale)
		SLATE_ATTRIBUTE(FVector2D, ContentScale)
	SLATE_END_ARGS()

	SButton();
	void Construct(const FArguments& InArgs);

	// Null selects the default style, so this setter never leaves Style null. The style is not
	// copied: it must outlive the button or be replaced first.
	void SetButtonStyle(const FButtonStyle* InButtonStyle) { Style = InButtonStyle != nullptr ? InButtonStyle : &FButtonStyle::GetDefault(); }
	const FButtonStyle* GetButtonStyle() const { return Style; }
	void SetContentPadding(TAttribute<FMargin> InContentPadding) { SetPadding(MoveTemp(InContentPadding)); }
	// Replaces the earlier handler instead of adding to it. An unbound delegate removes it, after
	// which ExecuteOnClick answers unhandled.
	void SetOnClicked(FOnClicked InOnClicked) { OnClicked = MoveTemp(InOnClicked); }
	bool IsPressed() const { return bIsPressed; }

	// Depends on the focus flag alone, whereas IsInteractable follows the enabled state.
	virtual bool SupportsKeyboardFocus() const override { return bIsFocusable; }
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) override;
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	// Capture can be taken away without a button release, so a press has this second way to end.
	virtual void OnMouseCaptureLost(const FCaptureLostEvent& CaptureLostEvent) override;
	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	virtual bool IsInteractable() const override { return IsEnabled(); }

protected:
	/** Runs OnClicked (when bound) and answers its reply; unhandled when unbound. */
	FReply ExecuteOnClick();

	// Starts at the default style, so GetButtonStyle has something to return even before Construct
	// runs.
	const FButtonStyle* Style = &FButtonStyle::GetDefault();
	FOnClicked OnClicked;
	FSimpleDelegate OnPressed;
	FSimpleDelegate OnReleased;
	FSimpleDelegate OnHovered;
	FSimpleDelegate OnUnhovered;
	bool bIsFocusable = true;
	bool bIsPressed = false;
};
