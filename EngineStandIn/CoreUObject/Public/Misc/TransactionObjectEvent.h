// What an undo step did to one object: sent through FCoreUObjectDelegates::OnObjectTransacted when a step
// is finalised and after undo or redo restored the object.
#pragma once

#include "CoreMinimal.h"

enum class ETransactionObjectEventType : uint8
{
	/** Undo or redo restored the object. */
	UndoRedo,
	/** The step that recorded the object was finalised. */
	Finalized,
	/** A snapshot was taken during the step (live edits). */
	Snapshot,
};

class FTransactionObjectEvent
{
public:
	FTransactionObjectEvent() = default;

	FTransactionObjectEvent(const FGuid& InTransactionId, const FGuid& InOperationId, ETransactionObjectEventType InEventType, TArray<FName> InChangedProperties, bool bInHasPendingKillChange)
		: TransactionId(InTransactionId)
		, OperationId(InOperationId)
		, EventType(InEventType)
		, ChangedProperties(MoveTemp(InChangedProperties))
		, bHasPendingKillChange(bInHasPendingKillChange)
	{
	}

	const FGuid& GetTransactionId() const { return TransactionId; }
	const FGuid& GetOperationId() const { return OperationId; }
	ETransactionObjectEventType GetEventType() const { return EventType; }

	/** Reflected properties whose values differ between the two states of the step. */
	bool HasPropertyChanges() const { return ChangedProperties.Num() > 0; }
	const TArray<FName>& GetChangedProperties() const { return ChangedProperties; }
	/** The object went from alive to garbage or back. */
	bool HasPendingKillChange() const { return bHasPendingKillChange; }

private:
	FGuid TransactionId;
	FGuid OperationId;
	ETransactionObjectEventType EventType = ETransactionObjectEventType::Finalized;
	TArray<FName> ChangedProperties;
	bool bHasPendingKillChange = false;
};
