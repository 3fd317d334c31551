// The colours a widget is painted with, passed down the tree while painting: the accumulated colour and
// opacity tint and the foreground colour for text and icons.
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"

class SLATECORE_API FWidgetStyle
{
public:
	FWidgetStyle() = default;

	FWidgetStyle& BlendColorAndOpacityTint(const FLinearColor& InTint)
	{
		ColorAndOpacityTint *= InTint;
		return *this;
	}

	FWidgetStyle& SetColorAndOpacityTint(const FLinearColor& InTint)
	{
		ColorAndOpacityTint = InTint;
		return *this;
	}

	/** The foreground; the subdued foreground is the same colour at 45 % of its opacity. */
	FWidgetStyle& SetForegroundColor(const FLinearColor& InForeground)
	{
		ForegroundColor = InForeground;
		SubduedForegroundColor = InForeground.CopyWithNewOpacity(InForeground.A * 0.45f);
		return *this;
	}

	const FLinearColor& GetColorAndOpacityTint() const { return ColorAndOpacityTint; }
	const FLinearColor& GetForegroundColor() const { return ForegroundColor; }
	const FLinearColor& GetSubduedForegroundColor() const { return SubduedForegroundColor; }

	static const FWidgetStyle& GetNoStyle();

private:
	FLinearColor ColorAndOpacityTint = FLinearColor::White;
	FLinearColor ForegroundColor = FLinearColor::White;
	FLinearColor SubduedForegroundColor = FLinearColor(1.0f, 1.0f, 1.0f, 0.45f);
};
