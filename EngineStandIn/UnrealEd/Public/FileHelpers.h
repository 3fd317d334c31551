// FEditorFileUtils: loading maps and saving changed packages, as the editor's File menu does.
#pragma once

#include "CoreMinimal.h"

class UPackage;

class UNREALED_API FEditorFileUtils
{
public:
	/**
	 * Offers to save the changed (dirty) packages: map packages and content packages as asked. With the
	 * prompt, the user's answer decides: save them, go on without saving (when the prompt can be declined),
	 * or cancel. Returns false when cancelled; bOutPackagesNeededSaving tells whether anything was dirty.
	 */
	static bool SaveDirtyPackages(const bool bPromptUserToSave, const bool bSaveMapPackages, const bool bSaveContentPackages, const bool bFastSave = false,
		const bool bNotifyNoPackagesSaved = false, const bool bCanBeDeclined = true, bool* bOutPackagesNeededSaving = nullptr);

	/** Opens the map (a long package name) as the editor's world: the map in memory, or loaded from its
	 *  saved content. The previous world is cleaned up, the selection cleared and the undo queue reset.
	 *  False when there is no such map. */
	static bool LoadMap(const FString& Filename, bool LoadAsTemplate = false, const bool bShowProgress = true);

	/** The dirty packages that hold a map, and those that do not. */
	static void GetDirtyWorldPackages(TArray<UPackage*>& OutDirtyPackages);
	static void GetDirtyContentPackages(TArray<UPackage*>& OutDirtyPackages);
};
