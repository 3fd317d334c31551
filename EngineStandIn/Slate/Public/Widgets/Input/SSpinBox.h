// SSpinBox: a number that a user drags or types, kept within its minimum and maximum. Dragging reports
// each value through OnValueChanged; typing and committing, or the end of a drag, also through
// OnValueCommitted. The shown text comes from the type interface.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Input/NumericTypeInterface.h"
#include "Widgets/SLeafWidget.h"

// Holds one number and funnels both drags and typed text through CommitValue, which clamps it,
// stores it and notifies listeners. DragTo opens a drag on its first call and EndDrag closes it,
// with bDragging shared between them so that the begin and end delegates pair up. When the Value
// attribute is bound, its source is the authority and listeners must write the reported number
// back to it. Construct must come first, because the type interface that converts between number
// and text is created or taken there.
template <typename NumericType>
class SSpinBox : public SLeafWidget
{
public:
	DECLARE_DELEGATE_OneParam(FOnValueChanged, NumericType);
	DECLARE_DELEGATE_TwoParams(FOnValueCommitted, NumericType, ETextCommit::Type);

	SLATE_BEGIN_ARGS(SSpinBox)
		: _Style(&FSpinBoxStyle::GetDefault())
		, _Value(NumericType(0))
		, _MinValue(TOptional<NumericType>())
		, _MaxValue(TOptional<NumericType>())
		, _MinSliderValue(TOptional<NumericType>())
		, _MaxSliderValue(TOptional<NumericType>())
		, _MinFractionalDigits(TOptional<int32>())
		, _MaxFractionalDigits(TOptional<int32>())
		, _Delta(NumericType(0))
		, _EnableSlider(true)
		, _MinDesiredWidth(0.0f)
		{}
		SLATE_STYLE_ARGUMENT(FSpinBoxStyle, Style)
		SLATE_ATTRIBUTE(NumericType, Value)
		SLATE_ATTRIBUTE(TOptional<NumericType>, MinValue)
		SLATE_ATTRIBUTE(TOptional<NumericType>, MaxValue)
		SLATE_ATTRIBUTE(TOptional<NumericType>, MinSliderValue)
		SLATE_ATTRIBUTE(TOptional<NumericType>, MaxSliderValue)
		SLATE_ATTRIBUTE(TOptional<int32>, MinFractionalDigits)
		SLATE_ATTRIBUTE(TOptional<int32>, MaxFractionalDigits)
		SLATE_ATTRIBUTE(NumericType, Delta)
		SLATE_ATTRIBUTE(bool, EnableSlider)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ARGUMENT(TSharedPtr<INumericTypeInterface<NumericType>>, TypeInterface)
		SLATE_EVENT(FOnValueChanged, OnValueChanged)
		SLATE_EVENT(FOnValueCommitted, OnValueCommitted)
		SLATE_EVENT(FSimpleDelegate, OnBeginSliderMovement)
		SLATE_EVENT(FOnValueChanged, OnEndSliderMovement)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		ValueAttribute = InArgs._Value;
		MinValue = InArgs._MinValue;
		MaxValue = InArgs._MaxValue;
		MinSliderValue = InArgs._MinSliderValue;
		MaxSliderValue = InArgs._MaxSliderValue;
		Delta = InArgs._Delta;
		MinDesiredWidth = InArgs._MinDesiredWidth;
		Font = InArgs._Font.IsSet() ? InArgs._Font : TAttribute<FSlateFontInfo>(FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), 10));
		OnValueChanged = InArgs._OnValueChanged;
		OnValueCommitted = InArgs._OnValueCommitted;
		OnBeginSliderMovement = InArgs._OnBeginSliderMovement;
		OnEndSliderMovement = InArgs._OnEndSliderMovement;
		// GetValueAsText and TypeAndCommit use the interface without a null check, so a default
		// one is made when none is given.
		Interface = InArgs._TypeInterface.IsValid() ? InArgs._TypeInterface : MakeShared<TDefaultNumericTypeInterface<NumericType>>();
		// The digit limits are set on the interface object itself, so spin boxes given the same
		// object also share these calls, the latest coming last.
		Interface->SetMinFractionalDigits(InArgs._MinFractionalDigits);
		Interface->SetMaxFractionalDigits(InArgs._MaxFractionalDigits);
		InternalValue = ValueAttribute.Get();
	}

	/** The value: the Value attribute read now when bound, else the last value set. */
	NumericType GetValue() const { return ValueAttribute.IsBound() ? ValueAttribute.Get() : InternalValue; }
	// Stores the value as given: it is not clamped and no delegate runs.
	void SetValue(const TAttribute<NumericType>& InValueAttribute)
	{
		ValueAttribute = InValueAttribute;
		InternalValue = ValueAttribute.Get();
	}
	TOptional<NumericType> GetMinValue() const { return MinValue.Get(); }
	TOptional<NumericType> GetMaxValue() const { return MaxValue.Get(); }
	NumericType GetDelta() const { return Delta.Get(); }
	float GetMinDesiredWidth() const { return MinDesiredWidth.Get(); }
	/** The value as the box shows it. */
	FText GetValueAsText() const { return FText::FromString(Interface->ToString(GetValue())); }

	/** A drag step to the value: clamped, reported through OnValueChanged. */
	void DragTo(NumericType NewValue)
	{
		if (!bDragging)
		{
			// Set before the delegate runs, so a handler that calls DragTo does not announce a
			// second beginning.
			bDragging = true;
			OnBeginSliderMovement.ExecuteIfBound();
		}
		// With bCommit false only OnValueChanged runs; the commit type goes unused.
		CommitValue(NewValue, false, ETextCommit::Default);
	}

	/** The end of a drag: the last value is committed. */
	void EndDrag()
	{
		// Without a preceding DragTo nothing is reported, and a second EndDrag does nothing.
		if (bDragging)
		{
			bDragging = false;
			// Reads the value back instead of remembering the last step. With a bound Value this
			// is what the source holds now, so an OnValueChanged handler must have stored the
			// dragged number for it to be committed.
			const NumericType Value = GetValue();
			OnEndSliderMovement.ExecuteIfBound(Value);
			OnValueCommitted.ExecuteIfBound(Value, ETextCommit::OnEnter);
		}
	}

	/** Typed text: a number is clamped and committed; other text changes nothing. */
	void TypeAndCommit(const FString& Text, ETextCommit::Type CommitType = ETextCommit::OnEnter)
	{
		// The result is unset when the text gives no number, and then neither delegate runs. With
		// a maximum of 100, typing 250 stores 100 and reports 100 to OnValueChanged, then to
		// OnValueCommitted.
		const TOptional<NumericType> Parsed = Interface->FromString(Text, GetValue());
		if (Parsed.IsSet())
		{
			CommitValue(Parsed.GetValue(), true, CommitType);
		}
	}

	virtual bool SupportsKeyboardFocus() const override { return true; }

protected:
	virtual FVector2D ComputeDesiredSize(float) const override
	{
		const FSlateFontInfo TheFont = Font.Get();
		// Both dimensions follow the font size. At size 10 the width is at least 40 and the height
		// is 10 * 1.5 + 4 = 19; a minimum width of 60 would win over the 40.
		return FVector2D(FMath::Max(double(MinDesiredWidth.Get()), double(TheFont.Size) * 4.0), double(TheFont.Size) * 1.5 + 4.0);
	}

	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override
	{
		const ESlateDrawEffect Effects = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), &FSpinBoxStyle::GetDefault().BackgroundBrush, Effects,
			InWidgetStyle.GetColorAndOpacityTint());
		// Drawn one layer above the box so the background does not cover the text. That layer is
		// also returned, as the highest one used.
		FSlateDrawElement::MakeText(OutDrawElements, LayerId + 1, AllottedGeometry.ToPaintGeometry(), GetValueAsText(), Font.Get(), Effects,
			InWidgetStyle.GetColorAndOpacityTint() * InWidgetStyle.GetForegroundColor());
		return LayerId + 1;
	}

	// An unset limit leaves its side open. The maximum is applied last and wins if the limits
	// cross: with minimum 10 and maximum 5, a value of 7 becomes 10 and then 5.
	NumericType Clamp(NumericType Value) const
	{
		const TOptional<NumericType> Min = MinValue.Get();
		const TOptional<NumericType> Max = MaxValue.Get();
		if (Min.IsSet() && Value < Min.GetValue())
		{
			Value = Min.GetValue();
		}
		if (Max.IsSet() && Value > Max.GetValue())
		{
			Value = Max.GetValue();
		}
		return Value;
	}

	void CommitValue(NumericType NewValue, bool bCommit, ETextCommit::Type CommitType)
	{
		NewValue = Clamp(NewValue);
		InternalValue = NewValue;
		// Setting a bound attribute would replace its binding with a constant, so only an unbound
		// one is written. This happens before the delegates run, so handlers calling GetValue on
		// an unbound box see the new number.
		if (!ValueAttribute.IsBound())
		{
			ValueAttribute.Set(NewValue);
		}
		// Runs on every commit, even if the clamped number equals the previous one.
		OnValueChanged.ExecuteIfBound(NewValue);
		if (bCommit)
		{
			OnValueCommitted.ExecuteIfBound(NewValue, CommitType);
		}
	}

	TAttribute<NumericType> ValueAttribute;
	// The attribute is read at each clamp, so a bound limit may change over time; the optional
	// inside it says whether there is a limit at all.
	TAttribute<TOptional<NumericType>> MinValue;
	TAttribute<TOptional<NumericType>> MaxValue;
	TAttribute<TOptional<NumericType>> MinSliderValue;
	TAttribute<TOptional<NumericType>> MaxSliderValue;
	TAttribute<NumericType> Delta;
	TAttribute<float> MinDesiredWidth;
	TAttribute<FSlateFontInfo> Font;
	TSharedPtr<INumericTypeInterface<NumericType>> Interface;
	FOnValueChanged OnValueChanged;
	FOnValueCommitted OnValueCommitted;
	FSimpleDelegate OnBeginSliderMovement;
	FOnValueChanged OnEndSliderMovement;
	// Returned by GetValue only while the Value attribute is unbound.
	NumericType InternalValue = NumericType(0);
	bool bDragging = false;
};
