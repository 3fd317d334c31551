/*
 * Builds, measures, paints and handles input for a set of Slate widgets: text, buttons, check
 * boxes, editable text, menus, progress indicators, tree expanders and table headers. Construct
 * copies the declared arguments into members and assembles child widgets, and later input handlers
 * change that state and report it through delegates. Composite widgets reuse simpler ones: the
 * search box configures a text box, which wraps an editable text in a border, and the combo button
 * places a button inside a menu anchor. Values held as attributes are read when needed, so a bound
 * attribute stays owned by whoever bound it. Style structs are mostly held by pointer and must
 * outlive the widgets using them.
 */
#include "Fonts/FontMeasure.h"
#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Images/SThrobber.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMenuAnchor.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SExpanderArrow.h"
#include "Widgets/Views/SHeaderRow.h"
#include "Widgets/Views/STableViewBase.h"

namespace
{
	// Gives the text widgets one way to measure strings whether or not an application with a
	// renderer is running. The initialized test comes first because Get() is only meaningful once
	// the application exists.
	TSharedRef<FSlateFontMeasure> FontMeasure()
	{
		if (FSlateApplicationBase::IsInitialized() && FSlateApplicationBase::Get().GetRenderer() != nullptr)
		{
			return FSlateApplicationBase::Get().GetRenderer()->GetFontMeasureService();
		}
		// Constructed on the first call that finds no renderer, then reused by later calls of that
		// kind.
		static const FSlateRenderer Fallback;
		return Fallback.GetFontMeasureService();
	}
}

// STextBlock.

STextBlock::STextBlock()
{
}

void STextBlock::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	// The style is copied by value here, so unlike the button and check box styles below, the
	// caller's struct need not outlive the widget.
	TextStyle = InArgs._TextStyle != nullptr ? *InArgs._TextStyle : FTextBlockStyle::GetDefault();
	Font = InArgs._Font;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	HighlightText = InArgs._HighlightText;
	WrapTextAt = InArgs._WrapTextAt;
	AutoWrapText = InArgs._AutoWrapText;
	Margin = InArgs._Margin;
	Justification = InArgs._Justification;
	MinDesiredWidth = InArgs._MinDesiredWidth;
	OverflowPolicy = InArgs._OverflowPolicy;
}

// An explicitly set font wins over the style's. The choice is made on each call, so a bound font
// can change between measuring and painting.
FSlateFontInfo STextBlock::GetFont() const
{
	return Font.IsSet() ? Font.Get() : TextStyle.Font;
}

FSlateColor STextBlock::GetColorAndOpacity() const
{
	return ColorAndOpacity.IsSet() ? ColorAndOpacity.Get() : TextStyle.ColorAndOpacity;
}

// The minimum width applies to the text alone and the margin is added afterwards. Text measuring
// 40 by 12 with a minimum width of 100 and a margin of 5 on each side gives 110 by 22.
FVector2D STextBlock::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	const FVector2D TextSize = FontMeasure()->Measure(BoundText.Get(), GetFont());
	const FMargin TheMargin = Margin.Get();
	return FVector2D(FMath::Max(TextSize.X, double(MinDesiredWidth.Get())), TextSize.Y) + TheMargin.GetDesiredSize();
}

int32 STextBlock::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FMargin TheMargin = Margin.Get();
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	// Clamped at zero so that margins larger than the allotted space can't produce a negative
	// size. A 100 by 20 area with margins of 4 leaves 92 by 12, drawn from offset (4, 4).
	const FVector2D TextSize(FMath::Max(0.0, Size.X - TheMargin.Left - TheMargin.Right), FMath::Max(0.0, Size.Y - TheMargin.Top - TheMargin.Bottom));
	const ESlateDrawEffect Effects = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
	const FLinearColor Color = InWidgetStyle.GetColorAndOpacityTint() * GetColorAndOpacity().GetColor(InWidgetStyle);
	FSlateDrawElement::MakeText(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(TextSize, FSlateLayoutTransform(TheMargin.GetTopLeft())), BoundText.Get(),
		GetFont(), Effects, Color);
	return LayerId;
}

// SButton.

SButton::SButton()
{
}

void SButton::Construct(const FArguments& InArgs)
{
	// Only the pointer is kept, and the brush lambda below dereferences it on later reads, so the
	// style has to live as long as the button.
	Style = InArgs._ButtonStyle != nullptr ? InArgs._ButtonStyle : &FButtonStyle::GetDefault();
	OnClicked = InArgs._OnClicked;
	OnPressed = InArgs._OnPressed;
	OnReleased = InArgs._OnReleased;
	OnHovered = InArgs._OnHovered;
	OnUnhovered = InArgs._OnUnhovered;
	bIsFocusable = InArgs._IsFocusable;

	TSharedRef<SWidget> Content = InArgs._Content.Widget;
	// A set text replaces any content widget supplied in the same declaration.
	if (InArgs._Text.IsSet())
	{
		Content = SNew(STextBlock).Text(InArgs._Text).TextStyle(InArgs._TextStyle);
	}
	SBorder::Construct(SBorder::FArguments()
		.BorderImage(&Style->Normal)
		.BorderBackgroundColor(InArgs._ButtonColorAndOpacity)
		.ForegroundColor(InArgs._ForegroundColor)
		.Padding(InArgs._ContentPadding)
		.HAlign(InArgs._HAlign)
		.VAlign(InArgs._VAlign)
		[Content]);
	// Has to follow SBorder::Construct, which is handed the fixed Normal brush and would otherwise
	// replace this binding. Capturing this is tied to the widget's lifetime, because the attribute
	// is a member of the same widget. Disabled takes precedence, then pressed, then hovered.
	BorderImage = TAttribute<const FSlateBrush*>::CreateLambda([this]() {
		if (!IsEnabled())
		{
			return &Style->Disabled;
		}
		return bIsPressed ? &Style->Pressed : (IsHovered() ? &Style->Hovered : &Style->Normal);
	});
}

// Shared by mouse and keyboard activation. With no handler bound the click still counts as
// handled, so it doesn't travel on to parent widgets.
FReply SButton::ExecuteOnClick()
{
	if (OnClicked.IsBound())
	{
		return OnClicked.Execute();
	}
	return FReply::Handled();
}

FReply SButton::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	bIsPressed = true;
	OnPressed.ExecuteIfBound();
	// Capturing the mouse routes the matching release here even if the cursor has left the button,
	// which lets OnMouseButtonUp clear the pressed state.
	return FReply::Handled().CaptureMouse(AsShared());
}

// Slate reports the second press of a quick pair as a double click instead of a button down.
// Forwarding it lets two fast clicks produce two full press and release cycles.
FReply SButton::OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent)
{
	return OnMouseButtonDown(InMyGeometry, InMouseEvent);
}

// Completes a press begun in OnMouseButtonDown. OnReleased fires for a release that ends a press
// wherever the cursor is, while the click also needs the cursor over the button and the button
// still enabled, so dragging off before releasing cancels it.
FReply SButton::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	const bool bWasPressed = bIsPressed;
	// Cleared before any delegate runs, so a handler that looks at the button or causes another
	// event doesn't find it still pressed.
	bIsPressed = false;
	FReply Reply = FReply::Handled();
	if (bWasPressed)
	{
		OnReleased.ExecuteIfBound();
		// A release over the button clicks it; the stand-in's events carry the button's own geometry.
		const bool bOver = MyGeometry.GetLocalSize().IsZero() || MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition());
		if (bOver && IsEnabled())
		{
			Reply = ExecuteOnClick();
		}
	}
	// Adds the capture release to whatever reply the click handler returned, keeping that
	// handler's other requests, such as a focus change.
	if (HasMouseCapture())
	{
		Reply.ReleaseMouseCapture();
	}
	// A click handler may return an unhandled reply. It is replaced here by a handled one that
	// gives up the capture, since the button did consume the release.
	return Reply.IsEventHandled() ? Reply : FReply::Handled().ReleaseMouseCapture();
}

FReply SButton::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

void SButton::OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	SBorder::OnMouseEnter(MyGeometry, MouseEvent);
	OnHovered.ExecuteIfBound();
}

void SButton::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	SBorder::OnMouseLeave(MouseEvent);
	OnUnhovered.ExecuteIfBound();
}

// Without this reset, a press interrupted by losing capture would remain pending, and a later
// release over the button would be taken for a click.
void SButton::OnMouseCaptureLost(const FCaptureLostEvent& CaptureLostEvent)
{
	bIsPressed = false;
}

// Keyboard activation goes straight to the click on key down. It neither sets the pressed state
// nor fires OnPressed and OnReleased.
FReply SButton::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	if ((InKeyEvent.GetKey() == EKeys::Enter || InKeyEvent.GetKey() == EKeys::SpaceBar) && IsEnabled())
	{
		return ExecuteOnClick();
	}
	return FReply::Unhandled();
}

// SCheckBox.

SCheckBox::SCheckBox()
{
}

void SCheckBox::Construct(const FArguments& InArgs)
{
	Style = InArgs._Style != nullptr ? InArgs._Style : &FCheckBoxStyle::GetDefault();
	// An explicit type overrides the style's, so one style can serve both check box and toggle
	// button looks.
	CheckBoxType = InArgs._Type.IsSet() ? InArgs._Type.GetValue() : Style->CheckBoxType;
	IsCheckboxChecked = InArgs._IsChecked;
	OnCheckStateChanged = InArgs._OnCheckStateChanged;
	bIsFocusable = InArgs._IsFocusable;
	ChildSlot.SetHorizontalAlignment(InArgs._HAlign);
	ChildSlot.SetPadding(InArgs._Padding.IsSet() ? InArgs._Padding : TAttribute<FMargin>(Style->Padding));
	// Assigned only when supplied, which leaves the inherited foreground colour in place
	// otherwise.
	if (InArgs._ForegroundColor.IsSet())
	{
		SetForegroundColor(InArgs._ForegroundColor);
	}
	ChildSlot[InArgs._Content.Widget];
}

// Checked becomes Unchecked, and both Unchecked and Undetermined become Checked. The delegate
// receives the requested state in either ownership case described below.
void SCheckBox::ToggleCheckedState()
{
	const ECheckBoxState NewState = GetCheckedState() == ECheckBoxState::Checked ? ECheckBoxState::Unchecked : ECheckBoxState::Checked;
	// An unbound state belongs to the check box and is stored before the delegate runs, so a
	// handler reading it back sees the new value. A bound state belongs to its owner: the box
	// keeps showing what the binding returns until the owner acts on the delegate.
	if (!IsCheckboxChecked.IsBound())
	{
		IsCheckboxChecked.Set(NewState);
	}
	OnCheckStateChanged.ExecuteIfBound(NewState);
}

FReply SCheckBox::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	bIsPressed = true;
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SCheckBox::OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent)
{
	return OnMouseButtonDown(InMyGeometry, InMouseEvent);
}

FReply SCheckBox::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	const bool bWasPressed = bIsPressed;
	bIsPressed = false;
	// A geometry of zero size counts as being under the cursor, so an event arriving without
	// layout information can still toggle the box.
	const bool bOver = MyGeometry.GetLocalSize().IsZero() || MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition());
	if (bWasPressed && bOver && IsEnabled())
	{
		ToggleCheckedState();
	}
	// The capture taken on press is given up whether or not the release toggled anything.
	return FReply::Handled().ReleaseMouseCapture();
}

// Toggles on key up, unlike the button, which clicks on key down. Holding the key therefore
// doesn't flip the state through repeated key down events.
FReply SCheckBox::OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	if ((InKeyEvent.GetKey() == EKeys::SpaceBar || InKeyEvent.GetKey() == EKeys::Enter) && IsEnabled())
	{
		ToggleCheckedState();
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

// SEditableText.

SEditableText::SEditableText()
{
}

void SEditableText::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	HintText = InArgs._HintText;
	Style = InArgs._Style != nullptr ? InArgs._Style : &FEditableTextStyle::GetDefault();
	Font = InArgs._Font;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	IsReadOnly = InArgs._IsReadOnly;
	SelectAllTextWhenFocused = InArgs._SelectAllTextWhenFocused;
	RevertTextOnEscape = InArgs._RevertTextOnEscape;
	MinDesiredWidth = InArgs._MinDesiredWidth;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
	OnKeyDownHandler = InArgs._OnKeyDownHandler;
}

// While an edit is pending the typed text hides the attribute. Otherwise the attribute is read
// afresh, so a bound value shows its owner's changes.
FText SEditableText::GetText() const
{
	return bHasEdit ? EditedText : BoundText.Get();
}

// Discards any pending edit in favour of the new value. Neither the changed nor the committed
// delegate fires, so code calling this from those handlers doesn't trigger them again.
void SEditableText::SetText(const TAttribute<FText>& InNewText)
{
	BoundText = InNewText;
	bHasEdit = false;
}

// Replaces the whole text, not just the part being typed; the key handlers pass in the full
// resulting string. It opens an edit that lasts until Commit or SetText ends it.
void SEditableText::TypeText(const FString& NewText)
{
	// Must be read before anything below is assigned, since it serves both as the value to revert
	// to and as the basis for detecting a change.
	const FText Before = GetText();
	// Taken only on the first change of an edit. Typing "d" and then "e" after "abc" keeps "abc"
	// as the text to restore, not "abcd".
	if (!bHasEdit)
	{
		TextBeforeEdit = Before;
	}
	const FText NewValue = FText::FromString(NewText);
	// Setting a bound attribute would replace the owner's binding with a fixed value, so for bound
	// text the typed value lives in EditedText alone.
	if (BoundText.IsBound())
	{
		EditedText = NewValue;
		bHasEdit = true;
	}
	else
	{
		BoundText.Set(NewValue);
		EditedText = NewValue;
		bHasEdit = true;
	}
	// The comparison is case sensitive, so changing "a" to "A" is reported while retyping
	// identical text is not.
	if (!Before.ToString().Equals(NewText, ESearchCase::CaseSensitive))
	{
		OnTextChanged.ExecuteIfBound(NewValue);
	}
}

// Ends the edit and then reports the text. The value is captured first because clearing bHasEdit
// makes GetText return the binding again. The delegate comes last, so a handler that calls SetText
// has the final word on what is shown. If the owner of a bound text ignores the commit, the
// display returns to the owner's value.
void SEditableText::Commit(ETextCommit::Type CommitType)
{
	const FText Committed = GetText();
	// A bound text is read again after the commit; a plain one keeps the typed text.
	if (BoundText.IsBound())
	{
		bHasEdit = false;
	}
	else
	{
		BoundText.Set(Committed);
		bHasEdit = false;
	}
	OnTextCommitted.ExecuteIfBound(Committed, CommitType);
}

FReply SEditableText::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	// The external handler sees the key first and can suppress the built-in behaviour by returning
	// a handled reply. An unhandled reply lets processing continue below.
	if (OnKeyDownHandler.IsBound())
	{
		const FReply Reply = OnKeyDownHandler.Execute(MyGeometry, InKeyEvent);
		if (Reply.IsEventHandled())
		{
			return Reply;
		}
	}
	const FKey Key = InKeyEvent.GetKey();
	if (Key == EKeys::Enter)
	{
		// Enter commits even when nothing was typed, whereas losing focus commits only a pending
		// edit. Enter followed by a focus change thus gives one commit rather than two.
		Commit(ETextCommit::OnEnter);
		return FReply::Handled();
	}
	if (Key == EKeys::Escape && RevertTextOnEscape.Get(false) && bHasEdit)
	{
		// Reverting goes through TypeText so listeners get a change notification. The edit stays
		// open afterwards, which also means the saved original text isn't overwritten.
		TypeText(TextBeforeEdit.ToString());
		return FReply::Handled();
	}
	if (Key == EKeys::BackSpace && !IsReadOnly.Get(false))
	{
		// Removes the last character, turning "abc" into "ab". On empty text the key is still
		// consumed, but no change is reported.
		const FString Current = GetText().ToString();
		if (!Current.IsEmpty())
		{
			TypeText(Current.LeftChop(1));
		}
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

FReply SEditableText::OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent)
{
	// Codes below 32 are control characters. Backspace (8) and Enter (13) fall in that range and
	// are dealt with in OnKeyDown, so they must not be inserted as text.
	if (IsReadOnly.Get(false) || InCharacterEvent.GetCharacter() < 32)
	{
		return FReply::Unhandled();
	}
	// Input is appended at the end of the text: "ab" followed by the character c becomes "abc".
	FString Current = GetText().ToString();
	Current.AppendChar(InCharacterEvent.GetCharacter());
	TypeText(Current);
	return FReply::Handled();
}

FReply SEditableText::OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent)
{
	return FReply::Handled();
}

void SEditableText::OnFocusLost(const FFocusEvent& InFocusEvent)
{
	// The pending edit test avoids reporting a commit when the user merely passes through the
	// field or has already pressed Enter.
	if (bHasEdit && !IsReadOnly.Get(false))
	{
		Commit(InFocusEvent.GetCause() == EFocusCause::Cleared ? ETextCommit::OnCleared : ETextCommit::OnUserMovedFocus);
	}
}

FReply SEditableText::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() == EKeys::LeftMouseButton && IsEnabled())
	{
		// Asks for keyboard focus through the reply, so that the following key events arrive at
		// this widget.
		return FReply::Handled().SetUserFocus(AsShared(), EFocusCause::Mouse);
	}
	return FReply::Unhandled();
}

FCursorReply SEditableText::OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const
{
	return FCursorReply::Cursor(EMouseCursor::TextEditBeam);
}

FVector2D SEditableText::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	// An empty field is measured by its hint, so the hint fits before anything is typed. The
	// minimum width then acts as a floor on the width alone.
	const FText Shown = GetText().IsEmpty() ? HintText.Get() : GetText();
	const FVector2D TextSize = FontMeasure()->Measure(Shown, GetFont());
	return FVector2D(FMath::Max(TextSize.X, double(MinDesiredWidth.Get(0.0f))), TextSize.Y);
}

int32 SEditableText::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const bool bShowHint = GetText().IsEmpty();
	const FText Shown = bShowHint ? HintText.Get() : GetText();
	const FSlateColor Color = ColorAndOpacity.IsSet() ? ColorAndOpacity.Get() : Style->ColorAndOpacity;
	FLinearColor Tint = InWidgetStyle.GetColorAndOpacityTint() * Color.GetColor(InWidgetStyle);
	if (bShowHint)
	{
		// The hint is drawn at half the opacity of real text, so an alpha of 0.8 becomes 0.4.
		Tint = Tint.CopyWithNewOpacity(Tint.A * 0.5f);
	}
	FSlateDrawElement::MakeText(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Shown, GetFont(),
		ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect, Tint);
	return LayerId;
}

// SEditableTextBox and SSearchBox.

SEditableTextBox::SEditableTextBox()
{
}

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	ConstructBox(InArgs);
}

// Holds the construction shared with SSearchBox, whose own argument type differs and is translated
// into this one. The inner text is created before the border because it becomes the border's
// content.
void SEditableTextBox::ConstructBox(const FArguments& InArgs)
{
	const FEditableTextBoxStyle* BoxStyle = InArgs._Style != nullptr ? InArgs._Style : &FEditableTextBoxStyle::GetDefault();
	MinDesiredWidth = InArgs._MinDesiredWidth;
	EditableText = SNew(SEditableText)
		.Text(InArgs._Text)
		.HintText(InArgs._HintText)
		.Font(InArgs._Font.IsSet() ? InArgs._Font : TAttribute<FSlateFontInfo>(BoxStyle->TextStyle.Font))
		.IsReadOnly(InArgs._IsReadOnly)
		.IsPassword(InArgs._IsPassword)
		.SelectAllTextWhenFocused(InArgs._SelectAllTextWhenFocused)
		.RevertTextOnEscape(InArgs._RevertTextOnEscape)
		.ClearKeyboardFocusOnCommit(InArgs._ClearKeyboardFocusOnCommit)
		.MinDesiredWidth(InArgs._MinDesiredWidth)
		.Justification(InArgs._Justification)
		.OnTextChanged(InArgs._OnTextChanged)
		.OnTextCommitted(InArgs._OnTextCommitted)
		.OnKeyDownHandler(InArgs._OnKeyDownHandler);
	// The border keeps a pointer to the brush inside the style, so the style must outlive this
	// box. Colour and padding are passed by value, with the style's used when the caller sets
	// none.
	SBorder::Construct(SBorder::FArguments()
		.BorderImage(&BoxStyle->BackgroundImageNormal)
		.ForegroundColor(InArgs._ForegroundColor.IsSet() ? InArgs._ForegroundColor : TAttribute<FSlateColor>(BoxStyle->ForegroundColor))
		.Padding(InArgs._Padding.IsSet() ? InArgs._Padding : TAttribute<FMargin>(BoxStyle->Padding))
		[EditableText.ToSharedRef()]);
}

// The border itself doesn't edit anything, so focus is passed to the inner text with its original
// cause.
FReply SEditableTextBox::OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent)
{
	return FReply::Handled().SetUserFocus(EditableText.ToSharedRef(), InFocusEvent.GetCause());
}

FVector2D SEditableTextBox::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	const FVector2D Size = SBorder::ComputeDesiredSize(LayoutScaleMultiplier);
	// The floor applies to the full box, including padding. With a minimum of 100 and padding of 4
	// on both sides, the inner text already asks for 100, the border makes that 108, and this line
	// changes nothing.
	return FVector2D(FMath::Max(Size.X, double(MinDesiredWidth.Get(0.0f))), Size.Y);
}

// Translates the search arguments into text box arguments. Only the initial text goes in, so the
// box holds the search string from then on unless that attribute is bound.
void SSearchBox::Construct(const FArguments& InArgs)
{
	const FSearchBoxStyle* SearchStyle = InArgs._Style != nullptr ? InArgs._Style : &FSearchBoxStyle::GetDefault();
	ConstructBox(SEditableTextBox::FArguments()
		.Style(&SearchStyle->TextBoxStyle)
		.Text(InArgs._InitialText)
		.HintText(InArgs._HintText)
		.SelectAllTextWhenFocused(InArgs._SelectAllTextWhenFocused)
		.MinDesiredWidth(InArgs._MinDesiredWidth)
		.OnTextChanged(InArgs._OnTextChanged)
		.OnTextCommitted(InArgs._OnTextCommitted)
		.OnKeyDownHandler(InArgs._OnKeyDownHandler));
}

// SMenuAnchor and SComboButton.

SMenuAnchor::SMenuAnchor()
{
}

// Closes a menu that would otherwise outlive its anchor. The weak pointer in the dismissal
// callback can no longer be pinned at this stage, so OnMenuOpenChanged doesn't fire from here.
// Resetting first makes the anchor count as closed while Dismiss runs.
SMenuAnchor::~SMenuAnchor()
{
	if (TSharedPtr<IMenu> Menu = OpenMenu.Pin())
	{
		OpenMenu.Reset();
		Menu->Dismiss();
	}
}

void SMenuAnchor::Construct(const FArguments& InArgs)
{
	MenuContent = InArgs._MenuContent;
	OnGetMenuContent = InArgs._OnGetMenuContent;
	OnMenuOpenChanged = InArgs._OnMenuOpenChanged;
	Placement = InArgs._Placement;
	Method = InArgs._Method;
	bIsCollapsedByParent = InArgs._IsCollapsedByParent;
	ChildSlot[InArgs._Content.Widget];
}

// The anchor holds the menu weakly, so it also reads as closed once the menu object has been
// destroyed elsewhere.
bool SMenuAnchor::IsOpen() const
{
	return OpenMenu.IsValid();
}

// Does nothing when the requested state already holds. Opening can also end quietly without a menu
// if there is no application, no content, or PushMenu returns nothing, so callers should check
// IsOpen() rather than assume success.
void SMenuAnchor::SetIsOpen(bool InIsOpen, const bool bFocusMenu, const int32 FocusUserIndex)
{
	if (InIsOpen == IsOpen())
	{
		return;
	}
	if (!InIsOpen)
	{
		if (TSharedPtr<IMenu> Menu = OpenMenu.Pin())
		{
			// OpenMenu isn't cleared here. The dismissal callback registered on opening does that
			// through HandleMenuDismissed, so closing from code and closing by the user share one
			// path.
			Menu->Dismiss();
		}
		return;
	}
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	// A bound generator takes precedence over fixed content and runs on each opening, so the menu
	// can reflect current data.
	TSharedPtr<SWidget> Content = OnGetMenuContent.IsBound() ? TSharedPtr<SWidget>(OnGetMenuContent.Execute()) : MenuContent;
	if (!Content.IsValid())
	{
		return;
	}
	const FGeometry& Geometry = GetCachedGeometry();
	// The coordinates are fractions of the widget's size, so (0, 1) is its bottom left corner and
	// the menu starts directly below the anchor.
	const FVector2D Location = Geometry.GetAbsolutePositionAtCoordinates(FVector2D(0.0, 1.0));
	TSharedPtr<IMenu> Menu = FSlateApplication::Get().PushMenu(AsShared(), FWidgetPath(), Content.ToSharedRef(), Location,
		FPopupTransitionEffect(FPopupTransitionEffect::ComboButton), bFocusMenu, Geometry.GetAbsoluteSize(), Method, bIsCollapsedByParent, FocusUserIndex);
	if (Menu.IsValid())
	{
		OpenMenu = Menu;
		// A weak pointer keeps the menu from extending the anchor's life, and the callback becomes
		// a no-op if the anchor has gone by the time the menu closes.
		TWeakPtr<SMenuAnchor> WeakThis = StaticCastSharedRef<SMenuAnchor>(AsShared());
		Menu->GetOnMenuDismissed().AddLambda([WeakThis](TSharedRef<IMenu> DismissedMenu) {
			if (TSharedPtr<SMenuAnchor> Anchor = WeakThis.Pin())
			{
				Anchor->HandleMenuDismissed(DismissedMenu);
			}
		});
		// Fires after OpenMenu is stored, so a listener asking IsOpen() gets true.
		OnMenuOpenChanged.ExecuteIfBound(true);
	}
}

TSharedPtr<SWindow> SMenuAnchor::GetMenuWindow() const
{
	const TSharedPtr<IMenu> Menu = OpenMenu.Pin();
	if (!Menu.IsValid())
	{
		return TSharedPtr<SWindow>();
	}
	// A menu with a window of its own reports that one. Otherwise the answer is the window
	// containing the anchor, or null without an application.
	if (const TSharedPtr<SWindow> Owned = Menu->GetOwnedWindow())
	{
		return Owned;
	}
	return FSlateApplication::IsInitialized() ? FSlateApplication::Get().FindWidgetWindow(AsShared()) : TSharedPtr<SWindow>();
}

void SMenuAnchor::HandleMenuDismissed(TSharedRef<IMenu> InMenu)
{
	// The comparison stops a late dismissal of an earlier menu from clearing a newer one. The
	// reset precedes the delegate, so a listener sees the anchor closed and may open it again.
	if (OpenMenu.Pin() == InMenu)
	{
		OpenMenu.Reset();
		OnMenuOpenChanged.ExecuteIfBound(false);
	}
}

SComboButton::SComboButton()
{
}

void SComboButton::Construct(const FArguments& InArgs)
{
	const FComboButtonStyle* ComboStyle = InArgs._ComboButtonStyle != nullptr ? InArgs._ComboButtonStyle : &FComboButtonStyle::GetDefault();
	// An explicit button style wins over the one nested in the combo style.
	const FButtonStyle* ButtonStyle = InArgs._ButtonStyle != nullptr ? InArgs._ButtonStyle : &ComboStyle->ButtonStyle;
	OnComboBoxOpened = InArgs._OnComboBoxOpened;
	TSharedRef<SBox> ContentHolder = SNew(SBox)[InArgs._ButtonContent.Widget];
	// Kept so SetButtonContent can swap the content inside this box later without rebuilding the
	// button around it.
	ButtonContentHolder = ContentHolder;
	Button = SNew(SButton)
		.ButtonStyle(ButtonStyle)
		.ContentPadding(InArgs._ContentPadding)
		.ForegroundColor(InArgs._ForegroundColor)
		.ButtonColorAndOpacity(InArgs._ButtonColorAndOpacity)
		.HAlign(InArgs._HAlign)
		.VAlign(InArgs._VAlign)
		.IsFocusable(InArgs._IsFocusable)
		.OnClicked(this, &SComboButton::OnButtonClicked)
		[ContentHolder];
	// Runs after the button is created because the button becomes the anchor's content. The null
	// widget is turned into a null pointer, since it is a valid object and would pass the anchor's
	// content check, opening an empty menu.
	SMenuAnchor::Construct(SMenuAnchor::FArguments()
		.Placement(InArgs._MenuPlacement)
		.Method(InArgs._Method)
		.OnMenuOpenChanged(InArgs._OnMenuOpenChanged)
		.OnGetMenuContent(InArgs._OnGetMenuContent)
		.MenuContent(InArgs._MenuContent.Widget == SNullWidget::NullWidget ? TSharedPtr<SWidget>() : TSharedPtr<SWidget>(InArgs._MenuContent.Widget))
		.IsCollapsedByParent(InArgs._CollapseMenuOnParentFocus)
		[Button.ToSharedRef()]);
}

void SComboButton::SetButtonContent(TSharedRef<SWidget> InButtonContent)
{
	if (TSharedPtr<SBox> Holder = StaticCastSharedPtr<SBox>(ButtonContentHolder))
	{
		Holder->SetContent(InButtonContent);
	}
}

FReply SComboButton::OnButtonClicked()
{
	SetIsOpen(ShouldOpenDueToClick());
	return FReply::Handled();
}

// Compares the state before and after, because the base call may return without opening.
// OnComboBoxOpened therefore fires only on a real change from closed to open, and after the
// anchor's own OnMenuOpenChanged.
void SComboButton::SetIsOpen(bool InIsOpen, const bool bFocusMenu, const int32 FocusUserIndex)
{
	const bool bWasOpen = IsOpen();
	SMenuAnchor::SetIsOpen(InIsOpen, bFocusMenu, FocusUserIndex);
	if (!bWasOpen && IsOpen())
	{
		OnComboBoxOpened.ExecuteIfBound();
	}
}

// SProgressBar and SCircularThrobber.

void SProgressBar::Construct(const FArguments& InArgs)
{
	Style = InArgs._Style != nullptr ? InArgs._Style : &FProgressBarStyle::GetDefault();
	BarFillType = InArgs._BarFillType;
	Percent = InArgs._Percent;
	FillColorAndOpacity = InArgs._FillColorAndOpacity;
}

int32 SProgressBar::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const ESlateDrawEffect Effects = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), &Style->BackgroundImage, Effects, InWidgetStyle.GetColorAndOpacityTint());
	const TOptional<float> CurrentPercent = Percent.Get();
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const FLinearColor FillColor = InWidgetStyle.GetColorAndOpacityTint() * FillColorAndOpacity.Get().GetColor(InWidgetStyle);
	// An unset percentage means progress is unknown and draws the marquee image over the full
	// area. A set one is clamped first: at a width of 200, 0.25 fills 50 and 1.5 fills 200, not
	// 300.
	if (CurrentPercent.IsSet())
	{
		const float Fraction = FMath::Clamp(CurrentPercent.GetValue(), 0.0f, 1.0f);
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1, AllottedGeometry.ToPaintGeometry(FVector2D(Size.X * Fraction, Size.Y), FSlateLayoutTransform()),
			&Style->FillImage, Effects, FillColor);
	}
	else
	{
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1, AllottedGeometry.ToPaintGeometry(), &Style->MarqueeImage, Effects, FillColor);
	}
	// Reports the higher layer, where the fill sits over the background, so that later drawing can
	// be placed above both.
	return LayerId + 1;
}

void SCircularThrobber::Construct(const FArguments& InArgs)
{
	PieceImage = InArgs._PieceImage != nullptr ? InArgs._PieceImage : FCoreStyle::Get().GetBrush(FName(TEXT("WhiteBrush")));
	// At least one piece is drawn, even when zero or a negative count is requested.
	NumPieces = FMath::Max(1, InArgs._NumPieces);
	Period = InArgs._Period;
	Radius = InArgs._Radius;
}

int32 SCircularThrobber::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const float TheRadius = Radius.Get();
	const FVector2D Center = AllottedGeometry.GetLocalSize() * 0.5;
	const FVector2D PieceSize(TheRadius * 0.5, TheRadius * 0.5);
	for (int32 Piece = 0; Piece < NumPieces; ++Piece)
	{
		const double Angle = 2.0 * UE_DOUBLE_PI * Piece / NumPieces;
		// Piece centres lie on a circle at three quarters of the radius, and each piece is half a
		// radius wide, so the outermost edge reaches exactly the radius. With a radius of 16 in a
		// 32 by 32 area, the first piece is 8 by 8 at (24, 12) and ends at x = 32.
		const FVector2D Position = Center + FVector2D(FMath::Cos(Angle), FMath::Sin(Angle)) * double(TheRadius * 0.75f) - PieceSize * 0.5;
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(PieceSize, FSlateLayoutTransform(Position)), PieceImage,
			ESlateDrawEffect::None, InWidgetStyle.GetColorAndOpacityTint());
	}
	return LayerId;
}

// SExpanderArrow.

void SExpanderArrow::Construct(const FArguments& InArgs, const TSharedPtr<ITableRow>& TableRow)
{
	// Held weakly because the row normally contains this arrow, and a strong reference would keep
	// both alive.
	OwnerRowPtr = TableRow;
	IndentAmount = InArgs._IndentAmount;
	BaseIndentLevel = InArgs._BaseIndentLevel;
	ExpanderArrow = SNew(SButton)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>(FName(TEXT("SimpleButton"))))
		.ContentPadding(FMargin(0))
		.Visibility(this, &SExpanderArrow::GetExpanderVisibility)
		.OnClicked(this, &SExpanderArrow::OnArrowClicked)
		[SNew(SBox).WidthOverride(10.0f).HeightOverride(10.0f)];
	ChildSlot.SetPadding(TAttribute<FMargin>(this, &SExpanderArrow::GetExpanderPadding));
	ChildSlot[ExpanderArrow.ToSharedRef()];
}

// Only the left side is padded, which shifts the arrow by depth. An indent of 10 at depth 3 with a
// base level of 1 gives 20. A row that no longer exists counts as depth 0.
FMargin SExpanderArrow::GetExpanderPadding() const
{
	TSharedPtr<ITableRow> Row = OwnerRowPtr.Pin();
	const int32 Depth = Row.IsValid() ? Row->GetIndentLevel() : 0;
	return FMargin(IndentAmount.Get() * (Depth - BaseIndentLevel.Get(0)), 0.0f, 0.0f, 0.0f);
}

EVisibility SExpanderArrow::GetExpanderVisibility() const
{
	TSharedPtr<ITableRow> Row = OwnerRowPtr.Pin();
	// Hidden rather than Collapsed keeps the arrow's space in the layout, so rows without children
	// stay aligned with their expandable siblings.
	return Row.IsValid() && Row->DoesItemHaveChildren() ? EVisibility::Visible : EVisibility::Hidden;
}

FReply SExpanderArrow::OnArrowClicked()
{
	if (TSharedPtr<ITableRow> Row = OwnerRowPtr.Pin())
	{
		Row->ToggleExpansion();
	}
	return FReply::Handled();
}

// STableViewBase.

void STableViewBase::ConstructChildren(const TSharedPtr<SHeaderRow>& InHeaderRow, const TAttribute<FMargin>& InPadding)
{
	HeaderRow = InHeaderRow;
	RowPanel = SNew(SVerticalBox);
	TSharedRef<SVerticalBox> Layout = SNew(SVerticalBox);
	// The header is optional. When present it takes its natural height above the row panel, which
	// fills the remainder.
	if (HeaderRow.IsValid())
	{
		Layout->AddSlot().AutoHeight()[HeaderRow.ToSharedRef()];
	}
	Layout->AddSlot().FillHeight(1.0f)[RowPanel.ToSharedRef()];
	ChildSlot.SetPadding(InPadding.IsSet() ? InPadding : TAttribute<FMargin>(FMargin(0)));
	ChildSlot[Layout];
}

// SHeaderRow.

SHeaderRow::FColumn::FColumn(const FArguments& InArgs)
	: ColumnId(InArgs._ColumnId)
	, DefaultText(InArgs._DefaultLabel)
	, DefaultTooltip(InArgs._DefaultTooltip)
	, Width(1.0f)
	, HeaderContent(InArgs._HeaderContent.Widget)
	, HeaderHAlignment(InArgs._HAlignHeader)
	, HeaderVAlignment(InArgs._VAlignHeader)
	, CellHAlignment(InArgs._HAlignCell)
	, CellVAlignment(InArgs._VAlignCell)
	, SortMode(InArgs._SortMode)
	, SortPriority(InArgs._SortPriority)
	, OnSortModeChanged(InArgs._OnSort)
	, OnGetMenuContent(InArgs._OnGetMenuContent)
	, ShouldGenerateWidget(InArgs._ShouldGenerateWidget)
{
	// The width settings have a fixed precedence: fixed, then manual, then fill. If several are
	// given, the later ones are ignored.
	if (InArgs._FixedWidth.IsSet())
	{
		Width = InArgs._FixedWidth.GetValue();
		SizeRule = EColumnSizeMode::Fixed;
	}
	else if (InArgs._ManualWidth.IsSet())
	{
		Width = InArgs._ManualWidth;
		SizeRule = EColumnSizeMode::Manual;
	}
	else
	{
		Width = InArgs._FillWidth;
		SizeRule = EColumnSizeMode::Fill;
	}
}

SHeaderRow::SHeaderRow()
{
}

void SHeaderRow::Construct(const FArguments& InArgs)
{
	bCanSelectGeneratedColumn = InArgs._CanSelectGeneratedColumn;
	OnHiddenColumnsListChanged = InArgs._OnHiddenColumnsListChanged;
	for (const FColumn::FArguments& ColumnArgs : InArgs.Slots)
	{
		Columns.Add(FColumn(ColumnArgs));
	}
	for (FColumn& Column : Columns)
	{
		// A column whose ShouldGenerateWidget currently yields true isn't hidden by the list; an
		// unset attribute counts as false here.
		if (InArgs._HiddenColumnsList.Contains(Column.ColumnId) && !Column.ShouldGenerateWidget.Get(false))
		{
			Column.bIsVisible = false;
		}
	}
	// The box must exist before RegenerateWidgets, which clears and refills it.
	ColumnBox = SNew(SHorizontalBox);
	ChildSlot[ColumnBox.ToSharedRef()];
	RegenerateWidgets();
}

// Rebuilds the header cells from Columns. Columns that shouldn't be generated get no cell, so cell
// positions can differ from indices in Columns.
void SHeaderRow::RegenerateWidgets()
{
	ColumnBox->ClearChildren();
	for (const FColumn& Column : Columns)
	{
		if (!Column.ShouldGenerate())
		{
			continue;
		}
		// Copied by value for the click lambda, which outlives this loop and may outlive the
		// column entry itself.
		const FName ColumnId = Column.ColumnId;
		TSharedRef<SWidget> Content = Column.HeaderContent != SNullWidget::NullWidget ? Column.HeaderContent : TSharedRef<SWidget>(SNew(STextBlock).Text(Column.DefaultText));
		// The header owns the buttons and they own the lambda, so a strong reference here would
		// form a cycle and keep the header alive.
		TWeakPtr<SHeaderRow> WeakThis = StaticCastSharedRef<SHeaderRow>(AsShared());
		TSharedRef<SButton> Title = SNew(SButton)
			.ToolTipText(Column.DefaultTooltip)
			.HAlign(Column.HeaderHAlignment)
			.VAlign(Column.HeaderVAlignment)
			.OnClicked_Lambda([WeakThis, ColumnId]() {
				if (TSharedPtr<SHeaderRow> Header = WeakThis.Pin())
				{
					Header->ClickColumn(ColumnId);
				}
				return FReply::Handled();
			})
			[Content];
		auto NewSlot = ColumnBox->AddSlot();
		if (Column.SizeRule == EColumnSizeMode::Fixed)
		{
			NewSlot.AutoWidth();
		}
		else
		{
			NewSlot.FillWidth(Column.Width);
		}
		NewSlot[Title];
	}
}

// Called after each edit to Columns. The version number rises in any case, but rebuilding and
// broadcasting need AsShared(), so they wait until a shared pointer owns the header. Cells are
// rebuilt before the broadcast, so listeners find them up to date.
void SHeaderRow::NotifyColumnsChanged()
{
	++ColumnsVersion;
	if (DoesSharedInstanceExist())
	{
		RegenerateWidgets();
		ColumnsChanged.Broadcast(StaticCastSharedRef<SHeaderRow>(AsShared()));
	}
}

void SHeaderRow::AddColumn(const FColumn::FArguments& NewColumnArgs)
{
	Columns.Add(FColumn(NewColumnArgs));
	NotifyColumnsChanged();
}

void SHeaderRow::InsertColumn(const FColumn::FArguments& NewColumnArgs, int32 InsertIdx)
{
	// Out of range positions are accepted: with three columns, 10 inserts at the end and -1 at the
	// front.
	Columns.Insert(FColumn(NewColumnArgs), FMath::Clamp(InsertIdx, 0, Columns.Num()));
	NotifyColumnsChanged();
}

void SHeaderRow::RemoveColumn(const FName& InColumnId)
{
	// Removes each column with this id. Listeners are notified even if none matched.
	Columns.RemoveAll([&InColumnId](const FColumn& Column) { return Column.ColumnId == InColumnId; });
	NotifyColumnsChanged();
}

void SHeaderRow::ClearColumns()
{
	Columns.Reset();
	NotifyColumnsChanged();
}

// Columns with ShouldGenerateWidget set are skipped because that attribute governs them. Asking
// for the state a column already has notifies nobody.
void SHeaderRow::SetShowGeneratedColumn(const FName& ColumnId, bool InShow)
{
	for (FColumn& Column : Columns)
	{
		if (Column.ColumnId != ColumnId || Column.ShouldGenerateWidget.IsSet() || Column.bIsVisible == InShow)
		{
			continue;
		}
		Column.bIsVisible = InShow;
		// ColumnsChanged listeners run before the hidden list delegate. The immediate return
		// matters, since either callback might alter Columns and invalidate this loop.
		NotifyColumnsChanged();
		OnHiddenColumnsListChanged.ExecuteIfBound();
		return;
	}
}

bool SHeaderRow::IsColumnVisible(const FName& ColumnId) const
{
	for (const FColumn& Column : Columns)
	{
		if (Column.ColumnId == ColumnId)
		{
			return Column.ShouldGenerate();
		}
	}
	// An unknown id counts as not visible.
	return false;
}

bool SHeaderRow::IsColumnGenerated(const FName& ColumnId) const
{
	return IsColumnVisible(ColumnId);
}

// Ids come back in column order and include columns suppressed by ShouldGenerateWidget as well as
// those hidden by the user.
TArray<FName> SHeaderRow::GetHiddenColumnIds() const
{
	TArray<FName> Hidden;
	for (const FColumn& Column : Columns)
	{
		if (!Column.ShouldGenerate())
		{
			Hidden.Add(Column.ColumnId);
		}
	}
	return Hidden;
}

// Requests a new sort from the column's owner. Ascending turns to Descending, and both None and
// Descending turn to Ascending. The column's SortMode isn't written here, so the direction
// alternates only if the owner updates the value it supplies.
void SHeaderRow::ClickColumn(const FName& ColumnId)
{
	for (const FColumn& Column : Columns)
	{
		if (Column.ColumnId == ColumnId && Column.SupportsSorting())
		{
			const EColumnSortMode::Type NewMode = Column.SortMode.Get() == EColumnSortMode::Ascending ? EColumnSortMode::Descending : EColumnSortMode::Ascending;
			Column.OnSortModeChanged.Execute(Column.SortPriority.Get(), ColumnId, NewMode);
			return;
		}
	}
}
