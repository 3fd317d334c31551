// UToolMenus: the registry of ToolMenus menus. Modules extend menus by name (sections, entries and
// dynamic sections recorded with their owner), register start-up callbacks that run once menus can be
// extended, and generate menus and their widgets for a context. Tests drive it through FStandInToolMenus.
#pragma once

#include "CoreMinimal.h"
#include "ToolMenu.h"
#include "ToolMenuContext.h"
#include "ToolMenuDelegates.h"
#include "ToolMenuEntry.h"
#include "ToolMenuMisc.h"
#include "ToolMenuOwner.h"
#include "ToolMenuSection.h"
#include "UObject/Object.h"
#include "ToolMenus.generated.h"

/** Makes the owner current for its lifetime: what is added meanwhile belongs to it. */
struct TOOLMENUS_API FToolMenuOwnerScoped
{
	FToolMenuOwnerScoped(const FToolMenuOwner InOwner);
	~FToolMenuOwnerScoped();
	FToolMenuOwner GetOwner() const { return Owner; }

private:
	FToolMenuOwner Owner;
};

/**
 * A MinimalAPI class, as in the engine: other modules link its type and the members whose export mark a public
 * source shows (none is shown; the start-up callbacks stay exported here, unsettled, see the module's API.md).
 * Inline members (TryGet, UnregisterOwner) link anywhere; ExtendMenu is a UFUNCTION, which ProcessEvent reaches.
 */
UCLASS(MinimalAPI)
class UToolMenus : public UObject
{
	GENERATED_BODY()

public:
	UToolMenus(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The registry (made on first use). */
	UFUNCTION(BlueprintCallable, Category = "Tool Menus")
	static UToolMenus* Get();
	/** The registry when it exists, else null. */
	static UToolMenus* TryGet() { return Singleton; }
	/** Menus exist while a Slate application does. */
	static bool IsToolMenuUIEnabled();

	/** Runs the delegate now when menus can be extended and the registry exists; otherwise when engine
	 *  start-up ends (FCoreDelegates::OnPostEngineInit), then only if menus can be extended. */
	static TOOLMENUS_API FDelegateHandle RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate);
	static TOOLMENUS_API void UnRegisterStartupCallback(FDelegateHandle InHandle);
	/** Drops the waiting start-up callbacks bound to the object. */
	static TOOLMENUS_API void UnRegisterStartupCallback(const void* UserPointer);

	/** Registers a menu by name (an existing registration is returned); null while menus are disabled. */
	UToolMenu* RegisterMenu(const FName Name, const FName Parent = NAME_None, EMultiBoxType::Type Type = EMultiBoxType::Menu, bool bWarnIfAlreadyRegistered = true);
	/** The menu to extend by name, registered or not; null while menus are disabled. */
	UFUNCTION(BlueprintCallable, Category = "Tool Menus")
	UToolMenu* ExtendMenu(const FName Name);
	UToolMenu* FindMenu(const FName Name);
	bool IsMenuRegistered(const FName Name) const;
	void RemoveMenu(const FName MenuName);

	/** A new menu from the registered one, its parents and extensions, with dynamic sections and entries
	 *  run for the context. */
	UToolMenu* GenerateMenu(const FName Name, const FToolMenuContext& InMenuContext);
	TSharedRef<SWidget> GenerateWidget(const FName Name, const FToolMenuContext& InMenuContext);
	TSharedRef<SWidget> GenerateWidget(UToolMenu* GeneratedMenu);

	/** Removes the owner's entries from every menu, and the owner's sections once nothing else is in them
	 *  (nothing when the registry does not exist yet). */
	static void UnregisterOwner(FToolMenuOwner Owner)
	{
		if (UToolMenus* ToolMenus = TryGet())
		{
			ToolMenus->UnregisterOwnerInternal(Owner);
		}
	}
	void UnregisterOwnerByName(FName InOwnerName) { UnregisterOwner(FToolMenuOwner(InOwnerName)); }
	void RefreshAllWidgets() {}

private:
	friend struct FStandInToolMenus;
	friend struct FToolMenuOwnerScoped;

	static void PushOwner(const FToolMenuOwner InOwner);
	static void PopOwner(const FToolMenuOwner InOwner);
	// What the inline members read and call links from other modules.
	TOOLMENUS_API void UnregisterOwnerInternal(FToolMenuOwner InOwner);
	static TOOLMENUS_API UToolMenus* Singleton;

	UPROPERTY()
	TMap<FName, TObjectPtr<UToolMenu>> Menus;
};
