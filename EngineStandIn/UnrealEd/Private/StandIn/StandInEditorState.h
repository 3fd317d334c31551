// What the headless editor's test controls keep between calls.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "LevelEditorViewport.h"
#include "StandIn/StandInEditor.h"

struct FStandInEditorState
{
	static FStandInEditorState& Get();

	EStandInSaveChoice SaveAnswer = EStandInSaveChoice::Save;
	TArray<FStandInSaveDirtyPackagesCall> SaveCalls;
	TArray<FString> LoadMapCalls;
	TArray<TUniquePtr<FLevelEditorViewportClient>> Viewports;
	FTSTicker::FDelegateHandle TickerHandle;
	/** Set by the engine's PreExit: the editor's subsystems have ended, and none is made again. */
	bool bSubsystemsEnded = false;
};
