// FEditorUndoClient: told after undo and redo (register with GEditor->RegisterForUndo).
#pragma once

#include "CoreMinimal.h"
#include "Misc/ITransaction.h"
#include "Misc/TransactionObjectEvent.h"

class UNREALED_API FEditorUndoClient
{
public:
	/** Unregisters itself from GEditor. */
	virtual ~FEditorUndoClient();

	/** Whether this client wants PostUndo/PostRedo for that step (all steps unless overridden). */
	virtual bool MatchesContext(const FTransactionContext& InContext, const TArray<TPair<UObject*, FTransactionObjectEvent>>& TransactionObjectContexts) const { return true; }
	virtual void PostUndo(bool bSuccess) {}
	virtual void PostRedo(bool bSuccess) {}
};
