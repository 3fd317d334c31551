// The style sets that can be found by name.
#pragma once

#include "CoreMinimal.h"

class ISlateStyle;

class SLATECORE_API FSlateStyleRegistry
{
public:
	/** Registers the set under its name; a second set of the same name is refused (ensure). */
	static void RegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static void UnRegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static void UnRegisterSlateStyle(const FName StyleSetName);
	static const ISlateStyle* FindSlateStyle(const FName& InSlateStyleName);
	/** Calls the function with every registered set until it returns false. */
	static bool IterateAllStyles(const TFunctionRef<bool(const ISlateStyle&)>& Iter);
};
