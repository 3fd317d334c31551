// The pending-marker file "sync-pending.json": its text form, old and broken bodies, and how the service
// reads, restores and writes it in a state directory of the test's own.
#include "ZizevaSyncTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "StandIn/StandInLog.h"

using namespace ZizevaSyncTest;
using ZizevaTest::StepVirtual;

namespace
{
	/** Points the plugin's state directory at a fresh folder for the test's lifetime. */
	class FScopedStateDir
	{
	public:
		FScopedStateDir()
			: Saved(FCommandLine::Get())
		{
			FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=%s"), *Dir.GetPath()));
		}
		~FScopedStateDir() { FCommandLine::Set(*Saved); }

		FString File() const { return Dir.File(TEXT("sync-pending.json")); }

		ZizevaTest::FTempDir Dir;
		FString Saved;
	};

	FString ReadText(const FString& Path)
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *Path);
		return Text;
	}

	void WriteText(const FString& Path, const FString& Text)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path));
	}

	class FSyncPendingFileTest : public FSyncFixture
	{
	public:
		FScopedStateDir StateDir;

		void SetUp() override
		{
			FSyncFixture::SetUp();
			Service->Shutdown();
			Service.Reset();
			IFileManager::Get().Delete(*StateDir.File());
		}

		/** A service that reads and writes the file, as the editor makes it. */
		void MakePersistent() { Service = MakeService(true); }
	};
}

TEST(ZizevaSyncPendingText, RoundTripWritesOnlySequencesWithMarkers)
{
	const FGuid A1 = FGuid::NewGuid();
	const FGuid A2 = FGuid::NewGuid();
	const FGuid B1 = FGuid::NewGuid();
	TMap<FString, TSet<FGuid>> Parked;
	Parked.Add(TEXT("SEQ-A"), {A1, A2});
	Parked.Add(TEXT("SEQ-B"), {B1});
	Parked.Add(TEXT("SEQ-C"), {});
	Parked.Add(TEXT(""), {FGuid::NewGuid()});

	const FString Text = FZizevaSyncService::SerializePending(Parked);
	EXPECT_TRUE(Text.Contains(TEXT("\"version\": 2")));
	EXPECT_TRUE(Text.Contains(GuidText(A1))) << "marker GUIDs are written upper-case and hyphenated";
	EXPECT_FALSE(Text.Contains(TEXT("SEQ-C")));

	TMap<FString, TSet<FGuid>> Read;
	Read.Add(TEXT("stale"), {FGuid::NewGuid()});
	ASSERT_TRUE(FZizevaSyncService::ParsePending(Text, Read));
	ASSERT_EQ(Read.Num(), 2);
	EXPECT_EQ(Read.FindRef(TEXT("SEQ-A")).Num(), 2);
	EXPECT_TRUE(Read.FindRef(TEXT("SEQ-A")).Contains(A2));
	EXPECT_TRUE(Read.FindRef(TEXT("seq-b")).Contains(B1)) << "sequence keys match in any letter case";

	const FString Empty = FZizevaSyncService::SerializePending({});
	ASSERT_TRUE(FZizevaSyncService::ParsePending(Empty, Read));
	EXPECT_EQ(Read.Num(), 0);
	EXPECT_TRUE(Empty.Contains(TEXT("\"sequences\"")));
}

TEST(ZizevaSyncPendingText, OlderOddAndBrokenBodies)
{
	const FGuid Marker = FGuid::NewGuid();
	const FString Id = GuidText(Marker);
	struct FCase
	{
		const char* Name;
		FString Body;
		bool bParses;
		int32 Sequences;
		int32 MarkersOfS;
	};
	const FCase Cases[] = {
		{"version 1 names markers without a sequence", FString::Printf(TEXT("{\"version\":1,\"pendingMarkers\":[\"%s\"]}"), *Id), true, 0, 0},
		{"unterminated object", TEXT("{\"version\":2,\"sequences\":{"), false, 0, 0},
		{"root is an array", TEXT("[1,2]"), false, 0, 0},
		{"nested 200,000 levels", FString(TEXT("{\"version\":2,\"sequences\":{\"S\":")) + FString::ChrN(200000, TEXT('[')) + FString::ChrN(200000, TEXT(']')) + TEXT("}}"), false, 0, 0},
		{"version 3 reads like 2", FString::Printf(TEXT("{\"version\":3,\"sequences\":{\"S\":[\"%s\"]}}"), *Id), true, 1, 1},
		{"sequences is not an object", TEXT("{\"version\":2,\"sequences\":[]}"), true, 0, 0},
		{"odd elements are skipped", FString::Printf(TEXT("{\"sequences\":{\"S\":[1,null,{},\"nope\",\"%s\",\"%s\"],\"T\":\"x\",\"\":[\"%s\"]}}"),
			*Id, *Id.ToLower(), *Id), true, 1, 1},
		{"a sequence without a GUID is left out", TEXT("{\"sequences\":{\"S\":[\"nope\"]}}"), true, 0, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TMap<FString, TSet<FGuid>> Read;
		Read.Add(TEXT("before"), {FGuid::NewGuid()});
		EXPECT_EQ(FZizevaSyncService::ParsePending(Case.Body, Read), Case.bParses);
		EXPECT_EQ(Read.Num(), Case.Sequences);
		EXPECT_EQ(Read.FindRef(TEXT("S")).Num(), Case.MarkersOfS);
	}
}

TEST_F(FSyncPendingFileTest, NothingPendingStillWritesAnEmptyFile)
{
	MakePersistent();
	Service->Shutdown();
	const FString Text = ReadText(StateDir.File());
	TMap<FString, TSet<FGuid>> Read;
	ASSERT_TRUE(FZizevaSyncService::ParsePending(Text, Read));
	EXPECT_EQ(Read.Num(), 0);
	EXPECT_TRUE(Text.Contains(TEXT("\"version\": 2")));
}

TEST_F(FSyncPendingFileTest, WithoutPersistenceNothingIsWritten)
{
	Service = MakeService(false);
	Service->MarkDirty(Source->AddMarker(0), false);
	Service->Shutdown();
	EXPECT_FALSE(IFileManager::Get().FileExists(*StateDir.File()));
}

TEST_F(FSyncPendingFileTest, PendingEditsReachTheFileWhenAnAttemptStarts)
{
	MakePersistent();
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_TRUE(Service->IsRunning());
	TMap<FString, TSet<FGuid>> Read;
	ASSERT_TRUE(FZizevaSyncService::ParsePending(ReadText(StateDir.File()), Read));
	EXPECT_TRUE(Read.FindRef(Source->SequenceGuid).Contains(A));

	Accept(0);
	ASSERT_TRUE(FZizevaSyncService::ParsePending(ReadText(StateDir.File()), Read));
	EXPECT_EQ(Read.Num(), 0) << "the end of the attempt writes the synced state";
}

TEST_F(FSyncPendingFileTest, MarkersThatBecomePendingAreInTheFileBeforeAnyTimePasses)
{
	// A crash between the marking and the attempt (the debounce, a slow start) must not lose them.
	struct FCase
	{
		const char* Name;
		TFunction<void(FZizevaSyncService&, const FGuid&)> Mark;
	};
	const FCase Cases[] = {
		{"an edit", [](FZizevaSyncService& Sync, const FGuid& Id) { Sync.MarkDirty(Id, false); }},
		{"an edit that recaptures", [](FZizevaSyncService& Sync, const FGuid& Id) { Sync.MarkDirty(Id, true); }},
		{"all markers, as a link does", [](FZizevaSyncService& Sync, const FGuid&) { Sync.MarkAllDirty(false, false); }},
		{"all markers recaptured, as Sync Now does", [](FZizevaSyncService& Sync, const FGuid&) { Sync.MarkAllDirty(true, true); }},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Source->Markers.Empty();
		IFileManager::Get().Delete(*StateDir.File());
		MakePersistent();
		const FGuid A = Source->AddMarker(0);
		Case.Mark(*Service, A);
		EXPECT_EQ(Sent.Num(), 0);
		TMap<FString, TSet<FGuid>> Read;
		ASSERT_TRUE(FZizevaSyncService::ParsePending(ReadText(StateDir.File()), Read));
		EXPECT_TRUE(Read.FindRef(Source->SequenceGuid).Contains(A));

		// Marked again while it is pending (each step of a drag): the file is not written again.
		ASSERT_TRUE(IFileManager::Get().Delete(*StateDir.File()));
		Case.Mark(*Service, A);
		EXPECT_FALSE(IFileManager::Get().FileExists(*StateDir.File()));
		Service->Shutdown();
		Service.Reset();
		Sent.Empty();
	}
}

TEST_F(FSyncPendingFileTest, AStateFolderGivenRelativeKeepsTheFile)
{
	// The state folder named from the binary's folder, while the process works in another one.
	FString Relative = StateDir.Dir.GetPath();
	ASSERT_TRUE(FPaths::MakePathRelativeTo(Relative, FPlatformProcess::BaseDir()));
	FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=%s"), *Relative));
	ZizevaTest::FTempDir Elsewhere;
	ZizevaTest::FScopedWorkingDirectory WorkingElsewhere(Elsewhere.GetPath());
	MakePersistent();
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	TMap<FString, TSet<FGuid>> Read;
	ASSERT_TRUE(FZizevaSyncService::ParsePending(ReadText(StateDir.File()), Read));
	EXPECT_TRUE(Read.FindRef(Source->SequenceGuid).Contains(A));
	Service->Shutdown();
	TArray<FString> Stray;
	IFileManager::Get().FindFilesRecursive(Stray, *Elsewhere.GetPath(), TEXT("*"), true, false);
	EXPECT_EQ(Stray.Num(), 0) << "nothing lands in the working folder";
}

TEST_F(FSyncPendingFileTest, ParkedMarkersOfAKeyInOtherLetterCaseComeBackWhenTheirSequenceIsLinked)
{
	const FGuid Mine = FGuid::NewGuid();
	const FGuid Other = FGuid::NewGuid();
	const FString OtherSequence = GuidText(FGuid::NewGuid());
	WriteText(StateDir.File(), FString::Printf(TEXT("{\"version\":2,\"sequences\":{\"%s\":[\"%s\"],\"%s\":[\"%s\"]}}"),
		*Source->SequenceGuid.ToLower(), *GuidText(Mine).ToLower(), *OtherSequence, *GuidText(Other)));
	Link->Clear();
	MakePersistent();
	EXPECT_EQ(Service->GetUnsyncedCount(), 0) << "markers read from the file stay parked until their sequence is linked";

	Service->LinkStoryboard(TEXT("project-1"), Source->SequencePath, Source->SequenceGuid);
	EXPECT_EQ(Service->GetUnsyncedCount(), 1);
	EXPECT_TRUE(Pending().Contains(Mine));

	TMap<FString, TSet<FGuid>> Read;
	ASSERT_TRUE(FZizevaSyncService::ParsePending(ReadText(StateDir.File()), Read));
	EXPECT_EQ(Read.Num(), 2) << "one entry for the linked sequence, no duplicate for its other spelling";
	EXPECT_TRUE(Read.FindRef(Source->SequenceGuid).Contains(Mine));
	EXPECT_TRUE(Read.FindRef(OtherSequence).Contains(Other));
}

TEST_F(FSyncPendingFileTest, ABrokenFileIsKeptUntilThereIsStateToWrite)
{
	const FString Broken = TEXT("{\"version\":2,\"sequences\":{\"S\":[\"");
	WriteText(StateDir.File(), Broken);
	MakePersistent();
	Service->Shutdown();
	EXPECT_EQ(ReadText(StateDir.File()), Broken) << "an empty state never replaces a file that could not be read";

	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	FZizevaSyncServiceTestAccess::SavePending(*Service);
	TMap<FString, TSet<FGuid>> Read;
	ASSERT_TRUE(FZizevaSyncService::ParsePending(ReadText(StateDir.File()), Read));
	EXPECT_TRUE(Read.FindRef(Source->SequenceGuid).Contains(A));
}

TEST_F(FSyncPendingFileTest, AFailedWriteLeavesNoHalfFileAndIsTriedAgainAtTheNextRun)
{
	// A folder where the file should be: nothing can be renamed over it.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*StateDir.File(), true));
	MakePersistent();
	FStandInLogCapture Log;
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	Accept(0);
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*StateDir.File()));
	for (const FStandInLogLine& Line : Log.GetLines(FName(TEXT("LogZizevaSync")), ELogVerbosity::Warning))
	{
		if (Line.Text.StartsWith(TEXT("could not write ")))
		{
			EXPECT_TRUE(Line.Text.EndsWith(TEXT(" over it: Is a directory (errno 21); the next save tries again"))) << "with its reason: " << TCHAR_TO_UTF8(*Line.Text);
		}
	}
	EXPECT_TRUE(Log.Contains(TEXT("could not write ") + StateDir.File()));
	TArray<FString> Left;
	IFileManager::Get().FindFiles(Left, *(StateDir.Dir.GetPath() + TEXT("*")), true, false);
	EXPECT_EQ(Left.Num(), 0) << "no temporary file is left behind";

	ASSERT_TRUE(IFileManager::Get().DeleteDirectory(*StateDir.File(), true, true));
	Service->RunOnce(nullptr);
	StepVirtual(0.05);
	EXPECT_TRUE(IFileManager::Get().FileExists(*StateDir.File())) << "the next run writes the file again, with no new edit";
}
