// SCheckBox: a check box or toggle button. A click toggles: Checked becomes Unchecked, Unchecked and
// Undetermined become Checked; OnCheckStateChanged gets the new state. With IsChecked bound, the shown
// state is read from it; otherwise the box keeps its own.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

// Keeps the check state in a single attribute, which is either a plain value or bound to the
// owner's data, and reads it afresh for each query. Mouse and key overrides lead to a toggle, and
// the delegate reports the new state to the owner. The pressed flag is separate from the check
// state, so a press can be abandoned without changing what is checked.
class SLATE_API SCheckBox : public SCompoundWidget
{
public:
	// Type is optional and starts unset, which lets a caller's explicit choice be told apart from
	// no choice. IsChecked starts as a plain value, not a binding.
	SLATE_BEGIN_ARGS(SCheckBox)
		: _Content()
		, _Style(&FCheckBoxStyle::GetDefault())
		, _Type()
		, _IsChecked(ECheckBoxState::Unchecked)
		, _HAlign(HAlign_Fill)
		, _IsFocusable(true)
		{}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_STYLE_ARGUMENT(FCheckBoxStyle, Style)
		SLATE_ARGUMENT(TOptional<ESlateCheckBoxType>, Type)
		SLATE_EVENT(FOnCheckStateChanged, OnCheckStateChanged)
		SLATE_ATTRIBUTE(ECheckBoxState, IsChecked)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_EVENT(FOnGetContent, OnGetMenuContent)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
	SLATE_END_ARGS()

	SCheckBox();
	void Construct(const FArguments& InArgs);

	ECheckBoxState GetCheckedState() const { return IsCheckboxChecked.Get(); }
	// Undetermined gives false here, the same as Unchecked; use GetCheckedState where the two must
	// be told apart.
	bool IsChecked() const { return GetCheckedState() == ECheckBoxState::Checked; }
	/** Toggles as a click does. */
	void ToggleCheckedState();
	// Replaces the whole attribute, so passing a plain value drops an earlier binding.
	// OnCheckStateChanged does not run from here, so a caller can set the state without hearing
	// its own change.
	void SetIsChecked(TAttribute<ECheckBoxState> InIsChecked) { IsCheckboxChecked = MoveTemp(InIsChecked); }
	const FCheckBoxStyle* GetStyle() const { return Style; }
	// Null selects the default style. The pointer is kept without a copy, so the style must live
	// as long as the box uses it.
	void SetStyle(const FCheckBoxStyle* InStyle) { Style = InStyle != nullptr ? InStyle : &FCheckBoxStyle::GetDefault(); }
	ESlateCheckBoxType GetCheckBoxType() const { return CheckBoxType; }

	virtual bool SupportsKeyboardFocus() const override { return bIsFocusable; }
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) override;
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	// Only the press is forgotten; the check state stays as it was and no event runs.
	virtual void OnMouseCaptureLost(const FCaptureLostEvent& CaptureLostEvent) override { bIsPressed = false; }
	virtual bool IsInteractable() const override { return IsEnabled(); }

protected:
	const FCheckBoxStyle* Style = &FCheckBoxStyle::GetDefault();
	ESlateCheckBoxType CheckBoxType = ESlateCheckBoxType::CheckBox;
	TAttribute<ECheckBoxState> IsCheckboxChecked;
	FOnCheckStateChanged OnCheckStateChanged;
	bool bIsFocusable = true;
	bool bIsPressed = false;
};
