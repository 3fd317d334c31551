#include "StandIn/StandInEditor.h"

#include "Editor.h"
#include "Editor/TransBuffer.h"
#include "StandIn/StandInObjects.h"
#include "StandIn/StandInPackages.h"

UEditorEngine* FStandInEditor::Start()
{
	checkf(GEditor == nullptr, TEXT("The editor is already running"));
	UEditorEngine* Editor = NewObject<UEditorEngine>(GetTransientPackage(), NAME_None, RF_Transient);
	Editor->AddToRoot();
	GEditor = Editor;
	GEngine = Editor;
	Editor->InitEditor();
	return Editor;
}

void FStandInEditor::Stop()
{
	UEditorEngine* Editor = GEditor;
	if (Editor)
	{
		GEditor = nullptr;
		GEngine = nullptr;
		Editor->RemoveFromRoot();
		FStandInObjects::DestroyObject(Editor);
	}
	FStandInPackages::Reset();
}

namespace
{
	bool ApplyStep(const FString& Title, bool bUndo)
	{
		if (!GEditor || !GEditor->Trans)
		{
			return false;
		}
		const FTransactionContext Context = bUndo ? GEditor->Trans->GetUndoContext() : GEditor->Trans->GetRedoContext();
		if (!Context.IsValid() || !Context.Title.ToString().Equals(Title, ESearchCase::CaseSensitive))
		{
			return false;
		}
		return bUndo ? GEditor->UndoTransaction() : GEditor->RedoTransaction();
	}
}

bool FStandInEditor::UndoStep(const FString& Title)
{
	return ApplyStep(Title, true);
}

bool FStandInEditor::RedoStep(const FString& Title)
{
	return ApplyStep(Title, false);
}

TArray<FString> FStandInEditor::GetUndoTitles()
{
	TArray<FString> Titles;
	if (GEditor && GEditor->Trans)
	{
		UTransactor* Trans = GEditor->Trans;
		for (int32 Index = Trans->GetQueueLength() - Trans->GetUndoCount() - 1; Index >= 0; --Index)
		{
			Titles.Add(Trans->GetTransaction(Index)->GetTitle().ToString());
		}
	}
	return Titles;
}

TArray<FString> FStandInEditor::GetRedoTitles()
{
	TArray<FString> Titles;
	if (GEditor && GEditor->Trans)
	{
		UTransactor* Trans = GEditor->Trans;
		for (int32 Index = Trans->GetQueueLength() - Trans->GetUndoCount(); Index < Trans->GetQueueLength(); ++Index)
		{
			Titles.Add(Trans->GetTransaction(Index)->GetTitle().ToString());
		}
	}
	return Titles;
}
