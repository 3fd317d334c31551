// The builder a details customisation lays its categories out with.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/AppStyle.h"
#include "UObject/WeakObjectPtrTemplates.h"

class IDetailCategoryBuilder;

namespace ECategoryPriority
{
	/** The sort order of categories, highest priority first. */
	enum Type
	{
		Variable = 0,
		Transform,
		Important,
		TypeSpecific,
		Default,
		Uncommon,
	};
}

class IDetailLayoutBuilder
{
public:
	virtual ~IDetailLayoutBuilder() = default;

	static FSlateFontInfo GetDetailFont() { return FAppStyle::GetFontStyle(TEXT("PropertyWindow.NormalFont")); }
	static FSlateFontInfo GetDetailFontBold() { return FAppStyle::GetFontStyle(TEXT("PropertyWindow.BoldFont")); }

	/** The category of that name, made when missing; a display name or priority given replaces the old. */
	virtual IDetailCategoryBuilder& EditCategory(FName CategoryName, const FText& NewLocalizedDisplayName = FText::GetEmpty(),
		ECategoryPriority::Type CategoryType = ECategoryPriority::Default) = 0;
	virtual void GetObjectsBeingCustomized(TArray<TWeakObjectPtr<UObject>>& OutObjects) const = 0;
	virtual void HideCategory(FName CategoryName) = 0;
};
