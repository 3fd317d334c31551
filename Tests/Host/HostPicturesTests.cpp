// The host's pictures folder: only the pictures an earlier run wrote (its mark names them) are removed, every
// pass lands in it as a file, and the contact sheet shows each marker's own still (the latest take) with one
// column per pass, "not captured" where it lacks one, and a label under each row.
#include <gtest/gtest.h>

#include "HostPictures.h"
#include "HostTestFolders.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"

#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Folder);
		const fs::path Folder = Root / Case.Folder;
		const std::vector<std::string> Before = Listing();
		Error.Reset();
		const TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(ToFString(Folder), Error);
		EXPECT_EQ(Pictures.IsValid(), Case.bAccepted) << TCHAR_TO_UTF8(*Error);
		if (Case.bAccepted)
		{
			// Only the folder's own mark is in it, naming nothing yet.
			std::vector<std::string> Entries;
			for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
			{
				Entries.push_back(Entry.path().filename().string());
			}
			EXPECT_EQ(Entries, std::vector<std::string>({".zizeva-host-pictures"}));
			std::ifstream Mark(Folder / ".zizeva-host-pictures");
			std::string Line;
			int32 Lines = 0;
			while (std::getline(Mark, Line))
			{
				++Lines;
			}
			EXPECT_EQ(Lines, 1);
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
	EXPECT_EQ(Noted, "Pictures of the last Zizeva host run; the next run removes the files named below, and only them.\n001-Opening-0-depth.jpg\ncontact-sheet.png\n");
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
