#include "LevelEditor.h"

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FLevelEditorModule, LevelEditor)

void FLevelEditorModule::StartupModule()
{
	GlobalLevelEditorActions = MakeShared<FUICommandList>();
}

void FLevelEditorModule::ShutdownModule()
{
	GlobalLevelEditorActions.Reset();
}
