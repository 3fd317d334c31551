/*
 * Maps widget space to absolute space and places children within it. A geometry carries a local
 * size, an accumulated scale and an absolute position; MakeChild derives these from the parent,
 * and the paint, hit and conversion methods read them. FArrangedWidget pairs a geometry with its
 * widget, and FArrangedChildren collects the pairs that pass its visibility filter. The alignment
 * functions at the end work out a child's offset and size within a slot.
 */
#include "Layout/Geometry.h"

#include "Layout/ArrangedChildren.h"
#include "Layout/ArrangedWidget.h"
#include "Layout/LayoutUtils.h"
#include "Layout/Visibility.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SWidget.h"

const EVisibility EVisibility::Visible(EVisibility::VIS_Visible);
const EVisibility EVisibility::Collapsed(EVisibility::VIS_Collapsed);
const EVisibility EVisibility::Hidden(EVisibility::VIS_Hidden);
const EVisibility EVisibility::HitTestInvisible(EVisibility::VIS_HitTestInvisible);
const EVisibility EVisibility::SelfHitTestInvisible(EVisibility::VIS_SelfHitTestInvisible);
const EVisibility EVisibility::All(EVisibility::VIS_All);

FString EVisibility::ToString() const
{
	if (*this == Visible)
	{
		return TEXT("Visible");
	}
	if (*this == Collapsed)
	{
		return TEXT("Collapsed");
	}
	if (*this == Hidden)
	{
		return TEXT("Hidden");
	}
	if (*this == HitTestInvisible)
	{
		return TEXT("HitTestInvisible");
	}
	if (*this == SelfHitTestInvisible)
	{
		return TEXT("SelfHitTestInvisible");
	}
	// The fallback: any value not matched above is reported as "All".
	return TEXT("All");
}

FGeometry FGeometry::MakeRoot(const FVector2D& InLocalSize, const FSlateLayoutTransform& InLayoutTransform)
{
	FGeometry Geometry;
	Geometry.Size = InLocalSize;
	Geometry.Scale = InLayoutTransform.GetScale();
	// A root has no parent, so its local and absolute positions are the same.
	Geometry.AbsolutePosition = InLayoutTransform.GetTranslation();
	Geometry.Position = InLayoutTransform.GetTranslation();
	return Geometry;
}

FGeometry FGeometry::MakeChild(const FVector2D& InLocalOffset, const FVector2D& InLocalSize, float InChildScale) const
{
	FGeometry Child;
	Child.Size = InLocalSize;
	// Scales multiply down the tree, while the size stays in the child's own unscaled units.
	Child.Scale = Scale * InChildScale;
	Child.Position = InLocalOffset;
	// The offset is in parent units, so it takes the parent's scale and not the child's. With the
	// parent at (100,50) and scale 2, offset (10,5) and child scale 0.5 give position (120,60) and
	// scale 1.
	Child.AbsolutePosition = AbsolutePosition + InLocalOffset * Scale;
	return Child;
}

FGeometry FGeometry::MakeChild(const FVector2D& InLocalSize, const FSlateLayoutTransform& InLayoutTransform) const
{
	return MakeChild(InLayoutTransform.GetTranslation(), InLocalSize, InLayoutTransform.GetScale());
}

FArrangedWidget FGeometry::MakeChild(const TSharedRef<SWidget>& ChildWidget, const FVector2D& InLocalOffset, const FVector2D& InLocalSize, float InChildScale) const
{
	return FArrangedWidget(ChildWidget, MakeChild(InLocalOffset, InLocalSize, InChildScale));
}

FArrangedWidget FGeometry::MakeChild(const TSharedRef<SWidget>& ChildWidget, const FVector2D& InLocalSize, const FSlateLayoutTransform& InLayoutTransform) const
{
	return FArrangedWidget(ChildWidget, MakeChild(InLocalSize, InLayoutTransform));
}

FPaintGeometry FGeometry::ToPaintGeometry() const
{
	// Paint geometry wants the size in absolute units, hence the multiplication.
	return FPaintGeometry(AbsolutePosition, Size * Scale, Scale);
}

FPaintGeometry FGeometry::ToPaintGeometry(const UE::Slate::FDeprecateVector2DParameter& InLocalSize, const FSlateLayoutTransform& InLayoutTransform) const
{
	const float DrawScale = Scale * InLayoutTransform.GetScale();
	// The translation is in this geometry's units and takes only Scale; the size also takes the
	// transform's own scale.
	return FPaintGeometry(AbsolutePosition + InLayoutTransform.GetTranslation() * Scale, FVector2D(InLocalSize) * DrawScale, DrawScale);
}

FPaintGeometry FGeometry::ToInflatedPaintGeometry(const FVector2D& InflateAmount) const
{
	// Grows equally on both sides, so the centre stays put: size (100,20) inflated by (4,4)
	// becomes (108,28), starting at (-4,-4).
	return ToPaintGeometry(Size + InflateAmount * 2.0, FSlateLayoutTransform(-InflateAmount));
}

FVector2D FGeometry::AbsoluteToLocal(const FVector2D& AbsoluteCoordinate) const
{
	// The inverse of LocalToAbsolute; it needs a scale other than zero.
	return (AbsoluteCoordinate - AbsolutePosition) / double(Scale);
}

FVector2D FGeometry::LocalToAbsolute(const FVector2D& LocalCoordinate) const
{
	return AbsolutePosition + LocalCoordinate * double(Scale);
}

bool FGeometry::IsUnderLocation(const FVector2D& AbsoluteCoordinate) const
{
	return GetLayoutBoundingRect().ContainsPoint(AbsoluteCoordinate);
}

UE::Slate::FDeprecateVector2DResult FGeometry::GetAbsolutePositionAtCoordinates(const FVector2D& NormalCoordinates) const
{
	// Coordinates are fractions of the size: (0,0) is the top left corner, (0.5,0.5) the centre
	// and (1,1) the bottom right.
	return LocalToAbsolute(Size * NormalCoordinates);
}

FSlateRect FGeometry::GetLayoutBoundingRect() const
{
	return FSlateRect::FromPointAndExtent(AbsolutePosition, Size * double(Scale));
}

FString FGeometry::ToString() const
{
	return FString::Printf(TEXT("[Abs=(%g,%g) Scale=%g Size=(%g,%g)]"), AbsolutePosition.X, AbsolutePosition.Y, double(Scale), Size.X, Size.Y);
}

FArrangedWidget::FArrangedWidget(TSharedRef<SWidget> InWidget, const FGeometry& InGeometry)
	: Geometry(InGeometry)
	, Widget(MoveTemp(InWidget))
{
}

const FArrangedWidget& FArrangedWidget::GetNullWidget()
{
	// Built at the first call and then shared by reference, with a default geometry.
	static const FArrangedWidget NullArrangedWidget(SNullWidget::NullWidget, FGeometry());
	return NullArrangedWidget;
}

bool FArrangedChildren::Accepts(EVisibility InVisibility) const
{
	// The All filter takes even collapsed and hidden widgets; with another filter, both the widget
	// and the filter must count as visible.
	if (VisibilityFilter == EVisibility::All)
	{
		return true;
	}
	return InVisibility.IsVisible() && VisibilityFilter.IsVisible();
}

void FArrangedChildren::AddWidget(EVisibility VisibilityOverride, const FArrangedWidget& InWidgetGeometry)
{
	// The visibility passed in decides, not the widget's own; the overload below passes the
	// widget's own.
	if (Accepts(VisibilityOverride))
	{
		Array.Add(InWidgetGeometry);
	}
}

void FArrangedChildren::AddWidget(const FArrangedWidget& InWidgetGeometry)
{
	AddWidget(InWidgetGeometry.Widget->GetVisibility(), InWidgetGeometry);
}

namespace
{
	// Shared by both axes. For 100 allotted, padding 10 and 20 and a desired size of 30, 70 is
	// available: fill gives offset 10 and size 70, start 10 and 30, centre 30 and 30, end 50 and
	// 30. Padding larger than the slot leaves a size of 0, not a negative one.
	template <typename AlignmentType>
	AlignmentArrangeResult AlignChild(float AllottedSize, float ChildDesiredSize, float PaddingBefore, float PaddingAfter, int32 Placement)
	{
		// Placement: 0 fill, 1 start, 2 centre, 3 end.
		const float Available = FMath::Max(0.0f, AllottedSize - PaddingBefore - PaddingAfter);
		if (Placement == 0)
		{
			return AlignmentArrangeResult(PaddingBefore, Available);
		}
		// A child that wants more than the slot offers is cut to the space left between the
		// paddings.
		const float ChildSize = FMath::Min(ChildDesiredSize, Available);
		if (Placement == 1)
		{
			return AlignmentArrangeResult(PaddingBefore, ChildSize);
		}
		if (Placement == 2)
		{
			return AlignmentArrangeResult(PaddingBefore + (Available - ChildSize) * 0.5f, ChildSize);
		}
		return AlignmentArrangeResult(AllottedSize - PaddingAfter - ChildSize, ChildSize);
	}
}

AlignmentArrangeResult AlignChildHorizontally(float AllottedSize, float ChildDesiredSize, const FMargin& SlotPadding, EHorizontalAlignment Alignment)
{
	// The cast relies on the enum running fill, left, centre, right from 0, as AlignChild's
	// Placement expects; AlignChildVertically needs the same order of its enum.
	return AlignChild<EHorizontalAlignment>(AllottedSize, ChildDesiredSize, SlotPadding.Left, SlotPadding.Right, int32(Alignment));
}

AlignmentArrangeResult AlignChildVertically(float AllottedSize, float ChildDesiredSize, const FMargin& SlotPadding, EVerticalAlignment Alignment)
{
	return AlignChild<EVerticalAlignment>(AllottedSize, ChildDesiredSize, SlotPadding.Top, SlotPadding.Bottom, int32(Alignment));
}
