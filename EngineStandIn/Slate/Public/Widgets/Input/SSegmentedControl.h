// SSegmentedControl: one choice among segments shown side by side. The segment of the current value is
// checked; a click on a segment commits its value (OnValueChanged runs, the value is kept when Value is
// not bound). The first and last segments take the style's first and last control styles.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Text/STextBlock.h"

// Builds a row of check boxes from the declared slots and makes them act as one exclusive choice.
// No box stores whether it is checked: each compares its segment's value with the control's
// current value when asked, so changing that one value moves the check mark. A click goes through
// CommitValue, which updates the value if the control owns it and then notifies the listener.
// Construct takes over the slots first and builds the row from them afterwards.
template <typename OptionType>
class SSegmentedControl : public SCompoundWidget
{
public:
	DECLARE_DELEGATE_OneParam(FOnValueChanged, OptionType);

	class FSlot : public TSlotBase<FSlot>, public FBasicLayoutSlotSettings
	{
	public:
		struct FSlotArguments : public TSlotArgumentsBase<FSlotArguments, FSlot>
		{
			// The explicit this-> is required: the base class depends on the template parameter,
			// and a bare Slot would name the enclosing class's static function instead.
			FSlotArguments& Text(TAttribute<FText> InText) { this->Slot->TextAttribute = MoveTemp(InText); return *this; }
			FSlotArguments& ToolTip(TAttribute<FText> InToolTip) { this->Slot->ToolTipAttribute = MoveTemp(InToolTip); return *this; }
			FSlotArguments& Icon(TAttribute<const FSlateBrush*> InIcon) { this->Slot->IconAttribute = MoveTemp(InIcon); return *this; }
			FSlotArguments& HAlign(EHorizontalAlignment InHAlign) { this->Slot->HAlignment = InHAlign; return *this; }
			FSlotArguments& VAlign(EVerticalAlignment InVAlign) { this->Slot->VAlignment = InVAlign; return *this; }
		};

		// Compared with the current value using ==, so OptionType needs that operator as well as a
		// default constructor and copying. Two segments with equal values would both show as
		// checked.
		OptionType Value = OptionType();
		TAttribute<FText> TextAttribute;
		TAttribute<FText> ToolTipAttribute;
		TAttribute<const FSlateBrush*> IconAttribute;
	};

	static typename FSlot::FSlotArguments Slot(const OptionType& InValue)
	{
		typename FSlot::FSlotArguments Arguments;
		Arguments.GetSlot()->Value = InValue;
		Arguments.GetSlot()->HAlignment = HAlign_Center;
		Arguments.GetSlot()->VAlignment = VAlign_Center;
		return Arguments;
	}

	SLATE_BEGIN_ARGS(SSegmentedControl)
		: _Style(&FAppStyle::Get().GetWidgetStyle<FSegmentedControlStyle>(FName(TEXT("SegmentedControl"))))
		, _TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>(FName(TEXT("SmallButtonText"))))
		{}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_STYLE_ARGUMENT(FSegmentedControlStyle, Style)
		SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle)
		SLATE_ATTRIBUTE(OptionType, Value)
		SLATE_EVENT(FOnValueChanged, OnValueChanged)
		SLATE_ATTRIBUTE(FMargin, UniformPadding)
		SLATE_ARGUMENT(int32, MaxSegmentsPerLine)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		Style = InArgs._Style != nullptr ? InArgs._Style : &FSegmentedControlStyle::GetDefault();
		TextStyle = InArgs._TextStyle != nullptr ? InArgs._TextStyle : &FTextBlockStyle::GetDefault();
		CurrentValue = InArgs._Value;
		OnValueChanged = InArgs._OnValueChanged;
		// Falls back to the style's padding only when no padding was given; a given one may be
		// bound.
		UniformPadding = InArgs._UniformPadding.IsSet() ? InArgs._UniformPadding : TAttribute<FMargin>(Style->UniformPadding);
		// StealSlot moves each slot out of the arguments, which needs write access to them, hence
		// the const_cast. The arguments are used up by this and cannot supply the same slots a
		// second time.
		for (typename FSlot::FSlotArguments& Arguments : const_cast<FArguments&>(InArgs)._Slots)
		{
			if (TUniquePtr<FSlot> NewSlot = Arguments.StealSlot())
			{
				Segments.Add(MoveTemp(NewSlot));
			}
		}
		RebuildChildren();
	}

	/** The current value, read now. */
	OptionType GetValue() const { return CurrentValue.Get(); }
	// Replaces a bound value with a fixed one, ending the binding, and does not run
	// OnValueChanged.
	void SetValue(OptionType InValue)
	{
		CurrentValue.Set(InValue);
	}
	int32 NumSlots() const { return Segments.Num(); }
	/** The check box of a segment (its click commits the segment's value). */
	TSharedPtr<SCheckBox> GetSegmentCheckBox(int32 Index) const { return SegmentBoxes.IsValidIndex(Index) ? SegmentBoxes[Index] : TSharedPtr<SCheckBox>(); }

private:
	void CommitValue(OptionType InValue)
	{
		// A bound value belongs to its source, and setting it here would cut the binding. The
		// listener has to update the source: with a source holding 1 and a click on segment 2, the
		// listener receives 2, but segment 1 stays checked until the source changes.
		if (!CurrentValue.IsBound())
		{
			CurrentValue.Set(InValue);
		}
		OnValueChanged.ExecuteIfBound(InValue);
	}

	void RebuildChildren()
	{
		TSharedRef<SHorizontalBox> Box = SNew(SHorizontalBox);
		// Cleared together with the new row so that index i here keeps matching segment i.
		SegmentBoxes.Reset();
		for (int32 Index = 0; Index < Segments.Num(); ++Index)
		{
			const FSlot& Segment = *Segments[Index];
			// The first test wins, so a lone segment gets the first style. With three segments,
			// indices 0, 1 and 2 take the first, middle and last styles.
			const FCheckBoxStyle* SegmentStyle = Index == 0 ? &Style->FirstControlStyle : (Index == Segments.Num() - 1 ? &Style->LastControlStyle : &Style->ControlStyle);
			TSharedRef<SHorizontalBox> Content = SNew(SHorizontalBox);
			if (Segment.IconAttribute.IsSet())
			{
				Content->AddSlot().AutoWidth().VAlign(VAlign_Center)[SNew(SImage).Image(Segment.IconAttribute)];
			}
			if (Segment.TextAttribute.IsSet())
			{
				Content->AddSlot().AutoWidth().VAlign(VAlign_Center)[SNew(STextBlock).TextStyle(TextStyle).Text(Segment.TextAttribute)];
			}
			// A slot without custom content holds the shared null widget, which is skipped here.
			// Icon, text and custom widget can all appear together, in that order.
			if (Segment.GetWidget() != SNullWidget::NullWidget)
			{
				Content->AddSlot().AutoWidth().VAlign(VAlign_Center)[Segment.GetWidget()];
			}
			const OptionType SegmentValue = Segment.Value;
			// The control owns the check boxes, which own these lambdas, so a strong pointer would
			// form a cycle and keep the control alive forever. AsShared also needs the control to
			// be held by a shared reference already, as SNew ensures.
			TWeakPtr<SSegmentedControl> WeakControl = StaticCastSharedRef<SSegmentedControl>(AsShared());
			TSharedRef<SCheckBox> CheckBox = SNew(SCheckBox)
				.Style(SegmentStyle)
				.ToolTipText(Segment.ToolTipAttribute)
				.HAlign(Segment.GetHorizontalAlignment())
				.Padding(UniformPadding)
				.IsChecked_Lambda([WeakControl, SegmentValue] {
					TSharedPtr<SSegmentedControl> Control = WeakControl.Pin();
					// && binds tighter than ?:, so a control that is gone gives Unchecked.
					return Control.IsValid() && Control->GetValue() == SegmentValue ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
				})
				.OnCheckStateChanged_Lambda([WeakControl, SegmentValue](ECheckBoxState) {
					// The reported check state is ignored: whichever way the box toggled, its
					// segment's value is committed.
					if (TSharedPtr<SSegmentedControl> Control = WeakControl.Pin())
					{
						Control->CommitValue(SegmentValue);
					}
				})
				[Content];
			SegmentBoxes.Add(CheckBox);
			Box->AddSlot().AutoWidth()[CheckBox];
		}
		ChildSlot[Box];
	}

	const FSegmentedControlStyle* Style = nullptr;
	const FTextBlockStyle* TextStyle = nullptr;
	TAttribute<OptionType> CurrentValue;
	FOnValueChanged OnValueChanged;
	TAttribute<FMargin> UniformPadding;
	TArray<TUniquePtr<FSlot>> Segments;
	TArray<TSharedPtr<SCheckBox>> SegmentBoxes;
};
