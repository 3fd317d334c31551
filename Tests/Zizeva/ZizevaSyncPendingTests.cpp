// The pending-marker file "sync-pending.json": its text form, old and broken bodies, and how the service
// reads, restores and writes it in a state directory of the test's own.
#include "ZizevaSyncTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"
#include "ZizevaFileReplaceCounter.h"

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
			FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *Dir.GetPath()));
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

	/** A fault that makes every save of the file fail until it is mended. */
	struct FSaveFault
	{
		const char* Name;
		/** Makes the saves fail; returns what the file should still hold (empty: nothing to compare). */
		TFunction<FString(const FString& Path, TUniquePtr<ZizevaTest::FScopedFileSizeLimit>& Limit)> Break;
		TFunction<void(const FString& Path, TUniquePtr<ZizevaTest::FScopedFileSizeLimit>& Limit)> Mend;
	};

	TArray<FSaveFault> SaveFaults()
	{
		return {
			{"a full disk",
				[](const FString& Path, TUniquePtr<ZizevaTest::FScopedFileSizeLimit>& Limit) {
					Limit = MakeUnique<ZizevaTest::FScopedFileSizeLimit>(4);
					return ReadText(Path);
				},
				[](const FString&, TUniquePtr<ZizevaTest::FScopedFileSizeLimit>& Limit) { Limit.Reset(); }},
			{"a folder in the file's place",
				[](const FString& Path, TUniquePtr<ZizevaTest::FScopedFileSizeLimit>&) {
					IFileManager::Get().Delete(*Path);
					IFileManager::Get().MakeDirectory(*Path, true);
					return FString();
				},
				[](const FString& Path, TUniquePtr<ZizevaTest::FScopedFileSizeLimit>&) { IFileManager::Get().DeleteDirectory(*Path, true, true); }},
		};
	}

	int32 CountWarnings(const FStandInLogCapture& Log, const TCHAR* Text)
	{
		int32 Warnings = 0;
		for (const FStandInLogLine& Line : Log.GetLines(FName(TEXT("LogZizevaSync")), ELogVerbosity::Warning))
		{
			Warnings += Line.Text.Contains(Text) ? 1 : 0;
		}
		return Warnings;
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

		/** The same over an empty source and no file, for each row of a table. */
		void MakePersistentAnew()
		{
			Source->Markers.Empty();
			IFileManager::Get().Delete(*StateDir.File());
			MakePersistent();
		}

		/** The markers the file holds for the linked sequence; false when it does not parse. */
		bool ReadPending(TSet<FGuid>& OutMarkers) const
		{
			TMap<FString, TSet<FGuid>> Read;
			const bool bParsed = FZizevaSyncService::ParsePending(ReadText(StateDir.File()), Read);
			OutMarkers = Read.FindRef(Source->SequenceGuid);
			return bParsed;
		}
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

TEST_F(FSyncPendingFileTest, MarkersThatBecomePendingAreInTheFileAfterTheirFrame)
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
		MakePersistentAnew();
		const FGuid A = Source->AddMarker(0);
		Case.Mark(*Service, A);
		FStandInGameThread::PumpOnce(0.0f);
		EXPECT_EQ(Sent.Num(), 0);
		TSet<FGuid> OnDisk;
		ASSERT_TRUE(ReadPending(OnDisk));
		EXPECT_TRUE(OnDisk.Contains(A));

		// Marked again while it is pending (each step of a drag): the file is not written again.
		ASSERT_TRUE(IFileManager::Get().Delete(*StateDir.File()));
		Case.Mark(*Service, A);
		FStandInGameThread::PumpOnce(0.0f);
		EXPECT_FALSE(IFileManager::Get().FileExists(*StateDir.File()));
		Service->Shutdown();
		Service.Reset();
		Sent.Empty();
	}
}

TEST_F(FSyncPendingFileTest, MarkersMarkedInOneFrameAreWrittenOnceAndAKillAfterItFindsThemAll)
{
	MakePersistent();
	ZizevaTest::FFileReplaceCounter Writes(StateDir.Dir.GetPath(), TEXT("sync-pending.json"));
	ASSERT_TRUE(Writes.IsWatching());
	// A script that edits markers in a loop, a moved selection: a thousand markers, each marked on its own.
	TArray<FGuid> Ids;
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		Ids.Add(Source->AddMarker(Index * 5.0));
	}
	for (const FGuid& Id : Ids)
	{
		Service->MarkDirty(Id, false);
	}
	EXPECT_EQ(Writes.Take(), 0) << "nothing is written inside the frame of the edits";
	FStandInGameThread::PumpOnce(0.0f);
	EXPECT_EQ(Writes.Take(), 1) << "one write for the frame";

	// What a kill right after that frame leaves behind: the file as it is now, with every marker of the frame.
	TSet<FGuid> OnDisk;
	ASSERT_TRUE(ReadPending(OnDisk));
	EXPECT_EQ(OnDisk.Num(), Ids.Num());
	EXPECT_TRUE(OnDisk.Includes(TSet<FGuid>(Ids)));

	// One new marker a frame: one write a frame. A frame that only marks pending markers again writes nothing.
	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		Service->MarkDirty(Source->AddMarker(6000.0 + Frame * 5.0), false);
		FStandInGameThread::PumpOnce(0.0f);
		EXPECT_EQ(Writes.Take(), 1) << "frame " << Frame;
	}
	Service->MarkDirty(Ids[0], true);
	Service->MarkAllDirty(false, false);
	FStandInGameThread::PumpOnce(0.0f);
	EXPECT_EQ(Writes.Take(), 0);

	// The attempt after the debounce finds everything on disk and writes nothing before its send.
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	EXPECT_EQ(Writes.Take(), 0);
}

TEST_F(FSyncPendingFileTest, ASendFindsTheMarkersItCarriesOnDisk)
{
	MakePersistent();
	InstallCapture();
	// Each send records what the file held as it went out.
	TArray<TSet<FGuid>> OnDiskAtSend;
	Service->SetSendForTest([this, &OnDiskAtSend](const FZizevaUnrealV1SyncMarkersRequest& Request,
		TFunction<void(bool, const FZizevaUnrealV1SyncMarkersResponse&, const FZizevaProtoError&)> Done)
	{
		ReadPending(OnDiskAtSend.AddDefaulted_GetRef());
		TSharedRef<FSentRequest> Entry = MakeShared<FSentRequest>();
		Entry->Request = Request;
		Entry->Done = MoveTemp(Done);
		Sent.Add(Entry);
	});
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, true);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	EXPECT_TRUE(OnDiskAtSend[0].Contains(A));
	Accept(0);
	ASSERT_EQ(Captures.Num(), 1);

	// A marker edited while the attempt captures, and the answers that let the next send go, in one frame: that
	// send goes out after the file holds the new marker too, not only at the next tick.
	const FGuid B = Source->AddMarker(10.0);
	Service->MarkDirty(B, false);
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2);
	EXPECT_TRUE(OnDiskAtSend[1].Contains(A));
	EXPECT_TRUE(OnDiskAtSend[1].Contains(B));
}

TEST_F(FSyncPendingFileTest, AFailingSaveKeepsTheOldFileAndWarnsOnceForManyMarkers)
{
	for (const FSaveFault& Case : SaveFaults())
	{
		SCOPED_TRACE(Case.Name);
		MakePersistentAnew();
		const FGuid First = Source->AddMarker(0);
		Service->MarkDirty(First, false);
		FStandInGameThread::PumpOnce(0.0f);

		TUniquePtr<ZizevaTest::FScopedFileSizeLimit> Limit;
		FStandInLogCapture Log;
		const FString Kept = Case.Break(StateDir.File(), Limit);
		// Markers marked over several frames while every save fails.
		for (int32 Frame = 0; Frame < 3; ++Frame)
		{
			for (int32 Index = 0; Index < 20; ++Index)
			{
				Service->MarkDirty(Source->AddMarker(10.0 + Frame * 200.0 + Index * 5.0), false);
			}
			FStandInGameThread::PumpOnce(0.0f);
		}
		Case.Mend(StateDir.File(), Limit);
		if (!Kept.IsEmpty())
		{
			EXPECT_EQ(ReadText(StateDir.File()), Kept) << "the old file is kept whole";
		}
		EXPECT_EQ(CountWarnings(Log, TEXT("could not write")), 1) << "one warning for the run of failures";

		// With the way clear again, the next new marker's save writes every pending one, and says so.
		Service->MarkDirty(Source->AddMarker(900.0), false);
		FStandInGameThread::PumpOnce(0.0f);
		TSet<FGuid> OnDisk;
		ASSERT_TRUE(ReadPending(OnDisk));
		EXPECT_EQ(OnDisk.Num(), 62);
		EXPECT_TRUE(Log.Contains(TEXT("again")));
		Service->Shutdown();
		Service.Reset();
	}
}

TEST_F(FSyncPendingFileTest, AFailedSaveIsTriedAgainUntilItWorksWithNoNewMark)
{
	for (const FSaveFault& Fault : SaveFaults())
	{
		SCOPED_TRACE(Fault.Name);
		MakePersistentAnew();
		ZizevaTest::FFileReplaceCounter Writes(StateDir.Dir.GetPath(), TEXT("sync-pending.json"));
		ASSERT_TRUE(Writes.IsWatching());
		TSet<FGuid> Marked;
		for (int32 Index = 0; Index < 100; ++Index)
		{
			Marked.Add(Source->AddMarker(Index * 5.0));
		}
		for (const FGuid& Id : Marked)
		{
			Service->MarkDirty(Id, false);
		}
		FStandInGameThread::PumpOnce(0.0f);
		TSet<FGuid> OnDisk;
		ASSERT_TRUE(ReadPending(OnDisk));
		ASSERT_EQ(OnDisk.Num(), 100);
		EXPECT_EQ(Writes.Take(), 1);

		// 500 more marked while every save fails, then ten seconds of frames in which nothing else is marked (the
		// attempt that starts waits on its send).
		TUniquePtr<ZizevaTest::FScopedFileSizeLimit> Limit;
		FStandInLogCapture Log;
		const FString Kept = Fault.Break(StateDir.File(), Limit);
		for (int32 Index = 0; Index < 500; ++Index)
		{
			const FGuid Id = Source->AddMarker(1000.0 + Index * 5.0);
			Marked.Add(Id);
			Service->MarkDirty(Id, false);
		}
		Writes.TakeTries();
		StepVirtual(10.0, 1.0 / 60.0);
		const int32 Tries = Writes.TakeTries();
		EXPECT_GE(Tries, 8) << "tried again while it fails";
		EXPECT_LE(Tries, 14) << "on a timer, not every frame";
		EXPECT_EQ(Writes.Take(), 0);
		if (!Kept.IsEmpty())
		{
			EXPECT_EQ(ReadText(StateDir.File()), Kept) << "the old file is kept whole";
		}

		// Mended: the next try writes every marker, with no new mark, and says so; then nothing is written again.
		Fault.Mend(StateDir.File(), Limit);
		StepVirtual(FZizevaSyncService::PendingSaveRetrySeconds + 0.1, 1.0 / 60.0);
		EXPECT_EQ(Writes.Take(), 1);
		EXPECT_EQ(Writes.TakeTries(), 1) << "the one try that worked";
		ASSERT_TRUE(ReadPending(OnDisk));
		EXPECT_EQ(OnDisk.Num(), 600);
		EXPECT_TRUE(OnDisk.Includes(Marked));
		EXPECT_EQ(CountWarnings(Log, TEXT("could not write")), 1) << "one warning for the run of failures";
		EXPECT_TRUE(Log.Contains(TEXT("wrote ") + StateDir.File() + TEXT(" again")));
		StepVirtual(10.0, 1.0 / 60.0);
		EXPECT_EQ(Writes.TakeTries(), 0) << "a save that works ends the tries";
		Service->Shutdown();
		Service.Reset();
	}
}

TEST_F(FSyncPendingFileTest, AFailedSaveGetsALastTryAtShutdownAndNoneAfter)
{
	// A folder in the file's place: nothing of the file is there while it fails.
	const FSaveFault Fault = SaveFaults()[1];
	TUniquePtr<ZizevaTest::FScopedFileSizeLimit> Limit;
	MakePersistent();
	const FGuid A = Source->AddMarker(0);
	Fault.Break(StateDir.File(), Limit);
	Service->MarkDirty(A, false);
	FStandInGameThread::PumpOnce(0.0f);
	EXPECT_FALSE(IFileManager::Get().FileExists(*StateDir.File()));

	// Mended just before the end, sooner than the next try: shutting down writes it.
	Fault.Mend(StateDir.File(), Limit);
	Service->Shutdown();
	TSet<FGuid> OnDisk;
	ASSERT_TRUE(ReadPending(OnDisk));
	EXPECT_TRUE(OnDisk.Contains(A));

	// A save that first fails at shutdown says so without promising a later try, and none comes, mended or not.
	Service = MakeService(true);
	const FGuid B = Source->AddMarker(10.0);
	Service->MarkDirty(B, false);
	Fault.Break(StateDir.File(), Limit);
	FStandInLogCapture Log;
	Service->Shutdown();
	const TArray<FStandInLogLine> Warnings = Log.GetLines(FName(TEXT("LogZizevaSync")), ELogVerbosity::Warning);
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_TRUE(Warnings[0].Text.EndsWith(TEXT("; the file keeps what it held"))) << TCHAR_TO_UTF8(*Warnings[0].Text);
	Fault.Mend(StateDir.File(), Limit);
	StepVirtual(10.0, 1.0 / 60.0);
	EXPECT_FALSE(IFileManager::Get().FileExists(*StateDir.File())) << "a shut-down service writes nothing";
}

TEST_F(FSyncPendingFileTest, AStateFolderGivenRelativeKeepsTheFile)
{
	// The state folder named from the binary's folder, while the process works in another one.
	FString Relative = StateDir.Dir.GetPath();
	ASSERT_TRUE(FPaths::MakePathRelativeTo(Relative, FPlatformProcess::BaseDir()));
	FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *Relative));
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
			EXPECT_TRUE(Line.Text.EndsWith(TEXT(" over it: Is a directory (errno 21); the file keeps what it held, and later saves try again"))) << "with its reason: " << TCHAR_TO_UTF8(*Line.Text);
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
