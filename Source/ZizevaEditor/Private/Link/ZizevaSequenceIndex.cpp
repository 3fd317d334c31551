#include "Link/ZizevaSequenceIndex.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "LevelSequence.h"
#include "Misc/Guid.h"
#include "Modules/ModuleManager.h"
#include "MovieSceneZizevaTrack.h"
#include "UObject/UObjectIterator.h"
#include "ZizevaSequenceMetaData.h"
#include "ZizevaTrackEditor.h"

const FName ZizevaSequenceIndex::ProjectIdTag(TEXT("ZizevaProjectId"));
const FName ZizevaSequenceIndex::ProjectNameTag(TEXT("ZizevaProjectName"));
const FName ZizevaSequenceIndex::SequenceGuidTag(TEXT("ZizevaSequenceGuid"));
const FName ZizevaSequenceIndex::LevelTag(TEXT("ZizevaLevel"));

namespace
{
	/** The level sequence whose first marker track Track is; null for any other track. */
	ULevelSequence* MirroredSequence(const UMovieSceneZizevaTrack* Track)
	{
		ULevelSequence* Sequence = Track ? Track->GetTypedOuter<ULevelSequence>() : nullptr;
		return Sequence && ZizevaTrackEditor::FindZizevaTrack(Sequence->GetMovieScene()) == Track ? Sequence : nullptr;
	}

	FString ToGuidText(const FGuid& Guid)
	{
		return Guid.ToString(EGuidFormats::DigitsWithHyphens);
	}

	IAssetRegistry& AssetRegistry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	/** What a list shows as an entry's project: its name, or its id without one. */
	const FString& DisplayProject(const FZizevaSequenceIndexEntry& Entry)
	{
		return Entry.ProjectName.IsEmpty() ? Entry.ProjectId : Entry.ProjectName;
	}
}

// ---------------------------------------------------------------------------------------------------------
// Mirroring
// ---------------------------------------------------------------------------------------------------------

void ZizevaSequenceIndex::MirrorTrack(UMovieSceneZizevaTrack* Track)
{
	ULevelSequence* Sequence = MirroredSequence(Track);
	if (!Sequence)
	{
		return;
	}
	if (!Track->IsLinked())
	{
		Sequence->RemoveMetaData<UZizevaSequenceMetaData>();
		return;
	}
	UZizevaSequenceMetaData* MetaData = Sequence->FindOrAddMetaData<UZizevaSequenceMetaData>();
	// A name never outlives the project it belongs to.
	if (!MetaData->ProjectId.Equals(Track->GetProjectId(), ESearchCase::IgnoreCase))
	{
		MetaData->ProjectName.Empty();
	}
	MetaData->ProjectId = Track->GetProjectId();
	MetaData->SequenceGuid = ToGuidText(Track->GetSequenceGuid());
}

void ZizevaSequenceIndex::MirrorLink(UMovieSceneZizevaTrack* Track, const FString& Level, const FString& ProjectName)
{
	MirrorTrack(Track);
	const ULevelSequence* Sequence = MirroredSequence(Track);
	UZizevaSequenceMetaData* MetaData = Sequence ? Sequence->FindMetaData<UZizevaSequenceMetaData>() : nullptr;
	if (!MetaData)
	{
		return;
	}
	if (!Level.IsEmpty())
	{
		MetaData->Level = Level;
	}
	if (!ProjectName.IsEmpty())
	{
		MetaData->ProjectName = ProjectName;
	}
}

FString ZizevaSequenceIndex::GetMirroredLevel(const UMovieSceneZizevaTrack* Track)
{
	const ULevelSequence* Sequence = MirroredSequence(Track);
	const UZizevaSequenceMetaData* MetaData = Sequence ? Sequence->FindMetaData<UZizevaSequenceMetaData>() : nullptr;
	return MetaData ? MetaData->Level : FString();
}

// ---------------------------------------------------------------------------------------------------------
// The list of linked sequences
// ---------------------------------------------------------------------------------------------------------

TArray<FZizevaSequenceIndexEntry> ZizevaSequenceIndex::ListLinkedSequences()
{
	TMap<FSoftObjectPath, FZizevaSequenceIndexEntry> ByPath;
	// A loaded sequence speaks for its path, linked or not, so an unlink shows before it is saved.
	TSet<FSoftObjectPath> Loaded;
	for (TObjectIterator<ULevelSequence> It; It; ++It)
	{
		const ULevelSequence* Sequence = *It;
		if (Sequence->HasAnyFlags(RF_Transient) || !IsValid(Sequence))
		{
			continue;
		}
		const FSoftObjectPath Path(Sequence);
		Loaded.Add(Path);
		const UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindZizevaTrack(Sequence->GetMovieScene());
		if (!Track || !Track->IsLinked())
		{
			continue;
		}
		FZizevaSequenceIndexEntry Entry;
		Entry.Path = Path;
		Entry.ProjectId = Track->GetProjectId();
		Entry.SequenceGuid = ToGuidText(Track->GetSequenceGuid());
		if (const UZizevaSequenceMetaData* MetaData = Sequence->FindMetaData<UZizevaSequenceMetaData>())
		{
			Entry.Level = MetaData->Level;
			if (MetaData->ProjectId.Equals(Entry.ProjectId, ESearchCase::IgnoreCase))
			{
				Entry.ProjectName = MetaData->ProjectName;
			}
		}
		ByPath.Add(Path, MoveTemp(Entry));
	}

	FARFilter Filter;
	Filter.ClassPaths.Add(ULevelSequence::StaticClass()->GetClassPathName());
	Filter.bRecursiveClasses = true;
	Filter.TagsAndValues.Add(ProjectIdTag, TOptional<FString>());
	Filter.bIncludeOnlyOnDiskAssets = true;
	TArray<FAssetData> Assets;
	AssetRegistry().GetAssets(Filter, Assets, true);
	for (const FAssetData& Asset : Assets)
	{
		const FSoftObjectPath Path = Asset.GetSoftObjectPath();
		if (Loaded.Contains(Path))
		{
			continue;
		}
		FZizevaSequenceIndexEntry Entry;
		Entry.ProjectId = Asset.FindTag(ProjectIdTag).AsString();
		if (Entry.ProjectId.IsEmpty())
		{
			continue;
		}
		Entry.Path = Path;
		Entry.ProjectName = Asset.FindTag(ProjectNameTag).AsString();
		Entry.SequenceGuid = Asset.FindTag(SequenceGuidTag).AsString();
		Entry.Level = Asset.FindTag(LevelTag).AsString();
		ByPath.Add(Path, MoveTemp(Entry));
	}

	TArray<FZizevaSequenceIndexEntry> Entries;
	ByPath.GenerateValueArray(Entries);
	Entries.Sort([](const FZizevaSequenceIndexEntry& A, const FZizevaSequenceIndexEntry& B)
	{
		const int32 ByProject = DisplayProject(A).Compare(DisplayProject(B), ESearchCase::IgnoreCase);
		return ByProject != 0 ? ByProject < 0 : A.Path.ToString().Compare(B.Path.ToString(), ESearchCase::IgnoreCase) < 0;
	});
	return Entries;
}

EZizevaGuidLookup ZizevaSequenceIndex::FindByGuid(TArrayView<const FZizevaSequenceIndexEntry> Entries, const FString& GuidText, const FString& StoredPath,
	FSoftObjectPath& OutPath, TArray<FSoftObjectPath>& OutMatches)
{
	OutPath.Reset();
	OutMatches.Reset();
	if (GuidText.IsEmpty())
	{
		return EZizevaGuidLookup::NotFound;
	}
	for (const FZizevaSequenceIndexEntry& Entry : Entries)
	{
		if (Entry.SequenceGuid.Equals(GuidText, ESearchCase::IgnoreCase))
		{
			OutMatches.Add(Entry.Path);
		}
	}
	if (OutMatches.Num() == 1)
	{
		OutPath = OutMatches[0];
		return EZizevaGuidLookup::Found;
	}
	if (OutMatches.IsEmpty())
	{
		return EZizevaGuidLookup::NotFound;
	}
	const FSoftObjectPath Stored(StoredPath);
	if (!Stored.IsNull() && OutMatches.Contains(Stored))
	{
		OutPath = Stored;
		return EZizevaGuidLookup::Found;
	}
	return EZizevaGuidLookup::Ambiguous;
}

// ---------------------------------------------------------------------------------------------------------
// Copies and moves
// ---------------------------------------------------------------------------------------------------------

EZizevaStoredPathCheck ZizevaSequenceIndex::CheckStoredPath(const FString& ObjectPath, const FString& GuidText)
{
	const FSoftObjectPath Path(ObjectPath);
	if (Path.IsNull())
	{
		return EZizevaStoredPathCheck::Missing;
	}
	// Only what is already in memory is resolved; nothing is loaded for the check.
	if (const ULevelSequence* Sequence = Cast<ULevelSequence>(Path.ResolveObject()))
	{
		if (!IsValid(Sequence))
		{
			return EZizevaStoredPathCheck::Missing;
		}
		const UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindZizevaTrack(Sequence->GetMovieScene());
		if (!Track || !Track->GetSequenceGuid().IsValid())
		{
			return EZizevaStoredPathCheck::OtherGuid;
		}
		return ToGuidText(Track->GetSequenceGuid()).Equals(GuidText, ESearchCase::IgnoreCase) ? EZizevaStoredPathCheck::SameGuid : EZizevaStoredPathCheck::OtherGuid;
	}

	const FAssetData Asset = AssetRegistry().GetAssetByObjectPath(Path, false, true);
	if (!Asset.IsValid() || Asset.IsRedirector())
	{
		return EZizevaStoredPathCheck::Missing;
	}
	// Another kind of asset took the path: the linked sequence is not there any more.
	if (!Asset.IsInstanceOf(ULevelSequence::StaticClass()))
	{
		return EZizevaStoredPathCheck::OtherGuid;
	}
	const FString Tagged = Asset.FindTag(SequenceGuidTag).AsString();
	if (Tagged.IsEmpty())
	{
		return EZizevaStoredPathCheck::Untagged;
	}
	return Tagged.Equals(GuidText, ESearchCase::IgnoreCase) ? EZizevaStoredPathCheck::SameGuid : EZizevaStoredPathCheck::OtherGuid;
}

EZizevaCopyCheck ZizevaSequenceIndex::ClassifyCopy(const FString& CurrentPath, const FString& StoredPath, EZizevaStoredPathCheck Check)
{
	if (StoredPath.IsEmpty() || StoredPath.Equals(CurrentPath, ESearchCase::IgnoreCase))
	{
		return EZizevaCopyCheck::NotCopy;
	}
	// An asset saved before the tags existed counts as the linked sequence still at its path.
	const bool bStillThere = Check == EZizevaStoredPathCheck::SameGuid || Check == EZizevaStoredPathCheck::Untagged;
	return bStillThere ? EZizevaCopyCheck::Copy : EZizevaCopyCheck::Moved;
}

EZizevaCopyCheck ZizevaSequenceIndex::DetectCopy(const FString& CurrentPath, const FString& StoredPath, const FString& GuidText)
{
	if (StoredPath.IsEmpty() || StoredPath.Equals(CurrentPath, ESearchCase::IgnoreCase))
	{
		return EZizevaCopyCheck::NotCopy;
	}
	return ClassifyCopy(CurrentPath, StoredPath, CheckStoredPath(StoredPath, GuidText));
}
