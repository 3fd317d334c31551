// Test controls of the asset editors: how an asset class opens (registered by the editor modules of the
// stand-in, such as Sequencer for sequences), scripted refusals, and what was asked to open.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

class UAssetEditorSubsystem;
class UClass;
class UObject;

struct UNREALED_API FStandInAssetEditors
{
	/** The editor of assets of the class (and its subclasses): Open answers whether it opened, IsOpen whether
	 *  the asset is open now, Close closes it. The latest registration for a class wins. */
	static void RegisterEditor(UClass* AssetClass, TFunction<bool(UObject*)> Open, TFunction<bool(UObject*)> IsOpen, TFunction<void(UObject*)> Close);
	static void UnregisterEditor(UClass* AssetClass);
	/** While set, OpenEditorForAsset refuses every asset. */
	static void SetRefuseOpening(bool bRefuse);
	/** While unset, GEditor has no asset editor subsystem. */
	static void SetSubsystemAvailable(bool bAvailable);
	static bool IsSubsystemAvailable();
	/** The assets OpenEditorForAsset was called with, oldest first. */
	static TArray<UObject*> GetOpenRequests();
	/** UAssetEditorSubsystem::GetAllEditedAssets and CloseAllEditorsForAsset (the class is MinimalAPI: other
	 *  modules do not link them). */
	static TArray<UObject*> GetAllEditedAssets(UAssetEditorSubsystem* AssetEditors);
	static int32 CloseAllEditorsForAsset(UAssetEditorSubsystem* AssetEditors, UObject* Asset);
	static void Reset();
};
