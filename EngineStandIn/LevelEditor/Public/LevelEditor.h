// The "LevelEditor" module: the level editor's global command list, where modules map commands that work
// anywhere in the level editor.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UICommandList.h"
#include "Modules/ModuleInterface.h"

class LEVELEDITOR_API FLevelEditorModule : public IModuleInterface
{
public:
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;

	/** The global command list (made at start-up). */
	virtual const TSharedRef<FUICommandList> GetGlobalLevelEditorActions() const { return GlobalLevelEditorActions.ToSharedRef(); }

private:
	TSharedPtr<FUICommandList> GlobalLevelEditorActions;
};
