#include "ZizevaProjectSettingsCustomization.h"

#include "DetailLayoutBuilder.h"

#define LOCTEXT_NAMESPACE "ZizevaEditor"

TSharedRef<IDetailCustomization> FZizevaProjectSettingsCustomization::MakeInstance()
{
	return MakeShared<FZizevaProjectSettingsCustomization>();
}

void FZizevaProjectSettingsCustomization::CustomizeDetails(IDetailLayoutBuilder& DetailBuilder)
{
	// The other settings keep their default layout.
	DetailBuilder.EditCategory(FName(TEXT("SendSummary")), LOCTEXT("SendSummary", "What a sync sends"), ECategoryPriority::Important);
}

#undef LOCTEXT_NAMESPACE
