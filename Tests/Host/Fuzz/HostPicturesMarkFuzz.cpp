// Fuzzes how the host takes a pictures folder of an earlier run: the input is the text of the folder's mark
// (.zizeva-host-pictures), in a folder that also holds a picture and a contact sheet as the host names them,
// beside a file of the user's outside it. The folder is either taken (then it holds only a new mark, naming
// nothing yet) or refused with a reason and left exactly as it was; the file outside never changes.
#include "CoreMinimal.h"
#include "HostPictures.h"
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
	const std::map<std::string, std::string> After = Listing(Folder);
	if (Pictures.IsValid() ? After != std::map<std::string, std::string>{{Mark, Header()}} : Error.IsEmpty() || After != Before)
	{
		__builtin_trap();
	}
	if (Contents(Root / "outside.png") != "mine")
	{
		__builtin_trap();
	}
	return 0;
}
