// UEditorEngine: the editor (GEditor). Here: the undo queue and its clients, the editor world and the
// Play In Editor world.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "Misc/ITransaction.h"
#include "EditorEngine.generated.h"

class FEditorUndoClient;
class UTransactor;
class UWorld;

UCLASS(transient)
class UNREALED_API UEditorEngine : public UEngine
{
	GENERATED_BODY()

public:
	UEditorEngine(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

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

	/** Makes the undo queue (a UTransBuffer) and the editor world context. */
	void InitEditor();

	/** The context of the world being edited. */
	FWorldContext& GetEditorWorldContext(bool bEnsureIsGWorld = false);
	bool IsPlaySessionInProgress() const { return PlayWorld != nullptr; }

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

private:
	void BroadcastUndoRedo(const FTransactionContext& Context, bool bSucceeded, bool bUndo);

	FWorldContext* EditorWorldContext = nullptr;
	TArray<FEditorUndoClient*> UndoClients;
};
