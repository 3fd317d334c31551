#include "Module/ZizevaProjectSettingsCustomization.h"

#include "DetailCategoryBuilder.h"
#include "DetailLayoutBuilder.h"
#include "DetailWidgetRow.h"
#include "Send/ZizevaSendSummary.h"

#define LOCTEXT_NAMESPACE "ZizevaEditor"

TSharedRef<IDetailCustomization> FZizevaProjectSettingsCustomization::MakeInstance()
{
	return MakeShared<FZizevaProjectSettingsCustomization>();
}

void FZizevaProjectSettingsCustomization::CustomizeDetails(IDetailLayoutBuilder& DetailBuilder)
{
	// The other settings keep their default layout. Each layout gets a summary widget of its own.
	const FText Title = LOCTEXT("SendSummary", "What a sync sends");
	DetailBuilder.EditCategory(FName(TEXT("SendSummary")), Title, ECategoryPriority::Important)
		.AddCustomRow(Title)
		.WholeRowContent()
		[
			SZizevaSendSummary::Create()
		];
}

#undef LOCTEXT_NAMESPACE
