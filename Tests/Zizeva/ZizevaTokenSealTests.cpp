/*
 * Seals and unseals byte strings through ZizevaTokenSeal, then inspects what that leaves behind:
 * the key file, its modes, the bytes on disk and the log. The fixture points XDG_CONFIG_HOME into
 * a temporary folder, and KeyDir and KeyFile follow the folder chosen last, so switching folders
 * is how a test plays another user or starts without a key. A test seals first to get a key, since
 * unsealing makes none, and only then damages the blob or the key storage. Outputs are prefilled
 * with marker bytes where a refused call must leave them untouched.
 */
#include <gtest/gtest.h>

#include "CoreMinimal.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInStringPrinters.h"
#include "ZizevaTestPump.h"
#include "ZizevaTokenSeal.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
	namespace fs = std::filesystem;

	std::string Utf8(const FString& Text)
	{
		// The converted text is a temporary that ends with this statement, so it is copied into
		// the returned string.
		return TCHAR_TO_UTF8(*Text);
	}

	TArray<uint8> Bytes(const std::string& Text)
	{
		return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), (int32)Text.size());
	}

	bool Contains(const TArray<uint8>& Haystack, const std::string& Needle)
	{
		// Built with an explicit length, so zero bytes in a blob don't end the search early. An
		// empty Needle would match everything.
		const std::string Text(reinterpret_cast<const char*>(Haystack.GetData()), (size_t)Haystack.Num());
		return Text.find(Needle) != std::string::npos;
	}

	std::string ReadFile(const fs::path& Path)
	{
		// A file that cannot be opened reads as an empty string, not as an error.
		std::ifstream Stream(Path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}

	int ModeOf(const fs::path& Path)
	{
		struct stat Info;
		// lstat reports a link's own mode instead of its target's. The mask drops the file type,
		// and -1 for a missing path equals no real mode.
		return lstat(Path.c_str(), &Info) == 0 ? (int)(Info.st_mode & 07777) : -1;
	}

	/** Every regular file below Root whose bytes contain Needle. */
	std::vector<fs::path> FilesContaining(const fs::path& Root, const std::string& Needle)
	{
		std::vector<fs::path> Found;
		// The iterator doesn't descend through folder links, and it throws if Root doesn't exist.
		for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root))
		{
			if (Entry.is_regular_file() && ReadFile(Entry.path()).find(Needle) != std::string::npos)
			{
				Found.push_back(Entry.path());
			}
		}
		return Found;
	}

	/** Points the user's settings folder ($XDG_CONFIG_HOME) into a temporary folder; the real home is never touched. */
	class ZizevaTokenSealTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			if (const char* Old = std::getenv("XDG_CONFIG_HOME"))
			{
				// Copied, because the setenv that follows may invalidate the pointer from getenv.
				OldConfigHome = Old;
			}
			UseConfigHome("config");
		}

		void TearDown() override
		{
			if (OldConfigHome)
			{
				setenv("XDG_CONFIG_HOME", OldConfigHome->c_str(), 1);
			}
			else
			{
				unsetenv("XDG_CONFIG_HOME");
			}
		}

		/** Makes Temp/<Name> the settings folder (not created here). */
		void UseConfigHome(const std::string& Name)
		{
			// KeyDir and KeyFile derive from this member, so it and the variable must change
			// together, or the checks would look in a folder the seal code doesn't use.
			ConfigHome = Root() / Name;
			setenv("XDG_CONFIG_HOME", ConfigHome.c_str(), 1);
		}

		fs::path Root() const { return fs::path(Utf8(Temp.GetPath())); }
		fs::path KeyDir() const { return ConfigHome / "zizeva-seal"; }
		fs::path KeyFile() const { return KeyDir() / "seal.key"; }

		// GoogleTest builds a new fixture object for each test, so no key carries over between
		// tests.
		ZizevaTest::FTempDir Temp;
		fs::path ConfigHome;
		// Unset means the variable did not exist, which TearDown restores by removing it rather
		// than setting it to an empty value.
		std::optional<std::string> OldConfigHome;
	};
}

TEST_F(ZizevaTokenSealTest, MakesAPrivateKeyAndRoundTripsWithoutPlainText)
{
	ASSERT_FALSE(fs::exists(ConfigHome)) << "the settings folder is made on first use";
	EXPECT_EQ(Utf8(ZizevaTokenSeal::KeyDirectory()), KeyDir().string());

	const std::string Token = "ory_rt_Xq3lP0c9vTz8_uYw-1bN4mKd7sR2eHfJ.aGQ5LZ0oT3n8Vw";
	TArray<uint8> Blob;
	ASSERT_TRUE(ZizevaTokenSeal::Seal(Bytes(Token), Blob));

	EXPECT_EQ(ModeOf(KeyDir()), 0700);
	EXPECT_EQ(ModeOf(KeyFile()), 0600);
	EXPECT_EQ(fs::file_size(KeyFile()), 32u);
	EXPECT_EQ(std::distance(fs::directory_iterator(KeyDir()), fs::directory_iterator()), 1) << "no temporary file is left";
	const std::string Key = ReadFile(KeyFile());

	// The length is needed: without it the string would stop at the first zero byte and hold only
	// "a".
	const std::string WithNul("a\0b\0", 4);
	const std::string Cases[] = {
		"",
		"x",
		Token,
		"Z\xC3\xBCrich \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC",
		WithNul,
		std::string(10000, 'r'),
	};
	for (const std::string& Plain : Cases)
	{
		SCOPED_TRACE(Plain.substr(0, 16));
		TArray<uint8> First;
		TArray<uint8> Second;
		ASSERT_TRUE(ZizevaTokenSeal::Seal(Bytes(Plain), First));
		ASSERT_TRUE(ZizevaTokenSeal::Seal(Bytes(Plain), Second));
		EXPECT_NE(First, Second) << "every seal takes a fresh nonce";
		// Shorter texts are skipped: an empty needle is found in any blob, a single byte can turn
		// up by chance, and size() - 4 would wrap around.
		if (Plain.size() >= 4)
		{
			EXPECT_FALSE(Contains(First, Plain.substr(0, 4)));
			EXPECT_FALSE(Contains(First, Plain.substr(Plain.size() - 4)));
		}
		EXPECT_FALSE(Contains(First, Key)) << "the key never travels with the blob";

		// The stale byte shows that Unseal replaces the output rather than appending to it, even
		// when the plain text is empty.
		TArray<uint8> Opened = {0xAA};
		ASSERT_TRUE(ZizevaTokenSeal::Unseal(First, Opened));
		EXPECT_EQ(Opened, Bytes(Plain));
		ASSERT_TRUE(ZizevaTokenSeal::Unseal(Second, Opened));
		EXPECT_EQ(Opened, Bytes(Plain));
	}

	EXPECT_EQ(ReadFile(KeyFile()), Key) << "the key is made once and then reused";
	EXPECT_TRUE(FilesContaining(Root(), Token.substr(0, 12)).empty());
}

TEST_F(ZizevaTokenSealTest, RefusesDamagedBlobsAndLeavesTheOutputAlone)
{
	TArray<uint8> Blob;
	ASSERT_TRUE(ZizevaTokenSeal::Seal(Bytes("refresh-token-value"), Blob));
	const int32 Size = Blob.Num();

	struct FCase
	{
		const char* Name;
		std::function<void(TArray<uint8>&)> Damage;
	};
	// The offsets follow a layout of version byte, 12-byte nonce, ciphertext and 16-byte tag. The
	// 19-byte text gives 48 bytes with ciphertext at 13 to 31, so Size - 17 is 31. With no
	// ciphertext, 1 + 12 + 16 leaves 29.
	const FCase Cases[] = {
		{"version byte", [](TArray<uint8>& B) { B[0] ^= 0x01; }},
		{"nonce", [](TArray<uint8>& B) { B[1] ^= 0x80; }},
		{"first ciphertext byte", [](TArray<uint8>& B) { B[13] ^= 0x01; }},
		{"last ciphertext byte", [Size](TArray<uint8>& B) { B[Size - 17] ^= 0x01; }},
		{"tag", [Size](TArray<uint8>& B) { B[Size - 1] ^= 0x01; }},
		{"one byte short", [](TArray<uint8>& B) { B.Pop(); }},
		{"one byte more", [](TArray<uint8>& B) { B.Add(0); }},
		{"only the header", [](TArray<uint8>& B) { B.SetNum(29); }},
		{"shorter than the header", [](TArray<uint8>& B) { B.SetNum(10); }},
		{"empty", [](TArray<uint8>& B) { B.Reset(); }},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case damages its own copy, so changes don't add up and Blob stays intact for the
		// last check.
		TArray<uint8> Damaged = Blob;
		Case.Damage(Damaged);
		TArray<uint8> Opened = {0xAA, 0xBB};
		EXPECT_FALSE(ZizevaTokenSeal::Unseal(Damaged, Opened));
		EXPECT_EQ(Opened, TArray<uint8>({0xAA, 0xBB}));
	}

	TArray<uint8> Opened;
	EXPECT_TRUE(ZizevaTokenSeal::Unseal(Blob, Opened)) << "the intact blob still opens";
}

TEST_F(ZizevaTokenSealTest, ABlobOpensOnlyUnderTheKeyThatSealedIt)
{
	TArray<uint8> Blob;
	ASSERT_TRUE(ZizevaTokenSeal::Seal(Bytes("token of user A"), Blob));
	TArray<uint8> Opened;

	// Another user's settings folder without a key: nothing opens, and no key is made by trying.
	UseConfigHome("other");
	EXPECT_FALSE(ZizevaTokenSeal::Unseal(Blob, Opened));
	EXPECT_FALSE(fs::exists(KeyDir()));

	// With a key of its own, still nothing opens.
	TArray<uint8> OtherBlob;
	ASSERT_TRUE(ZizevaTokenSeal::Seal(Bytes("token of user B"), OtherBlob));
	EXPECT_FALSE(ZizevaTokenSeal::Unseal(Blob, Opened));

	UseConfigHome("config");
	// Opening again in the first folder shows that the earlier refusals came from the key, not
	// from a spoiled blob.
	ASSERT_TRUE(ZizevaTokenSeal::Unseal(Blob, Opened));
	EXPECT_EQ(Opened, Bytes("token of user A"));
	EXPECT_FALSE(ZizevaTokenSeal::Unseal(OtherBlob, Opened));

	// A lost key is replaced by a new one on the next seal; old blobs then stay closed.
	fs::remove(KeyFile());
	// This would succeed if a key from earlier calls were still used from memory, so it also
	// checks that the file is consulted.
	EXPECT_FALSE(ZizevaTokenSeal::Unseal(Blob, Opened));
	ASSERT_TRUE(ZizevaTokenSeal::Seal(Bytes("new token"), OtherBlob));
	EXPECT_FALSE(ZizevaTokenSeal::Unseal(Blob, Opened));
	EXPECT_TRUE(ZizevaTokenSeal::Unseal(OtherBlob, Opened));
}

TEST_F(ZizevaTokenSealTest, RefusesAKeyThatIsNotPrivateAndNeverFallsBackToPlainText)
{
	const std::string Token = "secret-refresh-token-7f3a";
	struct FCase
	{
		const char* Name;
		/** Changes the key storage of a settings folder that holds a valid key. */
		std::function<void(const fs::path& Dir, const fs::path& Key)> Break;
		/** Whether the key file must stay exactly as it was. */
		bool bKeyKept;
	};
	// Rows with false move or delete the key, which leaves no original file in place to compare.
	const FCase Cases[] = {
		{"key file readable by others (0644)", [](const fs::path&, const fs::path& Key) { chmod(Key.c_str(), 0644); }, true},
		{"key file readable by the group (0640)", [](const fs::path&, const fs::path& Key) { chmod(Key.c_str(), 0640); }, true},
		{"key folder open to others (0755)", [](const fs::path& Dir, const fs::path&) { chmod(Dir.c_str(), 0755); }, true},
		{"key file damaged", [](const fs::path&, const fs::path& Key) { fs::resize_file(Key, 16); }, true},
		{"key file is a link to a private file",
			[](const fs::path& Dir, const fs::path& Key)
			{
				// A rename keeps the private mode, so the link itself is the only thing left to
				// refuse.
				fs::rename(Key, Dir / "elsewhere");
				fs::create_symlink(Dir / "elsewhere", Key);
			},
			false},
		{"key folder is a link to a private folder with the key",
			[](const fs::path& Dir, const fs::path&)
			{
				fs::rename(Dir, Dir.parent_path() / "real");
				fs::create_directory_symlink(Dir.parent_path() / "real", Dir);
			},
			false},
		{"key folder is a link to an empty private folder",
			[](const fs::path& Dir, const fs::path&)
			{
				fs::remove_all(Dir);
				fs::create_directory(Dir.parent_path() / "empty");
				// Set explicitly, because the mode of a new folder depends on the umask and the
				// row must not be refused for that instead.
				chmod((Dir.parent_path() / "empty").c_str(), 0700);
				fs::create_directory_symlink(Dir.parent_path() / "empty", Dir);
			},
			false},
		{"key folder is a file",
			[](const fs::path& Dir, const fs::path&)
			{
				fs::remove_all(Dir);
				std::ofstream(Dir) << "not a folder";
			},
			false},
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A new folder for each row (case0, case1 and so on) gives it a valid key, untouched by
		// the damage of earlier rows.
		UseConfigHome("case" + std::to_string(Index++));
		TArray<uint8> Blob;
		ASSERT_TRUE(ZizevaTokenSeal::Seal(Bytes(Token), Blob));
		Case.Break(KeyDir(), KeyFile());
		// Read after the damage, since a row may itself change the content: the cut key has 16
		// bytes here and must still have them after the refusals.
		const std::string KeyAfterBreak = Case.bKeyKept ? ReadFile(KeyFile()) : std::string();

		// Capture starts after the successful seal, so a warning found below comes from the
		// refused calls.
		FStandInLogCapture Log;
		TArray<uint8> Sealed = {0x01};
		EXPECT_FALSE(ZizevaTokenSeal::Seal(Bytes(Token), Sealed));
		EXPECT_EQ(Sealed, TArray<uint8>({0x01})) << "a failed seal hands nothing back";
		TArray<uint8> Opened = {0x02};
		EXPECT_FALSE(ZizevaTokenSeal::Unseal(Blob, Opened));
		EXPECT_EQ(Opened, TArray<uint8>({0x02}));
		Log.Stop();

		if (Case.bKeyKept)
		{
			EXPECT_EQ(ReadFile(KeyFile()), KeyAfterBreak) << "a refused key is not rewritten";
		}
		// Only the row that links to the empty folder creates this path; in the others the check
		// holds trivially.
		EXPECT_FALSE(fs::exists(ConfigHome / "empty" / "seal.key")) << "no key is made through a link";
		EXPECT_TRUE(FilesContaining(Root(), Token).empty());

		bool bWarned = false;
		for (const FStandInLogLine& Line : Log.GetLines())
		{
			EXPECT_EQ(Utf8(Line.Text).find(Token), std::string::npos) << "the token is never logged";
			// One warning naming the key folder is enough, from either call, while the token check
			// above applies to every line.
			bWarned |= Line.Verbosity == ELogVerbosity::Warning && Utf8(Line.Text).find(KeyDir().string()) != std::string::npos;
		}
		EXPECT_TRUE(bWarned) << "the refusal is logged with the key's place";
	}
}
