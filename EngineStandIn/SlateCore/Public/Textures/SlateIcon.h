// FSlateIcon: an icon named by its style set and brush name (with a ".Small" twin), resolved when drawn.
#pragma once

#include "CoreMinimal.h"

class ISlateStyle;
struct FSlateBrush;

struct SLATECORE_API FSlateIcon
{
public:
	/** An unset icon. */
	FSlateIcon();
	/** The style's brush; without a small name the small brush is the same name followed by ".Small". */
	FSlateIcon(const FName InStyleSetName, const FName InStyleName, const FName InSmallStyleName = NAME_None, const FName InStatusOverlayStyleName = NAME_None);

	const FName& GetStyleSetName() const { return StyleSetName; }
	const FName& GetStyleName() const { return StyleName; }
	const FName& GetSmallStyleName() const { return SmallStyleName; }
	const FName& GetStatusOverlayStyleName() const { return StatusOverlayStyleName; }

	/** The registered style set, or null. */
	const ISlateStyle* GetStyleSet() const;
	/** The brush: the style's brush under the name, the style's default for a missing one; the no-brush when unset. */
	const FSlateBrush* GetIcon() const;
	/** The small brush, else the normal one. */
	const FSlateBrush* GetSmallIcon() const;
	/** The brush only when the style set holds it, else null. */
	const FSlateBrush* GetOptionalIcon() const;
	const FSlateBrush* GetOptionalSmallIcon() const;

	bool IsSet() const { return bIsSet; }

	bool operator==(const FSlateIcon& Other) const
	{
		return StyleSetName == Other.StyleSetName && StyleName == Other.StyleName && SmallStyleName == Other.SmallStyleName && bIsSet == Other.bIsSet;
	}
	bool operator!=(const FSlateIcon& Other) const { return !(*this == Other); }

private:
	FName StyleSetName;
	FName StyleName;
	FName SmallStyleName;
	FName StatusOverlayStyleName;
	bool bIsSet = false;
};
