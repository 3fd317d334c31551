#include "Subsystems/AssetEditorSubsystem.h"

#include "Editor/EditorEngine.h"

#include "StandIn/StandInAssetEditors.h"
#include "StandIn/StandInEditorState.h"
#include "UObject/WeakObjectPtrTemplates.h"

namespace
{
	struct FAssetEditor
	{
		UClass* AssetClass = nullptr;
		TFunction<bool(UObject*)> Open;
		TFunction<bool(UObject*)> IsOpen;
		TFunction<void(UObject*)> Close;
	};

	struct FAssetEditorsState
	{
		TArray<FAssetEditor> Editors;
		TArray<TWeakObjectPtr<UObject>> OpenRequests;
		TArray<TWeakObjectPtr<UObject>> EditedAssets;
		bool bRefuse = false;
		bool bSubsystemAvailable = true;
	};

	FAssetEditorsState& State()
	{
		static FAssetEditorsState Instance;
		return Instance;
	}

	const FAssetEditor* FindEditor(const UObject* Asset)
	{
		const FAssetEditor* Best = nullptr;
		for (const FAssetEditor& Editor : State().Editors)
		{
			if (Asset->IsA(Editor.AssetClass) && (Best == nullptr || Editor.AssetClass->IsChildOf(Best->AssetClass)))
			{
				Best = &Editor;
			}
		}
		return Best;
	}

	void ForgetClosed()
	{
		State().EditedAssets.RemoveAll([](const TWeakObjectPtr<UObject>& Asset) {
			const FAssetEditor* Editor = Asset.IsValid() ? FindEditor(Asset.Get()) : nullptr;
			return Editor == nullptr || !Editor->IsOpen(Asset.Get());
		});
	}
}

UObject* UEditorEngine::GetEditorSubsystemBase(UClass* SubsystemClass) const
{
	static TArray<TWeakObjectPtr<UEditorSubsystem>> Subsystems;
	if (SubsystemClass == nullptr || !SubsystemClass->IsChildOf(UEditorSubsystem::StaticClass()) || SubsystemClass->HasAnyClassFlags(CLASS_Abstract))
	{
		return nullptr;
	}
	if (SubsystemClass == UAssetEditorSubsystem::StaticClass() && !FStandInAssetEditors::IsSubsystemAvailable())
	{
		return nullptr;
	}
	if (FStandInEditorState::Get().bSubsystemsEnded)
	{
		// The engine's exit has ended the editor's subsystems.
		Subsystems.Reset();
		return nullptr;
	}
	Subsystems.RemoveAll([](const TWeakObjectPtr<UEditorSubsystem>& Subsystem) { return !Subsystem.IsValid(); });
	for (const TWeakObjectPtr<UEditorSubsystem>& Subsystem : Subsystems)
	{
		if (Subsystem->GetClass() == SubsystemClass && Subsystem->GetOuter() == this)
		{
			return Subsystem.Get();
		}
	}
	UEditorSubsystem* Made = NewObject<UEditorSubsystem>(const_cast<UEditorEngine*>(this), SubsystemClass);
	Subsystems.Add(Made);
	return Made;
}

UEditorSubsystem::UEditorSubsystem(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UAssetEditorSubsystem::UAssetEditorSubsystem(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

bool UAssetEditorSubsystem::OpenEditorForAsset(UObject* Asset, const EToolkitMode::Type ToolkitMode, TSharedPtr<IToolkitHost> OpenedFromLevelEditor,
	const bool bShowProgressWindow, const EAssetTypeActivationOpenedMethod OpenedMethod)
{
	if (Asset == nullptr)
	{
		return false;
	}
	FAssetEditorsState& S = State();
	S.OpenRequests.Add(Asset);
	const FAssetEditor* Editor = FindEditor(Asset);
	if (S.bRefuse || Editor == nullptr || !Editor->Open(Asset))
	{
		return false;
	}
	ForgetClosed();
	if (!S.EditedAssets.Contains(Asset))
	{
		S.EditedAssets.Add(Asset);
	}
	AssetEditorOpenedEvent.Broadcast(Asset);
	return true;
}

int32 UAssetEditorSubsystem::CloseAllEditorsForAsset(UObject* Asset)
{
	ForgetClosed();
	FAssetEditorsState& S = State();
	if (Asset == nullptr || !S.EditedAssets.Contains(Asset))
	{
		return 0;
	}
	if (const FAssetEditor* Editor = FindEditor(Asset))
	{
		Editor->Close(Asset);
	}
	S.EditedAssets.Remove(Asset);
	return 1;
}

TArray<UObject*> UAssetEditorSubsystem::GetAllEditedAssets()
{
	ForgetClosed();
	TArray<UObject*> Assets;
	for (const TWeakObjectPtr<UObject>& Asset : State().EditedAssets)
	{
		Assets.Add(Asset.Get());
	}
	return Assets;
}

// Test controls.

void FStandInAssetEditors::RegisterEditor(UClass* AssetClass, TFunction<bool(UObject*)> Open, TFunction<bool(UObject*)> IsOpen, TFunction<void(UObject*)> Close)
{
	UnregisterEditor(AssetClass);
	State().Editors.Add(FAssetEditor{AssetClass, MoveTemp(Open), MoveTemp(IsOpen), MoveTemp(Close)});
}

void FStandInAssetEditors::UnregisterEditor(UClass* AssetClass)
{
	State().Editors.RemoveAll([AssetClass](const FAssetEditor& Editor) { return Editor.AssetClass == AssetClass; });
}

void FStandInAssetEditors::SetRefuseOpening(bool bRefuse)
{
	State().bRefuse = bRefuse;
}

void FStandInAssetEditors::SetSubsystemAvailable(bool bAvailable)
{
	State().bSubsystemAvailable = bAvailable;
}

bool FStandInAssetEditors::IsSubsystemAvailable()
{
	return State().bSubsystemAvailable;
}

TArray<UObject*> FStandInAssetEditors::GetAllEditedAssets(UAssetEditorSubsystem* AssetEditors)
{
	return AssetEditors->GetAllEditedAssets();
}

int32 FStandInAssetEditors::CloseAllEditorsForAsset(UAssetEditorSubsystem* AssetEditors, UObject* Asset)
{
	return AssetEditors->CloseAllEditorsForAsset(Asset);
}

TArray<UObject*> FStandInAssetEditors::GetOpenRequests()
{
	TArray<UObject*> Requests;
	for (const TWeakObjectPtr<UObject>& Asset : State().OpenRequests)
	{
		Requests.Add(Asset.Get());
	}
	return Requests;
}

void FStandInAssetEditors::Reset()
{
	FAssetEditorsState& S = State();
	S.OpenRequests.Reset();
	S.EditedAssets.Reset();
	S.bRefuse = false;
	S.bSubsystemAvailable = true;
}
