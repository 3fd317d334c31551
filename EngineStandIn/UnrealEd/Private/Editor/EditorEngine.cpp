#include "Editor/EditorEngine.h"

#include "Editor.h"
#include "Editor/TransBuffer.h"
#include "EditorUndoClient.h"
#include "ScopedTransaction.h"

UEditorEngine* GEditor = nullptr;

UEditorEngine::UEditorEngine(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void UEditorEngine::InitEditor()
{
	if (!Trans)
	{
		UTransBuffer* Buffer = NewObject<UTransBuffer>(this, TEXT("TransBuffer"));
		Buffer->OnUndo().AddUObject(this, &UEditorEngine::BroadcastUndoRedo, true);
		Buffer->OnRedo().AddUObject(this, &UEditorEngine::BroadcastUndoRedo, false);
		Trans = Buffer;
	}
	if (!EditorWorldContext)
	{
		EditorWorldContext = &CreateNewWorldContext(EWorldType::Editor);
	}
}

FWorldContext& UEditorEngine::GetEditorWorldContext(bool bEnsureIsGWorld)
{
	if (!EditorWorldContext)
	{
		EditorWorldContext = &CreateNewWorldContext(EWorldType::Editor);
	}
	return *EditorWorldContext;
}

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
