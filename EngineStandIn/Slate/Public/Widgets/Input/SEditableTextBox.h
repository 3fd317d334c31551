// SEditableTextBox: an editable text inside a bordered box; focusing the box focuses its text.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Layout/SBorder.h"

// Puts a border around one SEditableText and passes text, hint and read-only state through to it.
// The inner widget owns that state, so the box keeps no second copy that could drift from it; only
// the error text and the minimum width are stored here. The forwarding methods use the inner
// widget without a null check, so Construct has to run before them.
class SLATE_API SEditableTextBox : public SBorder
{
public:
	SLATE_BEGIN_ARGS(SEditableTextBox)
		: _Style(&FEditableTextBoxStyle::GetDefault())
		, _Text()
		, _HintText()
		, _IsReadOnly(false)
		, _IsPassword(false)
		, _IsCaretMovedWhenGainFocus(true)
		, _SelectAllTextWhenFocused(false)
		, _RevertTextOnEscape(false)
		, _ClearKeyboardFocusOnCommit(true)
		, _SelectAllTextOnCommit(false)
		, _MinDesiredWidth(0.0f)
		{}
		SLATE_STYLE_ARGUMENT(FEditableTextBoxStyle, Style)
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(bool, IsReadOnly)
		SLATE_ATTRIBUTE(bool, IsPassword)
		SLATE_ATTRIBUTE(bool, IsCaretMovedWhenGainFocus)
		SLATE_ATTRIBUTE(bool, SelectAllTextWhenFocused)
		SLATE_ATTRIBUTE(bool, RevertTextOnEscape)
		SLATE_ATTRIBUTE(bool, ClearKeyboardFocusOnCommit)
		SLATE_ATTRIBUTE(bool, SelectAllTextOnCommit)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(ETextJustify::Type, Justification)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
		SLATE_EVENT(FOnKeyDown, OnKeyDownHandler)
	SLATE_END_ARGS()

	SEditableTextBox();
	void Construct(const FArguments& InArgs);

	FText GetText() const { return EditableText->GetText(); }
	// The attribute is handed on whole rather than read here, so a bound text stays bound in the
	// inner widget.
	void SetText(const TAttribute<FText>& InNewText) { EditableText->SetText(InNewText); }
	FText GetHintText() const { return EditableText->GetHintText(); }
	void SetHintText(const TAttribute<FText>& InHintText) { EditableText->SetHintText(InHintText); }
	// A bound attribute is evaluated by the inner text whenever it is asked, so the read-only
	// state can change without another call.
	void SetIsReadOnly(TAttribute<bool> InIsReadOnly) { EditableText->SetIsReadOnly(MoveTemp(InIsReadOnly)); }
	// An empty text clears the error. There is no separate flag: HasError tests this text, so the
	// two cannot disagree.
	void SetError(const FText& InError) { ErrorText = InError; }
	FText GetError() const { return ErrorText; }
	bool HasError() const { return !ErrorText.IsEmpty(); }
	void SelectAllText() {}
	/** The editable text inside the box. */
	TSharedRef<SEditableText> GetEditableText() const { return EditableText.ToSharedRef(); }
	// Evaluates the attribute on each call, so a bound width may differ between two calls.
	float GetMinDesiredWidth() const { return MinDesiredWidth.Get(); }

	// The box must accept focus itself, or OnFocusReceived would have no focus to pass on to the
	// text inside.
	virtual bool SupportsKeyboardFocus() const override { return true; }
	virtual FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) override;
	virtual bool IsInteractable() const override { return IsEnabled(); }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;

	/** Builds the box around an editable text made from the arguments. */
	void ConstructBox(const FArguments& InArgs);

	// GetEditableText converts this pointer with ToSharedRef, which requires it to be non-null.
	TSharedPtr<SEditableText> EditableText;
	TAttribute<float> MinDesiredWidth;
	FText ErrorText;
};
