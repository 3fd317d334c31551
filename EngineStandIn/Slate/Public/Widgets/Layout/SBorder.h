// SBorder: draws a brush behind one child (padding and alignment inside it), tinted with the border
// background colour; the child gets the border's foreground colour.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

// Decorates a single child with a background brush and offers mouse events to delegates supplied
// by the caller. The child, its padding and its alignment live in the inherited ChildSlot, so the
// setters for these write straight to the slot, while the brush and its tint are attributes of the
// border itself. Attributes may be bound, in which case their getters return whatever the binding
// yields at that moment.
class SLATE_API SBorder : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SBorder)
		: _HAlign(HAlign_Fill)
		, _VAlign(VAlign_Fill)
		, _Padding(FMargin(2.0f))
		, _ContentScale(FVector2D(1.0, 1.0))
		, _DesiredSizeScale(FVector2D(1.0, 1.0))
		, _ColorAndOpacity(FLinearColor::White)
		, _BorderBackgroundColor(FLinearColor::White)
		, _ForegroundColor(FSlateColor::UseForeground())
		, _ShowEffectWhenDisabled(true)
		{
			// Only the brush's address is stored, which works because DefaultBorderBrush returns a
			// reference rather than a temporary.
			_BorderImage = &DefaultBorderBrush();
		}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_EVENT(FPointerEventHandler, OnMouseButtonDown)
		SLATE_EVENT(FPointerEventHandler, OnMouseButtonUp)
		SLATE_EVENT(FPointerEventHandler, OnMouseMove)
		SLATE_EVENT(FPointerEventHandler, OnMouseDoubleClick)
		SLATE_ATTRIBUTE(const FSlateBrush*, BorderImage)
		SLATE_ATTRIBUTE(FVector2D, ContentScale)
		SLATE_ATTRIBUTE(FVector2D, DesiredSizeScale)
		SLATE_ATTRIBUTE(FLinearColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(bool, ShowEffectWhenDisabled)
	SLATE_END_ARGS()

	/** The brush a border draws when given none ("Border" of the core style). */
	static const FSlateBrush& DefaultBorderBrush();

	SBorder();
	void Construct(const FArguments& InArgs);

	// The slot holds one widget, so this replaces any earlier content.
	void SetContent(TSharedRef<SWidget> InContent) { ChildSlot.AttachWidget(InContent); }
	// Returns a reference into the slot, not a copy. A caller that needs the present child after a
	// later SetContent or ClearContent should copy the shared reference first.
	const TSharedRef<SWidget>& GetContent() const { return ChildSlot.GetWidget(); }
	void ClearContent() { ChildSlot.DetachWidget(); }
	void SetBorderImage(TAttribute<const FSlateBrush*> InBorderImage) { BorderImage = MoveTemp(InBorderImage); }
	// May be null, since both the attribute and a binding can hold a null pointer; callers should
	// test it before use.
	const FSlateBrush* GetBorderImage() const { return BorderImage.Get(); }
	void SetBorderBackgroundColor(TAttribute<FSlateColor> InColorAndOpacity) { BorderBackgroundColor = MoveTemp(InColorAndOpacity); }
	FSlateColor GetBorderBackgroundColor() const { return BorderBackgroundColor.Get(); }
	// Accepts an attribute, so padding can be bound. The two alignment setters below take plain
	// values and must be called again for each change.
	void SetPadding(TAttribute<FMargin> InPadding) { ChildSlot.SetPadding(MoveTemp(InPadding)); }
	FMargin GetPadding() const { return ChildSlot.GetPadding(); }
	void SetHAlign(EHorizontalAlignment HAlign) { ChildSlot.SetHorizontalAlignment(HAlign); }
	void SetVAlign(EVerticalAlignment VAlign) { ChildSlot.SetVerticalAlignment(VAlign); }

	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	// A raw pointer that the border does not own: the brush has to outlive its use here, or be
	// replaced through SetBorderImage before it is destroyed.
	TAttribute<const FSlateBrush*> BorderImage;
	// An FSlateColor may stand for the inherited foreground instead of a fixed colour, so it has
	// to be resolved against a widget style before drawing.
	TAttribute<FSlateColor> BorderBackgroundColor;
	TAttribute<bool> ShowDisabledEffect;
	FPointerEventHandler MouseButtonDownHandler;
	FPointerEventHandler MouseButtonUpHandler;
	FPointerEventHandler MouseMoveHandler;
	FPointerEventHandler MouseDoubleClickHandler;
};
