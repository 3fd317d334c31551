// Path helpers, the file manager and whole-file reads and writes with their encodings.
#include "PlatformTestSupport.h"

#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "StandIn/StandInFileManager.h"
#include "StandIn/StandInPlatform.h"

#include <gtest/gtest.h>

using namespace PlatformTest;

TEST(Paths, SplitsJoinsAndNormalisesLikeTheEngine)
{
	struct FCase
	{
		FString Actual;
		const char* Expected;
	};
	const FCase Cases[] = {
		{FPaths::Combine(TEXT("a"), TEXT("b"), TEXT("c.txt")), "a/b/c.txt"},
		{FPaths::Combine(TEXT("a/"), TEXT("b")), "a/b"},
		{FPaths::Combine(TEXT("a"), TEXT("/b")), "a/b"},
		{FPaths::Combine(TEXT("a"), TEXT("")), "a/"},
		{FPaths::Combine(TEXT(""), TEXT("b")), "b"},
		{FPaths::Combine(FString(TEXT("/root")), FStringView(TEXT("x")), TEXT("y")), "/root/x/y"},
		{FPaths::GetPath(TEXT("/a/b/c.txt")), "/a/b"},
		{FPaths::GetPath(TEXT("c.txt")), ""},
		{FPaths::GetCleanFilename(TEXT("/a/b/c.txt")), "c.txt"},
		{FPaths::GetCleanFilename(TEXT("a\\b\\c.txt")), "c.txt"},
		{FPaths::GetBaseFilename(TEXT("/a/b/c.tar.gz")), "c.tar"},
		{FPaths::GetBaseFilename(TEXT("/a/b.d/c"), false), "/a/b.d/c"},
		{FPaths::GetBaseFilename(TEXT("/a/b/c.txt"), false), "/a/b/c"},
		{FPaths::GetExtension(TEXT("/a/b/c.txt")), "txt"},
		{FPaths::GetExtension(TEXT("/a/b/c.txt"), true), ".txt"},
		{FPaths::GetExtension(TEXT("/a/b.d/c")), ""},
		{FPaths::SetExtension(TEXT("/a/c.txt"), TEXT("json")), "/a/c.json"},
		{FPaths::SetExtension(TEXT("/a/c"), TEXT(".json")), "/a/c.json"},
		{FPaths::SetExtension(TEXT("/a.d/c"), TEXT("json")), "/a.d/c.json"},
		{FPaths::ChangeExtension(TEXT("/a/c.txt"), TEXT("json")), "/a/c.json"},
		{FPaths::ChangeExtension(TEXT("/a/c"), TEXT("json")), "/a/c"},
		{FPaths::ConvertRelativePathToFull(TEXT("/base/dir"), TEXT("../other/./f.txt")), "/base/other/f.txt"},
		{FPaths::ConvertRelativePathToFull(TEXT("/base"), TEXT("/abs/x")), "/abs/x"},
		{FPaths::ConvertRelativePathToFull(TEXT("/base"), TEXT("C:\\win\\path")), "C:/win/path"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(U8(Case.Actual), Case.Expected);
	}

	struct FCollapseCase
	{
		const TCHAR* In;
		bool bOk;
		const char* Out;
	};
	const FCollapseCase Collapses[] = {
		{TEXT("a/b/../c"), true, "a/c"},
		{TEXT("/a/b/../../c"), true, "/c"},
		{TEXT("a/./b/."), true, "a/b/"},
		{TEXT("./a"), true, "a"},
		{TEXT("a/b/"), true, "a/b/"},
		{TEXT("a/b/.."), true, "a/"},
		{TEXT("a/.."), true, ""},
		{TEXT("/a/.."), true, "/"},
		{TEXT("a.b/c"), true, "a.b/c"},
		{TEXT("../a"), false, "../a"},
		{TEXT("a/../.."), false, "a/../.."},
		{TEXT("/.."), false, "/.."},
		{TEXT("C:/.."), false, "C:/.."},
	};
	for (const FCollapseCase& Case : Collapses)
	{
		FString Path(Case.In);
		EXPECT_EQ(FPaths::CollapseRelativeDirectories(Path), Case.bOk) << FString(Case.In);
		if (Case.bOk)
		{
			EXPECT_EQ(U8(Path), Case.Out) << FString(Case.In);
		}
	}

	struct FFlagCase
	{
		const TCHAR* Path;
		bool bRelative;
	};
	const FFlagCase Flags[] = {{TEXT("a/b"), true}, {TEXT("./a"), true}, {TEXT("/a"), false}, {TEXT("\\a"), false}, {TEXT("C:/a"), false}, {TEXT(""), true}};
	for (const FFlagCase& Case : Flags)
	{
		EXPECT_EQ(FPaths::IsRelative(Case.Path), Case.bRelative) << FString(Case.Path);
	}

	FString File(TEXT("a\\b\\c.txt"));
	FPaths::NormalizeFilename(File);
	EXPECT_EQ(U8(File), "a/b/c.txt");
	struct FDirCase
	{
		const TCHAR* In;
		const char* Out;
	};
	const FDirCase Dirs[] = {{TEXT("a\\b\\"), "a/b"}, {TEXT("/a/b/"), "/a/b"}, {TEXT("/"), "/"}, {TEXT("C:/"), "C:/"}, {TEXT("a"), "a"}};
	for (const FDirCase& Case : Dirs)
	{
		FString Dir(Case.In);
		FPaths::NormalizeDirectoryName(Dir);
		EXPECT_EQ(U8(Dir), Case.Out) << FString(Case.In);
	}
}

TEST(Paths, ProjectFoldersAndIniNamesFollowTheProjectDir)
{
	FTempDir Temp;
	const FString Previous = FPaths::ProjectDir();
	FStandInPlatform::SetProjectDir(Temp.Path() + TEXT("/Project/../Project"));
	const std::string Root = U8(Temp.Path()) + "/Project/";
	EXPECT_EQ(U8(FPaths::ProjectDir()), Root);
	EXPECT_EQ(U8(FPaths::ProjectSavedDir()), Root + "Saved/");
	EXPECT_EQ(U8(FPaths::ProjectConfigDir()), Root + "Config/");
	EXPECT_EQ(U8(FPaths::ProjectPluginsDir()), Root + "Plugins/");
	EXPECT_EQ(U8(GEditorPerProjectIni), Root + "Saved/Config/LinuxEditor/EditorPerProjectUserSettings.ini");
	EXPECT_EQ(U8(GGameIni), Root + "Saved/Config/LinuxEditor/Game.ini");
	FStandInPlatform::SetProjectDir(Previous);

	const FString Home = FPlatformMisc::GetEnvironmentVariable(TEXT("HOME"));
	const FString Xdg = FPlatformMisc::GetEnvironmentVariable(TEXT("XDG_CONFIG_HOME"));
	FPlatformMisc::SetEnvironmentVar(TEXT("XDG_CONFIG_HOME"), TEXT("/custom/config"));
	EXPECT_EQ(U8(FString(FPlatformProcess::UserSettingsDir())), "/custom/config/");
	FPlatformMisc::SetEnvironmentVar(TEXT("XDG_CONFIG_HOME"), TEXT(""));
	EXPECT_EQ(U8(FPlatformMisc::GetEnvironmentVariable(TEXT("XDG_CONFIG_HOME"))), "");
	FPlatformMisc::SetEnvironmentVar(TEXT("HOME"), TEXT("/home/someone"));
	EXPECT_EQ(U8(FString(FPlatformProcess::UserSettingsDir())), "/home/someone/.config/");
	EXPECT_EQ(U8(FString(FPlatformProcess::UserDir())), "/home/someone/Documents/");
	FPlatformMisc::SetEnvironmentVar(TEXT("HOME"), *Home);
	FPlatformMisc::SetEnvironmentVar(TEXT("XDG_CONFIG_HOME"), *Xdg);
}

TEST(FileManager, CreatesMovesCopiesFindsAndDeletes)
{
	FTempDir Temp;
	IFileManager& Files = IFileManager::Get();
	const FString Deep = Temp.File(TEXT("one/two/three"));
	EXPECT_FALSE(Files.MakeDirectory(*Deep, false)) << "parents missing";
	EXPECT_TRUE(Files.MakeDirectory(*Deep, true));
	EXPECT_TRUE(Files.DirectoryExists(*Deep));
	EXPECT_FALSE(Files.FileExists(*Deep));

	const FString A = Temp.File(TEXT("one/a.json"));
	const FString B = Temp.File(TEXT("one/b.JSON"));
	const FString C = Temp.File(TEXT("one/c.txt"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("alpha"), *A));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("bravo!"), *B));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("charlie"), *C));
	EXPECT_EQ(Files.FileSize(*B), 6);
	EXPECT_EQ(Files.FileSize(*Temp.File(TEXT("missing"))), -1);
	EXPECT_LE((FDateTime::UtcNow() - Files.GetTimeStamp(*A)).GetTotalSeconds(), 60.0);
	EXPECT_EQ(Files.GetTimeStamp(*Temp.File(TEXT("missing"))), FDateTime::MinValue());

	TArray<FString> Found;
	Files.FindFiles(Found, *Temp.File(TEXT("one/*.json")), true, false);
	EXPECT_EQ(Found, (TArray<FString>{TEXT("a.json"), TEXT("b.JSON")})) << "wildcards ignore case";
	Found.Empty();
	Files.FindFiles(Found, *Temp.File(TEXT("one")), TEXT("txt"));
	EXPECT_EQ(Found, (TArray<FString>{TEXT("c.txt")}));
	Found.Empty();
	Files.FindFiles(Found, *Temp.File(TEXT("one/*")), false, true);
	EXPECT_EQ(Found, (TArray<FString>{TEXT("two")}));
	Files.FindFilesRecursive(Found, *Temp.Path(), TEXT("*"), false, true);
	EXPECT_EQ(Found.Num(), 3) << "one, one/two, one/two/three";

	int32 Visited = 0;
	Files.IterateDirectoryRecursively(*Temp.Path(), [&Visited](const TCHAR*, bool) { ++Visited; return true; });
	EXPECT_EQ(Visited, 6);

	// Move replaces by default; Copy can refuse to.
	EXPECT_TRUE(Files.Move(*B, *A));
	EXPECT_FALSE(Files.FileExists(*A));
	FString Moved;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Moved, *B));
	EXPECT_EQ(U8(Moved), "alpha");
	EXPECT_FALSE(Files.Move(*C, *B, false));
	EXPECT_EQ(Files.Copy(*C, *B, false), (uint32)COPY_Fail);
	EXPECT_EQ(Files.Copy(*Temp.File(TEXT("new/dir/copy.txt")), *B), (uint32)COPY_OK);
	EXPECT_TRUE(Files.FileExists(*Temp.File(TEXT("new/dir/copy.txt"))));

	EXPECT_TRUE(Files.Delete(*C));
	EXPECT_TRUE(Files.Delete(*C)) << "a missing file is already deleted";
	EXPECT_FALSE(Files.Delete(*C, true));
	EXPECT_FALSE(Files.DeleteDirectory(*Temp.File(TEXT("one")))) << "not empty";
	EXPECT_TRUE(Files.DeleteDirectory(*Temp.File(TEXT("one")), true, true));
	EXPECT_FALSE(Files.DirectoryExists(*Temp.File(TEXT("one"))));
}

TEST(FileManager, AReplacingMoveDeletesTheDestinationFirstAndAFailedMoveLeavesNone)
{
	FTempDir Temp;
	IFileManager& Files = IFileManager::Get();
	const FString From = Temp.File(TEXT("new.json"));
	const FString To = Temp.File(TEXT("old.json"));
	struct FCase
	{
		const char* Name;
		bool bReplace;
		int32 Failures;
		int32 After;
		bool bMoved;
		bool bOldKept;
	};
	const FCase Cases[] = {
		{"replace", true, 0, 0, true, false},
		{"no replace over a file", false, 0, 0, false, true},
		{"replace whose move fails: the old file is already gone", true, 1, 0, false, false},
		{"move without replace that fails", false, 1, 0, false, true},
		{"the failure waits for the moves before it", true, 1, 1, false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("new"), *From));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("old"), *To));
		if (Case.After > 0)
		{
			// A move that passes first, as many as After say.
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("x"), *Temp.File(TEXT("x"))));
		}
		FStandInFileManager::FailNextMoves(Case.Failures, Case.After);
		if (Case.After > 0)
		{
			EXPECT_TRUE(Files.Move(*Temp.File(TEXT("y")), *Temp.File(TEXT("x"))));
		}
		EXPECT_EQ(Files.Move(*To, *From, Case.bReplace, false, false, true), Case.bMoved);
		FStandInFileManager::FailNextMoves(0);
		FString Text;
		const bool bRead = FFileHelper::LoadFileToString(Text, *To);
		EXPECT_EQ(bRead, Case.bMoved || Case.bOldKept);
		EXPECT_EQ(U8(Text), Case.bMoved ? "new" : (Case.bOldKept ? "old" : ""));
		EXPECT_EQ(Files.FileExists(*From), !Case.bMoved) << "a failed move leaves its source";
		Files.Delete(*From);
		Files.Delete(*To);
	}
	// A folder is never replaced, and a missing source moves nothing.
	ASSERT_TRUE(Files.MakeDirectory(*Temp.File(TEXT("folder/inner")), true));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("new"), *From));
	EXPECT_FALSE(Files.Move(*Temp.File(TEXT("folder")), *From));
	EXPECT_TRUE(Files.DirectoryExists(*Temp.File(TEXT("folder/inner"))));
	EXPECT_FALSE(Files.Move(*To, *Temp.File(TEXT("missing"))));
}

TEST(FileHelper, WritesEachEncodingAndReadsEveryFormBack)
{
	FTempDir Temp;
	using EEncoding = FFileHelper::EEncodingOptions;
	struct FCase
	{
		const TCHAR* Text;
		EEncoding Encoding;
		std::string Bytes;
		const char* ReadBack;
	};
	const FCase Cases[] = {
		{TEXT("abc"), EEncoding::AutoDetect, "abc", "abc"},
		{TEXT("h\u00e9"), EEncoding::AutoDetect, std::string("\xFF\xFE" "h\0\xE9\0", 6), "h\xC3\xA9"},
		{TEXT("h\u00e9"), EEncoding::ForceUTF8, "\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
		{TEXT("h\u00e9"), EEncoding::ForceUTF8WithoutBOM, "h\xC3\xA9", "h\xC3\xA9"},
		{TEXT("h\u00e9"), EEncoding::ForceAnsi, "h?", "h?"},
		{TEXT("ab"), EEncoding::ForceUnicode, std::string("\xFF\xFE" "a\0b\0", 6), "ab"},
		{TEXT("\U0001F600"), EEncoding::ForceUTF8WithoutBOM, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
		{TEXT(""), EEncoding::AutoDetect, "", ""},
	};
	for (const FCase& Case : Cases)
	{
		const FString Path = Temp.File(TEXT("sub/text.txt"));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text, *Path, Case.Encoding)) << Case.ReadBack;
		EXPECT_EQ(ReadBytes(Path), Case.Bytes) << Case.ReadBack;
		FString Loaded;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Path));
		EXPECT_EQ(U8(Loaded), Case.ReadBack);
	}

	// UTF-16 in big-endian order with its mark, and bad UTF-8.
	const FString Path = Temp.File(TEXT("other.txt"));
	WriteBytes(Path, std::string("\xFE\xFF\0h\0\xE9", 6));
	FString Loaded;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Path));
	EXPECT_EQ(U8(Loaded), "h\xC3\xA9");
	WriteBytes(Path, "a\xFF" "b");
	ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Path));
	EXPECT_EQ(U8(Loaded), "a\xEF\xBF\xBD" "b");

	// Lines, with any line end; a final line end adds no empty line.
	WriteBytes(Path, "one\r\ntwo\n\nthree\rfour\n");
	TArray<FString> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *Path));
	EXPECT_EQ(Lines, (TArray<FString>{TEXT("one"), TEXT("two"), TEXT(""), TEXT("three"), TEXT("four")}));

	// Bytes, appending, and what a failed read leaves behind.
	TArray<uint8> Data = {1, 2, 3};
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Data, *Path));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Data, *Path, &IFileManager::Get(), FILEWRITE_Append));
	TArray<uint8> Read;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Read, *Path));
	EXPECT_EQ(Read, (TArray<uint8>{1, 2, 3, 1, 2, 3}));
	EXPECT_FALSE(FFileHelper::SaveArrayToFile(Data, *Path, &IFileManager::Get(), FILEWRITE_NoReplaceExisting));

	FString Kept(TEXT("kept"));
	EXPECT_FALSE(FFileHelper::LoadFileToString(Kept, *Temp.File(TEXT("missing.txt"))));
	EXPECT_EQ(U8(Kept), "kept");
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Read, *Temp.File(TEXT("missing.bin")), FILEREAD_Silent));
	EXPECT_EQ(Read.Num(), 6);
	EXPECT_FALSE(FFileHelper::LoadFileToString(Kept, *Temp.Path())) << "a folder is not a file";
}
