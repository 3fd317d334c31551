#include "Editor/Transactor.h"

#include "Editor/TransBuffer.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	/** What a step keeps of an object: everything reflected but transient and non-transactional values. */
	const EPropertyFlags NotTransacted = CPF_Transient | CPF_NonTransactional;
}

// ---------------------------------------------------------------------------------------------------
// FTransaction

FTransaction::FTransaction(const TCHAR* InContext, const FText& InTitle, UObject* InPrimaryObject)
	: TransactionId(FGuid::NewGuid())
	, OperationId(FGuid::NewGuid())
	, Context(InContext ? InContext : TEXT(""))
	, Title(InTitle)
	, PrimaryObject(InPrimaryObject)
{
}

FTransaction::~FTransaction() = default;

bool FTransaction::IsGarbage(const UObject* Object)
{
	return Object->HasAnyInternalFlags(EInternalObjectFlags::Garbage);
}

void FTransaction::SaveObject(UObject* Object)
{
	check(Object);
	if (ContainsObject(Object))
	{
		return;
	}
	TUniquePtr<FObjectRecord> Record = MakeUnique<FObjectRecord>();
	Record->Object = Object;
	Record->State = FStandInPropertySnapshot::Take(Object, NotTransacted);
	Record->bGarbage = IsGarbage(Object);
	Records.Add(MoveTemp(Record));
}

void FTransaction::SnapshotObject(UObject* Object)
{
	SaveObject(Object);
}

void FTransaction::SetPrimaryObject(UObject* Object)
{
	if (!PrimaryObject.IsValid())
	{
		PrimaryObject = Object;
	}
}

bool FTransaction::ContainsObject(const UObject* Object) const
{
	for (const TUniquePtr<FObjectRecord>& Record : Records)
	{
		if (Record->Object.Get(true) == Object)
		{
			return true;
		}
	}
	return false;
}

FTransactionContext FTransaction::GetContext() const
{
	return FTransactionContext(TransactionId, OperationId, Title, *Context, PrimaryObject.Get());
}

TArray<UObject*> FTransaction::GetTransactionObjects() const
{
	TArray<UObject*> Objects;
	for (const TUniquePtr<FObjectRecord>& Record : Records)
	{
		if (UObject* Object = Record->Object.Get(true))
		{
			Objects.Add(Object);
		}
	}
	return Objects;
}

void FTransaction::RemoveRecords(int32 Count)
{
	Count = FMath::Clamp(Count, 0, Records.Num());
	Records.SetNum(Records.Num() - Count);
}

void FTransaction::Finalize()
{
	OperationId = FGuid::NewGuid();
	LastObjectEvents.Reset();
	for (const TUniquePtr<FObjectRecord>& Record : Records)
	{
		if (UObject* Object = Record->Object.Get(true))
		{
			LastObjectEvents.Emplace(Object, FTransactionObjectEvent(TransactionId, OperationId, ETransactionObjectEventType::Finalized,
				Record->State.ChangedProperties(Object), Record->bGarbage != IsGarbage(Object)));
		}
	}
	for (const TPair<UObject*, FTransactionObjectEvent>& Event : LastObjectEvents)
	{
		FCoreUObjectDelegates::OnObjectTransacted.Broadcast(Event.Key, Event.Value);
	}
}

void FTransaction::Apply()
{
	OperationId = FGuid::NewGuid();
	// Undo goes from the newest record back; redo the other way.
	TArray<FObjectRecord*> Order;
	for (int32 Index = 0; Index < Records.Num(); ++Index)
	{
		Order.Add(Records[bUndone ? Index : Records.Num() - 1 - Index].Get());
	}
	bUndone = !bUndone;

	TArray<TPair<UObject*, FObjectRecord*>> Live;
	for (FObjectRecord* Record : Order)
	{
		if (UObject* Object = Record->Object.Get(true))
		{
			Live.Emplace(Object, Record);
		}
	}
	for (const TPair<UObject*, FObjectRecord*>& Entry : Live)
	{
		Entry.Key->PreEditUndo();
	}

	LastObjectEvents.Reset();
	for (const TPair<UObject*, FObjectRecord*>& Entry : Live)
	{
		UObject* Object = Entry.Key;
		FObjectRecord& Record = *Entry.Value;
		TArray<FName> Changed = Record.State.ChangedProperties(Object);
		FStandInPropertySnapshot Current = FStandInPropertySnapshot::Take(Object, NotTransacted);
		const bool bWasGarbage = IsGarbage(Object);
		Record.State.Restore(Object);
		if (Record.bGarbage != bWasGarbage)
		{
			if (Record.bGarbage)
			{
				Object->MarkAsGarbage();
			}
			else
			{
				Object->ClearGarbage();
			}
		}
		LastObjectEvents.Emplace(Object, FTransactionObjectEvent(TransactionId, OperationId, ETransactionObjectEventType::UndoRedo, MoveTemp(Changed), Record.bGarbage != bWasGarbage));
		Record.State = MoveTemp(Current);
		Record.bGarbage = bWasGarbage;
	}

	for (const TPair<UObject*, FObjectRecord*>& Entry : Live)
	{
		Entry.Key->PostEditUndo();
	}
	for (const TPair<UObject*, FTransactionObjectEvent>& Event : LastObjectEvents)
	{
		FCoreUObjectDelegates::OnObjectTransacted.Broadcast(Event.Key, Event.Value);
	}
}

// ---------------------------------------------------------------------------------------------------
// UTransactor, UTransBuffer

UTransactor::UTransactor(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UTransBuffer::UTransBuffer(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

int32 UTransBuffer::Begin(const TCHAR* SessionContext, const FText& Description)
{
	return Begin(SessionContext, Description, nullptr);
}

int32 UTransBuffer::Begin(const TCHAR* SessionContext, const FText& Description, UObject* PrimaryObject)
{
	const int32 Index = ActiveCount;
	if (ActiveCount++ == 0)
	{
		// The undone steps can no longer be redone once this one records something; keep them aside until then.
		PreviousUndoCount = UndoCount;
		RemovedTransactions.Reset();
		while (UndoCount > 0)
		{
			RemovedTransactions.Insert(UndoBuffer.Pop(), 0);
			--UndoCount;
		}
		UndoBuffer.Add(MakeShared<FTransaction>(SessionContext, Description, PrimaryObject));
		GUndo = &UndoBuffer.Last().Get();
	}
	ActiveRecordCounts.Add(UndoBuffer.Last()->GetRecordCount());
	return Index;
}

int32 UTransBuffer::End()
{
	if (ActiveCount > 0)
	{
		ActiveRecordCounts.Pop();
		if (--ActiveCount == 0)
		{
			CloseStep();
		}
	}
	return ActiveCount;
}

void UTransBuffer::CloseStep()
{
	GUndo = nullptr;
	ActiveRecordCounts.Reset();
	TSharedRef<FTransaction> Step = UndoBuffer.Last();
	if (Step->IsTransient())
	{
		UndoBuffer.Pop();
		UndoBuffer.Append(RemovedTransactions);
		UndoCount = PreviousUndoCount;
		RemovedTransactions.Reset();
		return;
	}
	RemovedTransactions.Reset();
	Step->Finalize();
	UndoBufferChangedDelegate.Broadcast();
}

void UTransBuffer::Cancel(int32 StartIndex)
{
	if (ActiveCount == 0)
	{
		return;
	}
	if (StartIndex <= 0)
	{
		// Nothing of the step stays; what it changed is not reverted.
		GUndo = nullptr;
		ActiveCount = 0;
		ActiveRecordCounts.Reset();
		UndoBuffer.Pop();
		UndoBuffer.Append(RemovedTransactions);
		UndoCount = PreviousUndoCount;
		RemovedTransactions.Reset();
		return;
	}
	FTransaction& Step = UndoBuffer.Last().Get();
	const int32 Kept = ActiveRecordCounts.IsValidIndex(StartIndex) ? ActiveRecordCounts[StartIndex] : Step.GetRecordCount();
	Step.RemoveRecords(Step.GetRecordCount() - Kept);
	ActiveCount = 0;
	CloseStep();
}

void UTransBuffer::Reset(const FText& Reason)
{
	check(ActiveCount == 0);
	UndoBuffer.Reset();
	RemovedTransactions.Reset();
	UndoCount = 0;
	UndoBufferChangedDelegate.Broadcast();
}

bool UTransBuffer::CanUndo(FText* Text)
{
	if (ActiveCount > 0)
	{
		if (Text)
		{
			*Text = FText::FromString(TEXT("A transaction is being recorded"));
		}
		return false;
	}
	return UndoBuffer.Num() > UndoCount;
}

bool UTransBuffer::CanRedo(FText* Text)
{
	if (ActiveCount > 0)
	{
		if (Text)
		{
			*Text = FText::FromString(TEXT("A transaction is being recorded"));
		}
		return false;
	}
	return UndoCount > 0;
}

const FTransaction* UTransBuffer::GetTransaction(int32 QueueIndex) const
{
	return UndoBuffer.IsValidIndex(QueueIndex) ? &UndoBuffer[QueueIndex].Get() : nullptr;
}

FTransactionContext UTransBuffer::GetUndoContext(bool bCheckWhetherUndoPossible)
{
	if (bCheckWhetherUndoPossible && !CanUndo())
	{
		return FTransactionContext();
	}
	const int32 Index = UndoBuffer.Num() - UndoCount - 1;
	return UndoBuffer.IsValidIndex(Index) ? UndoBuffer[Index]->GetContext() : FTransactionContext();
}

FTransactionContext UTransBuffer::GetRedoContext()
{
	if (!CanRedo())
	{
		return FTransactionContext();
	}
	return UndoBuffer[UndoBuffer.Num() - UndoCount]->GetContext();
}

bool UTransBuffer::Undo(bool bCanRedo)
{
	if (!CanUndo())
	{
		return false;
	}
	TSharedRef<FTransaction> Step = UndoBuffer[UndoBuffer.Num() - ++UndoCount];
	BeforeRedoUndoDelegate.Broadcast(Step->GetContext());
	GIsTransacting = true;
	Step->Apply();
	GIsTransacting = false;
	UndoDelegate.Broadcast(Step->GetContext(), true);
	if (!bCanRedo)
	{
		UndoBuffer.RemoveAt(UndoBuffer.Num() - UndoCount, UndoCount);
		UndoCount = 0;
	}
	UndoBufferChangedDelegate.Broadcast();
	return true;
}

bool UTransBuffer::Redo()
{
	if (!CanRedo())
	{
		return false;
	}
	TSharedRef<FTransaction> Step = UndoBuffer[UndoBuffer.Num() - UndoCount--];
	BeforeRedoUndoDelegate.Broadcast(Step->GetContext());
	GIsTransacting = true;
	Step->Apply();
	GIsTransacting = false;
	RedoDelegate.Broadcast(Step->GetContext(), true);
	UndoBufferChangedDelegate.Broadcast();
	return true;
}
