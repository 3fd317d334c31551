// SCompoundWidget: a widget made of one child slot (ChildSlot) that it fills with a tree of other widgets.
// It is drawn with its colour and opacity and gives its children its foreground colour.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Styling/SlateColor.h"
#include "Widgets/SWidget.h"

/** The one child of a compound widget, with padding and alignment. */
class SLATECORE_API FCompoundWidgetOneChildSlot : public TBasicLayoutWidgetSlot<FCompoundWidgetOneChildSlot>, public FChildren
{
public:
	explicit FCompoundWidgetOneChildSlot(SWidget* InOwner) : FChildren(InOwner) { SetOwnerWidget(InOwner); }

	virtual int32 Num() const override { return 1; }
	virtual TSharedRef<SWidget> GetChildAt(int32 Index) override { return GetWidget(); }
	virtual TSharedRef<const SWidget> GetChildAt(int32 Index) const override { return GetWidget(); }
};

class SLATECORE_API SCompoundWidget : public SWidget
{
public:
	virtual FChildren* GetChildren() override { return &ChildSlot; }

	FSlateColor GetForegroundColor() const { return ForegroundColor.Get(); }
	void SetForegroundColor(TAttribute<FSlateColor> InForegroundColor) { ForegroundColor = MoveTemp(InForegroundColor); }
	FLinearColor GetColorAndOpacity() const { return ColorAndOpacity.Get(); }
	void SetColorAndOpacity(const TAttribute<FLinearColor>& InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; }

protected:
	SCompoundWidget();

	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	FCompoundWidgetOneChildSlot ChildSlot;
	TAttribute<FLinearColor> ColorAndOpacity = FLinearColor::White;
	TAttribute<FSlateColor> ForegroundColor = FSlateColor::UseForeground();
};
