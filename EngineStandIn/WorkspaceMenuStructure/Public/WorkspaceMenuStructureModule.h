// The "WorkspaceMenuStructure" module and the shortcut to its menu structure.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "WorkspaceMenuStructure.h"

class FWorkspaceMenuStructure;

/** The module that holds the menu structure tab spawners place themselves in. */
class WORKSPACEMENUSTRUCTURE_API FWorkspaceMenuStructureModule : public IModuleInterface
{
public:
	virtual ~FWorkspaceMenuStructureModule();

	virtual void StartupModule() override;
	virtual void ShutdownModule() override;

	virtual const IWorkspaceMenuStructure& GetWorkspaceMenuStructure() const;

protected:
	TSharedPtr<FWorkspaceMenuStructure> WorkspaceMenuStructure;
};

namespace WorkspaceMenu
{
	/** The "WorkspaceMenuStructure" module, loaded when needed. */
	inline FWorkspaceMenuStructureModule& GetModule()
	{
		return FModuleManager::LoadModuleChecked<FWorkspaceMenuStructureModule>(FName(TEXT("WorkspaceMenuStructure")));
	}

	/** The module's menu structure. */
	inline const IWorkspaceMenuStructure& GetMenuStructure()
	{
		return GetModule().GetWorkspaceMenuStructure();
	}
}
