// The paths the host is given, read as the system reads them: a ".." after a symbolic link goes up from where the
// link leads, as ls and mkdir -p go, in the full path the host makes of a path and in the folders it takes by it.
#include <gtest/gtest.h>

#include "HostFolders.h"
#include "HostPicturesFolder.h"
#include "HostRunRecord.h"
#include "HostTestFolders.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
	namespace fs = std::filesystem;
	using HostTest::ToFString;

	/**
	 * A folder R holding deep/x, the link L to deep/x, the file a-file, the link loop to itself, the link slanted
	 * to a folder whose name holds a backslash, and the links to nothing D (a full path) and Near (a relative one).
	 * Its path is canonical, so that the paths the system names compare as text.
	 */
	class HostFoldersTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Root = fs::canonical(HostTest::MakeTempDir("zizeva-host-folders"));
			fs::create_directories(Root / "deep" / "x");
			fs::create_symlink(Root / "deep" / "x", Root / "L");
			std::ofstream(Root / "a-file") << "x";
			fs::create_symlink(Root / "loop", Root / "loop");
			fs::create_directories(Root / "we\\ird" / "x");
			fs::create_symlink(Root / "we\\ird", Root / "slanted");
			fs::create_symlink(Root / "nowhere" / "y", Root / "D");
			fs::create_symlink("not-there", Root / "Near");
		}

		void TearDown() override
		{
			std::error_code Ignored;
			fs::remove_all(Root, Ignored);
		}

		std::string Full(const std::string& Given, FHostFolders::EUse Use, FString& OutError) const
		{
			return TCHAR_TO_UTF8(*FHostFolders::FullPath(ToFString(Root), UTF8_TO_TCHAR(Given.c_str()), Use, OutError));
		}

		/** Text with {R} replaced by Root. */
		std::string WithRoot(const char* Text) const
		{
			FString Replaced = UTF8_TO_TCHAR(Text);
			Replaced.ReplaceInline(TEXT("{R}"), *ToFString(Root));
			return TCHAR_TO_UTF8(*Replaced);
		}

		fs::path Root;
	};
}

TEST_F(HostFoldersTest, FullPathsAreWhatTheSystemNames)
{
	struct FCase
	{
		const char* Given;
		/** Below Root. */
		const char* Named;
		/** For a path the run reads, where that differs: the system's reason for not following it. */
		const char* NotRead;
	};
	const FCase Cases[] = {
		{"L/../pics", "deep/pics", nullptr},
		{"L/../seq.json", "deep/seq.json", nullptr},
		{"L/..", "deep", nullptr},
		{"./L/./../pics/", "deep/pics/", nullptr},
		// A ".." through a folder not made yet is folded as mkdir -p makes the path; cat cannot go up from it.
		{"L/../L/../pics", "deep/pics", "the system cannot follow {R}/L/../L/..: No such file or directory"},
		{"missing/../pics", "pics", "the system cannot follow {R}/missing/..: No such file or directory"},
		{"L/../missing/../pics", "deep/pics", "the system cannot follow {R}/L/../missing/..: No such file or directory"},
		// Back out of a folder not made yet, the system goes on from where it is.
		{"missing/../L/../pics", "deep/pics", "the system cannot follow {R}/missing/../L/..: No such file or directory"},
		{"missing/x/../../L/../pics", "deep/pics", "the system cannot follow {R}/missing/x/../../L/..: No such file or directory"},
		{"missing/x/../../seq.json", "seq.json", "the system cannot follow {R}/missing/x/../..: No such file or directory"},
		// Without a "..", a link stays as it is named, and what is missing is for the run's own use of the path to find.
		{"L", "L", nullptr},
		{"L/pics", "L/pics", nullptr},
		{"missing/seq.json", "missing/seq.json", nullptr},
	};
	for (const FCase& Case : Cases)
	{
		for (const FHostFolders::EUse Use : {FHostFolders::EUse::Make, FHostFolders::EUse::Read})
		{
			for (const bool bRelative : {true, false})
			{
				const std::string Given = bRelative ? std::string(Case.Given) : (Root / Case.Given).string();
				const bool bRefused = Use == FHostFolders::EUse::Read && Case.NotRead != nullptr;
				FString Error;
				EXPECT_EQ(Full(Given, Use, Error), bRefused ? std::string() : (Root / Case.Named).string()) << Given << ": " << TCHAR_TO_UTF8(*Error);
				EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), bRefused ? WithRoot(Case.NotRead) : std::string()) << Given;
			}
		}
	}
	EXPECT_FALSE(fs::exists(Root / "missing"));
}

TEST_F(HostFoldersTest, PathsTheSystemCannotFollowAreRefused)
{
	struct FCase
	{
		const char* Given;
		const char* Error;
	};
	const FCase Cases[] = {
		{"a-file/../pics", "the system cannot follow {R}/a-file/..: Not a directory"},
		{"loop/../pics", "the system cannot follow {R}/loop/..: Too many levels of symbolic links"},
		// A link to nothing is not a folder to make: ls and mkdir -p cannot go up from it either.
		{"D/../pics", "the system cannot follow {R}/D/..: No such file or directory"},
		{"Near/../seq.json", "the system cannot follow {R}/Near/..: No such file or directory"},
		{"D/x/../state", "the system cannot follow {R}/D/x/..: No such file or directory"},
		{"missing/../D/../pics", "the system cannot follow {R}/missing/../D/..: No such file or directory"},
		{"slanted/x/../pics", "{R}/slanted/x/.. leads through its links to {R}/we\\ird/pics, which the engine's path functions would read as another path (they read a '\\' as a folder separator)"},
		// A folder the user may not enter (another user's, mode 700) cannot be gone up from either, as cat and ls find.
		{"closed/../pics", "the system cannot follow {R}/closed/..: Permission denied"},
		{"Shut/../seq.json", "the system cannot follow {R}/Shut/..: Permission denied"},
		{"L/../../closed/../pics", "the system cannot follow {R}/L/../../closed/..: Permission denied"},
	};
	fs::create_directory(Root / "closed");
	fs::permissions(Root / "closed", fs::perms::none);
	fs::create_symlink(Root / "closed", Root / "Shut");
	{
		// Root is refused by the modes as another user is.
		const HostTest::FFileModesHeld Held;
		for (const FCase& Case : Cases)
		{
			for (const FHostFolders::EUse Use : {FHostFolders::EUse::Make, FHostFolders::EUse::Read})
			{
				FString Error;
				EXPECT_EQ(Full(Case.Given, Use, Error), "") << Case.Given;
				EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), WithRoot(Case.Error)) << Case.Given;
			}
		}
	}
	fs::permissions(Root / "closed", fs::perms::owner_all);
	EXPECT_FALSE(fs::exists(Root / "pics"));
}

// The pictures folder and the state folder, named through a link and "..", are made where the system names: not
// beside the link, where the folded text would put them.
TEST_F(HostFoldersTest, FoldersNamedThroughALinkAreTakenWhereTheSystemNamesThem)
{
	FString Error;
	{
		TSharedPtr<FHostPicturesFolder> Pictures = FHostPicturesFolder::Take(ToFString(Root / "L" / ".." / "pics"), Error);
		ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Pictures->GetPath())), (Root / "deep" / "pics").string());
		EXPECT_TRUE(fs::is_directory(Root / "deep" / "pics"));
		EXPECT_FALSE(fs::exists(Root / "pics"));
	}
	{
		TSharedPtr<FHostRunRecord> Record = FHostRunRecord::Open(ToFString(Root / "L" / ".." / "state"), Error);
		ASSERT_TRUE(Record.IsValid()) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(fs::exists(Root / "deep" / "state" / "host-run.lock"));
		EXPECT_FALSE(fs::exists(Root / "state"));
	}
	// A ".." the system cannot follow names no folder to make.
	EXPECT_FALSE(FHostPicturesFolder::Take(ToFString(Root / "a-file" / ".." / "pics"), Error).IsValid());
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), "cannot make the pictures folder " + (Root / "a-file" / ".." / "pics").string() + ": the system cannot follow " + (Root / "a-file" / "..").string() + ": Not a directory");
	EXPECT_FALSE(FHostRunRecord::Open(ToFString(Root / "a-file" / ".." / "state"), Error).IsValid());
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), "cannot make the state folder " + (Root / "a-file" / ".." / "state").string() + ": the system cannot follow " + (Root / "a-file" / "..").string() + ": Not a directory");
	EXPECT_FALSE(fs::exists(Root / "pics"));
	EXPECT_FALSE(fs::exists(Root / "state"));
}

// A folder the run makes its own folder in (TMPDIR) is one as ls finds it, through its links: what is there instead, or
// the system's reason it cannot be looked up, says why not.
TEST_F(HostFoldersTest, AFolderToMakeOnesOwnInIsOneAsLsFindsIt)
{
	struct FCase
	{
		const char* Path;
		const char* Why;
	};
	const FCase Cases[] = {
		{"{R}/deep", ""},
		{"{R}/L", ""},
		{"{R}/deep/x/", ""},
		{"{R}/a-file", "it is a file"},
		{"{R}/D", "it is a symbolic link to {R}/nowhere/y, which does not exist"},
		{"{R}/Near", "it is a symbolic link to not-there, which does not exist"},
		{"{R}/missing", "No such file or directory"},
		{"{R}/missing/x", "No such file or directory"},
		{"{R}/a-file/x", "Not a directory"},
		{"{R}/loop", "Too many levels of symbolic links"},
		{"/dev/null", "it is not a folder"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostFolders::WhyNoFolder(UTF8_TO_TCHAR(WithRoot(Case.Path).c_str())))), WithRoot(Case.Why)) << Case.Path;
	}
}
