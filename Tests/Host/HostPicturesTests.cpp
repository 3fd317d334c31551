// The host's pictures folder: only the pictures an earlier run wrote (its mark names them) are removed, every
// pass lands in it as a file, and the contact sheet shows each marker's own still (the latest take) with one
// column per pass, "not captured" where it lacks one, and a label under each row.
#include <gtest/gtest.h>

#include "HostContactSheet.h"
#include "HostPictures.h"
#include "HostPicturesFolder.h"
#include "HostTestFolders.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"

#include <png.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	namespace fs = std::filesystem;
	using HostTest::ToFString;

	fs::path MakeTempDir()
	{
		return HostTest::MakeTempDir("zizeva-pictures");
	}

	/** A picture of one colour, compressed by the image wrapper. */
	TArray<uint8> Solid(EImageFormat Format, int32 Width, int32 Height, FColor Color)
	{
		TArray<FColor> Pixels;
		Pixels.Init(Color, Width * Height);
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(Format);
		EXPECT_TRUE(Wrapper->SetRaw(Pixels.GetData(), int64(Pixels.Num()) * 4, Width, Height, ERGBFormat::BGRA, 8));
		const TArray64<uint8> Compressed = Wrapper->GetCompressed(Format == EImageFormat::JPEG ? 95 : 0);
		TArray<uint8> Bytes;
		Bytes.Append(Compressed.GetData(), int32(Compressed.Num()));
		return Bytes;
	}

	/** A PNG decoded with libpng to R, G, B, A rows. */
	struct FDecodedPng
	{
		int Width = 0;
		int Height = 0;
		std::vector<uint8> Rgba;

		FColor At(int X, int Y) const
		{
			const uint8* P = &Rgba[(size_t(Y) * Width + X) * 4];
			return FColor(P[0], P[1], P[2], P[3]);
		}
	};

	bool ReadPng(const fs::path& File, FDecodedPng& Out)
	{
		png_image Image = {};
		Image.version = PNG_IMAGE_VERSION;
		if (!png_image_begin_read_from_file(&Image, File.string().c_str()))
		{
			return false;
		}
		Image.format = PNG_FORMAT_RGBA;
		Out.Width = int(Image.width);
		Out.Height = int(Image.height);
		Out.Rgba.resize(PNG_IMAGE_SIZE(Image));
		return png_image_finish_read(&Image, nullptr, Out.Rgba.data(), 0, nullptr) != 0;
	}

	const FColor Red(230, 20, 20, 255);
	const FColor Green(20, 200, 40, 255);
	const FColor Blue(20, 40, 230, 255);

	bool Near(FColor A, FColor B, int Tolerance = 6)
	{
		return FMath::Abs(int(A.R) - int(B.R)) <= Tolerance && FMath::Abs(int(A.G) - int(B.G)) <= Tolerance && FMath::Abs(int(A.B) - int(B.B)) <= Tolerance;
	}

	std::string Describe(FColor Color)
	{
		return std::to_string(Color.R) + "," + std::to_string(Color.G) + "," + std::to_string(Color.B);
	}

	std::string Contents(const fs::path& File)
	{
		std::ifstream Stream(File, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}

	/** Pixels brighter than the background in the band. */
	int InkIn(const FDecodedPng& Sheet, int Top, int Bottom)
	{
		int Count = 0;
		for (int Y = Top; Y < Bottom; ++Y)
		{
			for (int X = 0; X < Sheet.Width; ++X)
			{
				Count += Sheet.At(X, Y).R > 200 ? 1 : 0;
			}
		}
		return Count;
	}
}

TEST(HostPictures, RemovesOnlyThePicturesItWrote)
{
	const fs::path Root = MakeTempDir();
	fs::create_directories(Root / "empty");
	fs::create_directories(Root / "foreign");
	std::ofstream(Root / "foreign" / "notes.txt") << "keep me";
	std::ofstream(Root / "plain-file") << "x";

	// Folders of an earlier run, one with its pictures and sheet as the host left them, and the same with the
	// user's own files added beside them.
	FString Error;
	const auto EarlierRun = [&](const char* Folder)
	{
		TSharedPtr<FHostPictures> Earlier = FHostPictures::Create(ToFString(Root / Folder), Error);
		ASSERT_TRUE(Earlier.IsValid()) << TCHAR_TO_UTF8(*Error);
		FString Path;
		const FGuid Marker = FGuid::NewGuid();
		ASSERT_TRUE(Earlier->AddPass({Marker, TEXT("Old / odd name"), -5, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error));
		ASSERT_TRUE(Earlier->AddPass({Marker, TEXT("Old / odd name"), -5, true}, TEXT("object_id"), Solid(EImageFormat::JPEG, 8, 8, Red), Path, Error));
		ASSERT_TRUE(Earlier->WriteContactSheet(Path, Error)) << TCHAR_TO_UTF8(*Error);
	};
	EarlierRun("earlier");
	EarlierRun("earlier-with-notes");
	std::ofstream(Root / "earlier-with-notes" / "notes.txt") << "keep me";
	fs::create_directories(Root / "earlier-with-notes" / "sub");
	std::ofstream(Root / "earlier-with-notes" / "sub" / "keep.txt") << "keep me";
	EarlierRun("earlier-with-a-folder");
	fs::create_directories(Root / "earlier-with-a-folder" / "001-named-0-like-a-picture.png");
	// Pictures by the host's naming, but no mark: nothing says the host wrote them.
	fs::create_directories(Root / "unmarked");
	std::ofstream(Root / "unmarked" / "001-Shot-0-beauty.png") << "x";

	// Folders with a mark of the given text and files of the user's.
	const auto Marked = [&Root](const std::string& Folder, const std::string& Mark, std::initializer_list<const char*> FileNames)
	{
		fs::create_directories(Root / Folder);
		std::ofstream(Root / Folder / ".zizeva-host-pictures", std::ios::binary) << Mark;
		for (const char* File : FileNames)
		{
			std::ofstream(Root / Folder / File) << "mine";
		}
	};
	const std::string Header = "Pictures of the last Zizeva host run\n";
	// The user's pictures are named as the host might name its own; the mark does not name them.
	Marked("mark-and-user-pictures", Header, {"20240714-beach-day-1.png", "001-tax-return-2023.jpg"});
	EarlierRun("earlier-with-user-pictures");
	std::ofstream(Root / "earlier-with-user-pictures" / "20240714-beach-day-1.png") << "mine";
	// An older host's mark names nothing: what it marked is kept, as the user's would be.
	Marked("older-mark", "Pictures of the last Zizeva host run; the next run removes them, and only them.\n", {"001-Opening-0-beauty.png", "contact-sheet.png"});
	// Names are the file system's: another letter case is another file.
	Marked("other-case", Header + "001-shot-0-beauty.png\n", {"001-Shot-0-beauty.png"});
	// What the mark names but is not there is fine; a last name without its line end was being written when the
	// run stopped, so its picture never was.
	Marked("named-not-there", Header + "001-Opening-0-beauty.png\r\ncontact-sheet.png\n002-Opening-0-cl", {"contact-sheet.png"});
	// The mark is outside input: a name of it that is no file the host writes (a path, "..", anything else)
	// makes it no mark of the host's.
	std::ofstream(Root / "outside.png") << "mine";
	const std::string HostileNames[] = {"../outside.png", "..", ".", "", "sub/001-a-0-beauty.png", "/etc/passwd", "..\\001-a-0-beauty.png",
		std::string("001-a-0-beauty.png\0", 19), "001-a-0-beauty.png\x01", "./001-a-0-beauty.png", "notes.txt", "contact-sheet.png/.."};
	int32 Hostile = 0;
	for (const std::string& Name : HostileNames)
	{
		Marked("hostile-" + std::to_string(Hostile++), Header + "001-a-0-beauty.png\n" + Name + "\n", {"001-a-0-beauty.png"});
	}
	Marked("huge-mark", Header, {"001-a-0-beauty.png"});
	fs::resize_file(Root / "huge-mark" / ".zizeva-host-pictures", 17u << 20);

	struct FCase
	{
		std::string Folder;
		bool bAccepted;
		std::string ErrorPart;
	};
	std::vector<FCase> Cases = {
		{"new/nested", true, ""},
		{"empty", true, ""},
		{"earlier", true, ""},
		{"named-not-there", true, ""},
		{"foreign", false, "holds files the host did not write (notes.txt)"},
		{"plain-file", false, "is a file"},
		{"earlier-with-notes", false, "holds files the host did not write (notes.txt, sub)"},
		{"earlier-with-a-folder", false, "holds files the host did not write (001-named-0-like-a-picture.png)"},
		{"unmarked", false, "holds files the host did not write (001-Shot-0-beauty.png)"},
		{"mark-and-user-pictures", false, "holds files the host did not write (001-tax-return-2023.jpg, 20240714-beach-day-1.png); its mark names no file"},
		{"earlier-with-user-pictures", false, "holds files the host did not write (20240714-beach-day-1.png); name a new"},
		{"older-mark", false, "holds files the host did not write (001-Opening-0-beauty.png, contact-sheet.png); its mark names no file (as an older host's does), so nothing in it is removed; name a new or empty folder"},
		{"other-case", false, "holds files the host did not write (001-Shot-0-beauty.png)"},
		{"huge-mark", false, "that is not the host's (it is larger than 16777216 bytes); nothing in it is removed"},
	};
	for (int32 Index = 0; Index < Hostile; ++Index)
	{
		Cases.push_back({"hostile-" + std::to_string(Index), false, "that is not the host's (it names \""});
	}
	// Every path below the scratch folder with its size; a refused folder keeps all of it.
	const auto Listing = [&Root]()
	{
		std::vector<std::string> Out;
		for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root))
		{
			Out.push_back(Entry.path().string() + (Entry.is_regular_file() ? " " + std::to_string(Entry.file_size()) : std::string(" folder")));
		}
		std::sort(Out.begin(), Out.end());
		return Out;
	};
	// What the folder holds but its mark, with each file's contents.
	const auto Unmarked = [](const fs::path& Folder)
	{
		std::vector<std::string> Out;
		for (const fs::directory_entry& Entry : fs::is_directory(Folder) ? fs::directory_iterator(Folder) : fs::directory_iterator())
		{
			if (Entry.path().filename() != ".zizeva-host-pictures")
			{
				Out.push_back(Entry.path().filename().string() + " " + (Entry.is_regular_file() ? Contents(Entry.path()) : std::string("(not a file)")));
			}
		}
		std::sort(Out.begin(), Out.end());
		return Out;
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Folder);
		const fs::path Folder = Root / Case.Folder;
		const std::vector<std::string> Before = Listing();
		const std::vector<std::string> UnmarkedBefore = Unmarked(Folder);
		Error.Reset();
		const TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Folder), Error);
		EXPECT_EQ(Pictures.IsValid(), Case.bAccepted) << TCHAR_TO_UTF8(*Error);
		if (Case.bAccepted)
		{
			// The earlier run's files stay until the run writes its first picture; then only the folder's own mark is in
			// it, naming that picture alone.
			EXPECT_EQ(Unmarked(Folder), UnmarkedBefore);
			FString Path;
			ASSERT_TRUE(Pictures->AddPass({FGuid::NewGuid(), TEXT("New"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Green), Path, Error)) << TCHAR_TO_UTF8(*Error);
			std::vector<std::string> Entries;
			for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
			{
				Entries.push_back(Entry.path().filename().string());
			}
			std::sort(Entries.begin(), Entries.end());
			EXPECT_EQ(Entries, std::vector<std::string>({".zizeva-host-pictures", "001-New-0-beauty.png"}));
			std::ifstream Mark(Folder / ".zizeva-host-pictures");
			std::vector<std::string> Lines;
			for (std::string Line; std::getline(Mark, Line);)
			{
				Lines.push_back(Line);
			}
			EXPECT_EQ(Lines.size(), 2u);
			EXPECT_EQ(Lines.back(), "001-New-0-beauty.png");
			continue;
		}
		EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find(Case.ErrorPart), std::string::npos) << TCHAR_TO_UTF8(*Error);
		// A refused folder keeps everything, the host's own pictures and its mark included, and so does
		// everything around it.
		EXPECT_EQ(Listing(), Before);
	}
	EXPECT_TRUE(fs::is_regular_file(Root / "plain-file"));
	EXPECT_TRUE(fs::is_regular_file(Root / "outside.png"));
	EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Root / "earlier-with-notes"), fs::recursive_directory_iterator()), 7)
		<< "mark, two pictures, sheet, notes.txt, sub and sub/keep.txt";
	fs::remove_all(Root);
}

TEST(HostPictures, ItsMarkNamesEachFileBeforeItIsWritten)
{
	const fs::path Root = MakeTempDir();
	FString Error;
	TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Root / "out"), Error);
	ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
	const auto MarkedNames = [&Root]()
	{
		std::ifstream Mark(Root / "out" / ".zizeva-host-pictures");
		std::vector<std::string> Names;
		std::string Line;
		std::getline(Mark, Line);
		while (std::getline(Mark, Line))
		{
			Names.push_back(Line);
		}
		return Names;
	};
	const auto FilesIn = [&Root]()
	{
		std::vector<std::string> Names;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Root / "out"))
		{
			if (Entry.path().filename() != ".zizeva-host-pictures")
			{
				Names.push_back(Entry.path().filename().string());
			}
		}
		std::sort(Names.begin(), Names.end());
		return Names;
	};
	const FGuid Marker = FGuid::NewGuid();
	FString Path;
	ASSERT_TRUE(Pictures->AddPass({Marker, TEXT("Opening"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error));
	ASSERT_TRUE(Pictures->AddPass({Marker, TEXT("Opening"), 0, true}, TEXT("depth"), Solid(EImageFormat::JPEG, 8, 8, Red), Path, Error));
	// Bytes that are no picture are neither written nor named.
	EXPECT_FALSE(Pictures->AddPass({Marker, TEXT("Opening"), 0, true}, TEXT("clay"), TArray<uint8>({1, 2, 3}), Path, Error));
	ASSERT_TRUE(Pictures->WriteContactSheet(Path, Error)) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(Pictures->WriteContactSheet(Path, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(MarkedNames(), std::vector<std::string>({"001-Opening-0-beauty.png", "002-Opening-0-depth.jpg", "contact-sheet.png"}));
	EXPECT_EQ(FilesIn(), MarkedNames());

	// A mark that cannot take the next name: nothing is written that the mark does not name.
	Pictures.Reset();
	Pictures = FHostPictures::Create(ToFString(Root / "out"), Error);
	ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(Pictures->AddPass({Marker, TEXT("Opening"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error));
	fs::remove(Root / "out" / ".zizeva-host-pictures");
	fs::create_directories(Root / "out" / ".zizeva-host-pictures");
	EXPECT_FALSE(Pictures->AddPass({Marker, TEXT("Opening"), 0, true}, TEXT("depth"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error));
	EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("cannot name 002-Opening-0-depth.png in the pictures folder's mark"), std::string::npos) << TCHAR_TO_UTF8(*Error);
	EXPECT_FALSE(Pictures->WriteContactSheet(Path, Error));
	EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("cannot name contact-sheet.png in the pictures folder's mark"), std::string::npos) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(FilesIn(), std::vector<std::string>({"001-Opening-0-beauty.png"}));
	EXPECT_EQ(Pictures->NumFiles(), 1);
	fs::remove_all(Root);
}

// Links and second names of outside files in the folder, planted before the run or while it runs: nothing
// outside the folder changes, and the host names what is in its way.
TEST(HostPictures, FollowsNoLinkInTheFolder)
{
	const fs::path Root = MakeTempDir();
	const fs::path Outside = Root / "elsewhere";
	fs::create_directories(Outside);
	std::ofstream(Outside / "authorized_keys") << "key\n";
	std::ofstream(Outside / "001-a-0-beauty.png") << "mine";
	// A mark as the host writes it, kept outside the folder.
	std::ofstream(Outside / "mark") << "Pictures of the last Zizeva host run\n001-a-0-beauty.png\n";
	const auto OutsideListing = [&Outside]()
	{
		std::vector<std::string> Out;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Outside))
		{
			Out.push_back(Entry.path().filename().string() + " " + Contents(Entry.path()));
		}
		std::sort(Out.begin(), Out.end());
		return Out;
	};
	const std::vector<std::string> OutsideBefore = OutsideListing();

	const auto Folder = [&Root](const std::string& Name)
	{
		fs::create_directories(Root / Name);
		return Root / Name;
	};
	const std::string Mark = ".zizeva-host-pictures";
	fs::create_symlink(Outside / "authorized_keys", Folder("mark-links-out") / Mark);
	fs::create_symlink(Outside / "mark", Folder("mark-links-to-a-mark") / Mark);
	std::ofstream(Root / "mark-links-to-a-mark" / "001-a-0-beauty.png") << "x";
	fs::create_symlink(Root / "nowhere", Folder("mark-links-nowhere") / Mark);
	fs::create_hard_link(Outside / "mark", Folder("mark-is-a-second-name") / Mark);
	ASSERT_EQ(mkfifo((Folder("mark-is-a-pipe") / Mark).c_str(), 0600), 0);
	std::ofstream(Folder("named-picture-links-out") / Mark) << "Pictures of the last Zizeva host run\n001-a-0-beauty.png\n";
	fs::create_symlink(Outside / "001-a-0-beauty.png", Root / "named-picture-links-out" / "001-a-0-beauty.png");
	const struct
	{
		const char* Folder;
		const char* ErrorPart;
	} Refused[] = {
		{"mark-links-out", "holds files the host did not write (.zizeva-host-pictures)"},
		{"mark-links-to-a-mark", "holds files the host did not write (.zizeva-host-pictures, 001-a-0-beauty.png)"},
		{"mark-links-nowhere", "holds files the host did not write (.zizeva-host-pictures)"},
		{"mark-is-a-second-name", "holds files the host did not write (.zizeva-host-pictures)"},
		{"mark-is-a-pipe", "holds files the host did not write (.zizeva-host-pictures)"},
		{"named-picture-links-out", "holds files the host did not write (001-a-0-beauty.png)"},
	};
	FString Error;
	for (const auto& Case : Refused)
	{
		SCOPED_TRACE(Case.Folder);
		const auto Entries = [&Root, &Case]()
		{
			std::vector<std::string> Out;
			for (const fs::directory_entry& Entry : fs::directory_iterator(Root / Case.Folder))
			{
				Out.push_back(Entry.path().filename().string() + (Entry.is_symlink() ? " link" : ""));
			}
			std::sort(Out.begin(), Out.end());
			return Out;
		};
		const std::vector<std::string> Before = Entries();
		EXPECT_FALSE(FHostPictures::Create(ToFString(Root / Case.Folder), Error).IsValid());
		EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find(Case.ErrorPart), std::string::npos) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Entries(), Before) << "a refused folder is kept as it is";
		EXPECT_EQ(OutsideListing(), OutsideBefore);
	}

	// While a run goes on, a link appears under the name of its next picture, of its sheet, of its mark.
	const fs::path Out = Root / "out";
	TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Out), Error);
	ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
	const FGuid Marker = FGuid::NewGuid();
	const TArray<uint8> Picture = Solid(EImageFormat::JPEG, 8, 8, Red);
	FString Path;
	fs::create_symlink(Outside / "authorized_keys", Out / "001-Opening-0-beauty.jpg");
	EXPECT_FALSE(Pictures->AddPass({Marker, TEXT("Opening"), 0, true}, TEXT("beauty"), Picture, Path, Error));
	EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("001-Opening-0-beauty.jpg appeared in the pictures folder " + Out.string() + " while the host ran"), std::string::npos)
		<< TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(fs::is_symlink(Out / "001-Opening-0-beauty.jpg"));
	ASSERT_TRUE(Pictures->AddPass({Marker, TEXT("Opening"), 0, true}, TEXT("depth"), Picture, Path, Error)) << TCHAR_TO_UTF8(*Error);
	fs::create_symlink(Outside / "authorized_keys", Out / "contact-sheet.png");
	EXPECT_FALSE(Pictures->WriteContactSheet(Path, Error));
	EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("contact-sheet.png appeared in the pictures folder"), std::string::npos) << TCHAR_TO_UTF8(*Error);
	// The sheet the run wrote itself is replaced; a link put in its place is not written through.
	fs::remove(Out / "contact-sheet.png");
	ASSERT_TRUE(Pictures->WriteContactSheet(Path, Error)) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(Pictures->WriteContactSheet(Path, Error)) << TCHAR_TO_UTF8(*Error);
	fs::remove(Out / "contact-sheet.png");
	fs::create_symlink(Outside / "authorized_keys", Out / "contact-sheet.png");
	EXPECT_FALSE(Pictures->WriteContactSheet(Path, Error));
	EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("contact-sheet.png appeared in the pictures folder"), std::string::npos) << TCHAR_TO_UTF8(*Error);
	// The mark replaced by a link to an outside file, or by a second name of one: no name is added to it.
	const std::string Noted = Contents(Out / Mark);
	EXPECT_EQ(Noted, "Pictures of the last Zizeva host run (process " + std::to_string(getpid()) + "); the next run removes the files named below, and only them.\n"
		"001-Opening-0-depth.jpg\ncontact-sheet.png\n");
	for (const bool bLink : {true, false})
	{
		SCOPED_TRACE(bLink ? "a link" : "a second name");
		fs::remove(Out / Mark);
		bLink ? fs::create_symlink(Outside / "authorized_keys", Out / Mark) : fs::create_hard_link(Outside / "authorized_keys", Out / Mark);
		EXPECT_FALSE(Pictures->AddPass({Marker, TEXT("Opening"), 0, true}, TEXT("clay"), Picture, Path, Error));
		EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("cannot name 002-Opening-0-clay.jpg in the pictures folder's mark"), std::string::npos) << TCHAR_TO_UTF8(*Error);
		EXPECT_FALSE(fs::exists(Out / "002-Opening-0-clay.jpg"));
	}
	EXPECT_EQ(OutsideListing(), OutsideBefore) << "nothing outside the folder changed";
	EXPECT_EQ(Contents(Outside / "authorized_keys"), "key\n");
	Pictures.Reset();
	fs::remove_all(Root);
}

TEST(HostPictures, TheContactSheetShowsEachMarkersStillByPass)
{
	const fs::path Root = MakeTempDir();
	FString Error;
	TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Root / "out"), Error);
	ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);

	const FGuid Opening = FGuid::NewGuid();
	const FGuid Reveal = FGuid::NewGuid();
	const FColor Grey(128, 128, 128, 255);
	const FColor Yellow(250, 220, 0, 255);
	const struct
	{
		FHostPictures::FStill Still;
		const TCHAR* Pass;
		EImageFormat Format;
		FColor Color;
	} Takes[] = {
		// The second marker arrives first: rows follow the stills' ticks, not the order of arrival.
		{{Reveal, TEXT("Hero reveal"), 96000, true}, TEXT("beauty"), EImageFormat::JPEG, Blue},
		{{Opening, TEXT("Opening"), 0, true}, TEXT("depth"), EImageFormat::PNG, Grey},
		// Object ids are tiny grey values; the sheet shows them in colour.
		{{Opening, TEXT("Opening"), 0, true}, TEXT("object_id"), EImageFormat::PNG, FColor(3, 3, 3, 255)},
		{{Opening, TEXT("Opening"), 0, true}, TEXT("beauty"), EImageFormat::PNG, Red},
		// A key's capture does not take the row of the marker's own still.
		{{Opening, TEXT("Opening"), 48000, false}, TEXT("beauty"), EImageFormat::PNG, Green},
		// A retake of the still replaces it on the sheet.
		{{Opening, TEXT("Opening"), 0, true}, TEXT("beauty"), EImageFormat::PNG, Yellow},
	};
	for (const auto& Take : Takes)
	{
		FString Path;
		ASSERT_TRUE(Pictures->AddPass(Take.Still, Take.Pass, Solid(Take.Format, 64, 36, Take.Color), Path, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(fs::is_regular_file(TCHAR_TO_UTF8(*Path)));
	}
	FString Path;
	EXPECT_FALSE(Pictures->AddPass({Opening, TEXT("Opening"), 0, true}, TEXT("clay"), TArray<uint8>({1, 2, 3, 4}), Path, Error));
	EXPECT_EQ(Pictures->NumFiles(), 6);

	FString SheetPath;
	ASSERT_TRUE(Pictures->WriteContactSheet(SheetPath, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(fs::path(TCHAR_TO_UTF8(*SheetPath)), Root / "out" / "contact-sheet.png");
	FDecodedPng Sheet;
	ASSERT_TRUE(ReadPng(Root / "out" / "contact-sheet.png", Sheet));

	// Three columns of 256-pixel cells with 8-pixel gaps; cells take the stills' 16:9 shape; a 30-pixel band
	// holds the pass names above and each row's label below it.
	constexpr int Cell = 256, CellHeight = 144, Gap = 8, Band = 30;
	ASSERT_EQ(Sheet.Width, Gap + 3 * (Cell + Gap));
	ASSERT_EQ(Sheet.Height, Band + 2 * (CellHeight + Band));
	const auto Centre = [&Sheet](int Row, int Column)
	{
		return Sheet.At(Gap + Column * (Cell + Gap) + Cell / 2, Band + Row * (CellHeight + Band) + CellHeight / 2);
	};
	// A pass the row's still lacks is an empty cell with "not captured" written across it.
	const auto NotCaptured = [&Sheet](int Row, int Column)
	{
		const int Left = Gap + Column * (Cell + Gap);
		const int Top = Band + Row * (CellHeight + Band);
		int Ink = 0;
		for (int Y = Top; Y < Top + CellHeight; ++Y)
		{
			for (int X = Left; X < Left + Cell; ++X)
			{
				Ink += Sheet.At(X, Y) == FColor(235, 235, 235, 255) ? 1 : 0;
			}
		}
		return Ink > 100 && Sheet.At(Left + 2, Top + 2) == FColor(56, 56, 56, 255);
	};
	const struct
	{
		int Row;
		int Column;
		TOptional<FColor> Shown;
	} Cells[] = {
		{0, 0, Yellow},
		{0, 1, Grey},
		{0, 2, {}},
		{1, 0, Blue},
		{1, 1, {}},
		{1, 2, {}},
	};
	for (const auto& Expect : Cells)
	{
		SCOPED_TRACE(testing::Message() << "row " << Expect.Row << " column " << Expect.Column);
		if (Expect.Shown.IsSet())
		{
			EXPECT_TRUE(Near(Centre(Expect.Row, Expect.Column), Expect.Shown.GetValue())) << Describe(Centre(Expect.Row, Expect.Column));
		}
		EXPECT_EQ(NotCaptured(Expect.Row, Expect.Column), Expect.Row == 1 && Expect.Column > 0);
	}
	const FColor Id = Centre(0, 2);
	EXPECT_GT(FMath::Max3(int(Id.R), int(Id.G), int(Id.B)), 60) << "the object ids in colour: " << Describe(Id);
	EXPECT_GT(InkIn(Sheet, 0, Band), 0) << "the pass names";
	for (int Row = 0; Row < 2; ++Row)
	{
		const int LabelTop = Band + Row * (CellHeight + Band) + CellHeight;
		EXPECT_GT(InkIn(Sheet, LabelTop, LabelTop + Band), 40) << "the label of row " << Row;
	}

	// An edit made the key the marker's still: its picture takes the row.
	Pictures->MarkStill(Opening, 48000, TEXT("Opening"));
	ASSERT_TRUE(Pictures->WriteContactSheet(SheetPath, Error)) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(ReadPng(Root / "out" / "contact-sheet.png", Sheet));
	EXPECT_TRUE(Near(Centre(0, 0), Green)) << Describe(Centre(0, 0));
	EXPECT_TRUE(NotCaptured(0, 1)) << "no depth was taken at the key";
	EXPECT_FALSE(NotCaptured(0, 0));
	fs::remove_all(Root);
}

// A row's label is drawn one glyph per character, a letter outside the BMP too, with one '?' for each character the
// sheet's font lacks, and the sheet is as wide as those characters; a name too long for the sheet is cut short with
// "..", and the still's tick stays after it. Each sheet is the one of a label in the font's own letters, byte for byte.
TEST(HostPictures, TheLabelsDrawEachCharacterOnceAndKeepTheTick)
{
	const fs::path Root = MakeTempDir();
	const auto Repeated = [](const FString& Text, int32 Times)
	{
		FString Out;
		for (int32 Index = 0; Index < Times; ++Index)
		{
			Out += Text;
		}
		return Out;
	};
	FString LonePair;
	LonePair.AppendChar(TCHAR(0xD83C));
	LonePair += TEXT(" alone");
	const FString Clapper = TEXT("\U0001F3AC");
	const struct
	{
		const char* Name;
		FString Marker;
		int64 Tick;
		/** The label as the font draws it. */
		FString Drawn;
	} Cases[] = {
		{"a letter outside the BMP", Clapper + TEXT(" Take"), 0, TEXT("? Take - tick 0")},
		{"letters the font lacks", TEXT("Caf\u00E9 \u65E5\u672C"), 24000, TEXT("Caf? ?? - tick 24000")},
		{"half of a pair alone", LonePair, 0, TEXT("? alone - tick 0")},
		// 39 characters: the sheet is 39 glyphs wide, not 69 units.
		{"thirty letters outside the BMP", Repeated(Clapper, 30), 0, Repeated(TEXT("?"), 30) + TEXT(" - tick 0")},
		// 100 glyphs fit in 1200 pixels: the name is cut to leave room for the mark and the tick.
		{"a name too long for the sheet", Repeated(TEXT("A"), 150), 96000, Repeated(TEXT("A"), 85) + TEXT(".. - tick 96000")},
		{"a name too long of letters outside the BMP", Repeated(Clapper, 150), 96000, Repeated(TEXT("?"), 85) + TEXT(".. - tick 96000")},
		{"a name that fits with its tick", Repeated(TEXT("B"), 87), 96000, Repeated(TEXT("B"), 87) + TEXT(" - tick 96000")},
	};
	TArray<uint8> Bgra;
	for (int32 Pixel = 0; Pixel < 64 * 36; ++Pixel)
	{
		Bgra.Append({Red.B, Red.G, Red.R, 255});
	}
	for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Cases)); ++Index)
	{
		const auto& Case = Cases[Index];
		SCOPED_TRACE(Case.Name);
		const fs::path Out = Root / std::to_string(Index);
		FString Error;
		TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Out), Error);
		ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
		const FHostPictures::FStill Still{FGuid::NewGuid(), Case.Marker, Case.Tick, true};
		FString Path;
		Pictures->BeginCapture(Still);
		ASSERT_TRUE(Pictures->AddPass(Still, TEXT("beauty"), Solid(EImageFormat::PNG, 64, 36, Red), Path, Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(Pictures->WriteContactSheet(Path, Error)) << TCHAR_TO_UTF8(*Error);

		FHostContactSheet::FRow Row;
		Row.Label = Case.Drawn;
		Row.Cells.Add({true, 64, 36});
		TArray<uint8> Expected;
		ASSERT_TRUE(FHostContactSheet::Draw({TEXT("beauty")}, {Row}, [&Bgra](int32, int32, TArray<uint8>& OutBgra)
			{
				OutBgra = Bgra;
				return true;
			},
			Expected, Error)) << TCHAR_TO_UTF8(*Error);
		FDecodedPng Drawn, Meant;
		ASSERT_TRUE(ReadPng(Out / "contact-sheet.png", Drawn));
		std::ofstream(Root / "meant.png", std::ios::binary).write(reinterpret_cast<const char*>(Expected.GetData()), Expected.Num());
		ASSERT_TRUE(ReadPng(Root / "meant.png", Meant));
		EXPECT_EQ(Drawn.Width, Meant.Width);
		EXPECT_TRUE(Drawn.Rgba == Meant.Rgba) << "the label is not drawn as \"" << TCHAR_TO_UTF8(*Case.Drawn) << "\"";
		Pictures.Reset();
	}
	fs::remove_all(Root);
}

TEST(HostPictures, NoStillNoSheet)
{
	const fs::path Root = MakeTempDir();
	FString Error;
	TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Root / "out"), Error);
	ASSERT_TRUE(Pictures.IsValid());
	FString SheetPath;
	EXPECT_FALSE(Pictures->WriteContactSheet(SheetPath, Error));
	EXPECT_EQ(Error, TEXT("no still was captured"));
	EXPECT_FALSE(fs::exists(Root / "out" / "contact-sheet.png"));
	fs::remove_all(Root);
}

namespace
{
	/** A picture of varied pixels, so that it compresses to some kilobytes. */
	TArray<uint8> Varied(int32 Width, int32 Height)
	{
		TArray<FColor> Pixels;
		uint32 Seed = 12345;
		for (int32 Index = 0; Index < Width * Height; ++Index)
		{
			Seed = Seed * 1103515245u + 12345u;
			Pixels.Add(FColor(uint8(Seed >> 24), uint8(Seed >> 16), uint8(Seed >> 8), 255));
		}
		TSharedPtr<IImageWrapper> Wrapper = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper"))).CreateImageWrapper(EImageFormat::PNG);
		EXPECT_TRUE(Wrapper->SetRaw(Pixels.GetData(), int64(Pixels.Num()) * 4, Width, Height, ERGBFormat::BGRA, 8));
		const TArray64<uint8> Compressed = Wrapper->GetCompressed();
		TArray<uint8> Bytes;
		Bytes.Append(Compressed.GetData(), int32(Compressed.Num()));
		return Bytes;
	}

	uint32 Crc32(const std::string& Bytes)
	{
		uint32 Crc = 0xFFFFFFFFu;
		for (const char Char : Bytes)
		{
			Crc ^= uint8(Char);
			for (int Bit = 0; Bit < 8; ++Bit)
			{
				Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
			}
		}
		return ~Crc;
	}

	std::string BigEndian(uint32 Value)
	{
		return {char(Value >> 24), char(Value >> 16), char(Value >> 8), char(Value)};
	}

	/** A small PNG file whose header declares Width x Height RGBA pixels; its data holds the first rows only. */
	std::string DeclaredPng(uint32 Width, uint32 Height)
	{
		const auto Chunk = [](const std::string& Type, const std::string& Data)
		{
			return BigEndian(uint32(Data.size())) + Type + Data + BigEndian(Crc32(Type + Data));
		};
		// One stored deflate block of zero rows in a zlib stream.
		const std::string Rows(4000, '\0');
		uint32 A = 1, B = 0;
		for (const char Char : Rows)
		{
			A = (A + uint8(Char)) % 65521u;
			B = (B + A) % 65521u;
		}
		const uint16 Length = uint16(Rows.size());
		const std::string Zlib = std::string("\x78\x01\x01", 3) + char(Length & 0xFF) + char(Length >> 8) + char(~Length & 0xFF) + char((~Length >> 8) & 0xFF) + Rows
			+ BigEndian((B << 16) | A);
		return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", BigEndian(Width) + BigEndian(Height) + std::string("\x08\x06\x00\x00\x00", 5)) + Chunk("IDAT", Zlib)
			+ Chunk("IEND", "");
	}

	/** The refusal of a folder that the host run Process holds. */
	std::string HeldBy(const fs::path& Folder, pid_t Process)
	{
		return "the pictures folder " + Folder.string() + " is in use by another host run (process " + std::to_string(Process) + "); wait for it to end or name another folder";
	}

	std::vector<std::string> Entries(const fs::path& Folder)
	{
		std::vector<std::string> Out;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
		{
			Out.push_back(Entry.path().filename().string() + " " + (Entry.is_regular_file() ? Contents(Entry.path()) : std::string("(not a file)")));
		}
		std::sort(Out.begin(), Out.end());
		return Out;
	}

	/** The inode of each entry of the folder. */
	std::vector<ino_t> Inodes(const fs::path& Folder)
	{
		std::vector<ino_t> Out;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
		{
			struct stat Info;
			if (lstat(Entry.path().c_str(), &Info) == 0)
			{
				Out.push_back(Info.st_ino);
			}
		}
		return Out;
	}

	/** The largest this process has been, in kilobytes. */
	long PeakKilobytes()
	{
		struct rusage Usage = {};
		getrusage(RUSAGE_SELF, &Usage);
		return Usage.ru_maxrss;
	}
}

TEST(HostPictures, TheFolderIsHeldByOneRunAtATime)
{
	const fs::path Root = MakeTempDir();
	const fs::path Out = Root / "out";
	FString Error;
	TSharedPtr<FHostPictures> First = FHostPictures::Create(ToFString(Out), Error);
	ASSERT_TRUE(First.IsValid()) << TCHAR_TO_UTF8(*Error);
	FString Path;
	ASSERT_TRUE(First->AddPass({FGuid::NewGuid(), TEXT("Opening"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error));
	fs::create_directory_symlink(Out, Root / "link");
	// Refused at once, however the folder is named, and left as it is: the first run's picture stays.
	for (const fs::path& Named : {Out, Root / "link"})
	{
		SCOPED_TRACE(Named.string());
		const std::vector<std::string> Before = Entries(Out);
		EXPECT_FALSE(FHostPictures::Create(ToFString(Named), Error).IsValid());
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), HeldBy(Named, getpid()));
		EXPECT_EQ(Entries(Out), Before);
	}
	// The folder moved elsewhere is still held.
	fs::rename(Out, Root / "moved");
	EXPECT_FALSE(FHostPictures::Create(ToFString(Root / "moved"), Error).IsValid());
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), HeldBy(Root / "moved", getpid()));
	fs::rename(Root / "moved", Out);
	// Let go, it is the next run's, which removes the first run's picture as it writes its own.
	First.Reset();
	TSharedPtr<FHostPictures> Next = FHostPictures::Create(ToFString(Out), Error);
	ASSERT_TRUE(Next.IsValid()) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(Next->AddPass({FGuid::NewGuid(), TEXT("Closing"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error));
	std::vector<std::string> Names;
	for (const fs::directory_entry& Entry : fs::directory_iterator(Out))
	{
		Names.push_back(Entry.path().filename().string());
	}
	std::sort(Names.begin(), Names.end());
	EXPECT_EQ(Names, std::vector<std::string>({".zizeva-host-pictures", "001-Closing-0-beauty.png"}));
	Next.Reset();

	// A run killed with SIGKILL holds it no longer.
	int Ready[2];
	ASSERT_EQ(pipe(Ready), 0);
	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		FString ChildError;
		const TSharedPtr<FHostPictures> Holder = FHostPictures::Create(ToFString(Out), ChildError);
		const char Answer = Holder.IsValid() ? '1' : '0';
		(void)!write(Ready[1], &Answer, 1);
		for (;;)
		{
			pause();
		}
	}
	close(Ready[1]);
	char Answer = 0;
	EXPECT_EQ(read(Ready[0], &Answer, 1), 1);
	close(Ready[0]);
	EXPECT_EQ(Answer, '1');
	EXPECT_FALSE(FHostPictures::Create(ToFString(Out), Error).IsValid());
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), HeldBy(Out, Child));
	kill(Child, SIGKILL);
	waitpid(Child, nullptr, 0);
	EXPECT_TRUE(FHostPictures::Create(ToFString(Out), Error).IsValid()) << TCHAR_TO_UTF8(*Error);
	fs::remove_all(Root);
}

namespace
{
	/** What Body returns, run in a child process: as the user "nobody" when this one is root (so that folder modes
	 *  apply to it), else as this user. */
	std::string InChildProcess(const std::function<std::string()>& Body)
	{
		int Pipe[2];
		if (pipe(Pipe) != 0)
		{
			return "(no pipe)";
		}
		const pid_t Child = fork();
		if (Child == 0)
		{
			close(Pipe[0]);
			const bool bDropped = geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
			const std::string Said = bDropped ? Body() : std::string("(cannot become another user)");
			(void)!write(Pipe[1], Said.data(), Said.size());
			_exit(0);
		}
		close(Pipe[1]);
		std::string Said;
		char Buffer[512];
		for (ssize_t Got = 0; Child > 0 && (Got = read(Pipe[0], Buffer, sizeof(Buffer))) > 0;)
		{
			Said.append(Buffer, size_t(Got));
		}
		close(Pipe[0]);
		if (Child > 0)
		{
			waitpid(Child, nullptr, 0);
		}
		return Said;
	}

	/** The child's process id once it has taken a lock of Type on File and waits to be killed; 0 when it could not.
	 *  With bAsAnotherUser the child is the user "nobody" when this one is root. */
	pid_t HoldLockInChild(const fs::path& File, short Type, int Command, bool bAsAnotherUser = false)
	{
		int Ready[2];
		if (pipe(Ready) != 0)
		{
			return 0;
		}
		const pid_t Child = fork();
		if (Child == 0)
		{
			if (bAsAnotherUser && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
			{
				_exit(1);
			}
			const int Fd = open(File.c_str(), (Type == F_RDLCK ? O_RDONLY : O_RDWR) | O_CLOEXEC);
			struct flock Lock = {};
			Lock.l_type = Type;
			Lock.l_whence = SEEK_SET;
			const char Answer = Fd >= 0 && fcntl(Fd, Command, &Lock) == 0 ? '1' : '0';
			(void)!write(Ready[1], &Answer, 1);
			for (;;)
			{
				pause();
			}
		}
		close(Ready[1]);
		char Answer = '0';
		const bool bHeld = Child > 0 && read(Ready[0], &Answer, 1) == 1 && Answer == '1';
		close(Ready[0]);
		if (!bHeld && Child > 0)
		{
			kill(Child, SIGKILL);
			waitpid(Child, nullptr, 0);
		}
		return bHeld ? Child : 0;
	}

	/** A child process, killed when this goes. */
	struct FKilledAtEnd
	{
		pid_t Process;
		~FKilledAtEnd()
		{
			if (Process > 0)
			{
				kill(Process, SIGKILL);
				waitpid(Process, nullptr, 0);
			}
		}
	};
}

// Only a host run holds the folder: its lock is on the mark, which only the host's user may open; a reader's lock
// on the folder holds nothing, and a lock on the mark by a process that is no host run is said to be of one unknown.
TEST(HostPictures, OnlyAHostRunHoldsTheFolder)
{
	const fs::path Root = MakeTempDir();
	const fs::path Out = Root / "out";
	fs::permissions(Root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
	FString Error;
	ASSERT_TRUE(FHostPictures::Create(ToFString(Out), Error).IsValid()) << TCHAR_TO_UTF8(*Error);
	const fs::path Mark = Out / ".zizeva-host-pictures";
	struct stat Info;
	ASSERT_EQ(stat(Mark.c_str(), &Info), 0);
	EXPECT_EQ(Info.st_mode & 07777, 0600u);
	EXPECT_EQ(Info.st_uid, geteuid());
	if (geteuid() == 0)
	{
		// Another user cannot open the mark, so cannot lock it.
		EXPECT_EQ(InChildProcess([&Mark]() { return std::string(open(Mark.c_str(), O_RDONLY) < 0 ? strerror(errno) : "opened"); }), strerror(EACCES));
	}

	// A lock on the folder itself, as any reader of it can take.
	const int FolderFd = open(Out.c_str(), O_RDONLY | O_DIRECTORY);
	ASSERT_GE(FolderFd, 0);
	ASSERT_EQ(flock(FolderFd, LOCK_EX | LOCK_NB), 0);
	TSharedPtr<FHostPictures> Taken = FHostPictures::Create(ToFString(Out), Error);
	EXPECT_TRUE(Taken.IsValid()) << TCHAR_TO_UTF8(*Error);
	close(FolderFd);

	// A lock on the mark by a process that is no host run, a reader's or a writer's, while the mark names this
	// process (which runs, and no longer holds it).
	Taken.Reset();
	const std::string Unknown = "the pictures folder " + Out.string() + " is in use: something holds the lock on its mark .zizeva-host-pictures, and which process is unknown (no host run this user can see); wait for it to end or name another folder";
	for (const auto& [Type, Command] : {std::pair<short, int>(F_RDLCK, F_SETLK), std::pair<short, int>(F_WRLCK, F_OFD_SETLK)})
	{
		SCOPED_TRACE(Type == F_RDLCK ? "read lock" : "write lock");
		const pid_t Holder = HoldLockInChild(Mark, Type, Command);
		ASSERT_GT(Holder, 0);
		const std::vector<std::string> Before = Entries(Out);
		EXPECT_FALSE(FHostPictures::Create(ToFString(Out), Error).IsValid());
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), Unknown);
		EXPECT_EQ(Entries(Out), Before);
		kill(Holder, SIGKILL);
		waitpid(Holder, nullptr, 0);
	}
	EXPECT_TRUE(FHostPictures::Create(ToFString(Out), Error).IsValid()) << TCHAR_TO_UTF8(*Error);
	fs::remove_all(Root);
}

// A mark that an older host left readable by others may have been opened, and locked, by another user before the
// next run: that run puts a new mark, private from the start and naming what the old one named, in its place, so
// the other user's descriptor holds nothing. A mark that a run of the user's holds for writing is left to it.
TEST(HostPictures, AMarkOthersMayReadIsReplacedByAPrivateOne)
{
	const fs::path Root = MakeTempDir();
	fs::permissions(Root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
	const fs::path Out = Root / "out";
	const fs::path Mark = Out / ".zizeva-host-pictures";
	FString Error;
	struct FCase
	{
		const char* What;
		short Type;
		int Command;
		bool bReplaced;
	};
	const FCase Cases[] = {
		{"no lock", F_UNLCK, 0, true},
		{"another user's read lock on its open file", F_RDLCK, F_OFD_SETLK, true},
		{"another user's read lock of its process", F_RDLCK, F_SETLK, true},
		{"a write lock of the user's", F_WRLCK, F_OFD_SETLK, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		{
			// An earlier run's folder, with the picture its mark names.
			TSharedPtr<FHostPictures> Earlier = FHostPictures::Create(ToFString(Out), Error);
			ASSERT_TRUE(Earlier.IsValid()) << TCHAR_TO_UTF8(*Error);
			FString Path;
			ASSERT_TRUE(Earlier->AddPass({FGuid::NewGuid(), TEXT("Opening"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error));
		}
		ASSERT_EQ(chmod(Mark.c_str(), 0644), 0);
		struct stat Old;
		ASSERT_EQ(stat(Mark.c_str(), &Old), 0);
		const std::vector<std::string> Before = Entries(Out);
		// The holder goes at the end of the case, however the case ends.
		const FKilledAtEnd Holder{Case.Type == F_UNLCK ? 0 : HoldLockInChild(Mark, Case.Type, Case.Command, Case.Type == F_RDLCK)};
		ASSERT_TRUE(Case.Type == F_UNLCK || Holder.Process > 0);

		TSharedPtr<FHostPictures> Run = FHostPictures::Create(ToFString(Out), Error);
		struct stat Now;
		ASSERT_EQ(stat(Mark.c_str(), &Now), 0);
		if (Case.bReplaced)
		{
			ASSERT_TRUE(Run.IsValid()) << TCHAR_TO_UTF8(*Error);
			EXPECT_NE(Now.st_ino, Old.st_ino) << "a new file in the mark's place";
			EXPECT_EQ(Now.st_mode & 07777, 0600u);
			EXPECT_EQ(Now.st_uid, geteuid());
			// What the old mark named was the host's: it stays, named in the new mark under a first line naming this
			// run, until the run writes its first picture; nothing else is left beside them.
			const std::vector<std::string> Taken = Entries(Out);
			ASSERT_EQ(Taken.size(), 2u);
			EXPECT_EQ(Taken[0].rfind(".zizeva-host-pictures Pictures of the last Zizeva host run (process " + std::to_string(getpid()) + ")", 0), 0u) << Taken[0];
			EXPECT_NE(Taken[0].find("\n001-Opening-0-beauty.png\n"), std::string::npos) << Taken[0];
			EXPECT_EQ(Taken[1], Before[1]);
			// The run holds the folder; the old descriptor, still open, holds nothing once the run lets go.
			EXPECT_FALSE(FHostPictures::Create(ToFString(Out), Error).IsValid());
			EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("in use by another host run (process " + std::to_string(getpid()) + ")"), std::string::npos)
				<< TCHAR_TO_UTF8(*Error);
			Run.Reset();
			EXPECT_TRUE(FHostPictures::Create(ToFString(Out), Error).IsValid()) << TCHAR_TO_UTF8(*Error);
		}
		else
		{
			EXPECT_FALSE(Run.IsValid());
			EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("something holds the lock on its mark"), std::string::npos) << TCHAR_TO_UTF8(*Error);
			EXPECT_EQ(Now.st_ino, Old.st_ino);
			EXPECT_EQ(Now.st_mode & 07777, 0644u);
			EXPECT_EQ(Entries(Out), Before);
		}
	}

	// A new mark that a run stopped before it took the old one's place is the host's, and goes; a file of a name
	// like it is the user's.
	for (const auto& [Name, bHosts] : {std::pair<const char*, bool>(".zizeva-host-pictures.0123abcd.new", true), std::pair<const char*, bool>(".zizeva-host-pictures.new", false),
			 std::pair<const char*, bool>(".zizeva-host-pictures.0123ABCD.new", false)})
	{
		SCOPED_TRACE(Name);
		std::ofstream(Out / Name) << "Pictures of the last Zizeva host run (process 1); the next run removes the files named below, and only them.\n";
		TSharedPtr<FHostPictures> Run = FHostPictures::Create(ToFString(Out), Error);
		EXPECT_EQ(Run.IsValid(), bHosts) << TCHAR_TO_UTF8(*Error);
		FString Path;
		EXPECT_TRUE(!Run.IsValid() || Run->AddPass({FGuid::NewGuid(), TEXT("Opening"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error));
		EXPECT_EQ(fs::exists(Out / Name), !bHosts);
		fs::remove(Out / Name);
	}

	// A new mark that cannot be written whole (no room for it): the run is refused with the reason, and the old mark
	// stays as it was, with nothing beside it but the picture it names.
	std::string Names = "Pictures of the last Zizeva host run (process 1); the next run removes the files named below, and only them.\n001-Opening-0-beauty.png\n";
	for (int32 Index = 1; Index <= 300; ++Index)
	{
		Names += std::to_string(100 + Index) + "-Opening-0-beauty.png\n";
	}
	std::ofstream(Mark, std::ios::binary | std::ios::trunc) << Names;
	ASSERT_EQ(chmod(Mark.c_str(), 0644), 0);
	struct stat Old;
	ASSERT_EQ(stat(Mark.c_str(), &Old), 0);
	const std::vector<std::string> Before = Entries(Out);
	struct rlimit Limit;
	getrlimit(RLIMIT_FSIZE, &Limit);
	struct rlimit Small = Limit;
	Small.rlim_cur = 4096;
	ASSERT_GT(Names.size(), 4096u);
	const sighandler_t Handler = signal(SIGXFSZ, SIG_IGN);
	setrlimit(RLIMIT_FSIZE, &Small);
	const bool bTaken = FHostPictures::Create(ToFString(Out), Error).IsValid();
	setrlimit(RLIMIT_FSIZE, &Limit);
	signal(SIGXFSZ, Handler);
	EXPECT_FALSE(bTaken);
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), "cannot replace the pictures folder's mark " + Mark.string() + " (mode 0644) with one private to this user: " + strerror(EFBIG));
	EXPECT_EQ(Entries(Out), Before);
	struct stat Now;
	ASSERT_EQ(stat(Mark.c_str(), &Now), 0);
	EXPECT_EQ(Now.st_ino, Old.st_ino);
	EXPECT_EQ(Now.st_mode & 07777, 0644u);
	fs::remove_all(Root);
}

namespace
{
	/**
	 * A host run in a child process that stops at Step of replacing the folder's mark until it is told to go on. It
	 * then says how its start ended: "taken" and the line on its pictures (it keeps one), or why it was refused; and
	 * it holds what it took until it is killed, when this goes.
	 */
	class FRunStoppedAt
	{
	public:
		FRunStoppedAt(const fs::path& Folder, FHostPicturesFolder::EMarkReplaceStep Step)
		{
			int Said[2], Go[2];
			if (pipe(Said) != 0 || pipe(Go) != 0)
			{
				return;
			}
			Child.Process = fork();
			if (Child.Process == 0)
			{
				close(Said[0]);
				close(Go[1]);
				FHostPicturesFolder::SetMarkReplaceStepForTest([Step, Said, Go](FHostPicturesFolder::EMarkReplaceStep At)
					{
						char Answer = 0;
						if (At == Step && write(Said[1], "s", 1) == 1)
						{
							(void)!read(Go[0], &Answer, 1);
						}
					});
				FString Error;
				const TSharedPtr<FHostPictures> Run = FHostPictures::Create(ToFString(Folder), Error);
				std::string Report = Run.IsValid() ? "taken" : TCHAR_TO_UTF8(*Error);
				if (Run.IsValid())
				{
					FString Path, Line, Failure;
					Run->AddPass({FGuid::NewGuid(), TEXT("Reveal"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error);
					Run->Finish(Line, Failure);
					Report += "\n" + std::string(TCHAR_TO_UTF8(*Line));
				}
				(void)!write(Said[1], Report.data(), Report.size());
				close(Said[1]);
				for (;;)
				{
					pause();
				}
			}
			close(Said[1]);
			close(Go[0]);
			FromChild = Said[0];
			ToChild = Go[1];
		}
		~FRunStoppedAt()
		{
			close(FromChild);
			close(ToChild);
		}

		pid_t Process() const { return Child.Process; }

		/** Kills the run where it stopped. */
		void Kill()
		{
			kill(Child.Process, SIGKILL);
			waitpid(Child.Process, nullptr, 0);
			Child.Process = -1;
		}

		/** Whether the run stopped at its step. */
		bool Stopped()
		{
			char Answer = 0;
			return Child.Process > 0 && read(FromChild, &Answer, 1) == 1 && Answer == 's';
		}

		/** Lets the run go on; what it says of its start. */
		std::string GoOn()
		{
			std::string Report;
			char Buffer[512];
			if (write(ToChild, "g", 1) != 1)
			{
				return "(cannot tell it to go on)";
			}
			for (ssize_t Got = 0; (Got = read(FromChild, Buffer, sizeof(Buffer))) > 0;)
			{
				Report.append(Buffer, size_t(Got));
			}
			return Report;
		}

	private:
		FKilledAtEnd Child{-1};
		int FromChild = -1;
		int ToChild = -1;
	};

	/**
	 * Out as an earlier run of the host left it, readable by others: its mark (of Mode) naming one picture, and that
	 * picture holding Picture.
	 */
	void MakeEarlierRunsFolder(const fs::path& Out, mode_t Mode, const char* Picture)
	{
		fs::remove_all(Out);
		fs::create_directory(Out);
		fs::permissions(Out, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
		const fs::path Mark = Out / ".zizeva-host-pictures";
		std::ofstream(Mark, std::ios::binary)
			<< "Pictures of the last Zizeva host run (process 1); the next run removes the files named below, and only them.\n001-Opening-0-beauty.png\n";
		std::ofstream(Out / "001-Opening-0-beauty.png") << Picture;
		ASSERT_EQ(chmod(Mark.c_str(), Mode), 0);
	}
}

// Two runs that both find a mark an older host left readable by others, which another user's read lock keeps
// either from locking: only one of them puts a new mark in its place, and the other is refused, naming that run;
// the pictures of the run that took the folder stay, and its report says what is there. One run is stopped at a
// step of the replacement while the other starts; a run killed there leaves nothing in the way of the next, and
// what it left may go meanwhile without letting a second run in.
TEST(HostPictures, OnlyOneOfTwoRunsReplacesAMarkOthersMayRead)
{
	const fs::path Root = MakeTempDir();
	const fs::perms Readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
	fs::permissions(Root, Readable);
	const fs::path Out = Root / "out";
	const fs::path Mark = Out / ".zizeva-host-pictures";
	const std::string Kept = "Pictures: 1 file(s) in " + Out.string() + "; contact sheet " + (Out / "contact-sheet.png").string();
	struct FCase
	{
		const char* What;
		FHostPicturesFolder::EMarkReplaceStep Step;
		bool bKilled;
		bool bStoppedRunTakesIt;
		/** A run killed first in line came before, and what it left goes while the stopped run waits. */
		bool bAfterAKilledRun = false;
	};
	const FCase Cases[] = {
		{"stopped first in line, before it renames", FHostPicturesFolder::EMarkReplaceStep::Renaming, false, true},
		{"stopped before it takes its place in line", FHostPicturesFolder::EMarkReplaceStep::NewMarkWritten, false, false},
		{"killed first in line", FHostPicturesFolder::EMarkReplaceStep::Renaming, true, false},
		{"stopped first in line after a killed run, whose leftovers go meanwhile", FHostPicturesFolder::EMarkReplaceStep::Renaming, false, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		ASSERT_NO_FATAL_FAILURE(MakeEarlierRunsFolder(Out, 0644, "the older run's"));
		const FKilledAtEnd Reader{HoldLockInChild(Mark, F_RDLCK, F_OFD_SETLK, true)};
		ASSERT_GT(Reader.Process, 0);

		// The files of the folder (by inode) that a run killed while it was first in line left.
		std::vector<ino_t> Left;
		if (Case.bAfterAKilledRun)
		{
			const std::vector<ino_t> Before = Inodes(Out);
			FRunStoppedAt Killed(Out, FHostPicturesFolder::EMarkReplaceStep::Renaming);
			ASSERT_TRUE(Killed.Stopped());
			Killed.Kill();
			for (const ino_t Inode : Inodes(Out))
			{
				if (std::find(Before.begin(), Before.end(), Inode) == Before.end())
				{
					Left.push_back(Inode);
				}
			}
			ASSERT_FALSE(Left.empty());
		}
		FRunStoppedAt Stopped(Out, Case.Step);
		ASSERT_TRUE(Stopped.Stopped());
		// What the killed run left goes, wherever it still is, as the next run's clean-up or the user may remove it.
		for (const fs::directory_entry& Entry : fs::directory_iterator(Out))
		{
			struct stat Info;
			if (lstat(Entry.path().c_str(), &Info) == 0 && std::find(Left.begin(), Left.end(), Info.st_ino) != Left.end())
			{
				fs::remove(Entry.path());
			}
		}
		if (Case.bKilled)
		{
			Stopped.Kill();
		}
		FString Error;
		TSharedPtr<FHostPictures> Other = FHostPictures::Create(ToFString(Out), Error);
		const std::string OtherSaid = Other.IsValid() ? "taken" : TCHAR_TO_UTF8(*Error);
		if (Other.IsValid())
		{
			FString Path;
			EXPECT_TRUE(Other->AddPass({FGuid::NewGuid(), TEXT("Reveal"), 0, true}, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error)) << TCHAR_TO_UTF8(*Error);
		}
		const std::string StoppedSaid = Case.bKilled ? "" : Stopped.GoOn();
		FString Line, Failure;
		if (Other.IsValid())
		{
			Other->Finish(Line, Failure);
		}
		const pid_t Winner = Case.bStoppedRunTakesIt ? Stopped.Process() : getpid();
		if (!Case.bKilled)
		{
			EXPECT_EQ(Case.bStoppedRunTakesIt ? OtherSaid : StoppedSaid, HeldBy(Out, Winner));
		}
		EXPECT_EQ(Case.bStoppedRunTakesIt ? StoppedSaid : "taken\n" + std::string(TCHAR_TO_UTF8(*Line)), "taken\n" + Kept);

		// What the report says is there: the picture of the run that took the folder, its sheet, and its private
		// mark naming them and that run.
		std::vector<std::string> Names;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Out))
		{
			Names.push_back(Entry.path().filename().string());
		}
		std::sort(Names.begin(), Names.end());
		EXPECT_EQ(Names, std::vector<std::string>({".zizeva-host-pictures", "001-Reveal-0-beauty.png", "contact-sheet.png"}));
		EXPECT_EQ(Contents(Mark), "Pictures of the last Zizeva host run (process " + std::to_string(Winner)
			+ "); the next run removes the files named below, and only them.\n001-Reveal-0-beauty.png\ncontact-sheet.png\n");
		struct stat Info;
		ASSERT_EQ(stat(Mark.c_str(), &Info), 0);
		EXPECT_EQ(Info.st_mode & 07777, 0600u);
	}
	fs::remove_all(Root);
}

namespace
{
	/** A first line of the host's mark, naming Process. */
	std::string MarkHeader(pid_t Process)
	{
		return "Pictures of the last Zizeva host run (process " + std::to_string(Process) + "); the next run removes the files named below, and only them.\n";
	}

	/**
	 * A run of the earlier host replacing the folder's mark, which others may read, in a child process a step at a
	 * time. That host kept eight places in line, .zizeva-host-pictures.0000000N.new for N 0 to 7, and its run took
	 * the first one that no run's new mark held, passing over one that nobody locked (a killed run's). Once made, its
	 * new mark (a first line naming it, then the old mark's names) is written and locked for writing; Look() looks at
	 * the next place as that host did, and Replace() renames the new mark over the mark from the place it holds, when
	 * the mark is still the one it opened. It holds what it took until it is killed, when this goes.
	 */
	class FEarlierHostRun
	{
	public:
		explicit FEarlierHostRun(const fs::path& Folder)
		{
			int Said[2], Told[2];
			if (pipe(Said) != 0 || pipe(Told) != 0)
			{
				return;
			}
			Child.Process = fork();
			if (Child.Process == 0)
			{
				close(Said[0]);
				close(Told[1]);
				Serve(Folder, Told[0], Said[1]);
				for (;;)
				{
					pause();
				}
			}
			close(Said[1]);
			close(Told[0]);
			FromChild = Said[0];
			ToChild = Told[1];
		}
		~FEarlierHostRun()
		{
			close(FromChild);
			close(ToChild);
		}

		pid_t Process() const { return Child.Process; }

		/** "ready" once its new mark is written and locked. */
		std::string Ready() { return Answer(); }

		/** "passed over place N", "in line at place N" or "held at place N". */
		std::string Look() { return Ask('l'); }

		/** "replaced the mark", or "the mark was replaced" when another run did it first. */
		std::string Replace() { return Ask('r'); }

	private:
		std::string Ask(char Command)
		{
			return write(ToChild, &Command, 1) == 1 ? Answer() : std::string("(cannot ask)");
		}

		std::string Answer()
		{
			std::string Line;
			char Char = 0;
			while (read(FromChild, &Char, 1) == 1 && Char != '\n')
			{
				Line += Char;
			}
			return Line;
		}

		static void Serve(const fs::path& Folder, int In, int Out)
		{
			const auto Say = [Out](const std::string& Line)
			{
				const std::string Text = Line + "\n";
				(void)!write(Out, Text.data(), Text.size());
			};
			const auto Place = [](int Index) { return ".zizeva-host-pictures.0000000" + std::to_string(Index) + ".new"; };
			const int Dir = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
			const int Mark = openat(Dir, ".zizeva-host-pictures", O_RDWR | O_NOFOLLOW | O_CLOEXEC);
			struct stat Old;
			const std::string OldText = Contents(Folder / ".zizeva-host-pictures");
			char Random[16];
			std::snprintf(Random, sizeof(Random), "%08x", unsigned(0x40000000 | getpid()));
			std::string NewName = ".zizeva-host-pictures." + std::string(Random) + ".new";
			const std::string Text = MarkHeader(getpid()) + OldText.substr(OldText.find('\n') + 1);
			const int New = openat(Dir, NewName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
			struct flock Lock = {};
			Lock.l_type = F_WRLCK;
			Lock.l_whence = SEEK_SET;
			if (Mark < 0 || fstat(Mark, &Old) != 0 || New < 0 || write(New, Text.data(), Text.size()) != ssize_t(Text.size()) || fcntl(New, F_OFD_SETLK, &Lock) != 0)
			{
				Say("(cannot start)");
				return;
			}
			Say("ready");
			int Index = 0;
			for (char Command = 0; read(In, &Command, 1) == 1;)
			{
				if (Command == 'l')
				{
					const std::string Name = Place(Index);
					if (renameat2(Dir, NewName.c_str(), Dir, Name.c_str(), RENAME_NOREPLACE) == 0)
					{
						NewName = Name;
						Say("in line at place " + std::to_string(Index));
						continue;
					}
					const int Fd = openat(Dir, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
					struct flock There = {};
					There.l_type = F_WRLCK;
					There.l_whence = SEEK_SET;
					const bool bHeld = Fd >= 0 && fcntl(Fd, F_OFD_GETLK, &There) == 0 && There.l_type != F_UNLCK;
					if (Fd >= 0)
					{
						close(Fd);
					}
					Say((bHeld ? "held at place " : "passed over place ") + std::to_string(Index));
					Index += bHeld ? 0 : 1;
				}
				else if (Command == 'r')
				{
					// The old mark cannot be locked for writing past the reader's lock, as that host found.
					struct stat Now;
					const bool bThere = fstatat(Dir, ".zizeva-host-pictures", &Now, AT_SYMLINK_NOFOLLOW) == 0 && Now.st_ino == Old.st_ino;
					Say(!bThere ? "the mark was replaced"
						: renameat(Dir, NewName.c_str(), Dir, ".zizeva-host-pictures") == 0 ? "replaced the mark"
																						   : std::string("cannot rename: ") + strerror(errno));
				}
			}
		}

		FKilledAtEnd Child{-1};
		int FromChild = -1;
		int ToChild = -1;
	};
}

// A run of the earlier host, which kept eight places in line, and a run of this one both find a mark others may read
// (a reader's lock keeps either from locking it) beside the first place, which a killed run left: whatever order
// they come in, one of them replaces the mark. This one is refused, naming the earlier run, while that run is in line,
// and the earlier run finds a place held while this one is; the run that takes the folder keeps its pictures.
TEST(HostPictures, OneRunTakesTheFolderBesideARunOfTheEarlierHost)
{
	const fs::path Root = MakeTempDir();
	fs::permissions(Root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
	const fs::path Out = Root / "out";
	const fs::path Mark = Out / ".zizeva-host-pictures";
	const std::string Kept = "Pictures: 1 file(s) in " + Out.string() + "; contact sheet " + (Out / "contact-sheet.png").string();
	/** Steps of the earlier run and what it says at each: 'l' looks at its next place, 'r' replaces the mark. */
	using FSteps = std::vector<std::pair<char, std::string>>;
	struct FCase
	{
		const char* What;
		/** Where this run stops while the earlier one takes the steps Meanwhile. */
		FHostPicturesFolder::EMarkReplaceStep Step;
		FSteps Before;
		FSteps Meanwhile;
		/** Else the earlier run takes it, replacing the mark once this one is refused. */
		bool bThisRunTakesIt;
	};
	const FCase Cases[] = {
		{"the earlier run is in line before this one comes", FHostPicturesFolder::EMarkReplaceStep::NewMarkWritten, {{'l', "passed over place 0"}, {'l', "in line at place 1"}}, {},
			false},
		{"the earlier run gets in line while this one waits to take its place", FHostPicturesFolder::EMarkReplaceStep::NewMarkWritten, {},
			{{'l', "passed over place 0"}, {'l', "in line at place 1"}}, false},
		{"the earlier run passes over the left place, and this one takes it before the earlier one takes the next", FHostPicturesFolder::EMarkReplaceStep::Renaming,
			{{'l', "passed over place 0"}}, {{'l', "held at place 1"}}, true},
		{"the earlier run comes while this one is in line", FHostPicturesFolder::EMarkReplaceStep::Renaming, {}, {{'l', "held at place 0"}}, true},
	};
	const pid_t Gone = fork();
	if (Gone == 0)
	{
		_exit(0);
	}
	waitpid(Gone, nullptr, 0);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		ASSERT_NO_FATAL_FAILURE(MakeEarlierRunsFolder(Out, 0644, "the older run's"));
		const FKilledAtEnd Reader{HoldLockInChild(Mark, F_RDLCK, F_OFD_SETLK, true)};
		ASSERT_GT(Reader.Process, 0);
		// The first place as a run of either host killed there leaves it: its new mark, which nobody locks.
		{
			std::ofstream Left(Out / ".zizeva-host-pictures.00000000.new", std::ios::binary);
			Left << MarkHeader(Gone) << "001-Opening-0-beauty.png\n";
		}
		ASSERT_EQ(chmod((Out / ".zizeva-host-pictures.00000000.new").c_str(), 0600), 0);

		FEarlierHostRun Earlier(Out);
		ASSERT_EQ(Earlier.Ready(), "ready");
		const auto Take = [&Earlier](const FSteps& Steps)
		{
			for (const auto& [Command, Said] : Steps)
			{
				EXPECT_EQ(Command == 'l' ? Earlier.Look() : Earlier.Replace(), Said);
			}
		};
		Take(Case.Before);
		FRunStoppedAt Run(Out, Case.Step);
		ASSERT_TRUE(Run.Stopped());
		Take(Case.Meanwhile);
		const std::string RunSaid = Run.GoOn();
		if (Case.bThisRunTakesIt)
		{
			EXPECT_EQ(RunSaid, "taken\n" + Kept);
			std::vector<std::string> Names;
			for (const fs::directory_entry& Entry : fs::directory_iterator(Out))
			{
				Names.push_back(Entry.path().filename().string());
			}
			std::sort(Names.begin(), Names.end());
			EXPECT_EQ(Names, std::vector<std::string>({".zizeva-host-pictures", "001-Reveal-0-beauty.png", "contact-sheet.png"}));
			EXPECT_EQ(Contents(Mark), MarkHeader(Run.Process()) + "001-Reveal-0-beauty.png\ncontact-sheet.png\n");
		}
		else
		{
			EXPECT_EQ(RunSaid, HeldBy(Out, Earlier.Process()));
			EXPECT_EQ(Earlier.Replace(), "replaced the mark");
			EXPECT_EQ(Contents(Mark), MarkHeader(Earlier.Process()) + "001-Opening-0-beauty.png\n");
			EXPECT_EQ(Contents(Out / "001-Opening-0-beauty.png"), "the older run's") << "the earlier run clears the folder, not this one";
		}
	}
	fs::remove_all(Root);
}

// A run refused a folder that another host run of this user holds names that run, whatever the holder's mark says
// at that moment: a run takes the lock before it writes its first line, and writes the line anew once it has cleared
// the folder. A lock of a process that is no host run stays one of a process unknown (see OnlyAHostRunHoldsTheFolder).
TEST(HostPictures, TheRefusalNamesTheHostRunThatHoldsTheFolder)
{
	const fs::path Root = MakeTempDir();
	const fs::path Out = Root / "out";
	const fs::path Mark = Out / ".zizeva-host-pictures";
	FRunStoppedAt Holder(Out, FHostPicturesFolder::EMarkReplaceStep::Renaming);
	ASSERT_EQ(Holder.GoOn().rfind("taken\n", 0), 0u);
	const std::string Names = "001-Reveal-0-beauty.png\ncontact-sheet.png\n";
	ASSERT_EQ(Contents(Mark), MarkHeader(Holder.Process()) + Names);
	const pid_t Gone = fork();
	if (Gone == 0)
	{
		_exit(0);
	}
	waitpid(Gone, nullptr, 0);
	const struct
	{
		const char* What;
		std::string Text;
	} Cases[] = {
		{"no first line yet", ""},
		{"its first line begun", "Pictures of the last Zizeva host run (proc"},
		{"a first line naming an earlier run that has ended", MarkHeader(Gone) + Names},
		{"an older host's first line", "Pictures of the last Zizeva host run; the next run removes them, and only them.\n" + Names},
		{"a first line naming a process that does not hold it", MarkHeader(getpid()) + Names},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		std::ofstream(Mark, std::ios::binary | std::ios::trunc) << Case.Text;
		const std::vector<std::string> Before = Entries(Out);
		FString Error;
		EXPECT_FALSE(FHostPictures::Create(ToFString(Out), Error).IsValid());
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), HeldBy(Out, Holder.Process()));
		EXPECT_EQ(Entries(Out), Before);
	}
	fs::remove_all(Root);
}

// What another user made in the folder is not the host's, whatever its name: a run refuses a folder that holds it
// (a file named as a new mark or as the place in line of a mark's replacement, a picture the mark names, the mark
// itself) and leaves all of it as it is, also when it appears while the run waits to replace a mark others may read.
TEST(HostPictures, NothingOfAnotherUserIsTheHosts)
{
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "only root can make a file of another user";
	}
	const fs::path Root = MakeTempDir();
	const fs::perms Readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
	fs::permissions(Root, Readable);
	const fs::path Out = Root / "out";
	const fs::path Mark = Out / ".zizeva-host-pictures";
	const uid_t Nobody = 65534;
	const std::string Place = ".zizeva-host-pictures.00000000.new";
	struct FCase
	{
		const char* What;
		std::string Name;
		/** The folder's mark is an older host's, which others may read. */
		bool bOlderMark;
		/** It appears while the run waits to take its place in line. */
		bool bWhileReplacing;
		const char* InTheWay;
	};
	const FCase Cases[] = {
		{"named as the place in line", Place, true, false, ".zizeva-host-pictures.00000000.new"},
		{"named as a new mark", ".zizeva-host-pictures.0123abcd.new", false, false, ".zizeva-host-pictures.0123abcd.new"},
		{"a picture the mark names", "001-Opening-0-beauty.png", false, false, "001-Opening-0-beauty.png"},
		{"the mark", ".zizeva-host-pictures", false, false, ".zizeva-host-pictures, 001-Opening-0-beauty.png"},
		{"named as the place in line while the run waits to take it", Place, true, true, ".zizeva-host-pictures.00000000.new"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		ASSERT_NO_FATAL_FAILURE(MakeEarlierRunsFolder(Out, Case.bOlderMark ? 0644 : 0600, "the earlier run's"));
		struct stat OldMark;
		ASSERT_EQ(stat(Mark.c_str(), &OldMark), 0);
		const fs::path Theirs = Out / Case.Name;
		const bool bMadeNew = !fs::exists(Theirs);
		const auto MakeTheirs = [&Theirs]()
		{
			if (!fs::exists(Theirs))
			{
				std::ofstream(Theirs) << "another user's";
			}
			return lchown(Theirs.c_str(), Nobody, Nobody) == 0;
		};
		std::vector<std::string> Expected = Entries(Out);
		if (bMadeNew)
		{
			Expected.push_back(Case.Name + " another user's");
			std::sort(Expected.begin(), Expected.end());
		}

		std::string Said;
		if (Case.bWhileReplacing)
		{
			FRunStoppedAt Run(Out, FHostPicturesFolder::EMarkReplaceStep::NewMarkWritten);
			ASSERT_TRUE(Run.Stopped());
			ASSERT_TRUE(MakeTheirs());
			Said = Run.GoOn();
		}
		else
		{
			ASSERT_TRUE(MakeTheirs());
			FString Error;
			Said = FHostPictures::Create(ToFString(Out), Error).IsValid() ? "taken" : TCHAR_TO_UTF8(*Error);
		}
		EXPECT_EQ(Said, "the pictures folder " + Out.string() + " holds files the host did not write (" + Case.InTheWay + "); name a new or empty folder");
		EXPECT_EQ(Entries(Out), Expected);
		struct stat Info;
		EXPECT_TRUE(lstat(Theirs.c_str(), &Info) == 0 && Info.st_uid == Nobody) << "it stays, and stays theirs";
		EXPECT_TRUE(stat(Mark.c_str(), &Info) == 0 && Info.st_ino == OldMark.st_ino && (Info.st_mode & 07777) == (OldMark.st_mode & 07777))
			<< "the mark is the one the folder had";
	}
	fs::remove_all(Root);
}

// A folder the host cannot make, read or write is refused with the system's reason, and left as it is.
TEST(HostPictures, AFolderItCannotUseSaysWhichAndWhy)
{
	const fs::path Root = MakeTempDir();
	fs::permissions(Root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
	const std::string Denied = strerror(EACCES);
	// Another user's folder (or one of this user without the permission): one it may read but not write, empty and
	// holding the pictures of that user's run; one it may enter and write but not read; one inside a folder it
	// cannot write.
	fs::create_directory(Root / "readable");
	fs::create_directory(Root / "used");
	fs::create_directory(Root / "unreadable");
	fs::create_directory(Root / "closed");
	FString Error;
	ASSERT_TRUE(FHostPictures::Create(ToFString(Root / "used"), Error).IsValid()) << TCHAR_TO_UTF8(*Error);
	const fs::perms ReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
	fs::permissions(Root / "readable", ReadOnly);
	fs::permissions(Root / "used", ReadOnly);
	fs::permissions(Root / "unreadable", fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write | fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
	fs::permissions(Root / "closed", ReadOnly);
	// What is in the way of a folder to make: a link to nothing (the folder's name, or a folder above it), a file.
	fs::create_symlink(Root / "gone", Root / "dangling");
	std::ofstream(Root / "a-file") << "mine";
	struct FCase
	{
		const char* Folder;
		std::string Said;
		bool bListed;
	};
	const FCase Cases[] = {
		{"readable", "cannot write in the pictures folder " + (Root / "readable").string() + ": " + Denied, true},
		{"used", "cannot write in the pictures folder " + (Root / "used").string() + ": " + Denied, true},
		{"unreadable", "cannot read the pictures folder " + (Root / "unreadable").string() + ": " + Denied, false},
		{"closed/out", "cannot make the pictures folder " + (Root / "closed/out").string() + ": " + Denied, false},
		{"dangling", "cannot make the pictures folder " + (Root / "dangling").string() + ": it is a symbolic link to " + (Root / "gone").string() + ", which does not exist", false},
		{"dangling/out", "cannot make the pictures folder " + (Root / "dangling/out").string() + ": " + (Root / "dangling").string() + " is a symbolic link to " + (Root / "gone").string()
			+ ", which does not exist", false},
		{"a-file/out", "cannot make the pictures folder " + (Root / "a-file/out").string() + ": " + (Root / "a-file").string() + " is a file", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Folder);
		const fs::path Folder = Root / Case.Folder;
		const std::vector<std::string> Before = Case.bListed ? Entries(Folder) : std::vector<std::string>();
		const std::string Said = InChildProcess([&Folder]()
			{
				FString ChildError;
				return FHostPictures::Create(ToFString(Folder), ChildError).IsValid() ? std::string("taken") : std::string(TCHAR_TO_UTF8(*ChildError));
			});
		EXPECT_EQ(Said, Case.Said);
		EXPECT_FALSE(fs::exists(Root / "gone"));
		if (Case.bListed)
		{
			EXPECT_EQ(Entries(Folder), Before);
		}
	}
	fs::permissions(Root / "unreadable", fs::perms::owner_all);
	fs::permissions(Root / "closed", fs::perms::owner_all);
	fs::permissions(Root / "readable", fs::perms::owner_all);
	fs::permissions(Root / "used", fs::perms::owner_all);
	fs::remove_all(Root);
}

// An earlier run's pictures stay in the folder, named in its mark, until the next run writes its first picture: a run
// that ends before that (nothing captured, or no pass kept) says that it left them as they were, and so does a run
// stopped before that leave them (as a killed run does: its end is never reached). The run after it takes the folder
// and clears it as it would have; one stopped after its first picture leaves only its own, which the mark names.
TEST(HostPictures, TheEarlierRunsPicturesGoWithTheFirstPictureOfTheNext)
{
	const fs::path Root = MakeTempDir();
	const fs::path Out = Root / "out";
	const FHostPictures::FStill Still{FGuid::NewGuid(), TEXT("Opening"), 0, true};
	FString Error, Path;
	{
		TSharedPtr<FHostPictures> Finished = FHostPictures::Create(ToFString(Out), Error);
		ASSERT_TRUE(Finished.IsValid()) << TCHAR_TO_UTF8(*Error);
		Finished->BeginCapture(Still);
		ASSERT_TRUE(Finished->AddPass(Still, TEXT("beauty"), Solid(EImageFormat::PNG, 8, 8, Red), Path, Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(Finished->AddPass(Still, TEXT("depth"), Solid(EImageFormat::JPEG, 8, 8, Red), Path, Error)) << TCHAR_TO_UTF8(*Error);
		FString Line, Failure;
		Finished->Finish(Line, Failure);
		ASSERT_EQ(std::string(TCHAR_TO_UTF8(*Failure)), "");
	}
	const std::vector<std::string> FinishedRuns = Entries(Out);
	ASSERT_EQ(FinishedRuns.size(), 4u) << "the mark, two pictures and the sheet";
	const TArray<uint8> Green8 = Solid(EImageFormat::PNG, 8, 8, Green);
	const TArray<uint8> Blue8 = Solid(EImageFormat::PNG, 8, 8, Blue);
	const struct
	{
		const char* Name;
		/** The beauty passes the run is handed, in turn. */
		std::vector<TArray<uint8>> Passes;
		/** The run comes to its end; else it stops where it is. */
		bool bEnds;
		std::string Line;
		/** The folder holds this run's last pass (the mark naming it, and the sheet when the run ended) after it; else
		 *  the finished run's files, as they were. */
		bool bOwn;
	} Runs[] = {
		{"nothing captured", {}, true, "Pictures: none captured; the earlier run's pictures in {F} are left as they were", false},
		{"stopped before its first picture", {}, false, "", false},
		{"no pass kept", {TArray<uint8>({1, 2, 3})}, true,
			"Pictures: 1 pass(es) captured, none kept in {F}; the earlier run's pictures in {F} are left as they were", false},
		{"stopped after its first picture", {Green8}, false, "", true},
		{"finished after a run stopped after its first picture", {Blue8}, true, "Pictures: 1 file(s) in {F}; contact sheet {F}/contact-sheet.png", true},
	};
	for (const auto& Run : Runs)
	{
		SCOPED_TRACE(Run.Name);
		TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Out), Error);
		ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
		Pictures->BeginCapture(Still);
		for (const TArray<uint8>& Pass : Run.Passes)
		{
			Pictures->AddPass(Still, TEXT("beauty"), Pass, Path, Error);
		}
		if (Run.bEnds)
		{
			FString Line, Failure;
			Pictures->Finish(Line, Failure);
			std::string Said = Run.Line;
			for (size_t At = Said.find("{F}"); At != std::string::npos; At = Said.find("{F}"))
			{
				Said.replace(At, 3, Out.string());
			}
			EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Line)), Said);
		}
		Pictures.Reset();
		if (!Run.bOwn)
		{
			EXPECT_EQ(Entries(Out), FinishedRuns);
			continue;
		}
		// Only this run's files, each named in the mark.
		std::vector<std::string> Names;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Out))
		{
			Names.push_back(Entry.path().filename().string());
		}
		std::sort(Names.begin(), Names.end());
		std::vector<std::string> Marked = {".zizeva-host-pictures", "001-Opening-0-beauty.png"};
		if (Run.bEnds)
		{
			Marked.push_back("contact-sheet.png");
		}
		EXPECT_EQ(Names, Marked);
		std::ifstream Mark(Out / ".zizeva-host-pictures");
		std::vector<std::string> Lines;
		for (std::string Line; std::getline(Mark, Line);)
		{
			Lines.push_back(Line);
		}
		ASSERT_FALSE(Lines.empty());
		EXPECT_EQ(Lines[0].rfind("Pictures of the last Zizeva host run (process " + std::to_string(getpid()) + ")", 0), 0u) << Lines[0];
		Lines[0] = ".zizeva-host-pictures";
		std::sort(Lines.begin(), Lines.end());
		EXPECT_EQ(Lines, Marked);
		const TArray<uint8>& Written = Run.Passes.back();
		EXPECT_EQ(Contents(Out / "001-Opening-0-beauty.png"), std::string(reinterpret_cast<const char*>(Written.GetData()), size_t(Written.Num())));
	}
	fs::remove_all(Root);
}

// What the run's last lines say of its pictures: how many were captured and kept, and why the first one not kept
// was not; a run that kept none of those it captured fails, and so does one whose pictures went from the folder or
// were changed in it before it ended (they are not counted). A folder the run made and kept no picture in is removed again, with the
// folders above it that it made; one that was there before stays.
TEST(HostPictures, TheEndOfTheRunSaysWhatWasKept)
{
	const fs::path Root = MakeTempDir();
	const FGuid Marker = FGuid::NewGuid();
	const FHostPictures::FStill Still{Marker, TEXT("Opening"), 0, true};
	const TArray<uint8> Picture = Varied(64, 64);
	const auto AddBoth = [&](FHostPictures& Pictures, const TArray<uint8>& Beauty, const TArray<uint8>& Depth)
	{
		FString Path, Error;
		Pictures.BeginCapture(Still);
		Pictures.AddPass(Still, TEXT("beauty"), Beauty, Path, Error);
		Pictures.AddPass(Still, TEXT("depth"), Depth, Path, Error);
	};
	const struct
	{
		const char* Name;
		std::string Folder;
		std::function<void(FHostPictures&, const fs::path&)> Run;
		std::string Line;
		std::string Failure;
		/** The folder was there before the run; else the run made it, and the folders above it that are named. */
		bool bThereBefore = false;
		/** Pictures written that are removed by the end. */
		int32 Gone = 0;
	} Cases[] = {
		{"nothing captured", "none", [](FHostPictures&, const fs::path&) {}, "Pictures: none captured; {F}, which this run made, is removed again", ""},
		{"nothing captured in a folder made with the folders above it", "made/above/none", [](FHostPictures&, const fs::path&) {},
			"Pictures: none captured; {F}, {R}/made/above and {R}/made, which this run made, are removed again", ""},
		{"nothing captured in a folder that was there", "there", [](FHostPictures&, const fs::path&) {}, "Pictures: none captured; {F} holds no picture", "", true},
		{"a picture gone before the end", "gone",
			[&](FHostPictures& Pictures, const fs::path& Folder)
			{
				AddBoth(Pictures, Picture, Picture);
				fs::remove(Folder / "001-Opening-0-beauty.png");
			},
			"Pictures: 1 file(s) in {F}, 1 of the 2 written gone from it or changed since (the first: 001-Opening-0-beauty.png); contact sheet {F}/contact-sheet.png",
			"1 of the 2 picture(s) written in {F} went from it or changed before the run ended (the first: 001-Opening-0-beauty.png)", false, 1},
		// A picture changed in place is no longer the one the run wrote, whatever its name and file.
		{"a picture emptied", "emptied",
			[&](FHostPictures& Pictures, const fs::path& Folder)
			{
				AddBoth(Pictures, Picture, Picture);
				fs::resize_file(Folder / "001-Opening-0-beauty.png", 0);
			},
			"Pictures: 1 file(s) in {F}, 1 of the 2 written gone from it or changed since (the first: 001-Opening-0-beauty.png); contact sheet {F}/contact-sheet.png",
			"1 of the 2 picture(s) written in {F} went from it or changed before the run ended (the first: 001-Opening-0-beauty.png)"},
		{"a byte added to a picture", "grown",
			[&](FHostPictures& Pictures, const fs::path& Folder)
			{
				AddBoth(Pictures, Picture, Picture);
				std::ofstream(Folder / "002-Opening-0-depth.png", std::ios::binary | std::ios::app) << 'x';
			},
			"Pictures: 1 file(s) in {F}, 1 of the 2 written gone from it or changed since (the first: 002-Opening-0-depth.png); contact sheet {F}/contact-sheet.png",
			"1 of the 2 picture(s) written in {F} went from it or changed before the run ended (the first: 002-Opening-0-depth.png)"},
		{"a picture rewritten as zeros of its size", "zeroed",
			[&](FHostPictures& Pictures, const fs::path& Folder)
			{
				AddBoth(Pictures, Picture, Picture);
				const fs::path File = Folder / "001-Opening-0-beauty.png";
				const std::string Zeros(size_t(fs::file_size(File)), '\0');
				std::ofstream(File, std::ios::binary | std::ios::in | std::ios::out).write(Zeros.data(), std::streamsize(Zeros.size()));
				ASSERT_EQ(fs::file_size(File), size_t(Picture.Num()));
			},
			"Pictures: 1 file(s) in {F}, 1 of the 2 written gone from it or changed since (the first: 001-Opening-0-beauty.png); contact sheet {F}/contact-sheet.png",
			"1 of the 2 picture(s) written in {F} went from it or changed before the run ended (the first: 001-Opening-0-beauty.png)"},
		{"every pass kept", "all", [&](FHostPictures& Pictures, const fs::path&) { AddBoth(Pictures, Picture, Picture); },
			"Pictures: 2 file(s) in {F}; contact sheet {F}/contact-sheet.png", ""},
		// Only a picture's bytes are the picture: its mode, its links and its times are not.
		{"a picture's mode changed", "mode",
			[&](FHostPictures& Pictures, const fs::path& Folder)
			{
				AddBoth(Pictures, Picture, Picture);
				fs::permissions(Folder / "001-Opening-0-beauty.png", fs::perms::owner_read);
			},
			"Pictures: 2 file(s) in {F}; contact sheet {F}/contact-sheet.png", ""},
		{"a picture given a second name", "linked",
			[&](FHostPictures& Pictures, const fs::path& Folder)
			{
				AddBoth(Pictures, Picture, Picture);
				fs::create_hard_link(Folder / "002-Opening-0-depth.png", Root / "second-name.png");
			},
			"Pictures: 2 file(s) in {F}; contact sheet {F}/contact-sheet.png", ""},
		{"a picture touched", "touched",
			[&](FHostPictures& Pictures, const fs::path& Folder)
			{
				AddBoth(Pictures, Picture, Picture);
				fs::last_write_time(Folder / "001-Opening-0-beauty.png", fs::last_write_time(Folder / "001-Opening-0-beauty.png") + std::chrono::hours(1));
			},
			"Pictures: 2 file(s) in {F}; contact sheet {F}/contact-sheet.png", ""},
		{"one of two kept", "one", [&](FHostPictures& Pictures, const fs::path&) { AddBoth(Pictures, TArray<uint8>({1, 2, 3}), Picture); },
			"Pictures: 1 file(s) in {F}, 1 of the 2 pass(es) captured not kept (the first: the beauty pass of \"Opening\" at tick 0 is neither PNG nor JPEG); contact sheet "
			"{F}/contact-sheet.png",
			""},
		{"the mark gone", "mark-gone",
			[&](FHostPictures& Pictures, const fs::path& Folder)
			{
				fs::remove(Folder / ".zizeva-host-pictures");
				fs::create_directory(Folder / ".zizeva-host-pictures");
				AddBoth(Pictures, Picture, Picture);
			},
			"Pictures: 2 pass(es) captured, none kept in {F}",
			"none of the 2 pass(es) captured was kept in {F}; the first was not: cannot name 001-Opening-0-beauty.png in the pictures folder's mark {F}/.zizeva-host-pictures"},
		// No room for a picture: what was written of it goes again.
		{"a full disk", "full",
			[&](FHostPictures& Pictures, const fs::path&)
			{
				struct rlimit Before;
				getrlimit(RLIMIT_FSIZE, &Before);
				struct rlimit Small = Before;
				Small.rlim_cur = 4096;
				ASSERT_GT(Picture.Num(), 4096);
				const sighandler_t Handler = signal(SIGXFSZ, SIG_IGN);
				setrlimit(RLIMIT_FSIZE, &Small);
				AddBoth(Pictures, Picture, Picture);
				setrlimit(RLIMIT_FSIZE, &Before);
				signal(SIGXFSZ, Handler);
			},
			"Pictures: 2 pass(es) captured, none kept in {F}; {F}, which this run made, is removed again",
			"none of the 2 pass(es) captured was kept in {F}; the first was not: cannot write {F}/001-Opening-0-beauty.png: File too large"},
		// The folder's name is the user's: it cannot make a line of its own.
		{"a line end in the folder's name", "line\nDone: forged", [&](FHostPictures& Pictures, const fs::path&) { AddBoth(Pictures, TArray<uint8>({1}), TArray<uint8>({2})); },
			"Pictures: 2 pass(es) captured, none kept in {F}; {F}, which this run made, is removed again",
			"none of the 2 pass(es) captured was kept in {F}; the first was not: the beauty pass of \"Opening\" at tick 0 is neither PNG nor JPEG"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const fs::path Folder = Root / Case.Folder;
		if (Case.bThereBefore)
		{
			fs::create_directories(Folder);
		}
		FString Error;
		TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Folder), Error);
		ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
		Case.Run(*Pictures, Folder);
		FString Line, Failure;
		Pictures->Finish(Line, Failure);
		std::string Shown = Folder.string();
		std::replace(Shown.begin(), Shown.end(), '\n', '?');
		const auto Expected = [&Shown, &Root](std::string Text)
		{
			for (size_t At = Text.find("{F}"); At != std::string::npos; At = Text.find("{F}", At + Shown.size()))
			{
				Text.replace(At, 3, Shown);
			}
			for (size_t At = Text.find("{R}"); At != std::string::npos; At = Text.find("{R}", At + Root.string().size()))
			{
				Text.replace(At, 3, Root.string());
			}
			return Text;
		};
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Line)), Expected(Case.Line));
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Failure)), Expected(Case.Failure));
		// A sheet only of what was kept; nothing of a picture not kept stays in the folder.
		EXPECT_EQ(fs::exists(Folder / "contact-sheet.png"), Pictures->NumFiles() > 0);
		// The folder stays where it holds more than the mark, or was there before.
		const bool bStays = Pictures->NumFiles() > 0 || Case.bThereBefore || fs::is_directory(Folder / ".zizeva-host-pictures");
		EXPECT_EQ(fs::exists(Folder), bStays);
		EXPECT_EQ(fs::exists(Root / *fs::path(Case.Folder).begin()), bStays) << "the folders above it that the run made";
		size_t Pictured = 0;
		for (const fs::directory_entry& Entry : bStays ? fs::directory_iterator(Folder) : fs::directory_iterator())
		{
			Pictured += Entry.path().extension() == ".png" && Entry.path().filename() != "contact-sheet.png" ? 1 : 0;
		}
		EXPECT_EQ(Pictured, size_t(Pictures->NumFiles() - Case.Gone));
	}
	EXPECT_TRUE(fs::exists(Root / "there" / ".zizeva-host-pictures"));
	fs::remove_all(Root);
}

// A run that keeps no picture removes only the folders it made itself: one that another user or program made at the
// moment the run was to make it (its own mkdir found it there) stays, and so does one put in the place of a folder the
// run made. The line names each folder removed. A run whose folder is refused after it made folders on the way to it
// (a name or a path longer than the system takes) removes them as well.
TEST(HostPictures, ARunRemovesOnlyTheFoldersItMade)
{
	const fs::path Root = MakeTempDir();
	// Long names, so that the path passes PATH_MAX after a few folders.
	const std::string LongName(200, 'p');
	std::string PastPathMax = LongName;
	while (PastPathMax.size() <= PATH_MAX)
	{
		PastPathMax += "/" + LongName;
	}
	const struct
	{
		const char* Name;
		/** The folder (under the case's own folder) that another process makes just before the run makes At. */
		const char* Theirs;
		const char* At;
		/** The folders removed, as the line names them, deepest first. */
		std::vector<const char*> Removed;
		/** The folders that stay. */
		std::vector<const char*> Stay;
		/** The pictures folder, under the case's own folder. */
		std::string Folder = "a/b/c";
		/** What the refusal says, when the folder is refused. */
		std::string Refused;
	} Cases[] = {
		{"nobody else makes one", nullptr, nullptr, {"a/b/c", "a/b", "a"}, {}},
		{"another makes the outermost", "a", "a", {"a/b/c", "a/b"}, {"a"}},
		{"another makes the one between", "a/b", "a/b", {"a/b/c"}, {"a/b", "a"}},
		{"another makes the folder itself", "a/b/c", "a/b/c", {}, {"a/b/c", "a/b", "a"}},
		// The run's own "a" is moved away first; the run makes "a/b" in theirs.
		{"another puts its folder in the place of one the run made", "a", "a/b", {"a/b/c", "a/b"}, {"a", "moved"}},
		{"the folder named with slashes after its name", nullptr, nullptr, {"a/b/c", "a/b", "a"}, {}, "a/b/c//"},
		{"a name longer than the system takes", nullptr, nullptr, {"a/b", "a"}, {}, "a/b/" + std::string(300, 'n'), strerror(ENAMETOOLONG)},
		{"a path longer than the system takes", nullptr, nullptr, {LongName.c_str()}, {}, PastPathMax, strerror(ENAMETOOLONG)},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const fs::path Base = Root / Case.Name;
		fs::create_directory(Base);
		const fs::path Folder = Base / Case.Folder;
		FHostPicturesFolder::SetBeforeMakingFolderForTest([&Case, &Base](const FString& Making)
			{
				if (Case.At == nullptr || fs::path(TCHAR_TO_UTF8(*Making)) != Base / Case.At)
				{
					return;
				}
				std::error_code Ignored;
				if (fs::is_directory(Base / Case.Theirs))
				{
					fs::rename(Base / Case.Theirs, Base / "moved", Ignored);
				}
				fs::create_directory(Base / Case.Theirs, Ignored);
				fs::permissions(Base / Case.Theirs, fs::perms::all, Ignored);
			});
		FString Error;
		TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Folder), Error);
		FHostPicturesFolder::SetBeforeMakingFolderForTest(nullptr);
		if (!Case.Refused.empty())
		{
			EXPECT_FALSE(Pictures.IsValid());
			EXPECT_NE(std::string(TCHAR_TO_UTF8(*Error)).find("cannot make the pictures folder " + Folder.string() + ": " + Case.Refused), std::string::npos) << TCHAR_TO_UTF8(*Error);
		}
		else
		{
			ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
			FString Line, Failure;
			Pictures->Finish(Line, Failure);
			std::string Said = "Pictures: none captured; ";
			for (size_t Index = 0; Index < Case.Removed.size(); ++Index)
			{
				Said += (Index == 0 ? "" : Index + 1 == Case.Removed.size() ? " and " : ", ") + (Base / Case.Removed[Index]).string();
			}
			Said += Case.Removed.empty() ? Folder.string() + " holds no picture"
				: Case.Removed.size() == 1 ? ", which this run made, is removed again" : ", which this run made, are removed again";
			EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Line)), Said);
			EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Failure)), "");
		}
		// Nothing of the run's is left in the case's folder but what stays.
		EXPECT_EQ(fs::is_empty(Base), Case.Stay.empty());
		for (const char* Removed : Case.Removed)
		{
			EXPECT_FALSE(fs::exists(Base / Removed)) << Removed;
		}
		for (const char* Stays : Case.Stay)
		{
			EXPECT_TRUE(fs::is_directory(Base / Stays)) << Stays;
		}
		if (Case.Theirs != nullptr && std::find(Case.Stay.begin(), Case.Stay.end(), std::string(Case.Theirs)) != Case.Stay.end())
		{
			EXPECT_EQ(fs::status(Base / Case.Theirs).permissions(), fs::perms::all) << "theirs stays as it was made";
		}
	}
	fs::remove_all(Root);
}

// The contact sheet holds a row for each of the first 200 markers by tick; the report's line says when it leaves
// markers off, whose pictures are in the folder all the same.
TEST(HostPictures, TheLineSaysWhenMarkersAreLeftOffTheSheet)
{
	const fs::path Root = MakeTempDir();
	const TArray<uint8> Picture = Solid(EImageFormat::PNG, 16, 9, Red);
	for (const int32 Markers : {FHostContactSheet::MaxRows, FHostContactSheet::MaxRows + 3})
	{
		SCOPED_TRACE(Markers);
		const fs::path Out = Root / std::to_string(Markers);
		FString Error;
		TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Out), Error);
		ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
		// The last marker added first: the rows go by tick.
		for (int32 Index = Markers - 1; Index >= 0; --Index)
		{
			const FHostPictures::FStill Still{FGuid::NewGuid(), FString::Printf(TEXT("Shot%d"), Index), Index * 1000, true};
			FString Path;
			Pictures->BeginCapture(Still);
			ASSERT_TRUE(Pictures->AddPass(Still, TEXT("beauty"), Picture, Path, Error)) << TCHAR_TO_UTF8(*Error);
		}
		FString Line, Failure;
		Pictures->Finish(Line, Failure);
		const std::string Sheet = "Pictures: " + std::to_string(Markers) + " file(s) in " + Out.string() + "; contact sheet " + (Out / "contact-sheet.png").string();
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Line)), Markers > FHostContactSheet::MaxRows
				? Sheet + " (the first 200 of the 203 markers by tick: a sheet holds 200 rows; the pictures of the other 3 are in the folder only)"
				: Sheet);
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Failure)), "");
		FDecodedPng Drawn;
		ASSERT_TRUE(ReadPng(Out / "contact-sheet.png", Drawn));
		constexpr int CellHeight = 144, Band = 30;
		EXPECT_EQ(Drawn.Height, Band + FHostContactSheet::MaxRows * (CellHeight + Band));
		EXPECT_EQ(std::distance(fs::directory_iterator(Out), fs::directory_iterator()), Markers + 2) << "every picture, the sheet and the mark";
	}
	fs::remove_all(Root);
}

// The sheet is drawn from the files the run wrote, as it wrote them: a picture swapped, rewritten, turned into a
// link or removed leaves its cell empty, and nothing put in the folder makes the run decode more than it wrote.
TEST(HostPictures, TheSheetShowsOnlyTheFilesTheRunWrote)
{
	const fs::path Root = MakeTempDir();
	const fs::path Out = Root / "out";
	FString Error;
	TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Out), Error);
	ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
	const std::string Huge = DeclaredPng(23000, 23000);
	{
		const TArray<uint8> Bytes = Solid(EImageFormat::PNG, 64, 36, Blue);
		std::ofstream(Root / "blue.png", std::ios::binary).write(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num());
	}
	const struct
	{
		const char* Name;
		std::function<void(const fs::path&)> Change;
		/** Its cell shows the picture the run wrote. */
		bool bShown = false;
	} Rows[] = {
		{"left as written", [](const fs::path&) {}, true},
		{"its mode changed", [](const fs::path& File) { fs::permissions(File, fs::perms::owner_read); }, true},
		{"given a second name", [&](const fs::path& File) { fs::create_hard_link(File, Root / "second-name.png"); }, true},
		{"touched", [](const fs::path& File) { fs::last_write_time(File, fs::last_write_time(File) - std::chrono::hours(1)); }, true},
		{"swapped for a picture declaring 23000 x 23000 pixels", [&](const fs::path& File)
			{
				std::ofstream(Root / "swap.png", std::ios::binary) << Huge;
				fs::rename(Root / "swap.png", File);
			}},
		{"rewritten in place", [&](const fs::path& File)
			{
				const std::string Blue = Contents(Root / "blue.png");
				std::ofstream(File, std::ios::binary | std::ios::in | std::ios::out).write(Blue.data(), std::streamsize(std::min(Blue.size(), size_t(fs::file_size(File)))));
			}},
		{"rewritten in place as the large one", [&](const fs::path& File) { std::ofstream(File, std::ios::binary | std::ios::trunc) << Huge; }},
		{"a link to another picture", [&](const fs::path& File)
			{
				fs::remove(File);
				fs::create_symlink(Root / "blue.png", File);
			}},
		{"removed", [](const fs::path& File) { fs::remove(File); }},
	};
	std::vector<fs::path> Files;
	for (int32 Row = 0; Row < int32(UE_ARRAY_COUNT(Rows)); ++Row)
	{
		FString Path;
		const FHostPictures::FStill Still{FGuid::NewGuid(), FString(UTF8_TO_TCHAR(Rows[Row].Name)), Row * 1000, true};
		Pictures->BeginCapture(Still);
		ASSERT_TRUE(Pictures->AddPass(Still, TEXT("beauty"), Solid(EImageFormat::PNG, 64, 36, Red), Path, Error)) << TCHAR_TO_UTF8(*Error);
		Files.push_back(fs::path(TCHAR_TO_UTF8(*Path)));
	}
	for (size_t Row = 0; Row < Files.size(); ++Row)
	{
		Rows[Row].Change(Files[Row]);
	}
	const long PeakBefore = PeakKilobytes();
	FString SheetPath;
	ASSERT_TRUE(Pictures->WriteContactSheet(SheetPath, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_LT(PeakKilobytes() - PeakBefore, 200L * 1024) << "the sheet decoded more than the run wrote";
	FDecodedPng Sheet;
	ASSERT_TRUE(ReadPng(Out / "contact-sheet.png", Sheet));
	constexpr int Cell = 256, CellHeight = 144, Gap = 8, Band = 30;
	ASSERT_EQ(Sheet.Height, Band + int(Files.size()) * (CellHeight + Band));
	for (int Row = 0; Row < int(Files.size()); ++Row)
	{
		SCOPED_TRACE(Rows[Row].Name);
		const FColor Centre = Sheet.At(Gap + Cell / 2, Band + Row * (CellHeight + Band) + CellHeight / 2);
		EXPECT_EQ(Centre, Rows[Row].bShown ? Red : FColor(56, 56, 56, 255)) << Describe(Centre);
	}
	EXPECT_EQ(Contents(Root / "blue.png").size(), fs::file_size(Root / "blue.png"));
	Pictures.Reset();
	fs::remove_all(Root);
}

// A marker's still captured again with other passes is shown with those passes only: the service holds that
// capture now, not the passes of the one before.
TEST(HostPictures, ARecaptureShowsItsOwnPasses)
{
	const fs::path Root = MakeTempDir();
	FString Error;
	TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Root / "out"), Error);
	ASSERT_TRUE(Pictures.IsValid()) << TCHAR_TO_UTF8(*Error);
	const FHostPictures::FStill Opening{FGuid::NewGuid(), TEXT("Opening"), 0, true};
	const FHostPictures::FStill Reveal{FGuid::NewGuid(), TEXT("Reveal"), 48000, true};
	const FColor Grey(128, 128, 128, 255);
	const FColor Yellow(250, 220, 0, 255);
	const FColor Id(3, 3, 3, 255);
	const struct
	{
		const FHostPictures::FStill& Still;
		bool bBegins;
		const TCHAR* Pass;
		FColor Color;
	} Takes[] = {
		{Opening, true, TEXT("beauty"), Red},
		{Opening, false, TEXT("clay"), Green},
		{Opening, false, TEXT("depth"), Blue},
		{Opening, false, TEXT("object_id"), Id},
		{Reveal, true, TEXT("beauty"), Red},
		{Reveal, false, TEXT("clay"), Green},
		{Reveal, false, TEXT("depth"), Blue},
		{Reveal, false, TEXT("object_id"), Id},
		// The first marker captured again with depth asked for: beauty and depth.
		{Opening, true, TEXT("beauty"), Yellow},
		{Opening, false, TEXT("depth"), Grey},
	};
	for (const auto& Take : Takes)
	{
		if (Take.bBegins)
		{
			Pictures->BeginCapture(Take.Still);
		}
		FString Path;
		ASSERT_TRUE(Pictures->AddPass(Take.Still, Take.Pass, Solid(EImageFormat::PNG, 64, 36, Take.Color), Path, Error)) << TCHAR_TO_UTF8(*Error);
	}
	EXPECT_EQ(Pictures->NumFiles(), 10) << "the earlier capture's files stay in the folder";
	FString SheetPath;
	ASSERT_TRUE(Pictures->WriteContactSheet(SheetPath, Error)) << TCHAR_TO_UTF8(*Error);
	FDecodedPng Sheet;
	ASSERT_TRUE(ReadPng(Root / "out" / "contact-sheet.png", Sheet));
	// Columns beauty, clay, depth, object id; the recaptured marker's row first.
	constexpr int Cell = 256, CellHeight = 144, Gap = 8, Band = 30;
	ASSERT_EQ(Sheet.Width, Gap + 4 * (Cell + Gap));
	ASSERT_EQ(Sheet.Height, Band + 2 * (CellHeight + Band));
	const auto Inked = [&Sheet](int Row, int Column)
	{
		int Ink = 0;
		const int Top = Band + Row * (CellHeight + Band);
		for (int Y = Top; Y < Top + CellHeight; ++Y)
		{
			for (int X = Gap + Column * (Cell + Gap); X < (Column + 1) * (Cell + Gap); ++X)
			{
				Ink += Sheet.At(X, Y) == FColor(235, 235, 235, 255) ? 1 : 0;
			}
		}
		return Ink > 100;
	};
	const FColor Empty(56, 56, 56, 255);
	const struct
	{
		int Row;
		int Column;
		FColor Shown;
		bool bNotCaptured;
	} Cells[] = {
		{0, 0, Yellow, false},
		{0, 1, Empty, true},
		{0, 2, Grey, false},
		{0, 3, Empty, true},
		{1, 0, Red, false},
		{1, 1, Green, false},
		{1, 2, Blue, false},
	};
	for (const auto& Expect : Cells)
	{
		SCOPED_TRACE(testing::Message() << "row " << Expect.Row << " column " << Expect.Column);
		// Beside the cell's middle, clear of the "not captured" text.
		const FColor Shown = Sheet.At(Gap + Expect.Column * (Cell + Gap) + 8, Band + Expect.Row * (CellHeight + Band) + CellHeight / 2 + 20);
		EXPECT_TRUE(Near(Shown, Expect.Shown)) << Describe(Shown);
		EXPECT_EQ(Inked(Expect.Row, Expect.Column), Expect.bNotCaptured);
	}
	EXPECT_FALSE(Inked(1, 3)) << "the other marker keeps its object ids";
	fs::remove_all(Root);
}
