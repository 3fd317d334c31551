// The "WorkspaceMenuStructure" module and the shortcut to its menu structure.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "WorkspaceMenuStructure.h"

class IWorkspaceMenuStructureModule : public IModuleInterface
{
public:
	virtual const IWorkspaceMenuStructure& GetWorkspaceMenuStructure() const = 0;
};

namespace WorkspaceMenu
{
	/** The menu structure of the "WorkspaceMenuStructure" module, loaded when needed. */
	inline const IWorkspaceMenuStructure& GetMenuStructure()
	{
		return FModuleManager::LoadModuleChecked<IWorkspaceMenuStructureModule>(FName(TEXT("WorkspaceMenuStructure"))).GetWorkspaceMenuStructure();
	}
}
