// The groups of the editor's window menu that tab spawners are listed under.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Docking/WorkspaceItem.h"

class IWorkspaceMenuStructure
{
public:
	virtual ~IWorkspaceMenuStructure() = default;

	virtual TSharedRef<FWorkspaceItem> GetStructureRoot() const = 0;
	virtual TSharedRef<FWorkspaceItem> GetToolsStructureRoot() const = 0;
	/** "Level Editor" under the root. */
	virtual TSharedRef<FWorkspaceItem> GetLevelEditorCategory() const = 0;
	virtual TSharedRef<FWorkspaceItem> GetLevelEditorViewportsCategory() const = 0;
	virtual TSharedRef<FWorkspaceItem> GetLevelEditorDetailsCategory() const = 0;
	virtual TSharedRef<FWorkspaceItem> GetLevelEditorModesCategory() const = 0;
	virtual TSharedRef<FWorkspaceItem> GetToolsCategory() const = 0;
};
