// UToolMenu: a menu or toolbar of ToolMenus, named, with sections; a generated copy carries the context it
// was generated for.
#pragma once

#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxDefs.h"
#include "ToolMenuContext.h"
#include "ToolMenuSection.h"
#include "UObject/Object.h"
#include "ToolMenu.generated.h"

UCLASS()
class TOOLMENUS_API UToolMenu : public UObject
{
	GENERATED_BODY()

public:
	UToolMenu(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	FToolMenuSection& AddSection(const FName SectionName, const TAttribute<FText>& InLabel = TAttribute<FText>(), const FToolMenuInsert InPosition = FToolMenuInsert());
	FToolMenuSection& AddDynamicSection(const FName SectionName, const FNewSectionConstructChoice& InConstruct, const FToolMenuInsert InPosition = FToolMenuInsert());
	FToolMenuSection* FindSection(const FName SectionName);
	FToolMenuSection& FindOrAddSection(const FName SectionName);
	FToolMenuSection& FindOrAddSection(const FName SectionName, const TAttribute<FText>& InLabel, const FToolMenuInsert InPosition = FToolMenuInsert());
	void RemoveSection(const FName SectionName);
	FToolMenuEntry& AddMenuEntry(const FName SectionName, const FToolMenuEntry& Args);

	template <typename ContextType>
	ContextType* FindContext() const
	{
		return Context.FindContext<ContextType>();
	}

	FName GetMenuName() const { return MenuName; }
	bool IsRegistered() const { return bRegistered; }

	FName MenuName;
	FName MenuParent;
	EMultiBoxType::Type MenuType = EMultiBoxType::Menu;
	FName StyleName;
	FToolMenuContext Context;
	TArray<FToolMenuSection> Sections;
	bool bShouldCloseWindowAfterMenuSelection = true;
	bool bSearchable = true;
	bool bRegistered = false;
};
