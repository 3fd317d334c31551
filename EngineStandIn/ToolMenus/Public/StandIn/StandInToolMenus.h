// Test controls of ToolMenus: see the current owner and whether start-up callbacks wait, switch menus off,
// and reset. UToolMenus and UToolMenu are MinimalAPI classes, so other modules do not link their functions: tests and
// the stand-in's other modules reach the registry's here.
#pragma once

#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxDefs.h"
#include "ToolMenuOwner.h"

class SWidget;
class UToolMenu;
class UToolMenus;
struct FToolMenuContext;
struct FToolMenuSection;

struct TOOLMENUS_API FStandInToolMenus
{
	/** UToolMenus::Get, IsToolMenuUIEnabled, RegisterMenu, ExtendMenu, FindMenu, IsMenuRegistered, GenerateMenu and
	 *  GenerateWidget. */
	static UToolMenus* Get();
	static bool IsToolMenuUIEnabled();
	static UToolMenu* RegisterMenu(FName Name, FName Parent = NAME_None, EMultiBoxType::Type Type = EMultiBoxType::Menu, bool bWarnIfAlreadyRegistered = true);
	static UToolMenu* ExtendMenu(FName Name);
	static UToolMenu* FindMenu(FName Name);
	static bool IsMenuRegistered(FName Name);
	static UToolMenu* GenerateMenu(FName Name, const FToolMenuContext& InMenuContext);
	static TSharedRef<SWidget> GenerateWidget(FName Name, const FToolMenuContext& InMenuContext);
	/** UToolMenu::FindSection. */
	static FToolMenuSection* FindSection(UToolMenu* Menu, FName SectionName);

	/** The owner that what is added now belongs to (the innermost FToolMenuOwnerScoped), or none. */
	static FToolMenuOwner CurrentOwner();
	/** Whether start-up callbacks wait for the end of engine start-up (FStandInEngine::PostEngineInit). */
	static bool HasPendingStartupCallbacks();
	/** With menus off, RegisterMenu and ExtendMenu return null and start-up callbacks wait, as in an editor
	 *  without menus. Menus are also off while no Slate application exists. */
	static void SetMenusEnabled(bool bEnabled);
	/** Forgets every menu, waiting callback and owner, and the registry (TryGet is null until Get). */
	static void Reset();
	/** The object system's end (bound to FCoreDelegates::OnExit): the menus object goes with every other object, and
	 *  the static unregistering a module's ShutdownModule calls afterwards (TryGet, UnregisterOwner) finds none. */
	static void ForgetAtObjectSystemEnd();
};
