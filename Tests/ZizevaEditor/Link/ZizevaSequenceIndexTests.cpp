// The index of linked sequences: the link copy a level sequence carries and its asset-registry tags, the list
// of linked sequences from memory and from disk, finding a sequence by GUID, and telling a copy from a move.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Editor/EditorEngine.h"
#include "Engine/World.h"
#include "StandIn/StandInAssetRegistry.h"
#include "StandIn/StandInPackages.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "UObject/AssetRegistryTagsContext.h"
#include "UObject/Package.h"
#include "Send/ZizevaSend.h"
#include "Link/ZizevaSequenceIndex.h"
#include "ZizevaSequenceMetaData.h"
#include "ZizevaSequencerMarkerSource.h"

using namespace ZizevaMarkerTest;

namespace
{
	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	FString GuidText(const UMovieSceneZizevaTrack* Track)
	{
		return Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
	}

	UZizevaSequenceMetaData* MetaDataOf(const ULevelSequence* Sequence)
	{
		return Sequence->FindMetaData<UZizevaSequenceMetaData>();
	}

	IAssetRegistry& Registry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	/** The entries as "path | project id | project name | GUID | level" lines. */
	std::vector<std::string> Lines(const TArray<FZizevaSequenceIndexEntry>& Entries)
	{
		std::vector<std::string> Result;
		for (const FZizevaSequenceIndexEntry& Entry : Entries)
		{
			Result.push_back(Str(FString::Printf(TEXT("%s | %s | %s | %s | %s"), *Entry.Path.ToString(), *Entry.ProjectId, *Entry.ProjectName,
				*Entry.SequenceGuid, *Entry.Level)));
		}
		return Result;
	}

	class FSequenceIndexTest : public FMarkerTrackFixture
	{
	protected:
		/** A level sequence at PackageName with a marker track (its GUID made), linked to ProjectId unless empty. */
		ULevelSequence* MakeLinked(const TCHAR* PackageName, const TCHAR* ProjectId)
		{
			ULevelSequence* Made = FStandInLevelSequences::Create(PackageName);
			UMovieSceneZizevaTrack* MadeTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(Made->GetMovieScene());
			MadeTrack->EnsureSequenceGuid();
			if (*ProjectId)
			{
				MadeTrack->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
			}
			return Made;
		}

		static UMovieSceneZizevaTrack* TrackOf(const ULevelSequence* Of) { return ZizevaTrackEditor::FindZizevaTrack(Of->GetMovieScene()); }
	};
}

TEST_F(FSequenceIndexTest, TheLinkCopyFollowsTheTracksLinkWithoutAnUndoStepOrADirtyPackage)
{
	Track->EnsureSequenceGuid();
	EXPECT_EQ(MetaDataOf(Sequence), nullptr) << "a track that is not linked has no copy";
	EXPECT_EQ(ZizevaSequenceIndex::GetMirroredLevel(Track), "");

	Track->SetLink(TEXT("project-a"), EZizevaSyncTarget::Scenes);
	UZizevaSequenceMetaData* MetaData = MetaDataOf(Sequence);
	ASSERT_NE(MetaData, nullptr);
	EXPECT_EQ(MetaData->GetOuter(), Sequence);
	EXPECT_EQ(MetaData->ProjectId, "project-a");
	EXPECT_EQ(MetaData->SequenceGuid, GuidText(Track));
	EXPECT_EQ(MetaData->SequenceGuid, MetaData->SequenceGuid.ToUpper()) << "upper-case hyphenated GUID text";
	EXPECT_EQ(MetaData->ProjectName, "");
	EXPECT_EQ(MetaData->Level, "");

	// Link notes: mirroring them changes nothing an undo or a save prompt would see.
	UPackage* Package = Sequence->GetOutermost();
	Package->SetDirtyFlag(false);
	const TArray<FString> UndoTitles = FStandInEditor::GetUndoTitles();
	ZizevaSequenceIndex::MirrorLink(Track, TEXT("/Game/Maps/Main"), TEXT("Trailer"));
	EXPECT_EQ(MetaData->Level, "/Game/Maps/Main");
	EXPECT_EQ(MetaData->ProjectName, "Trailer");
	EXPECT_FALSE(Package->IsDirty());
	EXPECT_EQ(FStandInEditor::GetUndoTitles(), UndoTitles);

	// Empty notes keep what is stored.
	ZizevaSequenceIndex::MirrorLink(Track, FString(), FString());
	EXPECT_EQ(ZizevaSequenceIndex::GetMirroredLevel(Track), "/Game/Maps/Main");
	EXPECT_EQ(MetaData->ProjectName, "Trailer");

	// The same project in other letters keeps the name; another project empties it and keeps the level.
	Track->SetLink(TEXT("PROJECT-A"), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(MetaData->ProjectName, "Trailer");
	Track->SetLink(TEXT("project-b"), EZizevaSyncTarget::Storyboard);
	EXPECT_EQ(MetaDataOf(Sequence), MetaData) << "one copy per sequence";
	EXPECT_EQ(MetaData->ProjectId, "project-b");
	EXPECT_EQ(MetaData->ProjectName, "");
	EXPECT_EQ(MetaData->Level, "/Game/Maps/Main");

	// A new identity rewrites the GUID text.
	const FString OldGuid = MetaData->SequenceGuid;
	Track->RegenerateSequenceGuid();
	EXPECT_NE(MetaData->SequenceGuid, OldGuid);
	EXPECT_EQ(MetaData->SequenceGuid, GuidText(Track));

	// Clearing the link removes the copy; a later link starts without level and name.
	Track->ClearLink();
	EXPECT_EQ(MetaDataOf(Sequence), nullptr);
	EXPECT_EQ(ZizevaSequenceIndex::GetMirroredLevel(Track), "");
	ZizevaSequenceIndex::MirrorLink(Track, TEXT("/Game/Maps/Other"), TEXT("Ignored"));
	EXPECT_EQ(MetaDataOf(Sequence), nullptr) << "an unlinked track gets nothing";
	Track->SetLink(TEXT("project-c"), EZizevaSyncTarget::Scenes);
	ASSERT_NE(MetaDataOf(Sequence), nullptr);
	EXPECT_EQ(MetaDataOf(Sequence)->Level, "");
}

TEST_F(FSequenceIndexTest, OnlyTheFirstMarkerTrackOfALevelSequenceIsMirrored)
{
	// A second marker track of the same movie scene.
	UMovieSceneZizevaTrack* Second = MovieScene->AddTrack<UMovieSceneZizevaTrack>();
	ASSERT_NE(Second, nullptr);
	ASSERT_EQ(ZizevaTrackEditor::FindZizevaTrack(MovieScene), Track);
	Second->SetLink(TEXT("project-x"), EZizevaSyncTarget::Scenes);
	ZizevaSequenceIndex::MirrorLink(Second, TEXT("/Game/Maps/Main"), TEXT("X"));
	EXPECT_EQ(MetaDataOf(Sequence), nullptr);
	EXPECT_EQ(ZizevaSequenceIndex::GetMirroredLevel(Second), "");

	// A track outside any level sequence.
	UMovieSceneZizevaTrack* Loose = NewObject<UMovieSceneZizevaTrack>(GetTransientPackage());
	Loose->SetLink(TEXT("project-y"), EZizevaSyncTarget::Scenes);
	ZizevaSequenceIndex::MirrorLink(Loose, TEXT("/Game/Maps/Main"), TEXT("Y"));
	EXPECT_EQ(ZizevaSequenceIndex::GetMirroredLevel(Loose), "");
	ZizevaSequenceIndex::MirrorTrack(nullptr);
	EXPECT_EQ(ZizevaSequenceIndex::GetMirroredLevel(nullptr), "");

	// Clearing the link removes every copy of the exact class; an empty slot stays.
	Track->SetLink(TEXT("project-a"), EZizevaSyncTarget::Scenes);
	ASSERT_NE(MetaDataOf(Sequence), nullptr);
	Track->ClearLink();
	EXPECT_EQ(MetaDataOf(Sequence), nullptr);
}

TEST_F(FSequenceIndexTest, TheTagsOfALinkedSequenceAreHiddenAndInOrder)
{
	Track->SetLink(TEXT("project-a"), EZizevaSyncTarget::Scenes);
	ZizevaSequenceIndex::MirrorLink(Track, TEXT("/Game/Maps/Main"), FString());

	// The tag hook: four hidden tags in this order, empty values included.
	FAssetRegistryTagsContextData Data(Sequence, EAssetRegistryTagsCaller::AssetRegistryQuery);
	MetaDataOf(Sequence)->ExtendAssetRegistryTags(FAssetRegistryTagsContext(Data));
	ASSERT_EQ(Data.Tags.Num(), 4);
	const TCHAR* const Names[] = {TEXT("ZizevaProjectId"), TEXT("ZizevaProjectName"), TEXT("ZizevaSequenceGuid"), TEXT("ZizevaLevel")};
	const FString Values[] = {TEXT("project-a"), FString(), GuidText(Track), TEXT("/Game/Maps/Main")};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(Data.Tags[Index].Name, FName(Names[Index]));
		EXPECT_EQ(Data.Tags[Index].Value, Values[Index]);
		EXPECT_EQ(Data.Tags[Index].Type, UObject::FAssetRegistryTag::TT_Hidden);
	}

	// The asset data the registry builds for the loaded sequence carries them.
	const FAssetData Loaded = Registry().GetAssetByObjectPath(FSoftObjectPath(Sequence));
	ASSERT_TRUE(Loaded.IsValid());
	EXPECT_EQ(Loaded.GetTagValueRef(TEXT("ZizevaProjectId")), "project-a");
	EXPECT_EQ(Loaded.GetTagValueRef(TEXT("ZizevaLevel")), "/Game/Maps/Main");
	EXPECT_TRUE(Loaded.FindTag(TEXT("ZizevaProjectName")).IsSet()) << "an empty value is a tag too";

	// Saved, the on-disk data carries them; they load back with the sequence.
	const FString Path = Sequence->GetPathName();
	ULevelSequence* Reloaded = Cast<ULevelSequence>(FStandInPackages::RoundTrip(Sequence->GetOutermost()));
	ASSERT_NE(Reloaded, nullptr);
	const FAssetData OnDisk = Registry().GetAssetByObjectPath(FSoftObjectPath(Path), true);
	EXPECT_EQ(OnDisk.GetTagValueRef(TEXT("ZizevaSequenceGuid")), GuidText(TrackOf(Reloaded)));
	ASSERT_NE(MetaDataOf(Reloaded), nullptr);
	EXPECT_EQ(MetaDataOf(Reloaded)->Level, "/Game/Maps/Main");

	// Unlinked, the sequence has none of the tags.
	TrackOf(Reloaded)->ClearLink();
	EXPECT_FALSE(Registry().GetAssetByObjectPath(FSoftObjectPath(Path)).FindTag(TEXT("ZizevaProjectId")).IsSet());
}

TEST(ZizevaSequenceIndexLookupTest, FindByGuidPrefersTheStoredPathAmongCopies)
{
	auto Entry = [](const TCHAR* Path, const TCHAR* Guid)
	{
		FZizevaSequenceIndexEntry Made;
		Made.Path = FSoftObjectPath(Path);
		Made.ProjectId = TEXT("project");
		Made.SequenceGuid = Guid;
		return Made;
	};
	const TArray<FZizevaSequenceIndexEntry> Entries = {
		Entry(TEXT("/Game/Cine/Chase.Chase"), TEXT("AAAA0000-0000-0000-0000-000000000001")),
		Entry(TEXT("/Game/Moved/Finale.Finale"), TEXT("BBBB0000-0000-0000-0000-000000000002")),
		Entry(TEXT("/Game/Cine/Copy.Copy"), TEXT("AAAA0000-0000-0000-0000-000000000001")),
	};
	struct FRow
	{
		const char* Name;
		const TCHAR* Guid;
		const TCHAR* StoredPath;
		EZizevaGuidLookup Expected;
		const TCHAR* ExpectedPath;
		int32 Matches;
	};
	const FRow Rows[] = {
		{"a moved sequence is found at its new path, GUID in lower case", TEXT("bbbb0000-0000-0000-0000-000000000002"), TEXT("/Game/Cine/Finale.Finale"),
			EZizevaGuidLookup::Found, TEXT("/Game/Moved/Finale.Finale"), 1},
		{"among copies, the one at the stored path", TEXT("AAAA0000-0000-0000-0000-000000000001"), TEXT("/Game/Cine/Chase.Chase"), EZizevaGuidLookup::Found,
			TEXT("/Game/Cine/Chase.Chase"), 2},
		{"among copies, none at the stored path", TEXT("AAAA0000-0000-0000-0000-000000000001"), TEXT("/Game/Old/Chase.Chase"), EZizevaGuidLookup::Ambiguous,
			TEXT(""), 2},
		{"among copies, an unparsable stored path", TEXT("AAAA0000-0000-0000-0000-000000000001"), TEXT("Chase"), EZizevaGuidLookup::Ambiguous, TEXT(""), 2},
		{"among copies, no stored path", TEXT("AAAA0000-0000-0000-0000-000000000001"), TEXT(""), EZizevaGuidLookup::Ambiguous, TEXT(""), 2},
		{"no entry carries it", TEXT("CCCC0000-0000-0000-0000-000000000003"), TEXT("/Game/Cine/Chase.Chase"), EZizevaGuidLookup::NotFound, TEXT(""), 0},
		{"an empty GUID", TEXT(""), TEXT(""), EZizevaGuidLookup::NotFound, TEXT(""), 0},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FSoftObjectPath Path(TEXT("/Game/Stale.Stale"));
		TArray<FSoftObjectPath> Matches = {FSoftObjectPath(TEXT("/Game/Stale.Stale"))};
		EXPECT_EQ(ZizevaSequenceIndex::FindByGuid(Entries, Row.Guid, Row.StoredPath, Path, Matches), Row.Expected);
		EXPECT_EQ(Path.ToString(), Row.ExpectedPath);
		EXPECT_EQ(Matches.Num(), Row.Matches);
	}
	FSoftObjectPath Path;
	TArray<FSoftObjectPath> Matches;
	ZizevaSequenceIndex::FindByGuid(Entries, TEXT("AAAA0000-0000-0000-0000-000000000001"), TEXT("/Game/Old/Chase.Chase"), Path, Matches);
	EXPECT_EQ(Matches, TArray<FSoftObjectPath>({FSoftObjectPath(TEXT("/Game/Cine/Chase.Chase")), FSoftObjectPath(TEXT("/Game/Cine/Copy.Copy"))}))
		<< "every candidate, in entry order";
}

TEST(ZizevaSequenceIndexLookupTest, TheCopyVerdictFollowsTheStoredPathsCheck)
{
	const TCHAR* const Current = TEXT("/Game/Shots/Main_Seq_Copy.Main_Seq_Copy");
	const TCHAR* const Stored = TEXT("/Game/Shots/Main_Seq.Main_Seq");
	struct FRow
	{
		const TCHAR* StoredPath;
		EZizevaStoredPathCheck Check;
		EZizevaCopyCheck Expected;
	};
	const FRow Rows[] = {
		{Current, EZizevaStoredPathCheck::SameGuid, EZizevaCopyCheck::NotCopy},
		{Current, EZizevaStoredPathCheck::Missing, EZizevaCopyCheck::NotCopy},
		{TEXT("/game/shots/main_seq_copy.main_seq_copy"), EZizevaStoredPathCheck::SameGuid, EZizevaCopyCheck::NotCopy},
		{TEXT(""), EZizevaStoredPathCheck::SameGuid, EZizevaCopyCheck::NotCopy},
		{Stored, EZizevaStoredPathCheck::SameGuid, EZizevaCopyCheck::Copy},
		{Stored, EZizevaStoredPathCheck::Untagged, EZizevaCopyCheck::Copy},
		{Stored, EZizevaStoredPathCheck::Missing, EZizevaCopyCheck::Moved},
		{Stored, EZizevaStoredPathCheck::OtherGuid, EZizevaCopyCheck::Moved},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(ZizevaSequenceIndex::ClassifyCopy(Current, Row.StoredPath, Row.Check), Row.Expected)
			<< Str(Row.StoredPath) << " checked " << static_cast<int32>(Row.Check);
	}
	// The values callers compare.
	EXPECT_EQ(static_cast<uint8>(EZizevaCopyCheck::Copy), 2);
	EXPECT_EQ(static_cast<uint8>(EZizevaStoredPathCheck::Untagged), 3);
	EXPECT_EQ(static_cast<uint8>(EZizevaGuidLookup::Ambiguous), 2);
}

TEST_F(FSequenceIndexTest, TheStoredPathIsJudgedFromMemoryOrTheRegistryAndNothingIsLoaded)
{
	ULevelSequence* Main = MakeLinked(TEXT("/Game/Shots/Main_Seq"), TEXT("project-a"));
	const FString MainPath = Main->GetPathName();
	const FString MainGuid = GuidText(TrackOf(Main));
	const FString NewGuid = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	const FString CopyPath = TEXT("/Game/Shots/Main_Seq_Copy.Main_Seq_Copy");

	// A loaded level sequence is judged by its marker track.
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(MainPath, MainGuid), EZizevaStoredPathCheck::SameGuid);
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(MainPath, MainGuid.ToLower()), EZizevaStoredPathCheck::SameGuid);
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(MainPath, NewGuid), EZizevaStoredPathCheck::OtherGuid);
	EXPECT_EQ(ZizevaSequenceIndex::DetectCopy(CopyPath, MainPath, MainGuid), EZizevaCopyCheck::Copy);
	EXPECT_EQ(ZizevaSequenceIndex::DetectCopy(MainPath, MainPath, NewGuid), EZizevaCopyCheck::NotCopy) << "the linked asset itself";
	ULevelSequence* NoTrack = FStandInLevelSequences::Create(TEXT("/Game/Shots/NoTrack"));
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(NoTrack->GetPathName(), MainGuid), EZizevaStoredPathCheck::OtherGuid);
	ULevelSequence* ZeroGuid = FStandInLevelSequences::Create(TEXT("/Game/Shots/ZeroGuid"));
	ASSERT_NE(ZeroGuid->GetMovieScene()->AddTrack<UMovieSceneZizevaTrack>(), nullptr);
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(ZeroGuid->GetPathName(), TEXT("00000000-0000-0000-0000-000000000000")), EZizevaStoredPathCheck::OtherGuid)
		<< "a track without a GUID carries none";

	// Saved and unloaded, the registry's tags decide; the check loads nothing.
	FStandInPackages::SavePackage(Main->GetOutermost());
	FStandInPackages::UnloadPackage(Main->GetOutermost());
	ASSERT_EQ(FSoftObjectPath(MainPath).ResolveObject(), nullptr);
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(MainPath, MainGuid.ToLower()), EZizevaStoredPathCheck::SameGuid);
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(MainPath, NewGuid), EZizevaStoredPathCheck::OtherGuid);
	EXPECT_EQ(ZizevaSequenceIndex::DetectCopy(CopyPath, MainPath, MainGuid), EZizevaCopyCheck::Copy);
	EXPECT_EQ(FSoftObjectPath(MainPath).ResolveObject(), nullptr) << "nothing was loaded";

	// Registry records of assets that are not loaded.
	auto OnDisk = [](const TCHAR* PackageName, const TCHAR* AssetName, const FTopLevelAssetPath& Class, FAssetDataTagMap Tags = FAssetDataTagMap())
	{
		FStandInAssetRegistry::AddOnDiskAsset(FAssetData(FName(PackageName), FName(TEXT("/Game/Old")), FName(AssetName), Class, MoveTemp(Tags)));
		return FString::Printf(TEXT("%s.%s"), PackageName, AssetName);
	};
	const FString Untagged = OnDisk(TEXT("/Game/Old/Untagged"), TEXT("Untagged"), ULevelSequence::StaticClass()->GetClassPathName());
	const FString EmptyTag = OnDisk(TEXT("/Game/Old/EmptyTag"), TEXT("EmptyTag"), ULevelSequence::StaticClass()->GetClassPathName(),
		FAssetDataTagMap{{FName(TEXT("ZizevaSequenceGuid")), FString()}});
	const FString Redirector = OnDisk(TEXT("/Game/Old/Redirected"), TEXT("Redirected"), FTopLevelAssetPath(TEXT("/Script/CoreUObject"), TEXT("ObjectRedirector")));
	const FString Map = OnDisk(TEXT("/Game/Old/Map"), TEXT("Map"), UWorld::StaticClass()->GetClassPathName());

	struct FRow
	{
		const char* Name;
		FString Path;
		EZizevaStoredPathCheck Expected;
		EZizevaCopyCheck Verdict;
	};
	const FRow Rows[] = {
		{"no such asset", TEXT("/Game/NoSuchFolder/NoSuchSequence.NoSuchSequence"), EZizevaStoredPathCheck::Missing, EZizevaCopyCheck::Moved},
		{"saved before the tags existed", Untagged, EZizevaStoredPathCheck::Untagged, EZizevaCopyCheck::Copy},
		{"an empty GUID tag", EmptyTag, EZizevaStoredPathCheck::Untagged, EZizevaCopyCheck::Copy},
		{"a redirector left by a move", Redirector, EZizevaStoredPathCheck::Missing, EZizevaCopyCheck::Moved},
		{"another kind of asset took the path", Map, EZizevaStoredPathCheck::OtherGuid, EZizevaCopyCheck::Moved},
		{"not an object path", TEXT("Main_Seq"), EZizevaStoredPathCheck::Missing, EZizevaCopyCheck::Moved},
		{"an exported form's quotes only", TEXT("LevelSequence''"), EZizevaStoredPathCheck::Missing, EZizevaCopyCheck::Moved},
		{"dot segments", TEXT("/Game/../../etc/passwd.passwd"), EZizevaStoredPathCheck::Missing, EZizevaCopyCheck::Moved},
		{"a sub-object of nothing", TEXT("/Game/Shots/Main_Seq.Main_Seq:Meta.Inner"), EZizevaStoredPathCheck::Missing, EZizevaCopyCheck::Moved},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(Row.Path, MainGuid), Row.Expected);
		EXPECT_EQ(ZizevaSequenceIndex::DetectCopy(CopyPath, Row.Path, MainGuid), Row.Verdict);
	}
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(FString(), MainGuid), EZizevaStoredPathCheck::Missing);
	EXPECT_EQ(FSoftObjectPath(Untagged).ResolveObject(), nullptr) << "nothing was loaded";

	// A loaded sequence marked as garbage is gone.
	ULevelSequence* Doomed = MakeLinked(TEXT("/Game/Shots/Doomed"), TEXT("project-a"));
	const FString DoomedGuid = GuidText(TrackOf(Doomed));
	Doomed->MarkAsGarbage();
	EXPECT_EQ(ZizevaSequenceIndex::CheckStoredPath(TEXT("/Game/Shots/Doomed.Doomed"), DoomedGuid), EZizevaStoredPathCheck::Missing);
}

TEST_F(FSequenceIndexTest, TheListTakesLoadedSequencesFromMemoryAndTheRestFromDisk)
{
	// Loaded and never saved: listed from the track; the copy adds its level, and its name only for the same project.
	ULevelSequence* Unsaved = MakeLinked(TEXT("/Game/Cine/Unsaved"), TEXT("p-unsaved"));
	ZizevaSequenceIndex::MirrorLink(TrackOf(Unsaved), TEXT("/Game/Maps/Main"), TEXT("Beta"));
	ULevelSequence* Disagrees = MakeLinked(TEXT("/Game/Cine/Disagrees"), TEXT("p-track"));
	ZizevaSequenceIndex::MirrorLink(TrackOf(Disagrees), TEXT("/Game/Maps/Side"), TEXT("Old name"));
	MetaDataOf(Disagrees)->ProjectId = TEXT("p-other");

	// Saved linked, then unlinked without a save: its saved tags still name a project, but it is not listed.
	ULevelSequence* Unlinked = MakeLinked(TEXT("/Game/Cine/Unlinked"), TEXT("p-unlinked"));
	FStandInPackages::SavePackage(Unlinked->GetOutermost());
	TrackOf(Unlinked)->ClearLink();

	// Saved and unloaded: listed from its tags.
	ULevelSequence* OnDisk = MakeLinked(TEXT("/Game/Cine/OnDisk"), TEXT("p-disk"));
	ZizevaSequenceIndex::MirrorLink(TrackOf(OnDisk), TEXT("/Game/Maps/Disk"), TEXT("alpha"));
	const FString OnDiskGuid = GuidText(TrackOf(OnDisk));
	FStandInPackages::SavePackage(OnDisk->GetOutermost());
	FStandInPackages::UnloadPackage(OnDisk->GetOutermost());

	// Transient, or not linked: never listed.
	ULevelSequence* Transient = MakeLinked(TEXT("/Game/Cine/Transient"), TEXT("p-transient"));
	Transient->SetFlags(RF_Transient);
	MakeLinked(TEXT("/Game/Cine/NotLinked"), TEXT(""));
	// A record without a project id value is not a link.
	FStandInAssetRegistry::AddOnDiskAsset(FAssetData(FName(TEXT("/Game/Cine/Blank")), FName(TEXT("/Game/Cine")), FName(TEXT("Blank")),
		ULevelSequence::StaticClass()->GetClassPathName(), FAssetDataTagMap{{FName(TEXT("ZizevaProjectId")), FString()}}));

	const TArray<FZizevaSequenceIndexEntry> Entries = ZizevaSequenceIndex::ListLinkedSequences();
	EXPECT_EQ(Lines(Entries), (std::vector<std::string>{
		Str(TEXT("/Game/Cine/OnDisk.OnDisk | p-disk | alpha | ") + OnDiskGuid + TEXT(" | /Game/Maps/Disk")),
		Str(TEXT("/Game/Cine/Unsaved.Unsaved | p-unsaved | Beta | ") + GuidText(TrackOf(Unsaved)) + TEXT(" | /Game/Maps/Main")),
		Str(TEXT("/Game/Cine/Disagrees.Disagrees | p-track |  | ") + GuidText(TrackOf(Disagrees)) + TEXT(" | /Game/Maps/Side")),
	}));
	EXPECT_EQ(FSoftObjectPath(TEXT("/Game/Cine/OnDisk.OnDisk")).ResolveObject(), nullptr) << "nothing was loaded";
}

TEST_F(FSequenceIndexTest, TheListSortsByDisplayProjectThenPathIgnoringCase)
{
	struct FSeq
	{
		const TCHAR* Package;
		const TCHAR* ProjectId;
		const TCHAR* Name;
	};
	const FSeq Made[] = {
		{TEXT("/Game/B/shot2"), TEXT("p-1"), TEXT("Zulu")},
		{TEXT("/Game/A/Shot1"), TEXT("p-2"), TEXT("")},
		{TEXT("/Game/a/shot3"), TEXT("P-3"), TEXT("")},
		{TEXT("/Game/C/Shot4"), TEXT("p-4"), TEXT("alpha")},
		{TEXT("/Game/B/Shot1"), TEXT("p-5"), TEXT("zulu")},
	};
	for (const FSeq& Seq : Made)
	{
		ULevelSequence* Linked = MakeLinked(Seq.Package, Seq.ProjectId);
		ZizevaSequenceIndex::MirrorLink(TrackOf(Linked), FString(), Seq.Name);
	}
	TArray<FString> Order;
	for (const FZizevaSequenceIndexEntry& Entry : ZizevaSequenceIndex::ListLinkedSequences())
	{
		Order.Add(Entry.Path.ToString());
	}
	EXPECT_EQ(Order, TArray<FString>({TEXT("/Game/C/Shot4.Shot4"), TEXT("/Game/A/Shot1.Shot1"), TEXT("/Game/a/shot3.shot3"), TEXT("/Game/B/Shot1.Shot1"),
		TEXT("/Game/B/shot2.shot2")}));
}

TEST_F(FSequenceIndexTest, TheLevelIsThePackageOfTheEditorWorldsPersistentLevel)
{
	FStandInEditor::OpenMap(FStandInWorlds::CreateMap(TEXT("/Game/Maps/Main")));
	EXPECT_EQ(ZizevaSend::GetLevelName(), "/Game/Maps/Main");
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	EXPECT_EQ(FZizevaSequencerMarkerSource(Sequencer).GetLevel(), "/Game/Maps/Main") << "the sync reports the same level";
	FStandInSequencer::CloseAll();

	FStandInEditor::Stop();
	EXPECT_EQ(ZizevaSend::GetLevelName(), "") << "no editor";
	FStandInEditor::Start();
}
