// How state files are replaced: in one step through the platform's own rename and, for a platform without one,
// through the file manager without its delete-then-move replace. A replace that fails keeps the old text.
#include "ZizevaStatePaths.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/StandInFileManager.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace
{
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	std::string ReadText(const FString& Path)
	{
		FString Text;
		return FFileHelper::LoadFileToString(Text, *Path) ? Str(Text) : std::string("<no file>");
	}

	/** The names of the files in Dir (a path with a trailing slash), sorted. */
	std::string FilesIn(const FString& Dir)
	{
		TArray<FString> Files;
		IFileManager::Get().FindFiles(Files, *(Dir + TEXT("*")), true, false);
		Files.Sort();
		std::string Names;
		for (const FString& Name : Files)
		{
			Names += (Names.empty() ? "" : " ") + Str(Name);
		}
		return Names;
	}

	TArray<uint8> Bytes(const char* Text)
	{
		return TArray<uint8>(reinterpret_cast<const uint8*>(Text), static_cast<int32>(std::char_traits<char>::length(Text)));
	}

	int ModeOf(const FString& Path)
	{
		struct stat Info;
		return stat(TCHAR_TO_UTF8(*Path), &Info) == 0 ? int(Info.st_mode & 0777) : -1;
	}
}

TEST(ZizevaStateFileReplace, AFailedReplaceKeepsTheOldTextAndLeavesNoTemporary)
{
	enum class EFault
	{
		// "<name>.<guid>.tmp" is longer than a file name may be, while the name itself is not.
		TemporaryNameTooLong,
		// The new text does not fit: the temporary file cannot be written whole.
		WriteCutShort,
	};
	struct FCase
	{
		const char* Name;
		EFault Fault;
		const TCHAR* FileName;
	};
	const FString LongName = FString::ChrN(230, TEXT('s')) + TEXT(".json");
	const FCase Cases[] = {
		{"the temporary file cannot be made", EFault::TemporaryNameTooLong, *LongName},
		{"the text cannot be written whole", EFault::WriteCutShort, TEXT("plugin-state.json")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ZizevaTest::FTempDir Dir;
		const FString Path = Dir.File(Case.FileName);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"old\": true}"), *Path));
		const std::string Before = FilesIn(Dir.GetPath());
		const int ModeBefore = ModeOf(Path);
		bool bSaved = true;
		if (Case.Fault == EFault::WriteCutShort)
		{
			ZizevaTest::FScopedFileSizeLimit Limit(4);
			ASSERT_TRUE(Limit.IsSet());
			bSaved = ZizevaStatePaths::SaveStringAtomically(TEXT("{\"new\": \"a longer text than the limit\"}"), Path);
		}
		else
		{
			bSaved = ZizevaStatePaths::SaveStringAtomically(TEXT("{\"new\": true}"), Path);
		}
		EXPECT_FALSE(bSaved);
		EXPECT_EQ(ReadText(Path), "{\"old\": true}");
		EXPECT_EQ(ModeOf(Path), ModeBefore);
		EXPECT_EQ(FilesIn(Dir.GetPath()), Before) << "no temporary file is left behind";
	}
}

TEST(ZizevaStateFileReplace, ThroughTheFileManagerAFailedMoveKeepsTheOldText)
{
	struct FCase
	{
		const char* Name;
		bool bOldFile;
		int32 Failures;
		int32 After;
		bool bSaved;
	};
	const FCase Cases[] = {
		{"no failure", true, 0, 0, true},
		{"the old file cannot step aside", true, 1, 0, false},
		{"the new file cannot take its place: the old one comes back", true, 1, 1, false},
		{"no old file, and the new one cannot be moved in", false, 1, 0, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ZizevaTest::FTempDir Dir;
		const FString Path = Dir.File(TEXT("sync-pending.json"));
		if (Case.bOldFile)
		{
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("old markers"), *Path));
		}
		FStandInFileManager::FailNextMoves(Case.Failures, Case.After);
		const bool bSaved = ZizevaStatePaths::SaveArrayWithFileManager(Bytes("new markers"), Path);
		FStandInFileManager::FailNextMoves(0);
		EXPECT_EQ(bSaved, Case.bSaved);
		EXPECT_EQ(ReadText(Path), Case.bSaved ? "new markers" : (Case.bOldFile ? "old markers" : "<no file>"));
		EXPECT_EQ(FilesIn(Dir.GetPath()), Case.bSaved || Case.bOldFile ? "sync-pending.json" : "") << "nothing else stays";
	}
}

TEST(ZizevaStateFileReplace, ThePlatformRenameReplacesWhereTheFileManagersMovesFail)
{
	ZizevaTest::FTempDir Dir;
	const mode_t OldMask = umask(022);
	FStandInFileManager::FailNextMoves(100);
	const FString State = Dir.File(TEXT("auth.json"));
	const FString Picture = Dir.File(TEXT("pictures/capture.png"));
	const bool bStateSaved = ZizevaStatePaths::SaveStringAtomically(TEXT("old"), State) && ZizevaStatePaths::SaveStringAtomically(TEXT("new"), State);
	const bool bPictureSaved = ZizevaStatePaths::SaveArrayAtomically(Bytes("old"), Picture, false) && ZizevaStatePaths::SaveArrayAtomically(Bytes("new"), Picture, false);
	FStandInFileManager::FailNextMoves(0);
	umask(OldMask);
	EXPECT_TRUE(bStateSaved);
	EXPECT_TRUE(bPictureSaved);
	EXPECT_EQ(ReadText(State), "new");
	EXPECT_EQ(ReadText(Picture), "new");
	EXPECT_EQ(ModeOf(State), 0600) << "a state file is the user's alone";
	EXPECT_EQ(ModeOf(Picture), 0644) << "another file gets the mode a new file gets";
	EXPECT_EQ(ModeOf(Dir.File(TEXT("pictures"))), 0755);
	EXPECT_EQ(FilesIn(Dir.GetPath()), "auth.json");
	EXPECT_EQ(FilesIn(Dir.File(TEXT("pictures/"))), "capture.png");
}
