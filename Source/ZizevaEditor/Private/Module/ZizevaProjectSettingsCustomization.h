// The details layout of the project settings: the category that shows what a sync sends, above the others.
#pragma once

#include "CoreMinimal.h"
#include "IDetailCustomization.h"

class FZizevaProjectSettingsCustomization : public IDetailCustomization
{
public:
	static TSharedRef<IDetailCustomization> MakeInstance();

	virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) override;
};
