#include "Editor/EditorEngine.h"

#include "Editor.h"
#include "Editor/TransBuffer.h"
#include "EditorUndoClient.h"
#include "EditorViewportClient.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "LevelEditorViewport.h"
#include "LevelUtils.h"
#include "ScopedTransaction.h"
#include "Selection.h"
#include "TimerManager.h"
#include "UObject/Package.h"

DEFINE_LOG_CATEGORY_STATIC(LogEditor, Log, All);

UEditorEngine* GEditor = nullptr;

UEditorEngine::UEditorEngine(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UEditorEngine::~UEditorEngine() = default;

void UEditorEngine::InitEditor()
{
	if (!Trans)
	{
		UTransBuffer* Buffer = NewObject<UTransBuffer>(this, TEXT("TransBuffer"));
		Buffer->OnUndo().AddUObject(this, &UEditorEngine::BroadcastUndoRedo, true);
		Buffer->OnRedo().AddUObject(this, &UEditorEngine::BroadcastUndoRedo, false);
		Trans = Buffer;
	}
	if (!SelectedActors)
	{
		SelectedActors = NewObject<USelection>(this, TEXT("SelectedActors"));
		SelectedComponents = NewObject<USelection>(this, TEXT("SelectedComponents"));
		SelectedObjects = NewObject<USelection>(this, TEXT("SelectedObjects"));
	}
	if (!TimerManager)
	{
		TimerManager = MakeShared<FTimerManager>();
	}
	GetEditorWorldContext();
}

FWorldContext& UEditorEngine::GetEditorWorldContext(bool bEnsureIsGWorld)
{
	if (!EditorWorldContext)
	{
		EditorWorldContext = &CreateNewWorldContext(EWorldType::Editor);
	}
	return *EditorWorldContext;
}

UWorld* UEditorEngine::StartPlayInEditorSession(bool bSimulate)
{
	bPlaySessionRequestQueued = false;
	if (PlayWorld)
	{
		return PlayWorld;
	}
	const UWorld* EditorWorld = GetEditorWorldContext().World();
	const FString MapName = EditorWorld ? EditorWorld->GetMapName() : FString(TEXT("Untitled"));
	UPackage* Package = CreatePackage(*FString::Printf(TEXT("/Temp/UEDPIE_0_%s"), *MapName));
	PlayWorld = UWorld::CreateWorld(EWorldType::PIE, true, NAME_None, Package);
	bIsSimulatingInEditor = bSimulate;
	return PlayWorld;
}

void UEditorEngine::EndPlayInEditorSession()
{
	bIsSimulatingInEditor = false;
	if (UWorld* World = PlayWorld)
	{
		PlayWorld = nullptr;
		World->DestroyWorld(true);
	}
}

void UEditorEngine::Tick(float DeltaSeconds, bool bIdleMode)
{
	if (bPlaySessionRequestQueued)
	{
		StartPlayInEditorSession(bQueuedSessionSimulates);
	}
	if (TimerManager)
	{
		TimerManager->Tick(DeltaSeconds);
	}
	if (UWorld* EditorWorld = GetEditorWorldContext().World())
	{
		EditorWorld->Tick(LEVELTICK_ViewportsOnly, DeltaSeconds);
	}
	if (PlayWorld)
	{
		PlayWorld->Tick(LEVELTICK_All, DeltaSeconds);
	}
}

// ---------------------------------------------------------------------------------------------------
// Undo

int32 UEditorEngine::BeginTransaction(const TCHAR* TransactionContext, const FText& Description, UObject* PrimaryObject)
{
	if (UTransBuffer* Buffer = Cast<UTransBuffer>(Trans))
	{
		return Buffer->Begin(TransactionContext, Description, PrimaryObject);
	}
	return Trans ? Trans->Begin(TransactionContext, Description) : INDEX_NONE;
}

int32 UEditorEngine::EndTransaction()
{
	return Trans ? Trans->End() : 0;
}

void UEditorEngine::CancelTransaction(int32 Index)
{
	if (Trans)
	{
		Trans->Cancel(Index);
	}
}

void UEditorEngine::ResetTransaction(const FText& Reason)
{
	if (Trans)
	{
		Trans->Reset(Reason);
	}
}

bool UEditorEngine::IsTransactionActive() const
{
	return Trans && Trans->IsActive();
}

bool UEditorEngine::UndoTransaction(bool bCanRedo)
{
	return Trans && Trans->Undo(bCanRedo);
}

bool UEditorEngine::RedoTransaction()
{
	return Trans && Trans->Redo();
}

void UEditorEngine::RegisterForUndo(FEditorUndoClient* Client)
{
	if (Client)
	{
		UndoClients.AddUnique(Client);
	}
}

void UEditorEngine::UnregisterForUndo(FEditorUndoClient* Client)
{
	UndoClients.Remove(Client);
}

void UEditorEngine::BroadcastUndoRedo(const FTransactionContext& Context, bool bSucceeded, bool bUndo)
{
	TArray<TPair<UObject*, FTransactionObjectEvent>> Objects;
	if (UTransBuffer* Buffer = Cast<UTransBuffer>(Trans))
	{
		for (int32 Index = 0; Index < Buffer->GetQueueLength(); ++Index)
		{
			const FTransaction* Step = Buffer->GetTransaction(Index);
			if (Step && Step->GetContext().TransactionId == Context.TransactionId)
			{
				Objects = Step->GetLastObjectEvents();
			}
		}
	}
	// A client may unregister while being told.
	const TArray<FEditorUndoClient*> Clients = UndoClients;
	for (FEditorUndoClient* Client : Clients)
	{
		if (UndoClients.Contains(Client) && Client->MatchesContext(Context, Objects))
		{
			if (bUndo)
			{
				Client->PostUndo(bSucceeded);
			}
			else
			{
				Client->PostRedo(bSucceeded);
			}
		}
	}
}

// ---------------------------------------------------------------------------------------------------
// Selection

int32 UEditorEngine::GetSelectedActorCount() const
{
	return SelectedActors ? SelectedActors->Num() : 0;
}

bool UEditorEngine::CanSelectActor(AActor* Actor, bool bInSelected, bool bSelectEvenIfHidden, bool bWarnIfLevelLocked) const
{
	if (!IsValid(Actor))
	{
		return false;
	}
	if (bInSelected)
	{
		if (!Actor->IsSelectable())
		{
			return false;
		}
		if (!bSelectEvenIfHidden && (Actor->IsHiddenEd() || !FLevelUtils::IsLevelVisible(Actor->GetLevel())))
		{
			return false;
		}
	}
	if (FLevelUtils::IsLevelLocked(Actor))
	{
		UE_CLOG(bWarnIfLevelLocked, LogEditor, Warning, TEXT("The level of %s is locked: it cannot be selected"), *Actor->GetActorLabel());
		return false;
	}
	return true;
}

void UEditorEngine::SelectActor(AActor* Actor, bool bInSelected, bool bNotify, bool bSelectEvenIfHidden, bool bForceRefresh)
{
	if (!SelectedActors || !CanSelectActor(Actor, bInSelected, bSelectEvenIfHidden, true))
	{
		return;
	}
	if (SelectedActors->IsSelected(Actor) != bInSelected)
	{
		SelectedActors->Select(Actor, bInSelected);
		if (!bInSelected && SelectedComponents)
		{
			// Components of a deselected actor leave the component selection.
			TArray<UObject*> Components;
			SelectedComponents->GetSelectedObjects(UObject::StaticClass(), Components);
			for (UObject* Component : Components)
			{
				if (Component->IsIn(Actor))
				{
					SelectedComponents->Deselect(Component);
				}
			}
		}
	}
	if (bNotify || bForceRefresh)
	{
		NoteSelectionChange(bNotify);
	}
}

void UEditorEngine::SelectNone(bool bNoteSelectionChange, bool bDeselectBSPSurfs, bool WarnAboutManyActors)
{
	if (!SelectedActors)
	{
		return;
	}
	SelectedActors->BeginBatchSelectOperation();
	SelectedComponents->DeselectAll();
	SelectedActors->DeselectAll();
	SelectedActors->EndBatchSelectOperation(false);
	if (bNoteSelectionChange)
	{
		NoteSelectionChange();
	}
	USelection::SelectNoneEvent.Broadcast();
}

void UEditorEngine::NoteSelectionChange(bool bNotify)
{
	if (bNotify && SelectedActors)
	{
		SelectedActors->NoteSelectionChanged();
	}
	RedrawLevelEditingViewports();
}

// ---------------------------------------------------------------------------------------------------
// Viewports

void UEditorEngine::AddViewportClients(FEditorViewportClient* ViewportClient)
{
	AllViewportClients.AddUnique(ViewportClient);
}

void UEditorEngine::RemoveViewportClients(FEditorViewportClient* ViewportClient)
{
	AllViewportClients.Remove(ViewportClient);
}

void UEditorEngine::AddLevelViewportClients(FLevelEditorViewportClient* ViewportClient)
{
	LevelViewportClients.AddUnique(ViewportClient);
}

void UEditorEngine::RemoveLevelViewportClients(FLevelEditorViewportClient* ViewportClient)
{
	LevelViewportClients.Remove(ViewportClient);
}

void UEditorEngine::RedrawLevelEditingViewports(bool bInvalidateHitProxies)
{
	for (FLevelEditorViewportClient* Viewport : LevelViewportClients)
	{
		Viewport->Invalidate(false, bInvalidateHitProxies);
	}
}

void UEditorEngine::MoveViewportCamerasToActor(const TArray<AActor*>& Actors, bool bActiveViewportOnly)
{
	FBox Box;
	for (AActor* Actor : Actors)
	{
		if (!IsValid(Actor))
		{
			continue;
		}
		const FBox ActorBox = Actor->GetComponentsBoundingBox(true);
		if (ActorBox.IsValid)
		{
			Box += ActorBox;
		}
		else
		{
			Box += Actor->GetActorLocation();
		}
	}
	if (!Box.IsValid)
	{
		return;
	}
	for (FLevelEditorViewportClient* Viewport : LevelViewportClients)
	{
		if (!bActiveViewportOnly || Viewport == GCurrentLevelEditingViewportClient)
		{
			Viewport->FocusViewportOnBox(Box, true);
		}
	}
}

void UEditorEngine::MoveViewportCamerasToActor(AActor& Actor, bool bActiveViewportOnly)
{
	MoveViewportCamerasToActor(TArray<AActor*>({&Actor}), bActiveViewportOnly);
}

// ---------------------------------------------------------------------------------------------------

FEditorUndoClient::~FEditorUndoClient()
{
	if (GEditor)
	{
		GEditor->UnregisterForUndo(this);
	}
}

FScopedTransaction::FScopedTransaction(const FText& SessionName, const bool bShouldActuallyTransact)
{
	Construct(TEXT(""), SessionName, nullptr, bShouldActuallyTransact);
}

FScopedTransaction::FScopedTransaction(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact)
{
	Construct(TransactionContext, SessionName, PrimaryObject, bShouldActuallyTransact);
}

void FScopedTransaction::Construct(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact)
{
	if (bShouldActuallyTransact && GEditor && GEditor->CanTransact() && !GIsTransacting)
	{
		Index = GEditor->BeginTransaction(TransactionContext, SessionName, PrimaryObject);
	}
	else
	{
		Index = -1;
	}
}

FScopedTransaction::~FScopedTransaction()
{
	if (IsOutstanding() && GEditor)
	{
		GEditor->EndTransaction();
	}
}

void FScopedTransaction::Cancel()
{
	if (IsOutstanding() && GEditor)
	{
		GEditor->CancelTransaction(Index);
		Index = -1;
	}
}
