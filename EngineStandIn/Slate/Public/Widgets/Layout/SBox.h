// SBox: one child with size overrides (width, height, min, max) and padding and alignment.
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateStructs.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

// Wraps one child, held in the inherited ChildSlot, and lets the caller constrain the size it asks
// for. Content, alignment and padding go straight to that slot, while the size limits are kept
// here as attributes beside it. ComputeDesiredSize is the override through which the box reports
// its size to its parent. A limit bound to a delegate can change between two reads without a
// setter being called.
class SLATE_API SBox : public SCompoundWidget
{
public:
	// Only alignment and padding get explicit defaults. The size attributes start out as unset
	// FOptionalSize values, which keeps "no limit" distinct from a limit of 0.
	SLATE_BEGIN_ARGS(SBox)
		: _HAlign(HAlign_Fill)
		, _VAlign(VAlign_Fill)
		, _Padding(FMargin(0.0f))
		{}
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(FOptionalSize, WidthOverride)
		SLATE_ATTRIBUTE(FOptionalSize, HeightOverride)
		SLATE_ATTRIBUTE(FOptionalSize, MinDesiredWidth)
		SLATE_ATTRIBUTE(FOptionalSize, MinDesiredHeight)
		SLATE_ATTRIBUTE(FOptionalSize, MaxDesiredWidth)
		SLATE_ATTRIBUTE(FOptionalSize, MaxDesiredHeight)
		SLATE_ATTRIBUTE(FOptionalSize, MinAspectRatio)
		SLATE_ATTRIBUTE(FOptionalSize, MaxAspectRatio)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	SBox();
	void Construct(const FArguments& InArgs);

	// There is one slot, so this sets the box's only content. A TSharedRef cannot be null; pass
	// SNullWidget::NullWidget for an empty box.
	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot.AttachWidget(InContent); }
	void SetHAlign(EHorizontalAlignment HAlign) { ChildSlot.SetHorizontalAlignment(HAlign); }
	void SetVAlign(EVerticalAlignment VAlign) { ChildSlot.SetVerticalAlignment(VAlign); }
	void SetPadding(TAttribute<FMargin> InPadding) { ChildSlot.SetPadding(MoveTemp(InPadding)); }
	// Passing an unset FOptionalSize takes the override away again.
	void SetWidthOverride(TAttribute<FOptionalSize> InWidthOverride) { WidthOverride = MoveTemp(InWidthOverride); }
	void SetHeightOverride(TAttribute<FOptionalSize> InHeightOverride) { HeightOverride = MoveTemp(InHeightOverride); }
	// Stored as given: a minimum is not compared with the maximum here, nor the maximum with the
	// minimum in its own setter.
	void SetMinDesiredWidth(TAttribute<FOptionalSize> InValue) { MinDesiredWidth = MoveTemp(InValue); }
	void SetMinDesiredHeight(TAttribute<FOptionalSize> InValue) { MinDesiredHeight = MoveTemp(InValue); }
	void SetMaxDesiredWidth(TAttribute<FOptionalSize> InValue) { MaxDesiredWidth = MoveTemp(InValue); }
	void SetMaxDesiredHeight(TAttribute<FOptionalSize> InValue) { MaxDesiredHeight = MoveTemp(InValue); }

	// Evaluates the attribute on each call. The result may be unset, so test IsSet() before using
	// the number.
	FOptionalSize GetWidthOverride() const { return WidthOverride.Get(); }
	FOptionalSize GetHeightOverride() const { return HeightOverride.Get(); }
	FOptionalSize GetMinDesiredWidth() const { return MinDesiredWidth.Get(); }
	FOptionalSize GetMinDesiredHeight() const { return MinDesiredHeight.Get(); }
	FOptionalSize GetMaxDesiredWidth() const { return MaxDesiredWidth.Get(); }
	FOptionalSize GetMaxDesiredHeight() const { return MaxDesiredHeight.Get(); }
	FMargin GetPadding() const { return ChildSlot.GetPadding(); }
	EHorizontalAlignment GetHAlign() const { return ChildSlot.GetHorizontalAlignment(); }
	EVerticalAlignment GetVAlign() const { return ChildSlot.GetVerticalAlignment(); }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;

	TAttribute<FOptionalSize> WidthOverride;
	TAttribute<FOptionalSize> HeightOverride;
	TAttribute<FOptionalSize> MinDesiredWidth;
	TAttribute<FOptionalSize> MinDesiredHeight;
	TAttribute<FOptionalSize> MaxDesiredWidth;
	TAttribute<FOptionalSize> MaxDesiredHeight;
};
