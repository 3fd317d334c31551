// The host's record of what its runs leave on the service: which state folders it takes, what a run that did
// not sign off leaves listed for the next run, and that a record it cannot read is refused and kept.
#include <gtest/gtest.h>

#include "HostRunRecord.h"
#include "HostTestFolders.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
	std::ofstream(Root / "huge" / "host-run.json") << std::string(1 << 20, ' ');
	fs::create_directories(Root / "record-is-a-folder" / "host-run.json");

	const struct
	{
		fs::path Folder;
		const char* ErrorPart;
	} Cases[] = {
		{Root / "a-file", "is a file"},
		{Root / "a-file" / "below", "cannot make the state folder"},
		{Root / "unreadable", "is not usable (a run without a session id); remove it to start afresh"},
		{Root / "too-many", "is not usable (more than 64 runs)"},
		{Root / "long-id", "is not usable (an id longer than 64 characters)"},
		{Root / "huge", "is not usable (it is larger than 65536 bytes)"},
		{Root / "record-is-a-folder", "is not usable (it is no file)"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Folder.string());
		const std::string Before = fs::is_regular_file(Case.Folder / "host-run.json") ? Contents(Case.Folder / "host-run.json") : std::string();
		FString Error;
		EXPECT_FALSE(FHostRunRecord::Open(ToFString(Case.Folder), Error).IsValid());
		EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find(Case.ErrorPart), std::string::npos) << TCHAR_TO_UTF8(*Error);
		// A record the host cannot read stays as it was.
		if (!Before.empty())
		{
			EXPECT_EQ(Contents(Case.Folder / "host-run.json"), Before);
		}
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
	{
		TSharedPtr<FHostRunRecord> Next = FHostRunRecord::Open(Dir, Error);
		ASSERT_TRUE(Next.IsValid()) << TCHAR_TO_UTF8(*Error);
		ASSERT_EQ(Next->GetLeftRuns().Num(), 1);
		EXPECT_EQ(Next->GetLeftRuns()[0].ProjectId, TEXT("P1"));
		EXPECT_EQ(Next->GetLeftRuns()[0].SequenceGuid, TEXT("G1"));
		ASSERT_TRUE(Next->Note({TEXT("S2"), FString(), FString()}, Error));
		EXPECT_EQ(Sessions(Next->GetLeftRuns()), "s1") << "this run is no earlier run";
	}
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
