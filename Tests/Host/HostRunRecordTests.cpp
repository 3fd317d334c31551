// The host's record of what its runs leave on the service: which state folders it takes, what a run that did
// not sign off leaves listed for the next run, that a run whose host still runs is left alone, and that a
// record it cannot read is refused and kept.
#include <gtest/gtest.h>

#include "HostRunRecord.h"
#include "HostTestFolders.h"

#include "HAL/PlatformProcess.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	namespace fs = std::filesystem;
	using HostTest::ToFString;

	fs::path MakeTempDir()
	{
		return HostTest::MakeTempDir("zizeva-run-record");
	}

	std::string Contents(const fs::path& File)
	{
		std::ifstream Stream(File);
		std::stringstream Text;
		Text << Stream.rdbuf();
		return Text.str();
	}

	/** The id of a process that has ended and been reaped: a child that exits at once. */
	uint32 EndedProcessId()
	{
		const pid_t Child = fork();
		if (Child == 0)
		{
			_exit(0);
		}
		EXPECT_GT(Child, 0);
		int Status = 0;
		EXPECT_EQ(waitpid(Child, &Status, 0), Child);
		return uint32(Child);
	}

	/** Rewrites the record's runs as runs of a host process that has ended, as a killed host's would be. */
	void EndRunsOf(const fs::path& File)
	{
		TArray<FHostRunRecord::FRun> Runs;
		FString Error;
		ASSERT_TRUE(FHostRunRecord::Read(UTF8_TO_TCHAR(Contents(File).c_str()), Runs, Error)) << TCHAR_TO_UTF8(*Error);
		const uint32 Ended = EndedProcessId();
		for (FHostRunRecord::FRun& Run : Runs)
		{
			Run.ProcessId = Ended;
		}
		std::ofstream(File, std::ios::trunc) << TCHAR_TO_UTF8(*FHostRunRecord::Write(Runs));
	}

	std::string Sessions(const TArray<FHostRunRecord::FRun>& Runs)
	{
		std::string Out;
		for (const FHostRunRecord::FRun& Run : Runs)
		{
			Out += (Out.empty() ? "" : ",") + std::string(TCHAR_TO_UTF8(*Run.SessionId));
		}
		return Out;
	}
}

TEST(HostRunRecord, StateFoldersItRefuses)
{
	const fs::path Root = MakeTempDir();
	std::ofstream(Root / "a-file") << "x";
	fs::create_directories(Root / "unreadable");
	std::ofstream(Root / "unreadable" / "host-run.json") << "{\"runs\": [{\"project_id\": \"p\"}]}";
	fs::create_directories(Root / "too-many");
	{
		std::ofstream Many(Root / "too-many" / "host-run.json");
		Many << "{\"runs\": [";
		for (int Index = 0; Index <= FHostRunRecord::MaxRuns; ++Index)
		{
			Many << (Index > 0 ? "," : "") << "{\"session_id\": \"s" << Index << "\"}";
		}
		Many << "]}";
	}
	fs::create_directories(Root / "long-id");
	std::ofstream(Root / "long-id" / "host-run.json") << "{\"runs\": [{\"session_id\": \"" << std::string(FHostRunRecord::MaxIdChars + 1, 's') << "\"}]}";
	fs::create_directories(Root / "huge");
	std::ofstream(Root / "huge" / "host-run.json") << std::string(1 << 21, ' ');
	fs::create_directories(Root / "record-is-a-folder" / "host-run.json");
	// What else is no file: a FIFO (which must not hold the run up), a link to a device that never ends, a link to nothing.
	fs::create_directories(Root / "record-is-a-fifo");
	EXPECT_EQ(mkfifo((Root / "record-is-a-fifo" / "host-run.json").c_str(), 0600), 0);
	fs::create_directories(Root / "record-links-to-a-device");
	fs::create_symlink("/dev/zero", Root / "record-links-to-a-device" / "host-run.json");
	fs::create_directories(Root / "record-links-to-nothing");
	fs::create_symlink("gone.json", Root / "record-links-to-nothing" / "host-run.json");
	// Folders made by hand: a record that links to one elsewhere (another folder's, under a lock of its own), or to the
	// lock; a lock that is a link or a folder; a record that is no JSON, or is empty.
	fs::create_directories(Root / "elsewhere");
	std::ofstream(Root / "elsewhere" / "host-run.json") << "{\"runs\": [{\"session_id\": \"s\"}]}";
	fs::create_directories(Root / "record-links-to-a-record");
	fs::create_symlink(Root / "elsewhere" / "host-run.json", Root / "record-links-to-a-record" / "host-run.json");
	fs::create_directories(Root / "record-links-to-the-lock");
	fs::create_symlink("host-run.lock", Root / "record-links-to-the-lock" / "host-run.json");
	fs::create_directories(Root / "lock-links-elsewhere");
	std::ofstream(Root / "elsewhere" / "host-run.lock") << "";
	fs::create_symlink(Root / "elsewhere" / "host-run.lock", Root / "lock-links-elsewhere" / "host-run.lock");
	fs::create_directories(Root / "lock-is-a-folder" / "host-run.lock");
	fs::create_directories(Root / "record-with-text-after-it");
	std::ofstream(Root / "record-with-text-after-it" / "host-run.json") << "{\"runs\":[]} ]]]";
	fs::create_directories(Root / "record-is-empty");
	std::ofstream(Root / "record-is-empty" / "host-run.json") << "\n";
	fs::create_directories(Root / "record-is-a-list");
	std::ofstream(Root / "record-is-a-list" / "host-run.json") << "[]";
	fs::create_directories(Root / "resources-too-many");
	{
		std::ofstream Many(Root / "resources-too-many" / "host-run.json");
		Many << "{\"runs\": [{\"session_id\": \"s\", \"resources\": [";
		for (int Index = 0; Index <= FHostRunRecord::MaxResources; ++Index)
		{
			Many << (Index > 0 ? "," : "") << "\"res_" << Index << "\"";
		}
		Many << "]}]}";
	}
	// The run's host process and the resources it left, as outside input: a pid that is no positive whole number, texts
	// that are not, resources that are no list of ids.
	const struct
	{
		const char* Folder;
		const char* Fields;
	} BadProcesses[] = {
		{"pid-text", "\"pid\": \"12\""},
		{"pid-negative", "\"pid\": -1"},
		{"pid-zero", "\"pid\": 0"},
		{"pid-fraction", "\"pid\": 1.5"},
		{"pid-huge", "\"pid\": 1e12"},
		{"pid-null", "\"pid\": null"},
		{"start-number", "\"pid\": 12, \"process_start\": 5"},
		{"start-long", "\"pid\": 12, \"process_start\": \"" "01234567890123456789012345678901234567890123456789012345678901234\""},
		{"machine-list", "\"machine\": [\"a\"]"},
		{"namespace-number", "\"pid\": 12, \"pid_namespace\": 4026531836"},
		{"namespace-long", "\"pid\": 12, \"pid_namespace\": \"pid:[" "01234567890123456789012345678901234567890123456789012345678901234]\""},
		// One session listed twice (once as running, once as ended, as Note and Forget tell sessions apart)
		// would be both left alone and cleared.
		{"session-twice", "\"pid\": 12}, {\"session_id\": \"S\", \"pid\": 13"},
		{"session-twice-older", "\"project_id\": \"p\"}, {\"session_id\": \"s\""},
		{"resources-text", "\"resources\": \"res_1\""},
		{"resources-number", "\"resources\": [\"res_1\", 5]"},
		{"resources-empty-id", "\"resources\": [\"\"]"},
		{"resources-long-id", "\"resources\": [\"" "r0123456789012345678901234567890123456789012345678901234567890123\"]"},
		{"resources-null", "\"resources\": null"},
		{"service-number", "\"service\": 5"},
		{"user-long", "\"user_id\": \"u0123456789012345678901234567890123456789012345678901234567890123\""},
		{"until-text", "\"resources\": [\"res_1\"], \"may_finish_until\": \"soon\""},
		{"until-no-time", "\"resources\": [\"res_1\"], \"may_finish_until\": {\"res_1\": \"soon\"}"},
	};
	for (const auto& Bad : BadProcesses)
	{
		fs::create_directories(Root / Bad.Folder);
		std::ofstream(Root / Bad.Folder / "host-run.json") << "{\"runs\": [{\"session_id\": \"s\", " << Bad.Fields << "}]}";
	}
	fs::create_directories(Root / "session-twice-of-two-lines");
	std::ofstream(Root / "session-twice-of-two-lines" / "host-run.json") << "{\"runs\": [{\"session_id\": \"s\\nDone: all 4 markers synced\"}, {\"session_id\": \"s\\nDone: all 4 markers synced\"}]}";
	fs::create_directories(Root / "machine-long");
	std::ofstream(Root / "machine-long" / "host-run.json") << "{\"runs\": [{\"session_id\": \"s\", \"machine\": \"" << std::string(FHostRunRecord::MaxMachineChars + 1, 'm') << "\"}]}";

	// A record that may not be read, and a folder on the way that may not be entered (another user's): the system says why.
	fs::create_directories(Root / "denied");
	std::ofstream(Root / "denied" / "host-run.json") << "{\"runs\": []}";
	fs::permissions(Root / "denied" / "host-run.json", fs::perms::none);
	fs::create_directories(Root / "closed");
	fs::permissions(Root / "closed", fs::perms::none);
	const std::string Denied = strerror(EACCES);

	// Folders that cannot be made say what is in the way: a file, a link to nothing (as the folder or above it).
	fs::create_symlink(Root / "gone", Root / "dangling");
	const struct
	{
		fs::path Folder;
		std::string ErrorPart;
	} Cases[] = {
		{Root / "a-file", "is a file"},
		{Root / "a-file" / "below", "cannot make the state folder " + (Root / "a-file" / "below").string() + ": " + (Root / "a-file").string() + " is a file"},
		{Root / "dangling", "cannot make the state folder " + (Root / "dangling").string() + ": it is a symbolic link to " + (Root / "gone").string() + ", which does not exist"},
		{Root / "dangling" / "state", "cannot make the state folder " + (Root / "dangling" / "state").string() + ": " + (Root / "dangling").string() + " is a symbolic link to "
			+ (Root / "gone").string() + ", which does not exist"},
		{Root / "closed" / "state", "cannot make the state folder " + (Root / "closed" / "state").string() + ": " + Denied},
		{Root / "denied", "the host's record " + (Root / "denied" / "host-run.json").string() + " is not usable (" + Denied + "); remove it to start afresh"},
		{Root / "unreadable", "is not usable (a run without a session id); remove it to start afresh"},
		{Root / "too-many", "is not usable (more than 64 runs)"},
		{Root / "long-id", "is not usable (an id longer than 64 characters)"},
		{Root / "huge", "is not usable (it is larger than 1048576 bytes)"},
		{Root / "record-is-a-folder", "is not usable (it is no file)"},
		{Root / "record-is-a-fifo", "is not usable (it is no file)"},
		{Root / "record-links-to-a-device", "is not usable (it is a symbolic link to /dev/zero, where the host keeps its record as a file of the state folder's own); remove it to start afresh"},
		{Root / "record-links-to-nothing", "is not usable (it is a symbolic link to gone.json, where the host keeps its record as a file of the state folder's own)"},
		{Root / "record-links-to-a-record", "is not usable (it is a symbolic link to " + (Root / "elsewhere" / "host-run.json").string() + ", where the host keeps its record"},
		{Root / "record-links-to-the-lock", "is not usable (it is a symbolic link to host-run.lock, where the host keeps its record"},
		{Root / "lock-links-elsewhere", "the state folder " + (Root / "lock-links-elsewhere").string() + " is not usable: its host-run.lock is a symbolic link to "
			+ (Root / "elsewhere" / "host-run.lock").string() + ", where the host keeps the file it locks the folder with; remove it, or give another --state-dir"},
		{Root / "lock-is-a-folder", "the state folder " + (Root / "lock-is-a-folder").string() + " is not usable: its host-run.lock is a folder, where the host keeps the file it locks the folder with"},
		{Root / "record-with-text-after-it", "is not usable (it is no JSON object: "},
		{Root / "record-is-empty", "is not usable (it is empty); remove it to start afresh"},
		{Root / "record-is-a-list", "is not usable (it is no JSON object"},
		{Root / "pid-text", "is not usable (a run whose pid is no positive whole number)"},
		{Root / "pid-negative", "is not usable (a run whose pid is no positive whole number)"},
		{Root / "pid-zero", "is not usable (a run whose pid is no positive whole number)"},
		{Root / "pid-fraction", "is not usable (a run whose pid is no positive whole number)"},
		{Root / "pid-huge", "is not usable (a run whose pid is no positive whole number)"},
		{Root / "pid-null", "is not usable (a run whose pid is no positive whole number)"},
		{Root / "start-number", "is not usable (a run whose process_start is no text)"},
		{Root / "start-long", "is not usable (an id longer than 64 characters)"},
		{Root / "machine-list", "is not usable (a run whose machine is no text)"},
		{Root / "machine-long", "is not usable (a machine name longer than 255 characters)"},
		{Root / "namespace-number", "is not usable (a run whose pid_namespace is no text)"},
		{Root / "namespace-long", "is not usable (an id longer than 64 characters)"},
		{Root / "session-twice", "is not usable (the session \"S\" listed twice); remove it to start afresh"},
		{Root / "session-twice-older", "is not usable (the session \"s\" listed twice)"},
		{Root / "session-twice-of-two-lines", "is not usable (the session \"s?Done: all 4 markers synced\" listed twice)"},
		{Root / "resources-text", "is not usable (a run whose resources are no list)"},
		{Root / "resources-null", "is not usable (a run whose resources are no list)"},
		{Root / "resources-number", "is not usable (a run whose resources are not all ids of 1 to 64 characters)"},
		{Root / "resources-empty-id", "is not usable (a run whose resources are not all ids of 1 to 64 characters)"},
		{Root / "resources-long-id", "is not usable (a run whose resources are not all ids of 1 to 64 characters)"},
		{Root / "resources-too-many", "is not usable (a run with more than 128 resources)"},
		{Root / "service-number", "is not usable (a run whose service is no text)"},
		{Root / "user-long", "is not usable (an id longer than 64 characters)"},
		{Root / "until-text", "is not usable (a run whose may_finish_until is no object)"},
		{Root / "until-no-time", "is not usable (a run whose may_finish_until names a time that is not one)"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Folder.string());
		std::error_code Unseen;
		const std::string Before = fs::is_regular_file(Case.Folder / "host-run.json", Unseen) ? Contents(Case.Folder / "host-run.json") : std::string();
		const fs::file_type KindBefore = fs::symlink_status(Case.Folder / "host-run.json", Unseen).type();
		FString Error;
		{
			// Root is refused by the modes as another user is.
			const HostTest::FFileModesHeld Held;
			EXPECT_FALSE(FHostRunRecord::Open(ToFString(Case.Folder), Error).IsValid());
		}
		EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find(Case.ErrorPart), std::string::npos) << TCHAR_TO_UTF8(*Error);
		EXPECT_FALSE(fs::exists(Root / "gone"));
		// A record the host cannot read stays as it was, and so does what is there in its place.
		if (!Before.empty())
		{
			EXPECT_EQ(Contents(Case.Folder / "host-run.json"), Before);
		}
		EXPECT_EQ(fs::symlink_status(Case.Folder / "host-run.json", Unseen).type(), KindBefore);
	}

	// A folder one run holds is refused to a second run, and free again once the first is gone.
	FString Error;
	TSharedPtr<FHostRunRecord> First = FHostRunRecord::Open(ToFString(Root / "shared" / "state"), Error);
	ASSERT_TRUE(First.IsValid()) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(fs::status(Root / "shared" / "state").permissions() & fs::perms::all, fs::perms::owner_all);
	EXPECT_FALSE(FHostRunRecord::Open(ToFString(Root / "shared" / "state"), Error).IsValid());
	EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("is in use by another host run"), std::string::npos) << TCHAR_TO_UTF8(*Error);
	First.Reset();
	EXPECT_TRUE(FHostRunRecord::Open(ToFString(Root / "shared" / "state"), Error).IsValid()) << TCHAR_TO_UTF8(*Error);
	fs::permissions(Root / "closed", fs::perms::owner_all);
	fs::remove_all(Root);
}

TEST(HostRunRecord, ARunThatDidNotSignOffIsLeftForTheNext)
{
	const fs::path Root = MakeTempDir();
	const FString Dir = ToFString(Root / "state");
	FString Error;
	{
		// A run killed after it took a project, and one killed before: nothing forgets them.
		TSharedPtr<FHostRunRecord> Killed = FHostRunRecord::Open(Dir, Error);
		ASSERT_TRUE(Killed.IsValid()) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(Killed->GetLeftRuns().IsEmpty());
		ASSERT_TRUE(Killed->Note({TEXT("S1"), FString(), FString()}, Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(Killed->Note({TEXT("s1"), TEXT("P1"), TEXT("G1")}, Error)) << TCHAR_TO_UTF8(*Error);
	}
	EndRunsOf(Root / "state" / "host-run.json");
	{
		TSharedPtr<FHostRunRecord> Next = FHostRunRecord::Open(Dir, Error);
		ASSERT_TRUE(Next.IsValid()) << TCHAR_TO_UTF8(*Error);
		ASSERT_EQ(Next->GetLeftRuns().Num(), 1);
		EXPECT_EQ(Next->GetLeftRuns()[0].ProjectId, TEXT("P1"));
		EXPECT_EQ(Next->GetLeftRuns()[0].SequenceGuid, TEXT("G1"));
		ASSERT_TRUE(Next->Note({TEXT("S2"), FString(), FString()}, Error));
		EXPECT_EQ(Sessions(Next->GetLeftRuns()), "s1") << "this run is no earlier run";
	}
	EndRunsOf(Root / "state" / "host-run.json");
	TSharedPtr<FHostRunRecord> Third = FHostRunRecord::Open(Dir, Error);
	ASSERT_TRUE(Third.IsValid()) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Sessions(Third->GetLeftRuns()), "s1,S2");
	ASSERT_TRUE(Third->Note({TEXT("S3"), TEXT("P3"), TEXT("G3")}, Error));

	// Cleared or signed off, a run leaves the record; the file goes with the last one.
	ASSERT_TRUE(Third->Forget(TEXT("S1"), Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Sessions(Third->GetLeftRuns()), "S2");
	ASSERT_TRUE(Third->Forget(TEXT("S2"), Error));
	EXPECT_TRUE(fs::is_regular_file(Root / "state" / "host-run.json"));
	TArray<FHostRunRecord::FRun> Listed;
	ASSERT_TRUE(FHostRunRecord::Read(UTF8_TO_TCHAR(Contents(Root / "state" / "host-run.json").c_str()), Listed, Error));
	EXPECT_EQ(Sessions(Listed), "S3");
	EXPECT_EQ(fs::status(Root / "state" / "host-run.json").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
	ASSERT_TRUE(Third->Forget(TEXT("S3"), Error));
	EXPECT_FALSE(fs::exists(Root / "state" / "host-run.json"));
	fs::remove_all(Root);
}

// The resources of a run's uploads that it could not release stay with its run, for the next run to release: each once,
// as many as the record keeps of a run, whatever the run notes of itself afterwards, with the latest time a finalisation
// of each may land. A run's service and user stay when it notes itself again without them. A record of an older host,
// which lists none of these, reads as before, and a run without them is written as an older host wrote it.
TEST(HostRunRecord, TheUploadsARunCouldNotReleaseAreLeftForTheNext)
{
	const fs::path Root = MakeTempDir();
	const FString Dir = ToFString(Root / "state");
	const fs::path File = Root / "state" / "host-run.json";
	FString Error;
	int32 LeftOut = -1;
	const FDateTime Soon(2027, 1, 1, 12, 0, 30);
	const FDateTime Later(2027, 1, 1, 12, 1, 0);
	{
		TSharedPtr<FHostRunRecord> Run = FHostRunRecord::Open(Dir, Error);
		ASSERT_TRUE(Run.IsValid()) << TCHAR_TO_UTF8(*Error);
		EXPECT_FALSE(Run->NoteResources(TEXT("S1"), {{TEXT("res_1")}}, LeftOut, Error)) << "a run not listed keeps nothing";
		EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("does not list this run"), std::string::npos) << TCHAR_TO_UTF8(*Error);
		FHostRunRecord::FRun First{TEXT("S1"), TEXT("P1"), TEXT("G1")};
		First.Service = TEXT("https://api.example.test");
		First.UserId = TEXT("user_1");
		ASSERT_TRUE(Run->Note(First, Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(Run->Note({TEXT("S2"), FString(), FString()}, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Contents(File).find("resources"), std::string::npos) << "runs without resources are written as an older host wrote them";
		EXPECT_EQ(Contents(File).find("may_finish_until"), std::string::npos);
		ASSERT_TRUE(Run->NoteResources(TEXT("s1"), {{TEXT("res_1")}, {TEXT("res_2"), Soon}, {TEXT("res_1")}}, LeftOut, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(LeftOut, 0);
		ASSERT_TRUE(Run->NoteResources(TEXT("S1"), {{TEXT("res_2"), Later}, {TEXT("RES_2")}}, LeftOut, Error)) << TCHAR_TO_UTF8(*Error);
		// Noted again (the run's project and sequence), the run keeps them.
		ASSERT_TRUE(Run->Note({TEXT("S1"), TEXT("P1"), TEXT("G1")}, Error)) << TCHAR_TO_UTF8(*Error);
		TArray<FHostRunRecord::FResource> Many;
		for (int32 Index = 0; Index < FHostRunRecord::MaxResources; ++Index)
		{
			Many.Add({FString::Printf(TEXT("res_many_%d"), Index)});
		}
		ASSERT_TRUE(Run->NoteResources(TEXT("S2"), Many, LeftOut, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(LeftOut, 0);
		ASSERT_TRUE(Run->NoteResources(TEXT("S2"), {{TEXT("res_one_more")}, {TEXT("res_many_0")}}, LeftOut, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(LeftOut, 1) << "the record keeps MaxResources of a run";
	}
	EndRunsOf(File);
	{
		TSharedPtr<FHostRunRecord> Next = FHostRunRecord::Open(Dir, Error);
		ASSERT_TRUE(Next.IsValid()) << TCHAR_TO_UTF8(*Error);
		ASSERT_EQ(Sessions(Next->GetLeftRuns()), "S1,S2");
		EXPECT_EQ(Next->GetLeftRuns()[0].ResourceIds, (TArray<FString>{TEXT("res_1"), TEXT("res_2"), TEXT("RES_2")}));
		EXPECT_EQ(Next->GetLeftRuns()[0].ProjectId, TEXT("P1"));
		EXPECT_EQ(Next->GetLeftRuns()[0].Service, TEXT("https://api.example.test"));
		EXPECT_EQ(Next->GetLeftRuns()[0].UserId, TEXT("user_1"));
		ASSERT_EQ(Next->GetLeftRuns()[0].MayFinishUntil.Num(), 1);
		EXPECT_EQ(Next->GetLeftRuns()[0].MayFinishUntil.FindRef(TEXT("res_2")), Later);
		EXPECT_TRUE(Next->GetLeftRuns()[1].Service.IsEmpty());
		EXPECT_EQ(Next->GetLeftRuns()[1].ResourceIds.Num(), FHostRunRecord::MaxResources);
		ASSERT_TRUE(Next->Forget(TEXT("S1"), Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(Next->Forget(TEXT("S2"), Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_FALSE(fs::exists(File));
	}

	// An older host's record: no resources.
	TArray<FHostRunRecord::FRun> Runs;
	ASSERT_TRUE(FHostRunRecord::Read(TEXT("{\"runs\": [{\"session_id\": \"S\", \"project_id\": \"P\", \"pid\": 12}]}"), Runs, Error)) << TCHAR_TO_UTF8(*Error);
	ASSERT_EQ(Runs.Num(), 1);
	EXPECT_TRUE(Runs[0].ResourceIds.IsEmpty());
	EXPECT_EQ(Runs[0].ProcessId, 12u);
	// One edited by hand: a time for a resource it no longer lists says nothing.
	ASSERT_TRUE(FHostRunRecord::Read(TEXT("{\"runs\": [{\"session_id\": \"S\", \"resources\": [\"res_1\"], \"may_finish_until\": {\"res_2\": \"2027-01-01T12:00:00.000Z\"}}]}"), Runs, Error))
		<< TCHAR_TO_UTF8(*Error);
	ASSERT_EQ(Runs.Num(), 1);
	EXPECT_TRUE(Runs[0].MayFinishUntil.IsEmpty());
	fs::remove_all(Root);
}

// One service is one service however its URL is spelled: a killed run's record names the service as that run was given
// it, and the next run may be given another spelling of it.
TEST(HostRunRecord, OneServiceHoweverItsUrlIsSpelled)
{
	struct FCase
	{
		const TCHAR* Listed;
		const TCHAR* Given;
		bool bSame;
	};
	const FCase Cases[] = {
		{TEXT("http://127.0.0.1:5000"), TEXT("http://localhost:5000"), true},
		{TEXT("http://localhost:5000"), TEXT("http://[::1]:5000"), true},
		{TEXT("http://127.0.0.1:5000"), TEXT("http://127.1:5000/"), true},
		{TEXT("http://127.0.0.1:5000"), TEXT("http://[::ffff:127.0.0.1]:5000"), true},
		{TEXT("http://LocalHost:05000//"), TEXT("HTTP://localhost:5000"), true},
		{TEXT("http://api.example.test:80"), TEXT("http://api.example.test"), true},
		{TEXT("https://api.example.test:443/v1/"), TEXT("https://API.example.test/v1"), true},
		{TEXT("http://[0:0:0:0:0:0:0:2]:5000"), TEXT("http://[::2]:5000"), true},
		{TEXT("http://10.0.0.7"), TEXT("http://0x0a000007"), true},
		// Other services: another port, another scheme (and so another default port), another loopback address, another
		// path or a path in other letters, another host.
		{TEXT("http://127.0.0.1:5000"), TEXT("http://127.0.0.1:5001"), false},
		{TEXT("http://api.example.test"), TEXT("https://api.example.test"), false},
		{TEXT("http://api.example.test:443"), TEXT("https://api.example.test"), false},
		{TEXT("http://127.0.0.1:5000"), TEXT("http://127.0.0.2:5000"), false},
		{TEXT("https://api.example.test/v1"), TEXT("https://api.example.test/V1"), false},
		{TEXT("https://api.example.test/v1"), TEXT("https://api.example.test"), false},
		{TEXT("https://api.example.test"), TEXT("https://staging.example.test"), false},
		{TEXT("http://localhost.example:5000"), TEXT("http://localhost:5000"), false},
	};
	for (const FCase& Case : Cases)
	{
		FHostRunRecord::FRun Run{TEXT("S")};
		Run.Service = Case.Listed;
		Run.UserId = TEXT("user_1");
		EXPECT_EQ(FHostRunRecord::IsOf(Run, Case.Given, TEXT("user_1")), Case.bSame) << TCHAR_TO_UTF8(Case.Listed) << " / " << TCHAR_TO_UTF8(Case.Given);
		Run.Service = Case.Given;
		EXPECT_EQ(FHostRunRecord::IsOf(Run, Case.Listed, TEXT("user_1")), Case.bSame) << TCHAR_TO_UTF8(Case.Given) << " / " << TCHAR_TO_UTF8(Case.Listed);
	}
}

// A record with no room for the next run says what its runs are as that run sees them, and what the user can do about
// them: runs of other services or users are not this run's to clear, and running again frees none of them.
TEST(HostRunRecord, AFullRecordSaysWhatItsRunsAreAndWhatCanFreeIt)
{
	const FString Service = TEXT("http://127.0.0.1:5000");
	const FString Machine = FPlatformProcess::ComputerName();
	const FString Namespace = FHostRunRecord::PidNamespaceOfThisProcess();
	const uint32 Ended = EndedProcessId();
	const auto EndedRun = [&](int32 Index, const TCHAR* RunService, const TCHAR* User)
	{
		FHostRunRecord::FRun Run{FString::Printf(TEXT("s%d"), Index)};
		Run.ProcessId = Ended;
		Run.ProcessStart = TEXT("00000000-0000-0000-0000-000000000000:1");
		Run.Machine = Machine;
		Run.PidNamespace = Namespace;
		Run.Service = RunService;
		Run.UserId = User;
		return Run;
	};
	const auto Of = [&](const TCHAR* RunService, const TCHAR* User) { return [&EndedRun, RunService, User](int32 Index) { return EndedRun(Index, RunService, User); }; };
	const auto Running = [](int32 Index) { return FHostRunRecord::FRun{FString::Printf(TEXT("s%d"), Index), TEXT("P"), TEXT("G")}; };
	struct FCase
	{
		const char* Name;
		TArray<TPair<int32, TFunction<FHostRunRecord::FRun(int32)>>> Runs;
		const char* Says;
	};
	const FCase Cases[] = {
		{"runs of other services", {{64, Of(TEXT("http://127.0.0.1:6000"), TEXT("user_1"))}},
			"lists 64 runs that did not sign off, as many as it keeps, so this run cannot be listed in it: 64 of other services or users; run against their services as their "
			"users with this state folder, which clears what each left, give this run another --state-dir, or clear what those runs hold on their services and remove "},
		{"runs of another user", {{64, Of(TEXT("http://localhost:5000/"), TEXT("user_2"))}}, ": 64 of other services or users; run against their services"},
		{"runs of this service and user", {{64, Of(TEXT("http://localhost:5000"), TEXT("user_1"))}},
			": 64 of this service and user that this run could not finish clearing; run again later, which tries them again, give this run another --state-dir, or clear"},
		{"each kind", {{10, Of(TEXT("http://localhost:5000"), TEXT(""))}, {20, Of(TEXT(""), TEXT(""))}, {30, Of(TEXT("https://other.example.test"), TEXT("user_1"))}, {4, Running}},
			": 10 of this service and user that this run could not finish clearing, 20 that an older host listed without their service, 30 of other services or users, 4 whose host "
			"may still run; run again later, which tries them again, run against their services as their users with this state folder, which clears what each left, let their hosts "
			"end, give this run another --state-dir, or clear what those runs hold on their services and remove "},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const fs::path Root = MakeTempDir();
		fs::create_directories(Root / "state");
		TArray<FHostRunRecord::FRun> Runs;
		for (const auto& Kind : Case.Runs)
		{
			for (int32 Count = 0; Count < Kind.Key; ++Count)
			{
				Runs.Add(Kind.Value(Runs.Num()));
			}
		}
		ASSERT_EQ(Runs.Num(), FHostRunRecord::MaxRuns);
		std::ofstream(Root / "state" / "host-run.json") << TCHAR_TO_UTF8(*FHostRunRecord::Write(Runs));
		FString Error;
		TSharedPtr<FHostRunRecord> Record = FHostRunRecord::Open(ToFString(Root / "state"), Error);
		ASSERT_TRUE(Record.IsValid()) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(Record->IsFull());
		FHostRunRecord::FRun Own{TEXT("own")};
		Own.Service = Service;
		Own.UserId = TEXT("user_1");
		EXPECT_FALSE(Record->Note(Own, Error));
		const std::string Said = TCHAR_TO_UTF8(*Error);
		EXPECT_NE(Said.find(Case.Says), std::string::npos) << Said;
		EXPECT_TRUE(Said.rfind("the host's record " + (Root / "state" / "host-run.json").string(), 0) == 0) << Said;
		EXPECT_FALSE(Record->Lists(TEXT("own")));
		Record.Reset();
		fs::remove_all(Root);
	}
}

// A run clears only what earlier runs of its own service and user left: a URL's scheme and host are read without regard
// to case and a slash at its end names the same API, its path with; a run that names no service or user (an older
// host's, or one killed before it knew its user) counts as one of any.
TEST(HostRunRecord, ARunIsOfItsOwnServiceAndUser)
{
	struct FCase
	{
		const TCHAR* Service;
		const TCHAR* UserId;
		bool bOf;
	};
	const FCase Cases[] = {
		{TEXT("https://api.example.test"), TEXT("user_1"), true},
		{TEXT("HTTPS://API.Example.test/"), TEXT("user_1"), true},
		{TEXT("https://api.example.test"), TEXT(""), true},
		{TEXT(""), TEXT("user_1"), true},
		{TEXT(""), TEXT(""), true},
		{TEXT("https://staging.example.test"), TEXT("user_1"), false},
		{TEXT("https://api.example.test:8443"), TEXT("user_1"), false},
		{TEXT("http://api.example.test"), TEXT("user_1"), false},
		{TEXT("https://api.example.test/V2"), TEXT("user_1"), false},
		{TEXT("https://api.example.test"), TEXT("user_2"), false},
		{TEXT("https://api.example.test"), TEXT("USER_1"), false},
	};
	for (const FCase& Case : Cases)
	{
		FHostRunRecord::FRun Run{TEXT("S")};
		Run.Service = Case.Service;
		Run.UserId = Case.UserId;
		EXPECT_EQ(FHostRunRecord::IsOf(Run, TEXT("https://api.example.test"), TEXT("user_1")), Case.bOf) << TCHAR_TO_UTF8(Case.Service) << " " << TCHAR_TO_UTF8(Case.UserId);
	}
	// Before this run knows its user, a run of its service counts.
	FHostRunRecord::FRun Other{TEXT("S")};
	Other.Service = TEXT("https://api.example.test");
	Other.UserId = TEXT("user_2");
	EXPECT_TRUE(FHostRunRecord::IsOf(Other, TEXT("https://api.example.test/"), FString()));
}

TEST(HostRunRecord, ARunWhoseHostStillRunsIsLeftAlone)
{
	const fs::path Root = MakeTempDir();
	FString Error;
	// A running host's state folder, copied while it runs: the copy is not locked, but its record names a
	// process that runs.
	TSharedPtr<FHostRunRecord> Running = FHostRunRecord::Open(ToFString(Root / "state"), Error);
	ASSERT_TRUE(Running.IsValid()) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(Running->Note({TEXT("S1"), TEXT("P1"), TEXT("G1")}, Error)) << TCHAR_TO_UTF8(*Error);
	fs::copy(Root / "state", Root / "copy", fs::copy_options::recursive);
	{
		TSharedPtr<FHostRunRecord> FromCopy = FHostRunRecord::Open(ToFString(Root / "copy"), Error);
		ASSERT_TRUE(FromCopy.IsValid()) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Sessions(FromCopy->GetLeftRuns()), "");
		ASSERT_EQ(FromCopy->GetKeptRuns().Num(), 1);
		EXPECT_EQ(FromCopy->GetKeptRuns()[0].Run.SessionId, TEXT("S1"));
		const std::string Why = TCHAR_TO_UTF8(*FromCopy->GetKeptRuns()[0].Why);
		EXPECT_NE(Why.find("its host (process " + std::to_string(getpid()) + ") is still running"), std::string::npos) << Why;
		// The running one stays listed beside this run, and when this run ends.
		ASSERT_TRUE(FromCopy->Note({TEXT("S2"), FString(), FString()}, Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(FromCopy->Forget(TEXT("S2"), Error)) << TCHAR_TO_UTF8(*Error);
	}
	TArray<FHostRunRecord::FRun> Listed;
	ASSERT_TRUE(FHostRunRecord::Read(UTF8_TO_TCHAR(Contents(Root / "copy" / "host-run.json").c_str()), Listed, Error));
	EXPECT_EQ(Sessions(Listed), "S1");

	// Which listed runs are left alone, by what the record says of their host process.
	const FString Start = FHostRunRecord::ProcessStartOf(uint32(getpid()));
	ASSERT_FALSE(Start.IsEmpty()) << "this system tells when a process started";
	const FString Machine = FPlatformProcess::ComputerName();
	const FString Namespace = FHostRunRecord::PidNamespaceOfThisProcess();
	ASSERT_TRUE(Namespace.StartsWith(TEXT("pid:["))) << "this system names the pid namespace: " << TCHAR_TO_UTF8(*Namespace);
	const uint32 Ended = EndedProcessId();
	// An exited child its parent has not reaped yet: its id and start are still there, but it no longer runs.
	const pid_t Zombie = fork();
	if (Zombie == 0)
	{
		_exit(0);
	}
	ASSERT_GT(Zombie, 0);
	siginfo_t Info = {};
	ASSERT_EQ(waitid(P_PID, id_t(Zombie), &Info, WEXITED | WNOWAIT), 0);
	const struct
	{
		const char* Name;
		FHostRunRecord::FRun Run;
		FHostRunRecord::EProcessState State;
		const char* WhyPart;
	} Cases[] = {
		{"this process", {TEXT("s"), {}, {}, uint32(getpid()), Start, Machine, Namespace}, FHostRunRecord::EProcessState::Running, "is still running"},
		{"this process, machine name in other letters", {TEXT("s"), {}, {}, uint32(getpid()), Start, Machine.ToUpper(), Namespace}, FHostRunRecord::EProcessState::Running,
			"is still running"},
		{"a later process of the same id", {TEXT("s"), {}, {}, uint32(getpid()), TEXT("00000000-0000-0000-0000-000000000000:1"), Machine, Namespace},
			FHostRunRecord::EProcessState::Ended, ""},
		{"an ended process", {TEXT("s"), {}, {}, Ended, Start, Machine, Namespace}, FHostRunRecord::EProcessState::Ended, ""},
		{"an exited process not reaped yet", {TEXT("s"), {}, {}, uint32(Zombie), Start, Machine, Namespace}, FHostRunRecord::EProcessState::Ended, ""},
		{"another machine", {TEXT("s"), {}, {}, uint32(getpid()), Start, TEXT("elsewhere"), Namespace}, FHostRunRecord::EProcessState::Unknown,
			"it ran on \"elsewhere\", not on this machine"},
		{"no machine", {TEXT("s"), {}, {}, uint32(getpid()), Start, FString(), Namespace}, FHostRunRecord::EProcessState::Unknown, "it ran on an unnamed machine"},
		{"a machine name of two lines", {TEXT("s"), {}, {}, uint32(getpid()), Start, TEXT("a\nDone: b"), Namespace}, FHostRunRecord::EProcessState::Unknown,
			"it ran on \"a?Done: b\", not"},
		// The same machine and boot, but another pid namespace (a container of the machine's name, "unshare -p"):
		// the id there names another process here, one that may have ended or never was.
		{"another pid namespace", {TEXT("s"), {}, {}, Ended, Start, Machine, TEXT("pid:[1]")}, FHostRunRecord::EProcessState::Unknown,
			") ran in another pid namespace (\"pid:[1]\", not pid:["},
		{"another pid namespace, the id running here", {TEXT("s"), {}, {}, uint32(getpid()), Start, Machine, TEXT("pid:[1]")}, FHostRunRecord::EProcessState::Unknown,
			"ran in another pid namespace"},
		{"a pid namespace of two lines", {TEXT("s"), {}, {}, Ended, Start, Machine, TEXT("pid:[1]\nDone: b")}, FHostRunRecord::EProcessState::Unknown,
			"(\"pid:[1]?Done: b\", not"},
		// A run the previous host listed without its pid namespace: running here it is left alone as before;
		// not running here, it may run in another namespace, so it is left alone too.
		{"an older host's running run without its namespace", {TEXT("s"), {}, {}, uint32(getpid()), Start, Machine}, FHostRunRecord::EProcessState::Running,
			"is still running"},
		{"an older host's ended run without its namespace", {TEXT("s"), {}, {}, Ended, Start, Machine}, FHostRunRecord::EProcessState::Unknown,
			"an older host listed it without its pid namespace, so whether its host (process "},
		{"an older host's run", {TEXT("s"), TEXT("P"), TEXT("G")}, FHostRunRecord::EProcessState::Unknown,
			"an older host listed it without its process, so whether it still runs is unknown (it stays listed; once it has ended, remove host-run.json"},
		{"an id without its start", {TEXT("s"), {}, {}, uint32(getpid()), FString(), Machine, Namespace}, FHostRunRecord::EProcessState::Unknown, "an older host listed it"},
	};
	EXPECT_EQ(FHostRunRecord::ProcessStartOf(uint32(Zombie)), FString());
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FString Why;
		EXPECT_EQ(FHostRunRecord::StateOf(Case.Run, Why), Case.State) << TCHAR_TO_UTF8(*Why);
		EXPECT_NE(std::string(TCHAR_TO_UTF8(*Why)).find(Case.WhyPart), std::string::npos) << TCHAR_TO_UTF8(*Why);
		// The record keeps what tells them apart.
		TArray<FHostRunRecord::FRun> Read;
		ASSERT_TRUE(FHostRunRecord::Read(FHostRunRecord::Write({Case.Run}), Read, Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_EQ(Read.Num(), 1);
		EXPECT_EQ(Read[0].ProcessId, Case.Run.ProcessId);
		EXPECT_EQ(Read[0].ProcessStart, Case.Run.ProcessStart);
		EXPECT_EQ(Read[0].Machine, Case.Run.Machine);
		EXPECT_EQ(Read[0].PidNamespace, Case.Run.PidNamespace);
	}
	int Status = 0;
	EXPECT_EQ(waitpid(Zombie, &Status, 0), Zombie);
	fs::remove_all(Root);
}
