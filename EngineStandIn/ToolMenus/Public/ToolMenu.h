// UToolMenu: a menu or toolbar of ToolMenus, named, with sections; a generated copy carries the context it
// was generated for.
#pragma once

#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxDefs.h"
#include "ToolMenuContext.h"
#include "ToolMenuSection.h"
#include "UObject/Object.h"
#include "ToolMenu.generated.h"

/**
 * A MinimalAPI class, as in the engine: other modules link its type and the members whose export mark a public
 * source shows. None is shown; the section functions the plugin calls stay exported here, unsettled (see the
 * module's API.md): they are neither UFUNCTIONs nor virtual.
 */
UCLASS(MinimalAPI, BlueprintType)
class UToolMenu : public UObject
{
	GENERATED_BODY()

public:
	UToolMenu(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	TOOLMENUS_API FToolMenuSection& AddSection(const FName SectionName, const TAttribute<FText>& InLabel = TAttribute<FText>(), const FToolMenuInsert InPosition = FToolMenuInsert());
	TOOLMENUS_API FToolMenuSection& AddDynamicSection(const FName SectionName, const FNewSectionConstructChoice& InConstruct, const FToolMenuInsert InPosition = FToolMenuInsert());
	FToolMenuSection* FindSection(const FName SectionName);
	TOOLMENUS_API FToolMenuSection& FindOrAddSection(const FName SectionName);
	TOOLMENUS_API FToolMenuSection& FindOrAddSection(const FName SectionName, const TAttribute<FText>& InLabel, const FToolMenuInsert InPosition = FToolMenuInsert());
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
