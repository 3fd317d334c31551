// A category of a details panel: custom rows added by a customisation.
#pragma once

#include "CoreMinimal.h"

class FDetailWidgetRow;

class IDetailCategoryBuilder
{
public:
	virtual ~IDetailCategoryBuilder() = default;

	/** Adds a row whose widgets the caller fills; the filter text is what search matches. */
	virtual FDetailWidgetRow& AddCustomRow(const FText& FilterString, bool bForAdvanced = false) = 0;
	virtual IDetailCategoryBuilder& InitiallyCollapsed(bool bShouldBeInitiallyCollapsed) = 0;
	virtual FName GetName() const = 0;
	virtual const FText& GetDisplayName() const = 0;
};
