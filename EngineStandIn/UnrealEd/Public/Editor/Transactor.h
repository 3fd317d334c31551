// Undo steps. FTransaction is one step: the objects it recorded and their states. UTransactor is the
// editor's queue of steps (GEditor->Trans); UTransBuffer is the queue itself.
#pragma once

#include "CoreMinimal.h"
#include "Misc/ITransaction.h"
#include "Misc/TransactionObjectEvent.h"
#include "StandIn/StandInPropertySnapshot.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "Transactor.generated.h"

/**
 * One undo step. SaveObject records an object's reflected values (all but transient and non-transactional
 * properties) and whether it is marked as garbage, once per step. Apply swaps the recorded states with the
 * objects' current ones, so that applying twice undoes and redoes.
 */
class UNREALED_API FTransaction : public ITransaction
{
public:
	FTransaction(const TCHAR* InContext, const FText& InTitle, UObject* InPrimaryObject);
	virtual ~FTransaction() override;

	// ITransaction
	virtual void SaveObject(UObject* Object) override;
	virtual void SnapshotObject(UObject* Object) override;
	virtual void SetPrimaryObject(UObject* Object) override;
	virtual bool ContainsObject(const UObject* Object) const override;
	virtual FTransactionContext GetContext() const override;

	const FText& GetTitle() const { return Title; }
	const FString& GetContextText() const { return Context; }
	UObject* GetPrimaryObject() const { return PrimaryObject.Get(); }
	int32 GetRecordCount() const { return Records.Num(); }
	/** A step that recorded nothing leaves no undo entry. */
	bool IsTransient() const { return Records.Num() == 0; }
	/** The recorded objects that still exist, in recording order. */
	TArray<UObject*> GetTransactionObjects() const;
	/** Drops the newest Count records (a cancelled inner scope). */
	void RemoveRecords(int32 Count);

	/** Called when the step closes: sends OnObjectTransacted (Finalized) for each recorded object. */
	void Finalize();

	/** Undo (the first time) or redo (the next): PreEditUndo on every object, the states swapped (newest
	 *  record first for undo, oldest first for redo), PostEditUndo on each in that order, then
	 *  OnObjectTransacted (UndoRedo) for each. */
	void Apply();

	/** The objects the last Apply or Finalize changed, with their events (for undo clients). */
	const TArray<TPair<UObject*, FTransactionObjectEvent>>& GetLastObjectEvents() const { return LastObjectEvents; }

private:
	struct FObjectRecord
	{
		TWeakObjectPtr<UObject> Object;
		FStandInPropertySnapshot State;
		bool bGarbage = false;
	};

	static bool IsGarbage(const UObject* Object);

	FGuid TransactionId;
	FGuid OperationId;
	FString Context;
	FText Title;
	TWeakObjectPtr<UObject> PrimaryObject;
	TArray<TUniquePtr<FObjectRecord>> Records;
	/** Applying flips the direction: false until the step was undone once. */
	bool bUndone = false;
	TArray<TPair<UObject*, FTransactionObjectEvent>> LastObjectEvents;
};

/** The editor's undo queue. */
UCLASS(abstract, transient)
class UNREALED_API UTransactor : public UObject
{
	GENERATED_BODY()

public:
	UTransactor(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Opens a step, or an inner scope of the open one (which joins it); returns the scope's index (0 for
	 *  the outermost). */
	virtual int32 Begin(const TCHAR* SessionContext, const FText& Description) = 0;
	/** Closes the innermost scope; closing the outermost finalises the step (or drops it when it recorded
	 *  nothing). Returns how many scopes stay open. */
	virtual int32 End() = 0;
	/** Cancels from the scope with that index on: index 0 drops the whole step (its changes are not
	 *  reverted); a later index drops what the inner scopes recorded and closes the step. */
	virtual void Cancel(int32 StartIndex = 0) = 0;
	/** Forgets every step. */
	virtual void Reset(const FText& Reason) = 0;
	virtual bool CanUndo(FText* Text = nullptr) = 0;
	virtual bool CanRedo(FText* Text = nullptr) = 0;
	/** Steps kept, undone ones included. */
	virtual int32 GetQueueLength() const = 0;
	/** How many of them are undone (waiting for redo). */
	virtual int32 GetUndoCount() const = 0;
	virtual const FTransaction* GetTransaction(int32 QueueIndex) const = 0;
	/** The step undo would revert; an empty context when there is none (or, with the check, when undo is
	 *  not possible now). */
	virtual FTransactionContext GetUndoContext(bool bCheckWhetherUndoPossible = true) = 0;
	virtual FTransactionContext GetRedoContext() = 0;
	virtual bool Undo(bool bCanRedo = true) = 0;
	virtual bool Redo() = 0;
	/** Whether a step is open. */
	virtual bool IsActive() = 0;
};
