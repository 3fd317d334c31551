// ITransaction: the undo step that is being recorded. While one is open, GUndo points to it and
// UObject::Modify saves transactional objects into it.
#pragma once

#include "CoreTypes.h"
#include "CoreGlobals.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Internationalization/Text.h"
#include "Misc/Guid.h"

class UObject;
class FProperty;

/** What identifies an undo step: its ids, its title (what undo shows) and its context text. */
struct FTransactionContext
{
	FTransactionContext()
		: PrimaryObject(nullptr)
	{
	}

	FTransactionContext(const FGuid& InTransactionId, const FGuid& InOperationId, const FText& InTitle, const TCHAR* InContext, UObject* InPrimaryObject)
		: TransactionId(InTransactionId)
		, OperationId(InOperationId)
		, Title(InTitle)
		, Context(InContext)
		, PrimaryObject(InPrimaryObject)
	{
	}

	bool IsValid() const { return TransactionId.IsValid() && OperationId.IsValid(); }

	/** The step's id; the same for all the step's operations. */
	FGuid TransactionId;
	/** Changes each time the step is finalised, undone or redone. */
	FGuid OperationId;
	FText Title;
	FString Context;
	UObject* PrimaryObject;
};

class ITransaction
{
public:
	virtual ~ITransaction() = default;

	/** Records the object's current state in the step (once per step; later calls add nothing). */
	virtual void SaveObject(UObject* Object) = 0;
	/** Records the object like SaveObject and reports which properties changed since (used for live edits). */
	virtual void SnapshotObject(UObject* Object) = 0;
	virtual void SetPrimaryObject(UObject* Object) = 0;
	virtual bool ContainsObject(const UObject* Object) const = 0;
	virtual FTransactionContext GetContext() const = 0;
};
