#include "FileHelpers.h"

#include "Editor.h"
#include "Engine/World.h"
#include "Misc/PackageName.h"
#include "StandIn/StandInEditorState.h"
#include "StandIn/StandInPackages.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

DEFINE_LOG_CATEGORY_STATIC(LogFileHelpers, Log, All);

namespace
{
	/** Packages a user saves: not the transient, script or Play In Editor ones. */
	bool IsSaveable(const UPackage* Package)
	{
		return Package != GetTransientPackage() && !Package->HasAnyFlags(RF_Transient) && !Package->HasAnyPackageFlags(PKG_CompiledIn | PKG_ContainsScript | PKG_PlayInEditor);
	}

	void GetDirtyPackages(bool bMaps, TArray<UPackage*>& OutDirtyPackages)
	{
		for (TObjectIterator<UPackage> It; It; ++It)
		{
			UPackage* Package = *It;
			if (Package->IsDirty() && IsSaveable(Package) && Package->HasAnyPackageFlags(PKG_ContainsMap) == bMaps)
			{
				OutDirtyPackages.Add(Package);
			}
		}
	}
}

void FEditorFileUtils::GetDirtyWorldPackages(TArray<UPackage*>& OutDirtyPackages)
{
	GetDirtyPackages(true, OutDirtyPackages);
}

void FEditorFileUtils::GetDirtyContentPackages(TArray<UPackage*>& OutDirtyPackages)
{
	GetDirtyPackages(false, OutDirtyPackages);
}

bool FEditorFileUtils::SaveDirtyPackages(const bool bPromptUserToSave, const bool bSaveMapPackages, const bool bSaveContentPackages, const bool bFastSave,
	const bool bNotifyNoPackagesSaved, const bool bCanBeDeclined, bool* bOutPackagesNeededSaving)
{
	TArray<UPackage*> Dirty;
	if (bSaveMapPackages)
	{
		GetDirtyWorldPackages(Dirty);
	}
	if (bSaveContentPackages)
	{
		GetDirtyContentPackages(Dirty);
	}
	if (bOutPackagesNeededSaving)
	{
		*bOutPackagesNeededSaving = Dirty.Num() > 0;
	}

	FStandInEditorState& State = FStandInEditorState::Get();
	FStandInSaveDirtyPackagesCall& Call = State.SaveCalls.AddDefaulted_GetRef();
	Call.bPromptUserToSave = bPromptUserToSave;
	Call.bSaveMapPackages = bSaveMapPackages;
	Call.bSaveContentPackages = bSaveContentPackages;
	Call.bFastSave = bFastSave;
	Call.bNotifyNoPackagesSaved = bNotifyNoPackagesSaved;
	Call.bCanBeDeclined = bCanBeDeclined;
	for (const UPackage* Package : Dirty)
	{
		Call.DirtyPackages.Add(Package->GetName());
	}

	if (Dirty.Num() == 0)
	{
		// Nothing to save: no prompt.
		Call.bResult = true;
		return true;
	}
	EStandInSaveChoice Answer = bPromptUserToSave ? State.SaveAnswer : EStandInSaveChoice::Save;
	if (Answer == EStandInSaveChoice::DontSave && !bCanBeDeclined)
	{
		// Without a "Don't Save" button the user can only save or cancel.
		Answer = EStandInSaveChoice::Cancel;
	}
	Call.Answer = Answer;
	if (Answer == EStandInSaveChoice::Save)
	{
		for (UPackage* Package : Dirty)
		{
			FStandInPackages::SavePackage(Package);
		}
	}
	Call.bResult = Answer != EStandInSaveChoice::Cancel;
	return Call.bResult;
}

bool FEditorFileUtils::LoadMap(const FString& Filename, bool LoadAsTemplate, const bool bShowProgress)
{
	FStandInEditorState::Get().LoadMapCalls.Add(Filename);
	if (!GEditor || !FPackageName::IsValidLongPackageName(Filename))
	{
		UE_LOG(LogFileHelpers, Warning, TEXT("LoadMap: %s is not a map"), *Filename);
		return false;
	}
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_NoWarn);
	UWorld* World = Package ? Cast<UWorld>(StaticFindObjectFast(UWorld::StaticClass(), Package, FName(*FPackageName::GetShortName(Filename), FNAME_Find))) : nullptr;
	if (!World)
	{
		UE_LOG(LogFileHelpers, Warning, TEXT("LoadMap: no map %s"), *Filename);
		return false;
	}
	FStandInEditor::OpenMap(World);
	return true;
}
