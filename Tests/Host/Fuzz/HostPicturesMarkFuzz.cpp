// Fuzzes how the host takes a pictures folder of an earlier run: the input is the text of the folder's mark
// (.zizeva-host-pictures), in a folder that also holds a picture and a contact sheet as the host names them,
// beside a file of the user's outside it. The folder is either taken (then it keeps the earlier run's files until
// the run writes its first picture, and holds only that picture and a new mark naming it after that) or refused
// with a reason and left exactly as it was; the file outside never changes.
#include "CoreMinimal.h"
#include "HostPictures.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <unistd.h>

namespace
{
	namespace fs = std::filesystem;

	fs::path Root;

	const char* const Mark = ".zizeva-host-pictures";
	/** The first line of a mark this process writes. */
	std::string Header()
	{
		return "Pictures of the last Zizeva host run (process " + std::to_string(getpid()) + "); the next run removes the files named below, and only them.\n";
	}

	std::string Contents(const fs::path& File)
	{
		std::ifstream Stream(File, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}

	void Write(const fs::path& File, const std::string& Text)
	{
		std::ofstream(File, std::ios::binary | std::ios::trunc) << Text;
	}

	/** A picture of 4 x 4 pixels, as a pass of a still brings it. */
	TArray<uint8> Picture()
	{
		TArray<FColor> Pixels;
		Pixels.Init(FColor(20, 200, 40, 255), 16);
		const TSharedPtr<IImageWrapper> Wrapper = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper"))).CreateImageWrapper(EImageFormat::PNG);
		Wrapper->SetRaw(Pixels.GetData(), int64(Pixels.Num()) * 4, 4, 4, ERGBFormat::BGRA, 8);
		const TArray64<uint8> Compressed = Wrapper->GetCompressed();
		TArray<uint8> Bytes;
		Bytes.Append(Compressed.GetData(), int32(Compressed.Num()));
		return Bytes;
	}

	/** Each entry of the folder with its contents. */
	std::map<std::string, std::string> Listing(const fs::path& Folder)
	{
		std::map<std::string, std::string> Out;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
		{
			Out[Entry.path().filename().string()] = Entry.is_regular_file() ? Contents(Entry.path()) : std::string("(not a file)");
		}
		return Out;
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FStandInGameThread::MarkCurrentThread();
	FStandInLog::SetEchoToStderr(false);
	std::string Dir = (fs::temp_directory_path() / "zizeva-pictures-fuzz-XXXXXX").string();
	if (mkdtemp(Dir.data()) == nullptr)
	{
		std::abort();
	}
	Root = Dir;
	std::atexit([]() { std::error_code Ignored; fs::remove_all(Root, Ignored); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	// Far more than a mark the host reads.
	if (Size > (1 << 20))
	{
		return 0;
	}
	const fs::path Folder = Root / "pictures";
	std::error_code Ignored;
	fs::remove_all(Folder, Ignored);
	fs::create_directories(Folder);
	Write(Folder / Mark, std::string(reinterpret_cast<const char*>(Data), Size));
	Write(Folder / "001-Opening-0-beauty.png", "picture");
	Write(Folder / "contact-sheet.png", "sheet");
	Write(Root / "outside.png", "mine");
	const std::map<std::string, std::string> Before = Listing(Folder);

	FString Error;
	const TSharedPtr<FHostPictures> Pictures = FHostPictures::Create(FString(UTF8_TO_TCHAR(Folder.string().c_str())), Error);
	std::map<std::string, std::string> After = Listing(Folder);
	if (!Pictures.IsValid() && (Error.IsEmpty() || After != Before))
	{
		__builtin_trap();
	}
	if (Pictures.IsValid())
	{
		// Taken, nothing in it changes but the mark (a new one in its place, naming the same files) until the first
		// picture; then the earlier run's files are gone and the mark names that picture alone.
		After.erase(Mark);
		std::map<std::string, std::string> Unmarked = Before;
		Unmarked.erase(Mark);
		const TArray<uint8> Bytes = Picture();
		FString Path;
		if (After != Unmarked || !Pictures->AddPass({FGuid::NewGuid(), TEXT("Fuzz"), 0, true}, TEXT("beauty"), Bytes, Path, Error)
			|| Listing(Folder) != std::map<std::string, std::string>{{Mark, Header() + "001-Fuzz-0-beauty.png\n"}, {"001-Fuzz-0-beauty.png", std::string(reinterpret_cast<const char*>(Bytes.GetData()), size_t(Bytes.Num()))}})
		{
			__builtin_trap();
		}
	}
	if (Contents(Root / "outside.png") != "mine")
	{
		__builtin_trap();
	}
	return 0;
}
