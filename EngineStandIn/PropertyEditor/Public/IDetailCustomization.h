// A class's details customisation: given the layout builder, it edits categories and adds rows.
#pragma once

#include "CoreMinimal.h"

class IDetailLayoutBuilder;

class IDetailCustomization : public TSharedFromThis<IDetailCustomization>
{
public:
	virtual ~IDetailCustomization() = default;

	/** Called when the details panel lays out objects of the customised class. */
	virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) = 0;

	/** The form the panel calls; it forwards to the reference form unless overridden. */
	virtual void CustomizeDetails(const TSharedPtr<IDetailLayoutBuilder>& DetailBuilder)
	{
		CustomizeDetails(*DetailBuilder);
	}
};
