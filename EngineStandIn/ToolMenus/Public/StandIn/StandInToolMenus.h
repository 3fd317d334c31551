// Test controls of ToolMenus: see the current owner and whether start-up callbacks wait, switch menus off,
// and reset.
#pragma once

#include "CoreMinimal.h"
#include "ToolMenuOwner.h"

struct TOOLMENUS_API FStandInToolMenus
{
	/** The owner that what is added now belongs to (the innermost FToolMenuOwnerScoped), or none. */
	static FToolMenuOwner CurrentOwner();
	/** Whether start-up callbacks wait for the end of engine start-up (FStandInEngine::PostEngineInit). */
	static bool HasPendingStartupCallbacks();
	/** With menus off, RegisterMenu and ExtendMenu return null and start-up callbacks wait, as in an editor
	 *  without menus. Menus are also off while no Slate application exists. */
	static void SetMenusEnabled(bool bEnabled);
	/** Forgets every menu, waiting callback and owner, and the registry (TryGet is null until Get). */
	static void Reset();
};
