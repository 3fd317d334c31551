// UTransBuffer: the queue of undo steps behind GEditor->Trans.
#pragma once

#include "CoreMinimal.h"
#include "Editor/Transactor.h"
#include "TransBuffer.generated.h"

UCLASS(transient)
class UNREALED_API UTransBuffer : public UTransactor
{
	GENERATED_BODY()

public:
	UTransBuffer(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual int32 Begin(const TCHAR* SessionContext, const FText& Description) override;
	/** Like Begin, with the object the step is mainly about. */
	int32 Begin(const TCHAR* SessionContext, const FText& Description, UObject* PrimaryObject);
	virtual int32 End() override;
	virtual void Cancel(int32 StartIndex = 0) override;
	virtual void Reset(const FText& Reason) override;
	virtual bool CanUndo(FText* Text = nullptr) override;
	virtual bool CanRedo(FText* Text = nullptr) override;
	virtual int32 GetQueueLength() const override { return UndoBuffer.Num(); }
	virtual int32 GetUndoCount() const override { return UndoCount; }
	virtual const FTransaction* GetTransaction(int32 QueueIndex) const override;
	virtual FTransactionContext GetUndoContext(bool bCheckWhetherUndoPossible = true) override;
	virtual FTransactionContext GetRedoContext() override;
	virtual bool Undo(bool bCanRedo = true) override;
	virtual bool Redo() override;
	virtual bool IsActive() override { return ActiveCount > 0; }

	DECLARE_EVENT_TwoParams(UTransBuffer, FOnTransactorUndoRedo, const FTransactionContext&, bool);
	DECLARE_EVENT_OneParam(UTransBuffer, FOnTransactorBeforeUndoRedo, const FTransactionContext&);
	DECLARE_EVENT(UTransBuffer, FOnTransactorUndoBufferChanged);

	/** After undo restored a step (context of the step, success). */
	FOnTransactorUndoRedo& OnUndo() { return UndoDelegate; }
	FOnTransactorUndoRedo& OnRedo() { return RedoDelegate; }
	FOnTransactorBeforeUndoRedo& OnBeforeRedoUndo() { return BeforeRedoUndoDelegate; }
	/** A step was added, dropped, undone or redone, or the queue reset. */
	FOnTransactorUndoBufferChanged& OnUndoBufferChanged() { return UndoBufferChangedDelegate; }

private:
	void CloseStep();

	/** Oldest first; the last UndoCount steps are undone. */
	TArray<TSharedRef<FTransaction>> UndoBuffer;
	int32 UndoCount = 0;
	/** Open scopes of the current step, and the record count of the step when each began. */
	int32 ActiveCount = 0;
	TArray<int32> ActiveRecordCounts;
	/** Redo steps set aside when a step opened; they come back when it records nothing or is cancelled. */
	TArray<TSharedRef<FTransaction>> RemovedTransactions;
	int32 PreviousUndoCount = 0;

	FOnTransactorUndoRedo UndoDelegate;
	FOnTransactorUndoRedo RedoDelegate;
	FOnTransactorBeforeUndoRedo BeforeRedoUndoDelegate;
	FOnTransactorUndoBufferChanged UndoBufferChangedDelegate;
};
