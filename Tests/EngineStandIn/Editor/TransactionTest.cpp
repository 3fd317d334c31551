// Undo steps: what Modify records, how scopes join, cancel and empty steps, and what undo and redo restore
// and announce, in which order.

#include "Editor/TransBuffer.h"
#include "EditorTestFixture.h"
#include "EditorTestTypes.h"
#include "EditorUndoClient.h"
#include "Misc/ITransaction.h"
#include "Misc/TransactionObjectEvent.h"
#include "ScopedTransaction.h"
#include "UObject/Package.h"

namespace
{
	class FTransactionTest : public FEditorFixture
	{
	protected:
		void SetUp() override
		{
			FEditorFixture::SetUp();
			UEditorTestRecord::CallLog().Reset();
			Package = CreatePackage(TEXT("/Game/Tests/Records"));
		}

		UEditorTestRecord* NewRecord(const TCHAR* Name, EObjectFlags Flags = RF_Transactional)
		{
			return NewObject<UEditorTestRecord>(Package, FName(Name), Flags);
		}

		UPackage* Package = nullptr;
	};

	/** Logs undo clients' calls next to the records' PostEditUndo lines. */
	class FLoggingUndoClient : public FEditorUndoClient
	{
	public:
		virtual void PostUndo(bool bSuccess) override { UEditorTestRecord::CallLog().Add(bSuccess ? TEXT("PostUndo") : TEXT("PostUndo failed")); }
		virtual void PostRedo(bool bSuccess) override { UEditorTestRecord::CallLog().Add(bSuccess ? TEXT("PostRedo") : TEXT("PostRedo failed")); }
	};

	FString EventName(ETransactionObjectEventType Type)
	{
		switch (Type)
		{
		case ETransactionObjectEventType::UndoRedo: return TEXT("UndoRedo");
		case ETransactionObjectEventType::Finalized: return TEXT("Finalized");
		default: return TEXT("Snapshot");
		}
	}
}

TEST_F(FTransactionTest, ModifyRecordsTheStateBeforeTheFirstCallOfAStep)
{
	UEditorTestRecord* Record = NewRecord(TEXT("Record"));
	Record->Value = 1;
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Edit")));
		ASSERT_NE(GUndo, nullptr);
		EXPECT_TRUE(Record->Modify());
		Record->Value = 2;
		Record->Label = TEXT("first");
		EXPECT_TRUE(Record->Modify());
		Record->Value = 3;
		Record->TransientValue = 5;
		Record->NonTransactionalValue = 6;
		Record->NotReflected = 7;
	}
	EXPECT_EQ(GUndo, nullptr);
	EXPECT_TRUE(Package->IsDirty());
	EXPECT_EQ(FStandInEditor::GetUndoTitles(), TArray<FString>({TEXT("Edit")}));

	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Edit")));
	EXPECT_EQ(Record->Value, 1);
	EXPECT_EQ(Record->Label, TEXT(""));
	// Transient, non-transactional and unreflected values are not part of the step.
	EXPECT_EQ(Record->TransientValue, 5);
	EXPECT_EQ(Record->NonTransactionalValue, 6);
	EXPECT_EQ(Record->NotReflected, 7);

	ASSERT_TRUE(FStandInEditor::RedoStep(TEXT("Edit")));
	EXPECT_EQ(Record->Value, 3);
	EXPECT_EQ(Record->Label, TEXT("first"));
}

TEST_F(FTransactionTest, ObjectsThatAreNotTransactionalAreOnlyDirtied)
{
	UEditorTestRecord* Plain = NewRecord(TEXT("Plain"), RF_NoFlags);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Edit plain")));
		EXPECT_FALSE(Plain->Modify());
		Plain->Value = 4;
	}
	EXPECT_TRUE(Package->IsDirty());
	EXPECT_TRUE(FStandInEditor::GetUndoTitles().IsEmpty());

	// Outside a step Modify records nothing, and Modify(false) leaves the package clean.
	Package->SetDirtyFlag(false);
	UEditorTestRecord* Record = NewRecord(TEXT("Record"));
	EXPECT_FALSE(Record->Modify(false));
	EXPECT_FALSE(Package->IsDirty());
	EXPECT_FALSE(GetTransientPackage()->IsDirty());
}

TEST_F(FTransactionTest, NestedScopesJoinTheOuterStep)
{
	UEditorTestRecord* First = NewRecord(TEXT("First"));
	UEditorTestRecord* Second = NewRecord(TEXT("Second"));
	{
		FScopedTransaction Outer(FText::FromString(TEXT("Outer")));
		First->Modify();
		First->Value = 1;
		{
			FScopedTransaction Inner(FText::FromString(TEXT("Inner")));
			EXPECT_TRUE(Inner.IsOutstanding());
			Second->Modify();
			Second->Value = 2;
		}
		EXPECT_TRUE(GEditor->IsTransactionActive());
	}
	EXPECT_FALSE(GEditor->IsTransactionActive());
	EXPECT_EQ(FStandInEditor::GetUndoTitles(), TArray<FString>({TEXT("Outer")}));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Outer"));

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(First->Value, 0);
	EXPECT_EQ(Second->Value, 0);
	EXPECT_FALSE(GEditor->Trans->GetUndoContext().IsValid());
	EXPECT_EQ(GEditor->Trans->GetRedoContext().Title.ToString(), TEXT("Outer"));
}

TEST_F(FTransactionTest, CancelAndEmptyStepsLeaveNoUndoEntry)
{
	struct FCase
	{
		const char* Name;
		TFunction<void(UEditorTestRecord*, UEditorTestRecord*)> Edit;
		TArray<FString> ExpectedTitles;
		int32 ExpectedFirstAfterUndo;
		int32 ExpectedSecondAfterUndo;
	};
	const FCase Cases[] = {
		{"nothing recorded", [](UEditorTestRecord*, UEditorTestRecord*) { FScopedTransaction Transaction(FText::FromString(TEXT("Empty"))); }, {TEXT("Earlier")}, 0, 0},
		{"outermost cancelled", [](UEditorTestRecord* First, UEditorTestRecord*) {
			FScopedTransaction Transaction(FText::FromString(TEXT("Cancelled")));
			First->Modify();
			First->Value = 5;
			Transaction.Cancel();
			EXPECT_FALSE(Transaction.IsOutstanding());
		}, {TEXT("Earlier")}, 5, 0},
		{"inner cancelled", [](UEditorTestRecord* First, UEditorTestRecord* Second) {
			FScopedTransaction Outer(FText::FromString(TEXT("Kept")));
			First->Modify();
			First->Value = 5;
			FScopedTransaction Inner(FText::FromString(TEXT("Inner")));
			Second->Modify();
			Second->Value = 6;
			Inner.Cancel();
		}, {TEXT("Kept"), TEXT("Earlier")}, 0, 6},
		{"not asked to transact", [](UEditorTestRecord* First, UEditorTestRecord*) {
			FScopedTransaction Transaction(FText::FromString(TEXT("Off")), false);
			EXPECT_FALSE(Transaction.IsOutstanding());
			First->Modify();
			First->Value = 5;
		}, {TEXT("Earlier")}, 5, 0},
	};
	int32 CaseIndex = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UEditorTestRecord* First = NewRecord(*FString::Printf(TEXT("First%d"), CaseIndex));
		UEditorTestRecord* Second = NewRecord(*FString::Printf(TEXT("Second%d"), CaseIndex));
		++CaseIndex;
		GEditor->ResetTransaction(FText::GetEmpty());
		UEditorTestRecord* Other = NewRecord(*FString::Printf(TEXT("Other%d"), CaseIndex));
		{
			FScopedTransaction Earlier(FText::FromString(TEXT("Earlier")));
			Other->Modify();
			Other->Value = 1;
		}
		Case.Edit(First, Second);
		EXPECT_EQ(GUndo, nullptr);
		EXPECT_FALSE(GEditor->IsTransactionActive());
		EXPECT_EQ(FStandInEditor::GetUndoTitles(), Case.ExpectedTitles);
		while (GEditor->UndoTransaction())
		{
		}
		EXPECT_EQ(First->Value, Case.ExpectedFirstAfterUndo);
		EXPECT_EQ(Second->Value, Case.ExpectedSecondAfterUndo);
		EXPECT_EQ(Other->Value, 0);
	}
}

TEST_F(FTransactionTest, AStepThatRecordsNothingKeepsTheRedoQueue)
{
	UEditorTestRecord* Record = NewRecord(TEXT("Record"));
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Set")));
		Record->Modify();
		Record->Value = 1;
	}
	ASSERT_TRUE(GEditor->UndoTransaction());
	{
		FScopedTransaction Empty(FText::FromString(TEXT("Empty")));
	}
	EXPECT_EQ(FStandInEditor::GetRedoTitles(), TArray<FString>({TEXT("Set")}));
	{
		FScopedTransaction Recorded(FText::FromString(TEXT("Other")));
		Record->Modify();
		Record->Value = 2;
	}
	// A step that records something drops what could be redone.
	EXPECT_TRUE(FStandInEditor::GetRedoTitles().IsEmpty());
	EXPECT_EQ(FStandInEditor::GetUndoTitles(), TArray<FString>({TEXT("Other")}));
}

TEST_F(FTransactionTest, UndoAndRedoCallPostEditUndoThenAnnounceEachObjectThenTellUndoClients)
{
	UEditorTestRecord* First = NewRecord(TEXT("First"));
	UEditorTestRecord* Second = NewRecord(TEXT("Second"));
	FLoggingUndoClient Client;
	GEditor->RegisterForUndo(&Client);
	TArray<FString> ChangedProperties;
	const FDelegateHandle Handle = FCoreUObjectDelegates::OnObjectTransacted.AddLambda([&ChangedProperties](UObject* Object, const FTransactionObjectEvent& Event) {
		UEditorTestRecord::CallLog().Add(FString::Printf(TEXT("Transacted %s %s"), *Object->GetName(), *EventName(Event.GetEventType())));
		for (const FName& Name : Event.GetChangedProperties())
		{
			ChangedProperties.AddUnique(Name.ToString());
		}
	});

	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Both")));
		First->Modify();
		First->Value = 1;
		Second->Modify();
		Second->Label = TEXT("changed");
	}
	EXPECT_EQ(UEditorTestRecord::CallLog(), TArray<FString>({TEXT("Transacted First Finalized"), TEXT("Transacted Second Finalized")}));
	EXPECT_EQ(ChangedProperties, TArray<FString>({TEXT("Value"), TEXT("Label")}));

	UEditorTestRecord::CallLog().Reset();
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(UEditorTestRecord::CallLog(), TArray<FString>({
		TEXT("PostEditUndo Second"), TEXT("PostEditUndo First"),
		TEXT("Transacted Second UndoRedo"), TEXT("Transacted First UndoRedo"),
		TEXT("PostUndo"),
	}));

	UEditorTestRecord::CallLog().Reset();
	ASSERT_TRUE(GEditor->RedoTransaction());
	EXPECT_EQ(UEditorTestRecord::CallLog(), TArray<FString>({
		TEXT("PostEditUndo First"), TEXT("PostEditUndo Second"),
		TEXT("Transacted First UndoRedo"), TEXT("Transacted Second UndoRedo"),
		TEXT("PostRedo"),
	}));

	// Unregistered clients hear nothing more.
	GEditor->UnregisterForUndo(&Client);
	UEditorTestRecord::CallLog().Reset();
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_FALSE(UEditorTestRecord::CallLog().Contains(TEXT("PostUndo")));
	FCoreUObjectDelegates::OnObjectTransacted.Remove(Handle);
}

TEST_F(FTransactionTest, ObjectsTakenOutOfOrPutIntoAnArrayComeBackOrGo)
{
	UEditorTestRecord* Owner = NewRecord(TEXT("Owner"));
	UEditorTestRecord* Kept = NewRecord(TEXT("Kept"));
	UEditorTestRecord* Removed = NewRecord(TEXT("Removed"));
	UEditorTestRecord* Added = NewRecord(TEXT("Added"));
	Owner->Children = {Removed, Kept};
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Swap children")));
		Owner->Modify();
		Owner->Children.Remove(Removed);
		Owner->Children.Add(Added);
		Removed->Modify();
		Removed->MarkAsGarbage();
	}
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Swap children")));
	EXPECT_EQ(Owner->Children, TArray<TObjectPtr<UEditorTestRecord>>({Removed, Kept}));
	EXPECT_TRUE(IsValid(Removed));

	ASSERT_TRUE(FStandInEditor::RedoStep(TEXT("Swap children")));
	EXPECT_EQ(Owner->Children, TArray<TObjectPtr<UEditorTestRecord>>({Kept, Added}));
	EXPECT_FALSE(IsValid(Removed));
}

TEST_F(FTransactionTest, UndoAndRedoByTitleRefuseAnotherTitle)
{
	UEditorTestRecord* Record = NewRecord(TEXT("Record"));
	EXPECT_FALSE(FStandInEditor::UndoStep(TEXT("Anything")));
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Rename")));
		Record->Modify();
		Record->Label = TEXT("renamed");
	}
	EXPECT_FALSE(FStandInEditor::UndoStep(TEXT("Move")));
	EXPECT_EQ(Record->Label, TEXT("renamed"));
	EXPECT_TRUE(FStandInEditor::UndoStep(TEXT("Rename")));
	EXPECT_FALSE(FStandInEditor::RedoStep(TEXT("Move")));
	EXPECT_TRUE(FStandInEditor::RedoStep(TEXT("Rename")));
	EXPECT_EQ(Record->Label, TEXT("renamed"));
}
