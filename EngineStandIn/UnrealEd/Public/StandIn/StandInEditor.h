// Test and host control of the headless editor: starting and stopping GEditor, and undo or redo of a
// step named by its title.
#pragma once

#include "CoreMinimal.h"

class UEditorEngine;

struct UNREALED_API FStandInEditor
{
	/** Makes GEditor (also GEngine) with an empty undo queue and an editor world context without a world. */
	static UEditorEngine* Start();

	/** Destroys GEditor and sets GEditor and GEngine to null, then starts a fresh session for packages
	 *  (FStandInPackages::Reset). */
	static void Stop();

	/** Undoes the newest step when its title is Title; false, with nothing undone, when it is not. */
	static bool UndoStep(const FString& Title);
	/** Redoes the step undone last when its title is Title; false, with nothing redone, when it is not. */
	static bool RedoStep(const FString& Title);

	/** The titles of the steps undo can revert, newest first. */
	static TArray<FString> GetUndoTitles();
	/** The titles of the steps redo can restore, next first. */
	static TArray<FString> GetRedoTitles();
};
