/*
 * Builds two separate trees of menu groups, "Window" and "Tools", that tab spawners can list
 * themselves under. The module creates both trees in StartupModule and drops them in
 * ShutdownModule, so the structure can be asked for only between those two calls. The groups are
 * made once, in the constructor, and the getters then hand out the same shared items on each call.
 */
#include "WorkspaceMenuStructureModule.h"

#define LOCTEXT_NAMESPACE "WorkspaceMenuStructure"

class FWorkspaceMenuStructure : public IWorkspaceMenuStructure
{
public:
	FWorkspaceMenuStructure()
		: Root(FWorkspaceItem::NewGroup(LOCTEXT("WindowMenu", "Window")))
		, ToolsRoot(FWorkspaceItem::NewGroup(LOCTEXT("ToolsMenu", "Tools")))
	{
		// A parent has to be filled in before its children: the three groups below are added
		// through LevelEditor, which is null until this line has run.
		LevelEditor = Root->AddGroup(LOCTEXT("LevelEditorCategory", "Level Editor"));
		LevelEditorViewports = LevelEditor->AddGroup(LOCTEXT("LevelEditorViewportCategory", "Viewports"));
		LevelEditorDetails = LevelEditor->AddGroup(LOCTEXT("LevelEditorDetailCategory", "Details"));
		LevelEditorModes = LevelEditor->AddGroup(LOCTEXT("LevelEditorModesCategory", "Editor Modes"));
		// This is a "Tools" group inside the "Tools" root, so GetToolsCategory returns the inner
		// item and GetToolsStructureRoot the outer one.
		Tools = ToolsRoot->AddGroup(LOCTEXT("ToolsCategory", "Tools"));
	}

	virtual TSharedRef<FWorkspaceItem> GetStructureRoot() const override { return Root; }
	virtual TSharedRef<FWorkspaceItem> GetToolsStructureRoot() const override { return ToolsRoot; }
	virtual TSharedRef<FWorkspaceItem> GetLevelEditorCategory() const override { return LevelEditor.ToSharedRef(); }
	virtual TSharedRef<FWorkspaceItem> GetLevelEditorViewportsCategory() const override { return LevelEditorViewports.ToSharedRef(); }
	virtual TSharedRef<FWorkspaceItem> GetLevelEditorDetailsCategory() const override { return LevelEditorDetails.ToSharedRef(); }
	virtual TSharedRef<FWorkspaceItem> GetLevelEditorModesCategory() const override { return LevelEditorModes.ToSharedRef(); }
	virtual TSharedRef<FWorkspaceItem> GetToolsCategory() const override { return Tools.ToSharedRef(); }

private:
	TSharedRef<FWorkspaceItem> Root;
	TSharedRef<FWorkspaceItem> ToolsRoot;
	// These are pointers, not references like the roots, because they stay null until the
	// constructor's body assigns them; ToSharedRef in the getters relies on that having happened.
	TSharedPtr<FWorkspaceItem> LevelEditor;
	TSharedPtr<FWorkspaceItem> LevelEditorViewports;
	TSharedPtr<FWorkspaceItem> LevelEditorDetails;
	TSharedPtr<FWorkspaceItem> LevelEditorModes;
	TSharedPtr<FWorkspaceItem> Tools;
};

FWorkspaceMenuStructureModule::~FWorkspaceMenuStructureModule() = default;

void FWorkspaceMenuStructureModule::StartupModule()
{
	WorkspaceMenuStructure = MakeShared<FWorkspaceMenuStructure>();
}

void FWorkspaceMenuStructureModule::ShutdownModule()
{
	// Releases only the module's own reference; a group that a caller still holds by shared
	// reference outlives the structure.
	WorkspaceMenuStructure.Reset();
}

const IWorkspaceMenuStructure& FWorkspaceMenuStructureModule::GetWorkspaceMenuStructure() const
{
	// Fails before StartupModule and after ShutdownModule. The returned reference does not keep
	// the structure alive, so callers should not store it past shutdown.
	check(WorkspaceMenuStructure.IsValid());
	return *WorkspaceMenuStructure;
}

IMPLEMENT_MODULE(FWorkspaceMenuStructureModule, WorkspaceMenuStructure)

#undef LOCTEXT_NAMESPACE
