// The base of widget styles (button, check box, text...), which style sets store by type and name.
#pragma once

#include "CoreMinimal.h"

struct FSlateBrush;

struct SLATECORE_API FSlateWidgetStyle
{
	FSlateWidgetStyle() = default;
	virtual ~FSlateWidgetStyle() = default;

	virtual const FName GetTypeName() const { return FName(NAME_None); }
	/** The brushes the style uses. */
	virtual void GetResources(TArray<const FSlateBrush*>& OutBrushes) const {}
};
