// How state files are replaced: in one step through the platform's own rename and, for a platform without one,
// through the file manager without its delete-then-move replace. A replace that fails keeps the old text and says
// why; the temporary files a crash left behind go at the next save; Windows gets every name in its extended-length
// form, which is built (and tested) here on Linux.
#include "ZizevaStatePaths.h"
#include "ZizevaStatePathsInternal.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "StandIn/StandInFileManager.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	namespace Internal = ZizevaStatePaths::Internal;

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

	/** Dates the last write of what is at Path (a link itself, not its target) AgeSeconds back. */
	void Age(const FString& Path, double AgeSeconds)
	{
		const timespec When{time(nullptr) - static_cast<time_t>(AgeSeconds), 0};
		const timespec Times[2] = {When, When};
		ASSERT_EQ(utimensat(AT_FDCWD, TCHAR_TO_UTF8(*Path), Times, AT_SYMLINK_NOFOLLOW), 0);
	}

	/** Writes Text to Path and dates its last write AgeSeconds back. */
	void WriteAged(const FString& Path, const char* Text, double AgeSeconds)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(UTF8_TO_TCHAR(Text), *Path));
		Age(Path, AgeSeconds);
	}

	/**
	 * A file at the end of a chain of folders below Dir whose whole path is longer than the system takes a path
	 * (PATH_MAX). The chain is made, read and removed through descriptors, one folder at a time.
	 */
	class FDeepFile
	{
	public:
		FDeepFile(const FString& Dir, const char* InName, const char* Text)
			: Name(InName)
		{
			Path = TCHAR_TO_UTF8(*Dir);
			Path.pop_back();
			Folders.push_back(open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
			while (Path.size() <= PATH_MAX + 100 && Folders.back() >= 0)
			{
				mkdirat(Folders.back(), Part.c_str(), 0700);
				Folders.push_back(openat(Folders.back(), Part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
				Path += "/" + Part;
			}
			const int File = openat(Folders.back(), Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
			bMade = File >= 0 && write(File, Text, std::char_traits<char>::length(Text)) >= 0;
			if (File >= 0)
			{
				close(File);
			}
			Path += "/" + Name;
		}

		~FDeepFile()
		{
			for (const std::string& Entry : Names())
			{
				unlinkat(Folders.back(), Entry.c_str(), 0);
			}
			for (size_t Index = Folders.size() - 1; Index > 0; --Index)
			{
				close(Folders[Index]);
				unlinkat(Folders[Index - 1], Part.c_str(), AT_REMOVEDIR);
			}
			close(Folders[0]);
		}

		bool IsMade() const { return bMade && Path.size() > PATH_MAX; }
		FString GetPath() const { return UTF8_TO_TCHAR(Path.c_str()); }

		std::string Read() const
		{
			const int File = openat(Folders.back(), Name.c_str(), O_RDONLY | O_CLOEXEC);
			char Buffer[256] = {};
			const ssize_t Got = File >= 0 ? read(File, Buffer, sizeof(Buffer) - 1) : -1;
			if (File >= 0)
			{
				close(File);
			}
			return Got >= 0 ? std::string(Buffer, static_cast<size_t>(Got)) : std::string("<no file>");
		}

		/** The names in the deepest folder. */
		std::vector<std::string> Names() const
		{
			std::vector<std::string> Found;
			DIR* Listing = fdopendir(dup(Folders.back()));
			while (const dirent* Entry = Listing ? readdir(Listing) : nullptr)
			{
				if (std::string(Entry->d_name) != "." && std::string(Entry->d_name) != "..")
				{
					Found.push_back(Entry->d_name);
				}
			}
			if (Listing)
			{
				closedir(Listing);
			}
			return Found;
		}

	private:
		const std::string Part = std::string(200, 'd');
		std::string Name;
		std::string Path;
		std::vector<int> Folders;
		bool bMade = false;
	};
}

TEST(ZizevaStateFileReplace, AFailedReplaceKeepsTheOldTextAndSaysWhy)
{
	enum class EFault
	{
		// The new text does not fit: the temporary file cannot be written whole.
		WriteCutShort,
		// A folder stands where the file is: the rename cannot put the new one there.
		FolderInTheWay,
		// A file stands where a folder of the path must be made.
		FileInTheWay,
	};
	struct FCase
	{
		const char* Name;
		EFault Fault;
		const TCHAR* FileName;
		const char* Reason;
	};
	const FCase Cases[] = {
		{"the text cannot be written whole", EFault::WriteCutShort, TEXT("plugin-state.json"), ": File too large (errno 27)"},
		{"a folder stands in the file's place", EFault::FolderInTheWay, TEXT("auth.json"), " over it: Is a directory (errno 21)"},
		{"a file stands in a folder's place", EFault::FileInTheWay, TEXT("plain/sync-pending.json"), "plain: File exists (errno 17)"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ZizevaTest::FTempDir Dir;
		const FString Path = Dir.File(Case.FileName);
		// What is there before the replace, and stays.
		const FString Kept = Case.Fault == EFault::FileInTheWay ? Dir.File(TEXT("plain")) : Path;
		if (Case.Fault == EFault::FolderInTheWay)
		{
			ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(Path + TEXT("/inner")), true));
		}
		else
		{
			ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"old\": true}"), *Kept));
		}
		const std::string Before = FilesIn(Dir.GetPath());
		const int ModeBefore = ModeOf(Kept);
		bool bSaved = true;
		FString Why;
		if (Case.Fault == EFault::WriteCutShort)
		{
			ZizevaTest::FScopedFileSizeLimit Limit(4);
			ASSERT_TRUE(Limit.IsSet());
			bSaved = ZizevaStatePaths::SaveStringAtomically(TEXT("{\"new\": \"a longer text than the limit\"}"), Path, Why);
		}
		else
		{
			bSaved = ZizevaStatePaths::SaveStringAtomically(TEXT("{\"new\": true}"), Path, Why);
		}
		EXPECT_FALSE(bSaved);
		EXPECT_TRUE(Why.EndsWith(UTF8_TO_TCHAR(Case.Reason))) << Str(Why);
		if (Case.Fault != EFault::FolderInTheWay)
		{
			EXPECT_EQ(ReadText(Kept), "{\"old\": true}");
		}
		EXPECT_EQ(ModeOf(Kept), ModeBefore);
		EXPECT_EQ(FilesIn(Dir.GetPath()), Before) << "no temporary file is left behind";
	}
	// The step that failed is named, with the temporary file it was working on.
	ZizevaTest::FTempDir Dir;
	FString Why;
	{
		ZizevaTest::FScopedFileSizeLimit Limit(4);
		ASSERT_TRUE(Limit.IsSet());
		EXPECT_FALSE(ZizevaStatePaths::SaveStringAtomically(TEXT("more than four bytes"), Dir.File(TEXT("plugin-state.json")), Why));
	}
	EXPECT_TRUE(Why.StartsWith(TEXT("cannot write the temporary file plugin-state.json."))) << Str(Why);
	EXPECT_TRUE(Internal::IsTemporaryNameFor(Why.Mid(32, 30), TEXT("plugin-state.json"), true)) << Str(Why);
}

TEST(ZizevaStateFileReplace, APathLongerThanTheSystemTakesIsRefusedAndTheOldFileStays)
{
	ZizevaTest::FTempDir Dir;
	FDeepFile Deep(Dir.GetPath(), "auth.json", "{\"old\": true}");
	ASSERT_TRUE(Deep.IsMade());
	FString Why;
	EXPECT_FALSE(ZizevaStatePaths::SaveStringAtomically(TEXT("{\"new\": true}"), Deep.GetPath(), Why));
	EXPECT_TRUE(Why.StartsWith(TEXT("cannot make the folder "))) << Str(Why);
	EXPECT_TRUE(Why.EndsWith(TEXT(": File name too long (errno 36)"))) << Str(Why);
	EXPECT_EQ(Deep.Read(), "{\"old\": true}");
	EXPECT_EQ(Deep.Names(), std::vector<std::string>({"auth.json"}));
}

TEST(ZizevaStateFileReplace, ThroughTheFileManagerAFailedMoveKeepsTheOldText)
{
	struct FCase
	{
		const char* Name;
		bool bOldFile;
		int32 Failures;
		int32 After;
		const char* Reason;
	};
	const FCase Cases[] = {
		{"no failure", true, 0, 0, ""},
		{"the old file cannot step aside", true, 1, 0, "the file manager cannot move the old file aside"},
		{"the new file cannot take its place: the old one comes back", true, 1, 1, "the file manager cannot move the new file in"},
		{"no old file, and the new one cannot be moved in", false, 1, 0, "the file manager cannot move the new file in"},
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
		FString Why;
		const bool bSaved = ZizevaStatePaths::SaveArrayWithFileManager(Bytes("new markers"), Path, Why);
		FStandInFileManager::FailNextMoves(0);
		const bool bExpectSaved = *Case.Reason == '\0';
		EXPECT_EQ(bSaved, bExpectSaved);
		EXPECT_EQ(Str(Why), Case.Reason);
		EXPECT_EQ(ReadText(Path), bExpectSaved ? "new markers" : (Case.bOldFile ? "old markers" : "<no file>"));
		EXPECT_EQ(FilesIn(Dir.GetPath()), bExpectSaved || Case.bOldFile ? "sync-pending.json" : "") << "nothing else stays";
	}
}

TEST(ZizevaStateFileReplace, ThePlatformRenameReplacesWhereTheFileManagersMovesFail)
{
	ZizevaTest::FTempDir Dir;
	const mode_t OldMask = umask(022);
	FStandInFileManager::FailNextMoves(100);
	const FString State = Dir.File(TEXT("auth.json"));
	const FString Picture = Dir.File(TEXT("pictures/capture.png"));
	FString Why;
	const bool bStateSaved = ZizevaStatePaths::SaveStringAtomically(TEXT("old"), State, Why) && ZizevaStatePaths::SaveStringAtomically(TEXT("new"), State, Why);
	const bool bPictureSaved = ZizevaStatePaths::SaveArrayAtomically(Bytes("old"), Picture, false, Why) && ZizevaStatePaths::SaveArrayAtomically(Bytes("new"), Picture, false, Why);
	FStandInFileManager::FailNextMoves(0);
	umask(OldMask);
	EXPECT_TRUE(bStateSaved);
	EXPECT_TRUE(bPictureSaved);
	EXPECT_TRUE(Why.IsEmpty()) << Str(Why);
	EXPECT_EQ(ReadText(State), "new");
	EXPECT_EQ(ReadText(Picture), "new");
	EXPECT_EQ(ModeOf(State), 0600) << "a state file is the user's alone";
	EXPECT_EQ(ModeOf(Picture), 0644) << "another file gets the mode a new file gets";
	EXPECT_EQ(ModeOf(Dir.File(TEXT("pictures"))), 0755);
	EXPECT_EQ(FilesIn(Dir.GetPath()), "auth.json");
	EXPECT_EQ(FilesIn(Dir.File(TEXT("pictures/"))), "capture.png");
}

TEST(ZizevaStateFileReplace, ALongNameGetsATemporaryNameThatFitsAndIsKnownAgain)
{
	const FString Accented = FString::ChrN(130, TEXT('\u00e9')) + TEXT(".json");
	// A pair of UTF-16 units (one character, four UTF-8 bytes) where the cut falls.
	const FString Paired = FString::ChrN(241, TEXT('p')) + TEXT("\U0001F3AC.json");
	struct FCase
	{
		const char* Name;
		FString FileName;
		bool bCountUtf8;
		int32 StemLength;
	};
	const FCase Cases[] = {
		{"a short name stays whole", TEXT("plugin-state.json"), true, 17},
		{"a name that just leaves room", FString::ChrN(242, TEXT('n')), true, 242},
		{"a name one longer is cut by one", FString::ChrN(243, TEXT('n')), true, 242},
		{"a name of the longest length", FString::ChrN(255, TEXT('n')), false, 242},
		{"a name of 300 characters", FString::ChrN(296, TEXT('n')) + TEXT(".png"), false, 242},
		{"UTF-8 bytes count on Linux", Accented, true, 121},
		{"UTF-16 units count on Windows", Accented, false, 135},
		{"a pair is never cut in half (UTF-16)", Paired, false, 241},
		{"a pair is never cut in half (UTF-8)", Paired, true, 241},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Name = Internal::TemporaryName(Case.FileName, 0x0123abcdu, Case.bCountUtf8);
		EXPECT_EQ(Str(Name), Str(Case.FileName.Left(Case.StemLength) + TEXT(".0123abcd.tmp")));
		const int32 Length = Case.bCountUtf8 ? FTCHARToUTF8(*Name, Name.Len()).Length() : Name.Len();
		EXPECT_LE(Length, Internal::MaxNameLength);
		EXPECT_TRUE(Internal::IsTemporaryNameFor(Name, Case.FileName, Case.bCountUtf8));
		EXPECT_TRUE(Internal::IsTemporaryNameFor(Name.ToUpper(), Case.FileName, Case.bCountUtf8)) << "letter case aside";
	}

	// What a replace of "sync-pending.json" may have left, and what it never makes.
	struct FCandidate
	{
		const TCHAR* Name;
		bool bOurs;
	};
	const FCandidate Candidates[] = {
		{TEXT("sync-pending.json.89abcdef.tmp"), true},
		{TEXT("sync-pending.json.0123456789abcdef0123456789ABCDEF.tmp"), true},
		{TEXT("sync-pending.json"), false},
		{TEXT("sync-pending.json.tmp"), false},
		{TEXT("sync-pending.json.89abcde.tmp"), false},
		{TEXT("sync-pending.json.89abcdefa.tmp"), false},
		{TEXT("sync-pending.json.89abcdeg.tmp"), false},
		{TEXT("sync-pending.json.89abcdef.tmp.bak"), false},
		{TEXT("sync-pending.json.89abcdef.txt"), false},
		{TEXT("sync-pending.jsonx89abcdef.tmp"), false},
		{TEXT("plugin-state.json.89abcdef.tmp"), false},
		{TEXT("old-sync-pending.json.89abcdef.tmp"), false},
	};
	for (const FCandidate& Candidate : Candidates)
	{
		EXPECT_EQ(Internal::IsTemporaryNameFor(Candidate.Name, TEXT("sync-pending.json"), true), Candidate.bOurs) << Str(Candidate.Name);
	}
}

TEST(ZizevaStateFileReplace, WindowsGetsEveryPathInTheExtendedLengthForm)
{
	// Deep folders of 250 to 300 characters, as a deep -ZizevaStateDir or a script's capture path give them.
	const FString Deep = TEXT("Users/Ann Lee/Shows/") + FString::ChrN(120, TEXT('s')) + TEXT("/") + FString::ChrN(110, TEXT('t'));
	const FString DeepBack = Deep.Replace(TEXT("/"), TEXT("\\"));
	const FString Name = FString::ChrN(40, TEXT('n')) + TEXT(".json");
	struct FCase
	{
		const char* What;
		FString Path;
		FString Extended;
	};
	const FCase Cases[] = {
		{"a drive path", TEXT("C:/") + Deep + TEXT("/auth.json"), TEXT("\\\\?\\C:\\") + DeepBack + TEXT("\\auth.json")},
		{"backslashes and a lower-case drive", TEXT("d:\\") + DeepBack + TEXT("\\") + Name, TEXT("\\\\?\\d:\\") + DeepBack + TEXT("\\") + Name},
		{"a share", TEXT("//render-01/previs/") + Deep + TEXT("/capture.png"), TEXT("\\\\?\\UNC\\render-01\\previs\\") + DeepBack + TEXT("\\capture.png")},
		{"a share in backslashes", TEXT("\\\\render-01\\previs\\") + DeepBack, TEXT("\\\\?\\UNC\\render-01\\previs\\") + DeepBack},
		{"separators, \".\" and \"..\" resolved", TEXT("C:/") + Deep + TEXT("//./extra/../x/") + TEXT("/auth.json"),
			TEXT("\\\\?\\C:\\") + DeepBack + TEXT("\\x\\auth.json")},
		{"\"..\" at the top stays at the top, as in a plain path", TEXT("C:/../../") + Deep, TEXT("\\\\?\\C:\\") + DeepBack},
		{"\"..\" at a share stays at the share", TEXT("//render-01/previs/../../") + Deep, TEXT("\\\\?\\UNC\\render-01\\previs\\") + DeepBack},
		{"a path in the extended form stays as it is", TEXT("\\\\?\\C:\\") + DeepBack + TEXT("\\.\\a"), TEXT("\\\\?\\C:\\") + DeepBack + TEXT("\\.\\a")},
		// The engine's path functions give "\\?\" and "\\.\" paths with forward slashes.
		{"the engine's form of an extended path", TEXT("//?/C:/") + Deep + TEXT("/auth.json"), TEXT("\\\\?\\C:\\") + DeepBack + TEXT("\\auth.json")},
		{"the engine's form of an extended share path", TEXT("//?/UNC/render-01/previs/") + Deep, TEXT("\\\\?\\UNC\\render-01\\previs\\") + DeepBack},
		{"the engine's form of a device path", TEXT("//./C:/") + Deep, TEXT("\\\\.\\C:\\") + DeepBack},
		{"an extended path with a name joined on with \"/\"", TEXT("\\\\?\\C:\\") + DeepBack + TEXT("/auth.json"), TEXT("\\\\?\\C:\\") + DeepBack + TEXT("\\auth.json")},
		{"a relative path gets backslashes only", TEXT("Saved/") + Deep, TEXT("Saved\\") + DeepBack},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		EXPECT_GE(Case.Path.Len(), 250);
		EXPECT_LE(Case.Path.Len(), 300);
		FString Extended;
		FString Why;
		EXPECT_TRUE(Internal::WindowsExtendedPath(Case.Path, Extended, Why)) << Str(Why);
		EXPECT_EQ(Str(Extended), Str(Case.Extended));
		EXPECT_TRUE(Why.IsEmpty());
	}

	// The temporary file beside a target of 280 characters: its name fits, and the whole path takes the same form.
	const FString Target = TEXT("C:/") + Deep + TEXT("/") + FString::ChrN(280 - Deep.Len() - 4 - 5, TEXT('n')) + TEXT(".json");
	ASSERT_EQ(Target.Len(), 280);
	const FString TempName = Internal::TemporaryName(FPaths::GetCleanFilename(Target), 0xfeedbeefu, false);
	FString Extended;
	FString Why;
	ASSERT_TRUE(Internal::WindowsExtendedPath(FPaths::GetPath(Target) + TEXT("/") + TempName, Extended, Why)) << Str(Why);
	EXPECT_EQ(Str(Extended), Str(TEXT("\\\\?\\C:\\") + DeepBack + TEXT("\\") + FPaths::GetCleanFilename(Target) + TEXT(".feedbeef.tmp")));
	EXPECT_EQ(Extended.Len(), 4 + 280 + 13);
}

TEST(ZizevaStateFileReplace, WindowsRefusesANameThatAPlainPathWouldOpenAsAnotherFile)
{
	// A plain path loses a name's last dots and spaces and opens a device for a device name; the extended form
	// would write a file that no plain path of the same name reads.
	struct FRefused
	{
		FString Path;
		const char* Name;
		const char* Kind;
	};
	const char* const Trailing = "ends in a dot or a space";
	const char* const Device = "is a Windows device name";
	const FRefused Refused[] = {
		{TEXT("C:/dir./file.json"), "dir.", Trailing},
		{TEXT("C:\\dir\\file. "), "file. ", Trailing},
		{TEXT("C:/Users/Ann/auth.json "), "auth.json ", Trailing},
		{TEXT("C:/Users/Ann/..."), "...", Trailing},
		{TEXT("//render-01/previs/shots ./x.png"), "shots .", Trailing},
		{TEXT("C:/Users/Ann/con"), "con", Device},
		{TEXT("C:/Users/Ann/CON.json"), "CON.json", Device},
		{TEXT("C:/Users/Ann/nul.tar.gz"), "nul.tar.gz", Device},
		{TEXT("C:/Users/Ann/Aux"), "Aux", Device},
		{TEXT("C:/Users/Ann/prn.txt"), "prn.txt", Device},
		{TEXT("C:/nul/auth.json"), "nul", Device},
		{TEXT("C:/Users/Ann/COM1"), "COM1", Device},
		{TEXT("C:/x/COM0"), "COM0", Device},
		{TEXT("C:/Users/Ann/lpt0.json"), "lpt0.json", Device},
		{TEXT("C:/Users/Ann/com9.log"), "com9.log", Device},
		{TEXT("C:/Users/Ann/LPT1.json"), "LPT1.json", Device},
		{TEXT("C:/Users/Ann/lpt9"), "lpt9", Device},
		{TEXT("C:/Users/Ann/COM\u00B9"), "COM\u00B9", Device},
		{TEXT("C:/Users/Ann/com\u00B2.json"), "com\u00B2.json", Device},
		{TEXT("C:/Users/Ann/LPT\u00B3"), "LPT\u00B3", Device},
		{TEXT("\\\\render-01\\previs\\lpt\u00B9.txt"), "lpt\u00B9.txt", Device},
	};
	for (const FRefused& Case : Refused)
	{
		SCOPED_TRACE(Str(Case.Path));
		FString Extended = TEXT("kept");
		FString Why;
		EXPECT_FALSE(Internal::WindowsExtendedPath(Case.Path, Extended, Why));
		EXPECT_EQ(Str(Why).rfind(std::string("the name \"") + Case.Name + "\" " + Case.Kind, 0), 0u) << Str(Why);
		EXPECT_EQ(Str(Extended), "kept") << "nothing is built from it";
	}

	// Names a plain path opens as they are, and names in a path that is already in the extended form, which names
	// exactly the file it is written with.
	struct FKept
	{
		FString Path;
		FString Extended;
	};
	const FKept Kept[] = {
		{TEXT("C:/Users/Ann/console.json"), TEXT("\\\\?\\C:\\Users\\Ann\\console.json")},
		{TEXT("C:/Users/Ann/con-notes.txt"), TEXT("\\\\?\\C:\\Users\\Ann\\con-notes.txt")},
		{TEXT("C:/Users/Ann/.nul"), TEXT("\\\\?\\C:\\Users\\Ann\\.nul")},
		{TEXT("C:/Users/Ann/com10.json"), TEXT("\\\\?\\C:\\Users\\Ann\\com10.json")},
		{TEXT("C:/Users/Ann/COM.json"), TEXT("\\\\?\\C:\\Users\\Ann\\COM.json")},
		{TEXT("C:/Users/Ann/lpt\u00B4"), TEXT("\\\\?\\C:\\Users\\Ann\\lpt\u00B4")},
		{TEXT("C:/Users/Ann/sync.pending.json"), TEXT("\\\\?\\C:\\Users\\Ann\\sync.pending.json")},
		{TEXT("C:/Users/Ann/.zizeva/auth.json"), TEXT("\\\\?\\C:\\Users\\Ann\\.zizeva\\auth.json")},
		// A name that ".." takes away again is never opened.
		{TEXT("C:/Users/con/../Ann/x/./"), TEXT("\\\\?\\C:\\Users\\Ann\\x")},
		{TEXT("\\\\?\\C:\\dir.\\con"), TEXT("\\\\?\\C:\\dir.\\con")},
		{TEXT("//?/C:/dir./file. "), TEXT("\\\\?\\C:\\dir.\\file. ")},
	};
	for (const FKept& Case : Kept)
	{
		SCOPED_TRACE(Str(Case.Path));
		FString Extended;
		FString Why;
		EXPECT_TRUE(Internal::WindowsExtendedPath(Case.Path, Extended, Why)) << Str(Why);
		EXPECT_EQ(Str(Extended), Str(Case.Extended));
	}
}

TEST(ZizevaStateFileReplace, APathTooLongEvenForTheExtendedFormIsRefusedWithItsReason)
{
	const FString Folder = TEXT("C:/") + FString::ChrN(200, TEXT('f'));
	FString Longest = Folder;
	while (Longest.Len() + 201 < Internal::MaxExtendedPathLength - 4)
	{
		Longest += TEXT("/") + FString::ChrN(200, TEXT('f'));
	}
	Longest += TEXT("/") + FString::ChrN(Internal::MaxExtendedPathLength - 4 - Longest.Len() - 1, TEXT('n'));
	ASSERT_EQ(Longest.Len() + 4, Internal::MaxExtendedPathLength);
	FString Extended = TEXT("kept");
	FString Why;
	EXPECT_TRUE(Internal::WindowsExtendedPath(Longest, Extended, Why)) << "the longest path Windows takes";
	EXPECT_EQ(Extended.Len(), Internal::MaxExtendedPathLength);

	Extended = TEXT("kept");
	EXPECT_FALSE(Internal::WindowsExtendedPath(Longest + TEXT("n"), Extended, Why));
	EXPECT_EQ(Str(Why), "the path is 32768 characters long, more than the 32767 a Windows path may have");
	EXPECT_EQ(Str(Extended), "kept") << "nothing is built from it";
}

TEST(ZizevaStateFileReplace, TheNextSaveRemovesTheTemporaryFilesACrashLeftAndNothingElse)
{
	ZizevaTest::FTempDir Dir;
	const double Old = Internal::LeftoverAgeSeconds + 60.0;
	const FString State = Dir.File(TEXT("sync-pending.json"));
	WriteAged(State, "{\"old\": true}", Old);
	const char* const Removed[] = {"sync-pending.json.0123abcd.tmp", "SYNC-PENDING.JSON.0123ABCE.TMP", "sync-pending.json.0123456789abcdef0123456789abcdef.tmp"};
	const char* const Kept[] = {"plugin-state.json.0123abcd.tmp", "sync-pending.json.tmp", "sync-pending.json.0123abcd.tmp.bak", "notes.txt"};
	for (const char* Name : Removed)
	{
		WriteAged(Dir.File(UTF8_TO_TCHAR(Name)), "half a file", Old);
	}
	for (const char* Name : Kept)
	{
		WriteAged(Dir.File(UTF8_TO_TCHAR(Name)), "someone else's", Old);
	}
	// A replace in another process may be writing this one now.
	WriteAged(Dir.File(TEXT("sync-pending.json.89abcdef.tmp")), "being written", Internal::LeftoverAgeSeconds - 60.0);
	// Ours by name, but no file: a folder and a link stay.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Dir.File(TEXT("sync-pending.json.fedcba98.tmp"))));
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*Dir.File(TEXT("notes.txt"))), TCHAR_TO_UTF8(*Dir.File(TEXT("sync-pending.json.fedcba99.tmp")))), 0);
	Age(Dir.File(TEXT("sync-pending.json.fedcba98.tmp")), Old);
	Age(Dir.File(TEXT("sync-pending.json.fedcba99.tmp")), Old);

	FString Why;
	ASSERT_TRUE(ZizevaStatePaths::SaveStringAtomically(TEXT("{\"new\": true}"), State, Why)) << Str(Why);
	EXPECT_EQ(ReadText(State), "{\"new\": true}");
	EXPECT_EQ(FilesIn(Dir.GetPath()), "notes.txt plugin-state.json.0123abcd.tmp sync-pending.json sync-pending.json.0123abcd.tmp.bak "
		"sync-pending.json.89abcdef.tmp sync-pending.json.fedcba99.tmp sync-pending.json.tmp");
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*Dir.File(TEXT("sync-pending.json.fedcba98.tmp"))));
	EXPECT_EQ(ReadText(Dir.File(TEXT("notes.txt"))), "someone else's") << "a link's target is untouched";
}

TEST(ZizevaStateFileReplace, TheFoldersHolderRemovesEveryTemporaryOfTheFileHoweverRecentAndNothingElse)
{
	ZizevaTest::FTempDir Dir;
	const FString State = Dir.File(TEXT("sync-pending.json"));
	WriteAged(State, "{\"kept\": true}", 0.0);
	// A stopped run's temporaries of this file, one written a moment ago, in both of its name forms.
	const char* const Removed[] = {"sync-pending.json.0123abcd.tmp", "SYNC-PENDING.JSON.0123ABCE.TMP", "sync-pending.json.0123456789abcdef0123456789abcdef.tmp"};
	const char* const Kept[] = {"plugin-state.json.0123abcd.tmp", "auth.json.0123abcd.tmp", "sync-pending.json.tmp", "sync-pending.json.0123abcd.tmp.bak",
		"sync-pending.json.0123abcg.tmp", "notes.tmp"};
	for (const char* Name : Removed)
	{
		WriteAged(Dir.File(UTF8_TO_TCHAR(Name)), "half a file", 0.0);
	}
	for (const char* Name : Kept)
	{
		WriteAged(Dir.File(UTF8_TO_TCHAR(Name)), "someone else's", 0.0);
	}
	// Ours by name, but no file: a folder and a link stay.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Dir.File(TEXT("sync-pending.json.fedcba98.tmp"))));
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*Dir.File(TEXT("notes.tmp"))), TCHAR_TO_UTF8(*Dir.File(TEXT("sync-pending.json.fedcba99.tmp")))), 0);

	EXPECT_EQ(ZizevaStatePaths::RemoveTemporariesOf(State), 3);
	EXPECT_EQ(FilesIn(Dir.GetPath()), "auth.json.0123abcd.tmp notes.tmp plugin-state.json.0123abcd.tmp sync-pending.json sync-pending.json.0123abcd.tmp.bak "
		"sync-pending.json.0123abcg.tmp sync-pending.json.fedcba99.tmp sync-pending.json.tmp");
	EXPECT_EQ(ReadText(State), "{\"kept\": true}") << "the file itself stays";
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*Dir.File(TEXT("sync-pending.json.fedcba98.tmp"))));
	EXPECT_EQ(ZizevaStatePaths::RemoveTemporariesOf(State), 0);
	EXPECT_EQ(ZizevaStatePaths::RemoveTemporariesOf(Dir.File(TEXT("missing/sync-pending.json"))), 0) << "a folder that is not there";
}
