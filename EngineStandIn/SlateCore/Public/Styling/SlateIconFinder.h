// Finds the icon of a class ("ClassIcon.<Name>" in the registered style sets, walking up the class's
// parents) or of a name.
#pragma once

#include "CoreMinimal.h"
#include "Textures/SlateIcon.h"

class UClass;

class SLATECORE_API FSlateIconFinder
{
public:
	/** The icon of the class or its nearest parent that has one; else the default name's icon in the app
	 *  style, or "ClassIcon.Default" when no default name is given. */
	static FSlateIcon FindIconForClass(const UClass* InClass, const FName& InDefaultName = FName());
	static const FSlateBrush* FindIconBrushForClass(const UClass* InClass, const FName& InDefaultName = FName());
	/** The icon "<StyleBasePath>.<ClassName>" of the class or its nearest parent. */
	static FSlateIcon FindCustomIconForClass(const UClass* InClass, const TCHAR* StyleBasePath, const FName& InDefaultName = FName());
	/** The first registered style set (the app style first) holding a brush under the name; unset when none. */
	static FSlateIcon FindIcon(const FName& InIconName);
};
