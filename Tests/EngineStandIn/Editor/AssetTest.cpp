// Packages and assets: package names, the round trip through a save and a fresh load, deep duplication,
// the object iterator, and the asset registry's filters over loaded and on-disk assets.

#include "AssetRegistry/AssetRegistryModule.h"
#include "EditorTestFixture.h"
#include "EditorTestTypes.h"
#include "LevelSequence.h"
#include "Misc/PackageName.h"
#include "StandIn/StandInAssetRegistry.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInObjects.h"
#include "StandIn/StandInPackages.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

namespace
{
	class FAssetTest : public FEditorFixture
	{
	protected:
		void SetUp() override
		{
			FEditorFixture::SetUp();
			UEditorTestRecord::CallLog().Reset();
			Registry = &FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		}

		UEditorTestRecord* NewAsset(const TCHAR* PackageName)
		{
			UPackage* Package = CreatePackage(PackageName);
			return NewObject<UEditorTestRecord>(Package, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone | RF_Transactional);
		}

		static TArray<FString> Paths(const TArray<FAssetData>& Assets)
		{
			TArray<FString> Result;
			for (const FAssetData& Asset : Assets)
			{
				Result.Add(Asset.GetObjectPathString());
			}
			Result.Sort();
			return Result;
		}

		IAssetRegistry* Registry = nullptr;
	};
}

TEST(PackageNameTest, LongNamesAndObjectPaths)
{
	struct FCase
	{
		const TCHAR* Name;
		bool bValid;
	};
	const FCase Cases[] = {
		{TEXT("/Game/Maps/Main"), true},
		{TEXT("/Engine/Basic"), true},
		{TEXT("/Game"), false},
		{TEXT("Game/Maps/Main"), false},
		{TEXT("/Game/Maps/"), false},
		{TEXT("/Game//Main"), false},
		{TEXT("/Game/My Map"), false},
		{TEXT("/Game/Main.Main"), false},
		{TEXT("/Nowhere/Main"), false},
		{TEXT(""), false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPackageName::IsValidLongPackageName(Case.Name), Case.bValid) << FString(Case.Name);
	}
	EXPECT_FALSE(FPackageName::IsValidLongPackageName(TEXT("/Script/Engine")));
	EXPECT_TRUE(FPackageName::IsValidLongPackageName(TEXT("/Script/Engine"), true));
	FPackageName::RegisterMountPoint(TEXT("/Zizeva/"), TEXT("Plugins/Zizeva/Content"));
	EXPECT_TRUE(FPackageName::IsValidLongPackageName(TEXT("/Zizeva/Icons")));
	FPackageName::UnRegisterMountPoint(TEXT("/Zizeva/"), TEXT("Plugins/Zizeva/Content"));
	EXPECT_FALSE(FPackageName::IsValidLongPackageName(TEXT("/Zizeva/Icons")));

	EXPECT_EQ(FPackageName::GetShortName(TEXT("/Game/Maps/Main")), TEXT("Main"));
	EXPECT_EQ(FPackageName::GetLongPackagePath(TEXT("/Game/Maps/Main")), TEXT("/Game/Maps"));
	EXPECT_EQ(FPackageName::ObjectPathToPackageName(TEXT("/Game/Cine/Seq.Seq:Track")), TEXT("/Game/Cine/Seq"));
	EXPECT_EQ(FPackageName::ObjectPathToObjectName(TEXT("/Game/Cine/Seq.Seq:Track")), TEXT("Track"));
	EXPECT_EQ(FPackageName::ObjectPathToObjectName(TEXT("/Game/Cine/Seq.Seq")), TEXT("Seq"));
}

TEST_F(FAssetTest, ARoundTripKeepsSavedValuesAndNullsReferencesToWhatWasNeverSaved)
{
	UEditorTestRecord* Asset = NewAsset(TEXT("/Game/Tests/Asset"));
	UEditorTestRecord* Other = NewAsset(TEXT("/Game/Tests/Other"));
	UEditorTestRecord* Kept = NewObject<UEditorTestRecord>(Asset, TEXT("Kept"), RF_Transactional);
	UEditorTestRecord* Preview = NewObject<UEditorTestRecord>(Asset, TEXT("Preview"), RF_Transactional | RF_Transient);
	UEditorTestRecord* Loose = NewObject<UEditorTestRecord>(GetTransientPackage(), TEXT("Loose"));
	Asset->Value = 42;
	Asset->Label = TEXT("saved");
	Asset->TransientValue = 7;
	Asset->NotReflected = 9;
	Asset->Children = {Kept, Preview};
	Asset->Reference = Loose;
	Kept->Reference = Other;
	Kept->Children = {Asset};
	Asset->MarkPackageDirty();
	const FWeakObjectPtr OldAsset(Asset);
	const FWeakObjectPtr OldKept(Kept);

	UEditorTestRecord* Loaded = Cast<UEditorTestRecord>(FStandInPackages::RoundTrip(Asset->GetOutermost()));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_FALSE(OldAsset.IsValid());
	EXPECT_FALSE(OldKept.IsValid());
	EXPECT_EQ(Loaded->GetPathName(), TEXT("/Game/Tests/Asset.Asset"));
	EXPECT_TRUE(Loaded->HasAllFlags(RF_WasLoaded | RF_Public | RF_Standalone | RF_Transactional));
	EXPECT_FALSE(Loaded->GetOutermost()->IsDirty());
	EXPECT_EQ(Loaded->Value, 42);
	EXPECT_EQ(Loaded->Label, TEXT("saved"));
	EXPECT_EQ(Loaded->TransientValue, 0);
	EXPECT_EQ(Loaded->NotReflected, 0);
	EXPECT_EQ(Loaded->Reference, nullptr);

	// The saved sub-object comes back, the never-saved one as a null entry.
	ASSERT_EQ(Loaded->Children.Num(), 2);
	UEditorTestRecord* LoadedKept = Loaded->Children[0];
	ASSERT_NE(LoadedKept, nullptr);
	EXPECT_EQ(Loaded->Children[1], nullptr);
	EXPECT_EQ(LoadedKept->GetPathName(), TEXT("/Game/Tests/Asset.Asset:Kept"));
	EXPECT_EQ(LoadedKept->Reference, Other);
	EXPECT_EQ(LoadedKept->Children, TArray<TObjectPtr<UEditorTestRecord>>({Loaded}));
	EXPECT_EQ(UEditorTestRecord::CallLog(), TArray<FString>({TEXT("PostLoad Asset"), TEXT("PostLoad Kept")}));
	EXPECT_TRUE(FPackageName::DoesPackageExist(TEXT("/Game/Tests/Asset")));
	EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/Game/Tests/Other")));

	// A saved asset that is not in memory loads through its path.
	FStandInPackages::UnloadPackage(Loaded->GetOutermost());
	UObject* Reloaded = FSoftObjectPath(TEXT("/Game/Tests/Asset.Asset")).TryLoad();
	ASSERT_NE(Reloaded, nullptr);
	EXPECT_EQ(CastChecked<UEditorTestRecord>(Reloaded)->Value, 42);
	FStandInObjects::DestroyObject(Loose);
}

TEST_F(FAssetTest, DuplicatesCopyTheObjectsInsideAndPointToTheCopies)
{
	UEditorTestRecord* Source = NewAsset(TEXT("/Game/Tests/Source"));
	UEditorTestRecord* Inner = NewObject<UEditorTestRecord>(Source, TEXT("Inner"), RF_Transactional);
	UEditorTestRecord* Outside = NewAsset(TEXT("/Game/Tests/Outside"));
	Source->Value = 3;
	Source->TransientValue = 5;
	Source->Children = {Inner};
	Source->Reference = Outside;
	Inner->Reference = Source;
	Inner->Label = TEXT("inner");

	UEditorTestRecord* Copy = DuplicateObject(Source, Outside);
	ASSERT_NE(Copy, nullptr);
	EXPECT_NE(Copy, Source);
	EXPECT_EQ(Copy->GetOuter(), Outside);
	EXPECT_EQ(Copy->Value, 3);
	EXPECT_EQ(Copy->TransientValue, 0);
	EXPECT_EQ(Copy->Reference, Outside);
	ASSERT_EQ(Copy->Children.Num(), 1);
	UEditorTestRecord* CopiedInner = Copy->Children[0];
	EXPECT_NE(CopiedInner, Inner);
	EXPECT_EQ(CopiedInner->GetOuter(), Copy);
	EXPECT_EQ(CopiedInner->GetName(), TEXT("Inner"));
	EXPECT_EQ(CopiedInner->Label, TEXT("inner"));
	EXPECT_EQ(CopiedInner->Reference, Copy);
	EXPECT_TRUE(CopiedInner->HasAnyFlags(RF_Transactional));
	EXPECT_EQ(Inner->Reference, Source);

	// The iterator yields live objects of the class (garbage included), never class default objects.
	Inner->MarkAsGarbage();
	TArray<UEditorTestRecord*> Found;
	for (UEditorTestRecord* Record : TObjectRange<UEditorTestRecord>())
	{
		Found.Add(Record);
		EXPECT_FALSE(Record->HasAnyFlags(RF_ClassDefaultObject));
	}
	EXPECT_TRUE(Found.Contains(Inner));
	EXPECT_TRUE(Found.Contains(CopiedInner));
	EXPECT_TRUE(Found.Contains(Source));
}

TEST_F(FAssetTest, RegistryFiltersLoadedAndOnDiskAssets)
{
	const FName TestNote(TEXT("TestNote"));
	ULevelSequence* Linked = FStandInLevelSequences::Create(TEXT("/Game/Cine/Linked"));
	Linked->FindOrAddMetaData<UEditorTestMetaData>()->Note = TEXT("linked");
	FStandInLevelSequences::Create(TEXT("/Game/Cine/Shots/Plain"));
	NewAsset(TEXT("/Game/Props/Record"));
	FStandInAssetRegistry::AddOnDiskAsset(FAssetData(TEXT("/Game/Cine/Disk"), TEXT("/Game/Cine"), TEXT("Disk"), ULevelSequence::StaticClass()->GetClassPathName(), {{TestNote, TEXT("disk")}}));

	struct FCase
	{
		const char* Name;
		TFunction<void(FARFilter&)> Make;
		TArray<FString> Expected;
	};
	const FTopLevelAssetPath SequenceClass = ULevelSequence::StaticClass()->GetClassPathName();
	const FTopLevelAssetPath BaseClass = UMovieSceneSequence::StaticClass()->GetClassPathName();
	const FCase Cases[] = {
		{"class", [&](FARFilter& F) { F.ClassPaths.Add(SequenceClass); }, {TEXT("/Game/Cine/Disk.Disk"), TEXT("/Game/Cine/Linked.Linked"), TEXT("/Game/Cine/Shots/Plain.Plain")}},
		{"base class", [&](FARFilter& F) { F.ClassPaths.Add(BaseClass); }, {}},
		{"base class with subclasses", [&](FARFilter& F) { F.ClassPaths.Add(BaseClass); F.bRecursiveClasses = true; }, {TEXT("/Game/Cine/Disk.Disk"), TEXT("/Game/Cine/Linked.Linked"), TEXT("/Game/Cine/Shots/Plain.Plain")}},
		{"excluded subclass", [&](FARFilter& F) { F.ClassPaths.Add(BaseClass); F.bRecursiveClasses = true; F.RecursiveClassPathsExclusionSet.Add(SequenceClass); }, {}},
		{"tag present", [&](FARFilter& F) { F.TagsAndValues.Add(TestNote, TOptional<FString>()); }, {TEXT("/Game/Cine/Disk.Disk"), TEXT("/Game/Cine/Linked.Linked")}},
		{"tag value", [&](FARFilter& F) { F.TagsAndValues.Add(TestNote, TOptional<FString>(FString(TEXT("linked")))); }, {TEXT("/Game/Cine/Linked.Linked")}},
		{"on disk only", [&](FARFilter& F) { F.TagsAndValues.Add(TestNote, TOptional<FString>()); F.bIncludeOnlyOnDiskAssets = true; }, {TEXT("/Game/Cine/Disk.Disk")}},
		{"path", [&](FARFilter& F) { F.PackagePaths.Add(TEXT("/Game/Cine")); }, {TEXT("/Game/Cine/Disk.Disk"), TEXT("/Game/Cine/Linked.Linked")}},
		{"path and below", [&](FARFilter& F) { F.PackagePaths.Add(TEXT("/Game/Cine")); F.bRecursivePaths = true; }, {TEXT("/Game/Cine/Disk.Disk"), TEXT("/Game/Cine/Linked.Linked"), TEXT("/Game/Cine/Shots/Plain.Plain")}},
		{"package and class", [&](FARFilter& F) { F.PackageNames.Add(TEXT("/Game/Props/Record")); F.ClassPaths.Add(SequenceClass); }, {}},
	};
	for (const FCase& Case : Cases)
	{
		FARFilter Filter;
		Case.Make(Filter);
		TArray<FAssetData> Found;
		EXPECT_TRUE(Registry->GetAssets(Filter, Found));
		EXPECT_EQ(Paths(Found), Case.Expected) << Case.Name;
	}

	// Saving records the tags the asset gives then; loaded assets keep answering from memory.
	FStandInPackages::SavePackage(Linked->GetOutermost());
	Linked->FindMetaData<UEditorTestMetaData>()->Note = TEXT("changed");
	const FSoftObjectPath LinkedPath(TEXT("/Game/Cine/Linked.Linked"));
	EXPECT_EQ(Registry->GetAssetByObjectPath(LinkedPath).GetTagValueRef(TestNote), TEXT("changed"));
	EXPECT_EQ(Registry->GetAssetByObjectPath(LinkedPath, true).GetTagValueRef(TestNote), TEXT("linked"));
	FString Value;
	EXPECT_TRUE(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Cine/Disk.Disk"))).GetTagValue(TestNote, Value));
	EXPECT_EQ(Value, TEXT("disk"));
	EXPECT_FALSE(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Cine/Missing.Missing"))).IsValid());
	EXPECT_TRUE(FPackageName::DoesPackageExist(TEXT("/Game/Cine/Disk")));

	// An asset on disk but not in memory is loaded from its asset data.
	FStandInPackages::UnloadPackage(Linked->GetOutermost());
	const FAssetData OnDisk = Registry->GetAssetByObjectPath(LinkedPath);
	ASSERT_TRUE(OnDisk.IsValid());
	EXPECT_FALSE(OnDisk.IsAssetLoaded());
	EXPECT_EQ(OnDisk.AssetClassPath, SequenceClass);
	EXPECT_EQ(OnDisk.GetClass(), ULevelSequence::StaticClass());
	ULevelSequence* Reloaded = Cast<ULevelSequence>(OnDisk.GetAsset());
	ASSERT_NE(Reloaded, nullptr);
	ASSERT_NE(Reloaded->FindMetaData<UEditorTestMetaData>(), nullptr);
	EXPECT_EQ(Reloaded->FindMetaData<UEditorTestMetaData>()->Note, TEXT("linked"));
	EXPECT_NE(Reloaded->GetMovieScene(), nullptr);
}
