#include "ZizevaStatePaths.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

#if PLATFORM_LINUX || PLATFORM_MAC
#include "Containers/StringConv.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

FString ZizevaStatePaths::File(const TCHAR* Name)
{
	FString Dir;
	if (FParse::Value(FCommandLine::Get(), TEXT("ZizevaStateDir="), Dir) && !Dir.IsEmpty())
	{
		// Made full here, once: every check and write of the file then goes to the same place.
		return FPaths::Combine(FPaths::ConvertRelativePathToFull(Dir), Name);
	}
	return FPaths::Combine(FPlatformProcess::UserSettingsDir(), TEXT("Zizeva"), Name);
}

bool ZizevaStatePaths::MakePrivateDirectory(const FString& InDir)
{
	const FString Dir = FPaths::ConvertRelativePathToFull(InDir);
#if PLATFORM_LINUX || PLATFORM_MAC
	const std::string Path = TCHAR_TO_UTF8(*Dir);
	for (size_t Slash = Path.find('/', 1);; Slash = Path.find('/', Slash + 1))
	{
		const std::string Prefix = Path.substr(0, Slash);
		struct stat Info;
		if (!Prefix.empty() && stat(Prefix.c_str(), &Info) != 0 && mkdir(Prefix.c_str(), 0700) != 0 && errno != EEXIST)
		{
			return false;
		}
		if (Slash == std::string::npos)
		{
			break;
		}
	}
	return IFileManager::Get().DirectoryExists(*Dir);
#else
	return IFileManager::Get().MakeDirectory(*Dir, true);
#endif
}

bool ZizevaStatePaths::SaveStringAtomically(const FString& Text, const FString& InPath)
{
	if (InPath.IsEmpty())
	{
		return false;
	}
	const FString Path = FPaths::ConvertRelativePathToFull(InPath);
	IFileManager& FileManager = IFileManager::Get();
	const FString Dir = FPaths::GetPath(Path);
	if (!Dir.IsEmpty() && !FileManager.DirectoryExists(*Dir))
	{
		MakePrivateDirectory(Dir);
	}

	// A unique name next to the target, so the rename stays within one file system.
	const FString TempPath = FString::Printf(TEXT("%s.%s.tmp"), *Path, *FGuid::NewGuid().ToString(EGuidFormats::Digits));
#if PLATFORM_LINUX || PLATFORM_MAC
	// Made empty and private first: writing it later keeps the mode, and the rename carries it to Path.
	const int TempFd = open(TCHAR_TO_UTF8(*TempPath), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (TempFd < 0)
	{
		return false;
	}
	close(TempFd);
#endif
	if (!FFileHelper::SaveStringToFile(Text, *TempPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
	{
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	if (!FileManager.Move(*Path, *TempPath, true, true, false, true))
	{
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	return true;
}
