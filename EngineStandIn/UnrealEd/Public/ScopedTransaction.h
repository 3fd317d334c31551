// FScopedTransaction: an undo step open for the lifetime of the object. A scope opened while another is
// open joins the outer step (the outer title is the step's title).
#pragma once

#include "CoreMinimal.h"

class UObject;

class UNREALED_API FScopedTransaction
{
public:
	FScopedTransaction(const FText& SessionName, const bool bShouldActuallyTransact = true);
	FScopedTransaction(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact = true);
	~FScopedTransaction();

	FScopedTransaction(const FScopedTransaction&) = delete;
	FScopedTransaction& operator=(const FScopedTransaction&) = delete;

	/** Stops recording: the outermost scope drops the whole step (changes already made stay); an inner scope
	 *  drops what it recorded and closes the step. */
	void Cancel();
	/** Whether the scope still has a step open (not cancelled, and an editor was there to open it). */
	bool IsOutstanding() const { return Index >= 0; }

private:
	void Construct(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, const bool bShouldActuallyTransact);

	int32 Index = -1;
};
