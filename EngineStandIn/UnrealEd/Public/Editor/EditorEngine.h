// UEditorEngine: the editor (GEditor): the undo queue and its clients, the editor world and the Play In
// Editor world, the actor selection, the viewports, and the editor's timer manager and tick.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "Misc/ITransaction.h"
#include "EditorEngine.generated.h"

class AActor;
class FEditorUndoClient;
class FEditorViewportClient;
class FLevelEditorViewportClient;
class FTimerManager;
class USelection;
class UTransactor;
class UWorld;

UCLASS(transient)
class UNREALED_API UEditorEngine : public UEngine
{
	GENERATED_BODY()

public:
	UEditorEngine(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	virtual ~UEditorEngine() override;

	/** The undo queue. */
	UPROPERTY()
	TObjectPtr<UTransactor> Trans;

	/** The editor subsystem of the class, made on first use (one per editor); null for an abstract class. */
	template <typename TSubsystemClass>
	TSubsystemClass* GetEditorSubsystem() const
	{
		return Cast<TSubsystemClass>(GetEditorSubsystemBase(TSubsystemClass::StaticClass()));
	}
	UObject* GetEditorSubsystemBase(UClass* SubsystemClass) const;

	/** The Play In Editor world while a session runs, else null. */
	UPROPERTY()
	TObjectPtr<UWorld> PlayWorld;

	/** Makes the undo queue (a UTransBuffer), the selections, the timer manager and the editor world context. */
	void InitEditor();

	/** The context of the world being edited. */
	FWorldContext& GetEditorWorldContext(bool bEnsureIsGWorld = false);
	/** A Play In Editor or Simulate In Editor session runs. */
	bool IsPlaySessionInProgress() const { return PlayWorld != nullptr; }
	/** A play session was asked for and starts on the editor's next tick. */
	bool IsPlaySessionRequestQueued() const { return bPlaySessionRequestQueued; }

	/** The running play session simulates in the editor's viewports instead of playing. */
	bool bIsSimulatingInEditor = false;

	/** The editor's own timer manager (ticked by the editor's Tick). */
	TSharedRef<FTimerManager> GetTimerManager() { return TimerManager.ToSharedRef(); }
	/** The editor timers, then the editor world and the Play In Editor world. */
	virtual void Tick(float DeltaSeconds, bool bIdleMode);

	// Undo
	/** Opens an undo step or joins the open one; returns the scope index (see UTransactor::Begin). */
	int32 BeginTransaction(const TCHAR* TransactionContext, const FText& Description, UObject* PrimaryObject);
	int32 BeginTransaction(const FText& Description) { return BeginTransaction(TEXT(""), Description, nullptr); }
	int32 EndTransaction();
	void CancelTransaction(int32 Index);
	void ResetTransaction(const FText& Reason);
	bool IsTransactionActive() const;
	bool CanTransact() const { return Trans != nullptr; }
	/** Undoes the newest step; undo clients then get PostUndo. False when there is nothing to undo. */
	bool UndoTransaction(bool bCanRedo = true);
	bool RedoTransaction();
	void RegisterForUndo(FEditorUndoClient* Client);
	void UnregisterForUndo(FEditorUndoClient* Client);

	// Selection
	/** The selected actors. */
	USelection* GetSelectedActors() const { return SelectedActors; }
	/** The selected objects that are not actors or components (assets). */
	USelection* GetSelectedObjects() const { return SelectedObjects; }
	USelection* GetSelectedComponents() const { return SelectedComponents; }
	int32 GetSelectedActorCount() const;
	/** Whether the actor may be selected: it exists and is not marked as garbage, its level is not locked,
	 *  and (when selecting) it is selectable and not hidden unless bSelectEvenIfHidden. */
	virtual bool CanSelectActor(AActor* Actor, bool bInSelected, bool bSelectEvenIfHidden = false, bool bWarnIfLevelLocked = false) const;
	/** Selects or deselects the actor when it may be; with bNotify, notes the selection change. */
	virtual void SelectActor(AActor* Actor, bool bInSelected, bool bNotify, bool bSelectEvenIfHidden = false, bool bForceRefresh = false);
	/** Deselects every actor (and component); with bNoteSelectionChange, notes the change; then broadcasts
	 *  USelection::SelectNoneEvent. */
	virtual void SelectNone(bool bNoteSelectionChange, bool bDeselectBSPSurfs, bool WarnAboutManyActors = true);
	/** Broadcasts USelection::SelectionChangedEvent for the actor selection (when bNotify). */
	virtual void NoteSelectionChange(bool bNotify = true);

	// Viewports
	const TArray<FEditorViewportClient*>& GetAllViewportClients() const { return AllViewportClients; }
	const TArray<FLevelEditorViewportClient*>& GetLevelViewportClients() const { return LevelViewportClients; }
	void AddViewportClients(FEditorViewportClient* ViewportClient);
	void RemoveViewportClients(FEditorViewportClient* ViewportClient);
	void AddLevelViewportClients(FLevelEditorViewportClient* ViewportClient);
	void RemoveLevelViewportClients(FLevelEditorViewportClient* ViewportClient);
	/** Invalidates every level viewport. */
	void RedrawLevelEditingViewports(bool bInvalidateHitProxies = true);
	/** Frames the actors' bounds (their locations when they have none) in the level viewports (only the
	 *  current one when asked). */
	void MoveViewportCamerasToActor(const TArray<AActor*>& Actors, bool bActiveViewportOnly);
	void MoveViewportCamerasToActor(AActor& Actor, bool bActiveViewportOnly);

private:
	friend struct FStandInEditor;

	void BroadcastUndoRedo(const FTransactionContext& Context, bool bSucceeded, bool bUndo);
	/** Starts the play session (or simulation) with a world of its own; the queued request is served. */
	UWorld* StartPlayInEditorSession(bool bSimulate);
	void EndPlayInEditorSession();

	bool bPlaySessionRequestQueued = false;
	bool bQueuedSessionSimulates = false;

	UPROPERTY()
	TObjectPtr<USelection> SelectedActors;

	UPROPERTY()
	TObjectPtr<USelection> SelectedComponents;

	UPROPERTY()
	TObjectPtr<USelection> SelectedObjects;

	FWorldContext* EditorWorldContext = nullptr;
	TArray<FEditorUndoClient*> UndoClients;
	TSharedPtr<FTimerManager> TimerManager;
	TArray<FEditorViewportClient*> AllViewportClients;
	TArray<FLevelEditorViewportClient*> LevelViewportClients;
};
