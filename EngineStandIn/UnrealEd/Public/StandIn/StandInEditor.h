// Test and host control of the headless editor: starting and stopping GEditor, its world, viewports and
// Play In Editor session, ticking it, undo or redo of a step named by its title, and the scripted answer of
// the save prompt.
#pragma once

#include "CoreMinimal.h"
#include "EditorViewportClient.h"

class FLevelEditorViewportClient;
class UEditorEngine;
class UWorld;

/** The user's answer to the prompt of FEditorFileUtils::SaveDirtyPackages. */
enum class EStandInSaveChoice : uint8
{
	Save,
	DontSave,
	Cancel,
};

/** One call of FEditorFileUtils::SaveDirtyPackages. */
struct FStandInSaveDirtyPackagesCall
{
	bool bPromptUserToSave = false;
	bool bSaveMapPackages = false;
	bool bSaveContentPackages = false;
	bool bFastSave = false;
	bool bNotifyNoPackagesSaved = false;
	bool bCanBeDeclined = false;
	/** The dirty packages offered, by name. */
	TArray<FString> DirtyPackages;
	/** The answer taken (Save without a prompt). */
	EStandInSaveChoice Answer = EStandInSaveChoice::Save;
	bool bResult = false;
};

struct UNREALED_API FStandInEditor
{
	/** Makes GEditor (also GEngine) with an empty undo queue, an untitled editor world ("/Temp/Untitled_<n>")
	 *  and no viewport; the core ticker ticks the editor from now on. */
	static UEditorEngine* Start();

	/** Destroys GEditor and its viewports, sets GEditor and GEngine to null, forgets the selection and the
	 *  scripted answers, then starts a fresh session for packages (FStandInPackages::Reset). */
	static void Stop();

	/** Makes World the editor's world, as opening its map does (the previous world is cleaned up). */
	static void OpenMap(UWorld* World);
	static UWorld* GetEditorWorld();

	/** One editor frame (GEditor->Tick). */
	static void Tick(float DeltaSeconds);

	/** A level viewport owned by the editor until Stop; the first one becomes GCurrentLevelEditingViewportClient. */
	static FLevelEditorViewportClient* AddLevelViewport(ELevelViewportType Type = LVT_Perspective);
	/** How often the viewport was invalidated. */
	static int32 GetInvalidationCount(const FEditorViewportClient& Viewport);

	/** Starts Play In Editor (or Simulate In Editor) with an empty world of its own (GEditor->PlayWorld);
	 *  EndPlaySession ends it. */
	static UWorld* StartPlaySession(bool bSimulateInEditor = false);
	/** Asks for a play session as the Play button does: it is queued and starts on the editor's next tick. */
	static void QueuePlaySession(bool bSimulateInEditor = false);
	/** Ends the running session and drops a queued request. */
	static void EndPlaySession();

	/** Undoes the newest step when its title is Title; false, with nothing undone, when it is not. */
	static bool UndoStep(const FString& Title);
	/** Redoes the step undone last when its title is Title; false, with nothing redone, when it is not. */
	static bool RedoStep(const FString& Title);
	/** The titles of the steps undo can revert, newest first. */
	static TArray<FString> GetUndoTitles();
	/** The titles of the steps redo can restore, next first. */
	static TArray<FString> GetRedoTitles();

	/** The answer the save prompt gets (Save until set). */
	static void SetSaveDirtyPackagesAnswer(EStandInSaveChoice Answer);
	static const TArray<FStandInSaveDirtyPackagesCall>& GetSaveDirtyPackagesCalls();
	/** The maps asked of FEditorFileUtils::LoadMap, in order. */
	static const TArray<FString>& GetLoadMapCalls();
};
