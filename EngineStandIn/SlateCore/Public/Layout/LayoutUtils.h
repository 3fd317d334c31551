// Layout arithmetic shared by panels: placing a child of some desired size inside an allotted area with
// padding and alignment.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Types/SlateEnums.h"

struct AlignmentArrangeResult
{
	AlignmentArrangeResult(float InOffset, float InSize) : Offset(InOffset), Size(InSize) {}
	float Offset;
	float Size;
};

/** Where a child of ChildDesiredSize goes along one axis of AllottedSize, after the padding on both sides. */
SLATECORE_API AlignmentArrangeResult AlignChildHorizontally(float AllottedSize, float ChildDesiredSize, const FMargin& SlotPadding, EHorizontalAlignment Alignment);
SLATECORE_API AlignmentArrangeResult AlignChildVertically(float AllottedSize, float ChildDesiredSize, const FMargin& SlotPadding, EVerticalAlignment Alignment);
