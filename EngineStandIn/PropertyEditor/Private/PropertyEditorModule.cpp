/*
 * Maps class names to delegates that make details customisations, and runs one of them against a
 * recording layout instead of a real panel. CustomizeDetails looks up the delegate in the loaded
 * module, creates the customisation and hands it a fresh layout. The customisation's calls then
 * fill categories and rows, which the caller inspects afterwards.
 */
#include "PropertyEditorModule.h"

#include "IDetailCustomization.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInPropertyEditor.h"
#include "UObject/WeakObjectPtrTemplates.h"

IMPLEMENT_MODULE(FPropertyEditorModule, PropertyEditor)

void FPropertyEditorModule::ShutdownModule()
{
	ClassLayouts.Reset();
}

void FPropertyEditorModule::RegisterCustomClassLayout(FName ClassName, FOnGetDetailCustomizationInstance DetailLayoutDelegate, FRegisterCustomClassLayoutParams Params)
{
	if (!ClassName.IsNone())
	{
		// Adding under a name already present replaces its delegate, so the latest registration
		// wins.
		ClassLayouts.Add(ClassName, DetailLayoutDelegate);
	}
}

void FPropertyEditorModule::UnregisterCustomClassLayout(FName ClassName)
{
	if (!ClassName.IsNone())
	{
		ClassLayouts.Remove(ClassName);
	}
}

// Test controls.

FDetailWidgetRow& FStandInDetailCategory::AddCustomRow(const FText& FilterString, bool bForAdvanced)
{
	// The row sits behind its own shared reference, so the returned FDetailWidgetRow stays put
	// when later additions make the Rows array reallocate.
	FRow& Added = Rows.Add_GetRef(FRow{MakeShared<FDetailWidgetRow>(), bForAdvanced});
	Added.Row->FilterString(FilterString);
	return *Added.Row;
}

IDetailCategoryBuilder& FStandInDetailCategory::InitiallyCollapsed(bool bShouldBeInitiallyCollapsed)
{
	bInitiallyCollapsed = bShouldBeInitiallyCollapsed;
	return *this;
}

IDetailCategoryBuilder& FStandInDetailLayout::EditCategory(FName CategoryName, const FText& NewLocalizedDisplayName, ECategoryPriority::Type CategoryType)
{
	for (const TSharedRef<FStandInDetailCategory>& Existing : Categories)
	{
		if (Existing->Name == CategoryName)
		{
			// An empty name or the Default priority means "not given" and leaves the earlier
			// setting. A category made as Important stays Important after a later EditCategory
			// call with the name alone.
			if (!NewLocalizedDisplayName.IsEmpty())
			{
				Existing->DisplayName = NewLocalizedDisplayName;
			}
			if (CategoryType != ECategoryPriority::Default)
			{
				Existing->Priority = CategoryType;
			}
			return *Existing;
		}
	}
	TSharedRef<FStandInDetailCategory> Category = MakeShared<FStandInDetailCategory>();
	Category->Name = CategoryName;
	Category->DisplayName = NewLocalizedDisplayName.IsEmpty() ? FText::FromName(CategoryName) : NewLocalizedDisplayName;
	Category->Priority = CategoryType;
	Categories.Add(Category);
	return *Category;
}

const FStandInDetailCategory* FStandInDetailLayout::FindCategory(FName CategoryName) const
{
	for (const TSharedRef<FStandInDetailCategory>& Existing : Categories)
	{
		if (Existing->Name == CategoryName)
		{
			return &Existing.Get();
		}
	}
	return nullptr;
}

namespace
{
	FPropertyEditorModule* LoadedModule()
	{
		// Yields null when the module is not loaded and does not load it, so callers have to test
		// the result.
		return FModuleManager::GetModulePtr<FPropertyEditorModule>(FName(TEXT("PropertyEditor")));
	}
}

bool FStandInPropertyEditor::HasCustomClassLayout(FName ClassName)
{
	const FPropertyEditorModule* Module = LoadedModule();
	return Module != nullptr && Module->ClassLayouts.Contains(ClassName);
}

TSharedPtr<FStandInDetailLayout> FStandInPropertyEditor::CustomizeDetails(FName ClassName, const TArray<UObject*>& Objects)
{
	const FPropertyEditorModule* Module = LoadedModule();
	const FOnGetDetailCustomizationInstance* Maker = Module != nullptr ? Module->ClassLayouts.Find(ClassName) : nullptr;
	// An unbound delegate is treated like a missing one, because executing it would assert.
	if (Maker == nullptr || !Maker->IsBound())
	{
		return TSharedPtr<FStandInDetailLayout>();
	}
	TSharedRef<FStandInDetailLayout> Layout = MakeShared<FStandInDetailLayout>();
	// The objects go in before the customisation runs, since it may ask the layout for them while
	// it builds its rows.
	for (UObject* Object : Objects)
	{
		Layout->Objects.Add(Object);
	}
	const TSharedRef<IDetailCustomization> Customization = Maker->Execute();
	// Calls the shared pointer form, which reaches the reference form by default, so a
	// customisation overriding either one is run.
	Customization->CustomizeDetails(TSharedPtr<IDetailLayoutBuilder>(Layout));
	return Layout;
}
