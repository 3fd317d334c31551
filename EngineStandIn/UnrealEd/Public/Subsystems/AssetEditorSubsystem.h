// UAssetEditorSubsystem: opens assets in their editors (a level sequence in Sequencer) and knows which
// assets are open. The editors themselves register how they open an asset class (see the stand-in's
// FStandInAssetEditors).
#pragma once

#include "CoreMinimal.h"
#include "EditorSubsystem.h"
#include "Toolkits/IToolkit.h"
#include "AssetEditorSubsystem.generated.h"

/** How an asset editor was asked to open. */
enum class EAssetTypeActivationOpenedMethod : uint8
{
	Edit,
	View
};

/** A MinimalAPI class, as in the engine: other modules link its type and the members whose export mark a public
 *  source shows. None is; OpenEditorForAsset stays exported here, unsettled (see the module's API.md). */
UCLASS(MinimalAPI)
class UAssetEditorSubsystem : public UEditorSubsystem
{
	GENERATED_BODY()

public:
	UAssetEditorSubsystem(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	DECLARE_EVENT_OneParam(UAssetEditorSubsystem, FAssetEditorOpenEvent, UObject*);

	/** Opens the asset in the editor registered for its class (brings an open one to front); false when no
	 *  editor handles the class or it refuses. */
	UNREALED_API bool OpenEditorForAsset(UObject* Asset, const EToolkitMode::Type ToolkitMode = EToolkitMode::Standalone, TSharedPtr<IToolkitHost> OpenedFromLevelEditor = nullptr,
		const bool bShowProgressWindow = true, const EAssetTypeActivationOpenedMethod OpenedMethod = EAssetTypeActivationOpenedMethod::Edit);
	/** Closes the asset's editors; returns how many. */
	int32 CloseAllEditorsForAsset(UObject* Asset);
	/** The assets open in editors, in opening order. */
	TArray<UObject*> GetAllEditedAssets();

	/** Broadcast after an asset opened in an editor. */
	FAssetEditorOpenEvent& OnAssetEditorOpened() { return AssetEditorOpenedEvent; }

private:
	FAssetEditorOpenEvent AssetEditorOpenedEvent;
};
