#include "StandIn/StandInEditor.h"

#include "Containers/Ticker.h"
#include "Misc/CoreDelegates.h"
#include "StandIn/StandInEngine.h"
#include "Editor.h"
#include "Editor/TransBuffer.h"
#include "Engine/World.h"
#include "LevelEditorViewport.h"
#include "Selection.h"
#include "StandIn/StandInEditorState.h"
#include "StandIn/StandInObjects.h"
#include "StandIn/StandInPackages.h"
#include "UObject/Package.h"
#include "UObject/UObjectAnnotation.h"

FStandInEditorState& FStandInEditorState::Get()
{
	static FStandInEditorState State;
	return State;
}

namespace
{
	/**
	 * The editor's part of the engine's exit, which GEngine->PreExit runs before its engine part broadcasts
	 * FCoreDelegates::OnEnginePreExit: it cleans up the worlds and ends the editor's subsystems. A play session still
	 * running ends first: the editor asks for its end a tick before the exit, as it closes, and nothing of the plugin
	 * tells the two apart. The editor object itself goes with every other object when the object system ends, and
	 * GEditor and GEngine read null from then on.
	 */
	void EditorPreExit()
	{
		FStandInEditorState& State = FStandInEditorState::Get();
		FTSTicker::RemoveTicker(State.TickerHandle);
		State.TickerHandle.Reset();
		State.Viewports.Reset();
		GCurrentLevelEditingViewportClient = nullptr;
		if (UEditorEngine* Editor = GEditor)
		{
			FStandInEditor::EndPlaySession();
			for (const TUniquePtr<FWorldContext>& Context : Editor->GetWorldContextList())
			{
				if (UWorld* World = Context->World())
				{
					World->CleanupWorld(true, true);
				}
			}
		}
		State.bSubsystemsEnded = true;
	}

	void ForgetEditorAtObjectSystemEnd()
	{
		GEditor = nullptr;
		GEngine = nullptr;
	}

	const bool GEditorExitSet = (FStandInEngine::SetExitStep(EStandInExitStep::EnginePreExit, &EditorPreExit),
		FCoreDelegates::OnExit.AddStatic(&ForgetEditorAtObjectSystemEnd), true);
}

UEditorEngine* FStandInEditor::Start()
{
	checkf(GEditor == nullptr, TEXT("The editor is already running"));
	UEditorEngine* Editor = NewObject<UEditorEngine>(GetTransientPackage(), NAME_None, RF_Transient);
	Editor->AddToRoot();
	GEditor = Editor;
	GEngine = Editor;
	Editor->InitEditor();
	Editor->GetEditorWorldContext().SetCurrentWorld(UWorld::CreateWorld(EWorldType::Editor, false));
	FStandInEditorState::Get().TickerHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([](float DeltaTime) {
		if (GEditor)
		{
			GEditor->Tick(DeltaTime, false);
		}
		return true;
	}));
	return Editor;
}

void FStandInEditor::Stop()
{
	FStandInEditorState& State = FStandInEditorState::Get();
	FTSTicker::RemoveTicker(State.TickerHandle);
	State.Viewports.Reset();
	GCurrentLevelEditingViewportClient = nullptr;
	if (UEditorEngine* Editor = GEditor)
	{
		EndPlaySession();
		GEditor = nullptr;
		GEngine = nullptr;
		Editor->RemoveFromRoot();
		FStandInObjects::DestroyObject(Editor);
	}
	GSelectedObjectAnnotation.ClearAll();
	State.SaveAnswer = EStandInSaveChoice::Save;
	State.SaveCalls.Reset();
	State.LoadMapCalls.Reset();
	FStandInPackages::Reset();
}

void FStandInEditor::OpenMap(UWorld* World)
{
	check(GEditor && World);
	FWorldContext& Context = GEditor->GetEditorWorldContext();
	UWorld* Previous = Context.World();
	if (Previous == World)
	{
		return;
	}
	if (Previous)
	{
		Previous->CleanupWorld(true, true, World);
	}
	GEditor->SelectNone(true, true, false);
	GEditor->ResetTransaction(FText::FromString(TEXT("Loading Map")));
	World->WorldType = EWorldType::Editor;
	Context.SetCurrentWorld(World);
}

UWorld* FStandInEditor::GetEditorWorld()
{
	return GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
}

void FStandInEditor::Tick(float DeltaSeconds)
{
	if (GEditor)
	{
		GEditor->Tick(DeltaSeconds, false);
	}
}

FLevelEditorViewportClient* FStandInEditor::AddLevelViewport(ELevelViewportType Type)
{
	check(GEditor);
	TUniquePtr<FLevelEditorViewportClient>& Viewport = FStandInEditorState::Get().Viewports.Add_GetRef(MakeUnique<FLevelEditorViewportClient>());
	Viewport->SetViewportType(Type);
	if (!GCurrentLevelEditingViewportClient)
	{
		GCurrentLevelEditingViewportClient = Viewport.Get();
	}
	return Viewport.Get();
}

int32 FStandInEditor::GetInvalidationCount(const FEditorViewportClient& Viewport)
{
	return Viewport.InvalidationCount;
}

UWorld* FStandInEditor::StartPlaySession(bool bSimulateInEditor)
{
	check(GEditor && !GEditor->PlayWorld);
	return GEditor->StartPlayInEditorSession(bSimulateInEditor);
}

void FStandInEditor::QueuePlaySession(bool bSimulateInEditor)
{
	check(GEditor);
	GEditor->bPlaySessionRequestQueued = true;
	GEditor->bQueuedSessionSimulates = bSimulateInEditor;
}

void FStandInEditor::EndPlaySession()
{
	if (GEditor)
	{
		GEditor->bPlaySessionRequestQueued = false;
		GEditor->EndPlayInEditorSession();
	}
}

namespace
{
	bool ApplyStep(const FString& Title, bool bUndo)
	{
		if (!GEditor || !GEditor->Trans)
		{
			return false;
		}
		const FTransactionContext Context = bUndo ? GEditor->Trans->GetUndoContext() : GEditor->Trans->GetRedoContext();
		if (!Context.IsValid() || !Context.Title.ToString().Equals(Title, ESearchCase::CaseSensitive))
		{
			return false;
		}
		return bUndo ? GEditor->UndoTransaction() : GEditor->RedoTransaction();
	}
}

bool FStandInEditor::UndoStep(const FString& Title)
{
	return ApplyStep(Title, true);
}

bool FStandInEditor::RedoStep(const FString& Title)
{
	return ApplyStep(Title, false);
}

TArray<FString> FStandInEditor::GetUndoTitles()
{
	TArray<FString> Titles;
	if (GEditor && GEditor->Trans)
	{
		UTransactor* Trans = GEditor->Trans;
		for (int32 Index = Trans->GetQueueLength() - Trans->GetUndoCount() - 1; Index >= 0; --Index)
		{
			Titles.Add(Trans->GetTransaction(Index)->GetTitle().ToString());
		}
	}
	return Titles;
}

TArray<FString> FStandInEditor::GetRedoTitles()
{
	TArray<FString> Titles;
	if (GEditor && GEditor->Trans)
	{
		UTransactor* Trans = GEditor->Trans;
		for (int32 Index = Trans->GetQueueLength() - Trans->GetUndoCount(); Index < Trans->GetQueueLength(); ++Index)
		{
			Titles.Add(Trans->GetTransaction(Index)->GetTitle().ToString());
		}
	}
	return Titles;
}

void FStandInEditor::SetSaveDirtyPackagesAnswer(EStandInSaveChoice Answer)
{
	FStandInEditorState::Get().SaveAnswer = Answer;
}

const TArray<FStandInSaveDirtyPackagesCall>& FStandInEditor::GetSaveDirtyPackagesCalls()
{
	return FStandInEditorState::Get().SaveCalls;
}

const TArray<FString>& FStandInEditor::GetLoadMapCalls()
{
	return FStandInEditorState::Get().LoadMapCalls;
}
