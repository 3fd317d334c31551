#include "ZizevaStatePaths.h"

#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

#if PLATFORM_LINUX || PLATFORM_MAC
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"
#include "ZizevaUndoWindowsMacros.h"
#endif

namespace
{
	/** A unique name next to Path, so that moving it over Path stays within one file system. */
	FString TemporaryPathFor(const FString& Path)
	{
		return FString::Printf(TEXT("%s.%s.tmp"), *Path, *FGuid::NewGuid().ToString(EGuidFormats::Digits));
	}

#if PLATFORM_LINUX || PLATFORM_MAC
	bool WriteAll(int Fd, const uint8* Data, int64 Num)
	{
		while (Num > 0)
		{
			const ssize_t Written = write(Fd, Data, static_cast<size_t>(Num < (int64(1) << 30) ? Num : (int64(1) << 30)));
			if (Written < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				return false;
			}
			Data += Written;
			Num -= Written;
		}
		return true;
	}

	/**
	 * The text goes through the temporary file's own descriptor and is flushed to disk before the rename, so that
	 * after a crash the name holds the old text or the whole new one, never an empty file; the folder is flushed
	 * after the rename so that the new name survives one too.
	 */
	bool ReplaceWithPlatformCalls(TConstArrayView<uint8> Bytes, const FString& Path, bool bPrivateToUser)
	{
		const std::string Target = TCHAR_TO_UTF8(*Path);
		const std::string Temp = TCHAR_TO_UTF8(*TemporaryPathFor(Path));
		// A private file is private from the start: the rename carries its mode to Path.
		const int Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bPrivateToUser ? 0600 : 0666);
		if (Fd < 0)
		{
			return false;
		}
		bool bWritten = WriteAll(Fd, Bytes.GetData(), Bytes.Num()) && fsync(Fd) == 0;
		bWritten = close(Fd) == 0 && bWritten;
		if (!bWritten || rename(Temp.c_str(), Target.c_str()) != 0)
		{
			unlink(Temp.c_str());
			return false;
		}
		// The new file is in place from here on: a folder that cannot be flushed does not make the replace a failure.
		const std::string Folder = TCHAR_TO_UTF8(*FPaths::GetPath(Path));
		const int FolderFd = open(Folder.empty() ? "/" : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (FolderFd >= 0)
		{
			fsync(FolderFd);
			close(FolderFd);
		}
		return true;
	}
#elif PLATFORM_WINDOWS
	/** How often a move held up by another process (a virus scanner, an indexer) is tried, and the pause between. */
	constexpr int32 MoveAttempts = 10;
	constexpr float MoveRetrySeconds = 0.05f;

	/**
	 * The text is flushed to disk before the move, and the move itself is written through, so that the name
	 * holds the old text or the whole new one. A file in the per-user folder takes that folder's access rights,
	 * which are the user's alone, so bPrivateToUser asks nothing more here.
	 */
	bool ReplaceWithPlatformCalls(TConstArrayView<uint8> Bytes, const FString& Path, bool bPrivateToUser)
	{
		const FString TempPath = TemporaryPathFor(Path);
		HANDLE File = CreateFileW(*TempPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (File == INVALID_HANDLE_VALUE)
		{
			return false;
		}
		bool bWritten = true;
		const uint8* Data = Bytes.GetData();
		int64 Left = Bytes.Num();
		while (bWritten && Left > 0)
		{
			const DWORD Chunk = static_cast<DWORD>(Left < (int64(1) << 30) ? Left : (int64(1) << 30));
			DWORD Done = 0;
			bWritten = WriteFile(File, Data, Chunk, &Done, nullptr) && Done == Chunk;
			Data += Done;
			Left -= Done;
		}
		bWritten = bWritten && FlushFileBuffers(File);
		bWritten = CloseHandle(File) && bWritten;
		for (int32 Attempt = 1; bWritten; ++Attempt)
		{
			if (MoveFileExW(*TempPath, *Path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
			{
				return true;
			}
			const DWORD Error = GetLastError();
			if ((Error != ERROR_SHARING_VIOLATION && Error != ERROR_ACCESS_DENIED) || Attempt >= MoveAttempts)
			{
				break;
			}
			FPlatformProcess::Sleep(MoveRetrySeconds);
		}
		DeleteFileW(*TempPath);
		return false;
	}
#endif
}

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

bool ZizevaStatePaths::SaveArrayAtomically(TConstArrayView<uint8> Bytes, const FString& InPath, bool bPrivateToUser)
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
		if (bPrivateToUser)
		{
			MakePrivateDirectory(Dir);
		}
		else
		{
			FileManager.MakeDirectory(*Dir, true);
		}
	}
#if PLATFORM_LINUX || PLATFORM_MAC || PLATFORM_WINDOWS
	return ReplaceWithPlatformCalls(Bytes, Path, bPrivateToUser);
#else
	return SaveArrayWithFileManager(Bytes, Path);
#endif
}

bool ZizevaStatePaths::SaveStringAtomically(const FString& Text, const FString& Path)
{
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	return SaveArrayAtomically(TConstArrayView<uint8>(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length()), Path, true);
}

bool ZizevaStatePaths::SaveArrayWithFileManager(TConstArrayView<uint8> Bytes, const FString& InPath)
{
	if (InPath.IsEmpty())
	{
		return false;
	}
	const FString Path = FPaths::ConvertRelativePathToFull(InPath);
	IFileManager& FileManager = IFileManager::Get();
	const FString TempPath = TemporaryPathFor(Path);
	if (!FFileHelper::SaveArrayToFile(Bytes, *TempPath))
	{
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	// Never the file manager's own replace, which deletes the old file before it moves: the old file steps aside
	// under a name of its own, and comes back when the new one cannot take its place.
	const FString AsidePath = FileManager.FileExists(*Path) ? TemporaryPathFor(Path) : FString();
	if (!AsidePath.IsEmpty() && !FileManager.Move(*AsidePath, *Path, false, true, false, true))
	{
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	if (!FileManager.Move(*Path, *TempPath, false, true, false, true))
	{
		FileManager.Delete(*TempPath, false, true, true);
		if (!AsidePath.IsEmpty())
		{
			FileManager.Move(*Path, *AsidePath, false, true, false, true);
		}
		return false;
	}
	if (!AsidePath.IsEmpty())
	{
		FileManager.Delete(*AsidePath, false, true, true);
	}
	return true;
}
