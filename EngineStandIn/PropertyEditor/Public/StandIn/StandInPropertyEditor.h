// Test controls of the details panel: run a class's registered customisation on objects and read what it
// laid out, category by category and row by row.
#pragma once

#include "CoreMinimal.h"
#include "DetailCategoryBuilder.h"
#include "DetailLayoutBuilder.h"
#include "DetailWidgetRow.h"

/** A category as a customisation left it. */
class PROPERTYEDITOR_API FStandInDetailCategory : public IDetailCategoryBuilder
{
public:
	struct FRow
	{
		TSharedRef<FDetailWidgetRow> Row;
		bool bAdvanced = false;
	};

	virtual FDetailWidgetRow& AddCustomRow(const FText& FilterString, bool bForAdvanced = false) override;
	virtual IDetailCategoryBuilder& InitiallyCollapsed(bool bShouldBeInitiallyCollapsed) override;
	virtual FName GetName() const override { return Name; }
	virtual const FText& GetDisplayName() const override { return DisplayName; }

	FName Name;
	FText DisplayName;
	ECategoryPriority::Type Priority = ECategoryPriority::Default;
	bool bInitiallyCollapsed = false;
	TArray<FRow> Rows;
};

/** The layout of one details panel: categories in the order they were first edited. */
class PROPERTYEDITOR_API FStandInDetailLayout : public IDetailLayoutBuilder
{
public:
	virtual IDetailCategoryBuilder& EditCategory(FName CategoryName, const FText& NewLocalizedDisplayName = FText::GetEmpty(),
		ECategoryPriority::Type CategoryType = ECategoryPriority::Default) override;
	virtual void GetObjectsBeingCustomized(TArray<TWeakObjectPtr<UObject>>& OutObjects) const override { OutObjects = Objects; }
	virtual void HideCategory(FName CategoryName) override { HiddenCategories.AddUnique(CategoryName); }

	const FStandInDetailCategory* FindCategory(FName CategoryName) const;

	TArray<TWeakObjectPtr<UObject>> Objects;
	TArray<TSharedRef<FStandInDetailCategory>> Categories;
	TArray<FName> HiddenCategories;
};

struct PROPERTYEDITOR_API FStandInPropertyEditor
{
	/** Whether the loaded "PropertyEditor" module has a customisation for the class name. */
	static bool HasCustomClassLayout(FName ClassName);
	/** Lays out the objects as a details panel would with the customisation registered for the class name;
	 *  null when the module is not loaded or nothing is registered. */
	static TSharedPtr<FStandInDetailLayout> CustomizeDetails(FName ClassName, const TArray<UObject*>& Objects);
};
