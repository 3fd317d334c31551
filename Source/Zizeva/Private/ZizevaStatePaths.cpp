#include "ZizevaStatePaths.h"
#include "ZizevaStatePathsInternal.h"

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
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif PLATFORM_WINDOWS
#include "Windows/WindowsHWrapper.h"
#endif

// The helpers sit beside the names they build, and out of the way of the other files of a unity blob.
namespace ZizevaStatePaths::Internal
{
namespace
{
	/** How names are measured against MaxNameLength here: in UTF-8 bytes on Linux and macOS, in UTF-16 units elsewhere. */
#if PLATFORM_LINUX || PLATFORM_MAC
	constexpr bool bNamesInUtf8 = true;
#else
	constexpr bool bNamesInUtf8 = false;
#endif

	/** The suffix of a temporary name, ".<8 hex digits>.tmp". */
	constexpr int32 TemporarySuffixLength = 13;

	bool IsHighSurrogate(TCHAR Char)
	{
		return Char >= 0xD800 && Char <= 0xDBFF;
	}

	bool IsLowSurrogate(TCHAR Char)
	{
		return Char >= 0xDC00 && Char <= 0xDFFF;
	}

	/** FileName's longest start (never half a surrogate pair) that leaves room for Room more units within MaxNameLength. */
	FString TemporaryStem(const FString& FileName, int32 Room, bool bCountUtf8)
	{
		const int32 Budget = MaxNameLength - Room;
		int32 Used = 0;
		int32 Keep = 0;
		while (Keep < FileName.Len())
		{
			const TCHAR Char = FileName[Keep];
			const bool bPair = IsHighSurrogate(Char) && Keep + 1 < FileName.Len() && IsLowSurrogate(FileName[Keep + 1]);
			const int32 Chars = bPair ? 2 : 1;
			const int32 Units = !bCountUtf8 ? Chars : bPair ? 4 : Char < 0x80 ? 1 : Char < 0x800 ? 2 : 3;
			if (Used + Units > Budget)
			{
				break;
			}
			Used += Units;
			Keep += Chars;
		}
		return FileName.Left(Keep);
	}

	/** An ASCII letter: what a drive letter, or a hex digit past 9, may be (the letters of other scripts are neither). */
	bool IsAsciiLetter(TCHAR Char)
	{
		return (Char >= TEXT('a') && Char <= TEXT('z')) || (Char >= TEXT('A') && Char <= TEXT('Z'));
	}

	/**
	 * Whether Windows opens a device in place of a file named Name (one part of a path) in any folder: CON, PRN,
	 * AUX, NUL, COM0 to COM9, LPT0 to LPT9, and COM and LPT with a superscript 1, 2 or 3, in any letter case, alone
	 * or followed by an extension ("nul.txt" and "NUL.tar.gz" are NUL).
	 */
	bool IsDeviceName(const FString& Name)
	{
		int32 Dot = INDEX_NONE;
		const FString Base = Name.FindChar(TEXT('.'), Dot) ? Name.Left(Dot) : Name;
		if (Base.Len() == 3)
		{
			return Base.Equals(TEXT("CON"), ESearchCase::IgnoreCase) || Base.Equals(TEXT("PRN"), ESearchCase::IgnoreCase) || Base.Equals(TEXT("AUX"), ESearchCase::IgnoreCase)
				|| Base.Equals(TEXT("NUL"), ESearchCase::IgnoreCase);
		}
		if (Base.Len() == 4 && (Base.StartsWith(TEXT("COM"), ESearchCase::IgnoreCase) || Base.StartsWith(TEXT("LPT"), ESearchCase::IgnoreCase)))
		{
			const TCHAR Digit = Base[3];
			return (Digit >= TEXT('0') && Digit <= TEXT('9')) || Digit == TEXT('\u00B9') || Digit == TEXT('\u00B2') || Digit == TEXT('\u00B3');
		}
		return false;
	}

	/**
	 * Why Windows would open another file than the extended-length form names, for the part Name of a plain path:
	 * it takes a dot or a space off the end of a name, and opens a device for a device name; empty when it opens the
	 * file of that name.
	 */
	FString WhyNotAsWritten(const FString& Name)
	{
		if (Name.EndsWith(TEXT(".")) || Name.EndsWith(TEXT(" ")))
		{
			return FString::Printf(TEXT("the name \"%s\" ends in a dot or a space, which Windows takes off a name in a plain path, so the file written would not be the one read"), *Name);
		}
		if (IsDeviceName(Name))
		{
			return FString::Printf(TEXT("the name \"%s\" is a Windows device name, which Windows opens as the device in a plain path, so the file written would not be the one read"), *Name);
		}
		return FString();
	}

	bool IsHexRun(const FString& Text, int32 Start, int32 Count)
	{
		for (int32 Index = Start; Index < Start + Count; ++Index)
		{
			const TCHAR Char = Text[Index];
			if (!(Char >= TEXT('0') && Char <= TEXT('9')) && !(IsAsciiLetter(Char) && (Char | 0x20) <= TEXT('f')))
			{
				return false;
			}
		}
		return true;
	}

	/** Stem + "." + Digits hex digits + ".tmp", ignoring case. */
	bool HasTemporaryForm(const FString& Candidate, const FString& Stem, int32 Digits)
	{
		return Candidate.Len() == Stem.Len() + Digits + 5 && Candidate.StartsWith(Stem, ESearchCase::IgnoreCase) && Candidate[Stem.Len()] == TEXT('.')
			&& IsHexRun(Candidate, Stem.Len() + 1, Digits) && Candidate.EndsWith(TEXT(".tmp"), ESearchCase::IgnoreCase);
	}

	/** A temporary file next to Path (a full path) for a replace of it, under a name no other replace uses. */
	FString TemporaryPathFor(const FString& Path)
	{
		const FGuid Random = FGuid::NewGuid();
		return FPaths::Combine(FPaths::GetPath(Path), TemporaryName(FPaths::GetCleanFilename(Path), Random.A ^ Random.B ^ Random.C ^ Random.D, bNamesInUtf8));
	}

#if PLATFORM_LINUX || PLATFORM_MAC
	// strerror_r gives the text back (GNU) or writes it into the buffer and returns 0 (XSI, macOS).
	[[maybe_unused]] const char* ErrorTextOf(const char* Text, const char*)
	{
		return Text;
	}

	[[maybe_unused]] const char* ErrorTextOf(int Result, const char* Buffer)
	{
		return Result == 0 ? Buffer : "unknown error";
	}

	/** The C library's text for the error number Error, with the number. */
	FString ErrnoText(int Error)
	{
		char Buffer[256] = {};
		const char* Text = ErrorTextOf(strerror_r(Error, Buffer, sizeof(Buffer)), Buffer);
		return FString::Printf(TEXT("%s (errno %d)"), UTF8_TO_TCHAR(Text), Error);
	}

	/** Makes Dir and its missing parents with Mode (less the process's umask); folders that exist stay as they are. */
	bool MakeFolders(const FString& Dir, mode_t Mode, FString& OutError)
	{
		const std::string Path = TCHAR_TO_UTF8(*Dir);
		struct stat Info;
		if (stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode))
		{
			return true;
		}
		for (size_t Slash = Path.find('/', 1);; Slash = Path.find('/', Slash + 1))
		{
			const std::string Prefix = Path.substr(0, Slash);
			const auto IsFolder = [&Prefix, &Info]() { return stat(Prefix.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode); };
			if (!Prefix.empty() && !IsFolder() && mkdir(Prefix.c_str(), Mode) != 0)
			{
				// Another process may make the same folder meanwhile; a file in its place is a failure.
				const int Error = errno;
				if (Error != EEXIST || !IsFolder())
				{
					OutError = FString::Printf(TEXT("cannot make the folder %s: %s"), UTF8_TO_TCHAR(Prefix.c_str()), *ErrnoText(Error));
					return false;
				}
			}
			if (Slash == std::string::npos)
			{
				break;
			}
		}
		if (stat(Path.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
		{
			OutError = FString::Printf(TEXT("%s is not a folder"), *Dir);
			return false;
		}
		return true;
	}

	/** 0, or the errno of the write that failed. */
	int WriteAll(int Fd, const uint8* Data, int64 Num)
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
				return errno;
			}
			Data += Written;
			Num -= Written;
		}
		return 0;
	}

	/**
	 * Removes the temporary files of ours that a replace of Path left beside it (a crash between their creation
	 * and the rename). Only regular files of that name form go, and only once their last write is MinAgeSeconds
	 * old (LeftoverAgeSeconds for a replace: a replace of the same file in another process writes and renames its
	 * own within a moment). Returns how many went.
	 */
	int32 RemoveLeftovers(const FString& Path, double MinAgeSeconds)
	{
		const FString Folder = FPaths::GetPath(Path);
		const FString Name = FPaths::GetCleanFilename(Path);
		DIR* Listing = opendir(Folder.IsEmpty() ? "/" : TCHAR_TO_UTF8(*Folder));
		if (!Listing)
		{
			return 0;
		}
		const int FolderFd = dirfd(Listing);
		const time_t Now = time(nullptr);
		int32 Removed = 0;
		while (const dirent* Entry = readdir(Listing))
		{
			struct stat Info;
			if (IsTemporaryNameFor(UTF8_TO_TCHAR(Entry->d_name), Name, true) && fstatat(FolderFd, Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0
				&& S_ISREG(Info.st_mode) && (MinAgeSeconds <= 0.0 || difftime(Now, Info.st_mtime) > MinAgeSeconds)
				&& unlinkat(FolderFd, Entry->d_name, 0) == 0)
			{
				++Removed;
			}
		}
		closedir(Listing);
		return Removed;
	}

	/**
	 * The text goes through the temporary file's own descriptor and is flushed to disk before the rename, so that
	 * after a crash the name holds the old text or the whole new one, never an empty file; the folder is flushed
	 * after the rename so that the new name survives one too.
	 */
	bool ReplaceWithPlatformCalls(TConstArrayView<uint8> Bytes, const FString& Path, bool bPrivateToUser, FString& OutError)
	{
		RemoveLeftovers(Path, LeftoverAgeSeconds);
		const FString TempPath = TemporaryPathFor(Path);
		const FString TempName = FPaths::GetCleanFilename(TempPath);
		const std::string Target = TCHAR_TO_UTF8(*Path);
		const std::string Temp = TCHAR_TO_UTF8(*TempPath);
		// A private file is private from the start: the rename carries its mode to Path.
		const int Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bPrivateToUser ? 0600 : 0666);
		if (Fd < 0)
		{
			const int Error = errno;
			OutError = FString::Printf(TEXT("cannot create the temporary file %s: %s"), *TempName, *ErrnoText(Error));
			return false;
		}
		// What failed: "cannot <Step> the temporary file <name><Where>".
		const TCHAR* Step = TEXT("write");
		const TCHAR* Where = TEXT("");
		int Error = WriteAll(Fd, Bytes.GetData(), Bytes.Num());
		if (Error == 0 && fsync(Fd) != 0)
		{
			Step = TEXT("flush");
			Where = TEXT(" to disk");
			Error = errno;
		}
		if (close(Fd) != 0 && Error == 0)
		{
			Error = errno;
		}
		if (Error == 0 && rename(Temp.c_str(), Target.c_str()) != 0)
		{
			Step = TEXT("rename");
			Where = TEXT(" over it");
			Error = errno;
		}
		if (Error != 0)
		{
			unlink(Temp.c_str());
			OutError = FString::Printf(TEXT("cannot %s the temporary file %s%s: %s"), Step, *TempName, Where, *ErrnoText(Error));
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

	/** The system's text for the error code Error (without its closing period and line break), with the code. */
	FString ErrorText(DWORD Error)
	{
		WCHAR Buffer[512] = {};
		const DWORD Length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Error, 0, Buffer, UE_ARRAY_COUNT(Buffer), nullptr);
		FString Text(static_cast<int32>(Length), Buffer);
		Text.TrimEndInline();
		while (Text.EndsWith(TEXT(".")))
		{
			Text.LeftChopInline(1);
		}
		return Text.IsEmpty() ? FString::Printf(TEXT("error %u"), static_cast<uint32>(Error)) : FString::Printf(TEXT("%s (error %u)"), *Text, static_cast<uint32>(Error));
	}

	/** The part of an extended-length path that names its volume, "\\?\C:\" or "\\?\UNC\server\share\"; 0 for a path in another form. */
	int32 VolumeLength(const FString& Extended)
	{
		if (Extended.StartsWith(TEXT("\\\\?\\UNC\\")))
		{
			int32 Separators = 0;
			for (int32 Index = 8; Index < Extended.Len(); ++Index)
			{
				if (Extended[Index] == TEXT('\\') && ++Separators == 2)
				{
					return Index + 1;
				}
			}
			return Extended.Len();
		}
		return Extended.StartsWith(TEXT("\\\\?\\")) && Extended.Len() >= 7 && Extended[5] == TEXT(':') ? 7 : 0;
	}

	bool IsFolder(const FString& Extended)
	{
		const DWORD Attributes = GetFileAttributesW(*Extended);
		return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
	}

	/** Makes Dir and its missing parents, through the extended-length form so that a deep folder is no exception. */
	bool MakeFolders(const FString& Dir, FString& OutError)
	{
		FString Extended;
		if (!WindowsExtendedPath(Dir, Extended, OutError))
		{
			return false;
		}
		if (IsFolder(Extended))
		{
			return true;
		}
		const int32 Start = VolumeLength(Extended);
		if (Start == 0)
		{
			if (!IFileManager::Get().MakeDirectory(*Dir, true))
			{
				OutError = FString::Printf(TEXT("cannot make the folder %s"), *Dir);
				return false;
			}
			return true;
		}
		for (int32 Index = Start; Index <= Extended.Len(); ++Index)
		{
			if (Index < Extended.Len() && Extended[Index] != TEXT('\\'))
			{
				continue;
			}
			const FString Prefix = Extended.Left(Index);
			// Another process may make the same folder meanwhile; a file in its place is a failure.
			if (!IsFolder(Prefix) && !CreateDirectoryW(*Prefix, nullptr))
			{
				const DWORD Error = GetLastError();
				if (Error != ERROR_ALREADY_EXISTS || !IsFolder(Prefix))
				{
					OutError = FString::Printf(TEXT("cannot make the folder %s: %s"), *Prefix, *ErrorText(Error));
					return false;
				}
			}
		}
		if (!IsFolder(Extended))
		{
			OutError = FString::Printf(TEXT("%s is not a folder"), *Dir);
			return false;
		}
		return true;
	}

	uint64 TicksOf(const FILETIME& Time)
	{
		return (uint64(Time.dwHighDateTime) << 32) | uint64(Time.dwLowDateTime);
	}

	/**
	 * Removes the temporary files of ours that a replace of the file at Target (an extended-length path) left
	 * beside it, as the Linux version does. A file that another process still has open for its replace cannot
	 * be deleted (it was opened without sharing), and one younger than MinAgeSeconds is left alone anyway.
	 * Returns how many went.
	 */
	int32 RemoveLeftovers(const FString& Target, const FString& Name, double MinAgeSeconds)
	{
		int32 Slash = INDEX_NONE;
		if (!Target.FindLastChar(TEXT('\\'), Slash))
		{
			return 0;
		}
		const FString Folder = Target.Left(Slash + 1);
		WIN32_FIND_DATAW Found;
		const HANDLE Search = FindFirstFileExW(*(Folder + TEXT("*.tmp")), FindExInfoBasic, &Found, FindExSearchNameMatch, nullptr, 0);
		if (Search == INVALID_HANDLE_VALUE)
		{
			return 0;
		}
		FILETIME NowTime;
		GetSystemTimeAsFileTime(&NowTime);
		const uint64 Now = TicksOf(NowTime);
		const uint64 MinAge = static_cast<uint64>(FMath::Max(MinAgeSeconds, 0.0) * 1e7);
		int32 Removed = 0;
		do
		{
			const uint64 Written = TicksOf(Found.ftLastWriteTime);
			if ((Found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 && (MinAge == 0 || (Now > Written && Now - Written > MinAge))
				&& IsTemporaryNameFor(FString(Found.cFileName), Name, false) && DeleteFileW(*(Folder + Found.cFileName)))
			{
				++Removed;
			}
		} while (FindNextFileW(Search, &Found));
		FindClose(Search);
		return Removed;
	}

	/**
	 * The text is flushed to disk before the move, and the move itself is written through, so that the name
	 * holds the old text or the whole new one. Both names go to the system in the extended-length form, so that
	 * a path past MAX_PATH is written as any other. A file in the per-user folder takes that folder's access
	 * rights, which are the user's alone, so bPrivateToUser asks nothing more here.
	 */
	bool ReplaceWithPlatformCalls(TConstArrayView<uint8> Bytes, const FString& Path, bool bPrivateToUser, FString& OutError)
	{
		const FString TempPath = TemporaryPathFor(Path);
		const FString TempName = FPaths::GetCleanFilename(TempPath);
		FString Target;
		FString Temp;
		if (!WindowsExtendedPath(Path, Target, OutError) || !WindowsExtendedPath(TempPath, Temp, OutError))
		{
			return false;
		}
		RemoveLeftovers(Target, FPaths::GetCleanFilename(Path), LeftoverAgeSeconds);
		const HANDLE File = CreateFileW(*Temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (File == INVALID_HANDLE_VALUE)
		{
			const DWORD Error = GetLastError();
			OutError = FString::Printf(TEXT("cannot create the temporary file %s: %s"), *TempName, *ErrorText(Error));
			return false;
		}
		FString Failure;
		const uint8* Data = Bytes.GetData();
		int64 Left = Bytes.Num();
		while (Failure.IsEmpty() && Left > 0)
		{
			const DWORD Chunk = static_cast<DWORD>(Left < (int64(1) << 30) ? Left : (int64(1) << 30));
			DWORD Done = 0;
			if (!WriteFile(File, Data, Chunk, &Done, nullptr))
			{
				Failure = FString::Printf(TEXT("cannot write the temporary file %s: %s"), *TempName, *ErrorText(GetLastError()));
			}
			else if (Done != Chunk)
			{
				Failure = FString::Printf(TEXT("cannot write the temporary file %s: %u of %u bytes written"), *TempName, static_cast<uint32>(Done), static_cast<uint32>(Chunk));
			}
			Data += Done;
			Left -= Done;
		}
		if (Failure.IsEmpty() && !FlushFileBuffers(File))
		{
			Failure = FString::Printf(TEXT("cannot flush the temporary file %s to disk: %s"), *TempName, *ErrorText(GetLastError()));
		}
		if (!CloseHandle(File) && Failure.IsEmpty())
		{
			Failure = FString::Printf(TEXT("cannot write the temporary file %s: %s"), *TempName, *ErrorText(GetLastError()));
		}
		for (int32 Attempt = 1; Failure.IsEmpty(); ++Attempt)
		{
			if (MoveFileExW(*Temp, *Target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
			{
				return true;
			}
			const DWORD Error = GetLastError();
			if ((Error != ERROR_SHARING_VIOLATION && Error != ERROR_ACCESS_DENIED) || Attempt >= MoveAttempts)
			{
				Failure = FString::Printf(TEXT("cannot rename the temporary file %s over it: %s"), *TempName, *ErrorText(Error));
				break;
			}
			FPlatformProcess::Sleep(MoveRetrySeconds);
		}
		DeleteFileW(*Temp);
		OutError = Failure;
		return false;
	}
#endif
}
}

FString ZizevaStatePaths::Internal::TemporaryName(const FString& FileName, uint32 Random, bool bCountUtf8)
{
	return TemporaryStem(FileName, TemporarySuffixLength, bCountUtf8) + FString::Printf(TEXT(".%08x.tmp"), Random);
}

bool ZizevaStatePaths::Internal::IsTemporaryNameFor(const FString& Candidate, const FString& FileName, bool bCountUtf8)
{
	return HasTemporaryForm(Candidate, TemporaryStem(FileName, TemporarySuffixLength, bCountUtf8), 8) || HasTemporaryForm(Candidate, FileName, 32);
}

bool ZizevaStatePaths::Internal::WindowsExtendedPath(const FString& FullPath, FString& OutPath, FString& OutError)
{
	// No name may hold a "/", so it is a separator in any form: the engine's path functions give "\\?\C:\..." as
	// "//?/C:/...", and "\\.\..." as "//./...".
	FString Path = FullPath.Replace(TEXT("/"), TEXT("\\"));
	if (!Path.StartsWith(TEXT("\\\\?\\")) && !Path.StartsWith(TEXT("\\\\.\\")))
	{
		FString Volume;
		FString Rest;
		if (Path.Len() >= 3 && IsAsciiLetter(Path[0]) && Path[1] == TEXT(':') && Path[2] == TEXT('\\'))
		{
			Volume = TEXT("\\\\?\\") + Path.Left(2);
			Rest = Path.Mid(2);
		}
		else if (Path.StartsWith(TEXT("\\\\")))
		{
			// "\\server\share\rest": the server and the share name the volume.
			TArray<FString> Parts;
			Path.Mid(2).ParseIntoArray(Parts, TEXT("\\"), false);
			if (Parts.Num() >= 2 && !Parts[0].IsEmpty() && !Parts[1].IsEmpty())
			{
				Volume = FString::Printf(TEXT("\\\\?\\UNC\\%s\\%s"), *Parts[0], *Parts[1]);
				Rest = Path.Mid(2 + Parts[0].Len() + 1 + Parts[1].Len());
			}
		}
		if (!Volume.IsEmpty())
		{
			// The file system sees this form as it is: the separators, "." and ".." a plain path may hold are
			// resolved here as the system resolves them in one, ".." at the drive or share staying there. A name the
			// system would change or take for a device in a plain path is refused: in this form it would be another
			// file than the one the same path opens anywhere else.
			TArray<FString> Parts;
			Rest.ParseIntoArray(Parts, TEXT("\\"), true);
			TArray<FString> Kept;
			for (const FString& Part : Parts)
			{
				if (Part == TEXT(".."))
				{
					if (Kept.Num() > 0)
					{
						Kept.Pop();
					}
				}
				else if (Part != TEXT("."))
				{
					Kept.Add(Part);
				}
			}
			for (const FString& Part : Kept)
			{
				const FString Why = WhyNotAsWritten(Part);
				if (!Why.IsEmpty())
				{
					OutError = Why;
					return false;
				}
			}
			Path = Volume + TEXT("\\") + FString::Join(Kept, TEXT("\\"));
		}
	}
	if (Path.Len() > MaxExtendedPathLength)
	{
		OutError = FString::Printf(TEXT("the path is %d characters long, more than the %d a Windows path may have"), Path.Len(), MaxExtendedPathLength);
		return false;
	}
	OutPath = MoveTemp(Path);
	return true;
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
	FString Ignored;
#if PLATFORM_LINUX || PLATFORM_MAC
	return Internal::MakeFolders(Dir, 0700, Ignored);
#elif PLATFORM_WINDOWS
	return Internal::MakeFolders(Dir, Ignored);
#else
	return IFileManager::Get().MakeDirectory(*Dir, true);
#endif
}

bool ZizevaStatePaths::SaveArrayAtomically(TConstArrayView<uint8> Bytes, const FString& InPath, bool bPrivateToUser, FString& OutError)
{
	OutError.Reset();
	if (InPath.IsEmpty())
	{
		OutError = TEXT("no path was given");
		return false;
	}
	const FString Path = FPaths::ConvertRelativePathToFull(InPath);
	const FString Dir = FPaths::GetPath(Path);
#if PLATFORM_LINUX || PLATFORM_MAC
	if (!Dir.IsEmpty() && !Internal::MakeFolders(Dir, bPrivateToUser ? 0700 : 0777, OutError))
	{
		return false;
	}
	return Internal::ReplaceWithPlatformCalls(Bytes, Path, bPrivateToUser, OutError);
#elif PLATFORM_WINDOWS
	// A path too long even for the extended-length form is refused before anything is made.
	FString Extended;
	if (!Internal::WindowsExtendedPath(Path, Extended, OutError) || (!Dir.IsEmpty() && !Internal::MakeFolders(Dir, OutError)))
	{
		return false;
	}
	return Internal::ReplaceWithPlatformCalls(Bytes, Path, bPrivateToUser, OutError);
#else
	IFileManager& FileManager = IFileManager::Get();
	if (!Dir.IsEmpty() && !FileManager.DirectoryExists(*Dir) && !FileManager.MakeDirectory(*Dir, true))
	{
		OutError = FString::Printf(TEXT("cannot make the folder %s"), *Dir);
		return false;
	}
	return SaveArrayWithFileManager(Bytes, Path, OutError);
#endif
}

int32 ZizevaStatePaths::RemoveTemporariesOf(const FString& InPath)
{
	if (InPath.IsEmpty())
	{
		return 0;
	}
	const FString Path = FPaths::ConvertRelativePathToFull(InPath);
#if PLATFORM_LINUX || PLATFORM_MAC
	return Internal::RemoveLeftovers(Path, 0.0);
#elif PLATFORM_WINDOWS
	FString Target;
	FString Ignored;
	return Internal::WindowsExtendedPath(Path, Target, Ignored) ? Internal::RemoveLeftovers(Target, FPaths::GetCleanFilename(Path), 0.0) : 0;
#else
	// The file manager's listing, with the same test of each name.
	TArray<FString> Found;
	IFileManager::Get().FindFiles(Found, *FPaths::GetPath(Path), TEXT(".tmp"));
	int32 Removed = 0;
	for (const FString& Name : Found)
	{
		if (Internal::IsTemporaryNameFor(Name, FPaths::GetCleanFilename(Path), false)
			&& IFileManager::Get().Delete(*FPaths::Combine(FPaths::GetPath(Path), Name), false, true, true))
		{
			++Removed;
		}
	}
	return Removed;
#endif
}

bool ZizevaStatePaths::SaveStringAtomically(const FString& Text, const FString& Path, FString& OutError)
{
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	return SaveArrayAtomically(TConstArrayView<uint8>(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length()), Path, true, OutError);
}

bool ZizevaStatePaths::SaveArrayWithFileManager(TConstArrayView<uint8> Bytes, const FString& InPath, FString& OutError)
{
	OutError.Reset();
	if (InPath.IsEmpty())
	{
		OutError = TEXT("no path was given");
		return false;
	}
	const FString Path = FPaths::ConvertRelativePathToFull(InPath);
	IFileManager& FileManager = IFileManager::Get();
	const FString TempPath = Internal::TemporaryPathFor(Path);
	if (!FFileHelper::SaveArrayToFile(Bytes, *TempPath))
	{
		FileManager.Delete(*TempPath, false, true, true);
		OutError = FString::Printf(TEXT("the file manager cannot write the temporary file %s"), *FPaths::GetCleanFilename(TempPath));
		return false;
	}
	// Never the file manager's own replace, which deletes the old file before it moves: the old file steps aside
	// under a name of its own, and comes back when the new one cannot take its place.
	const FString AsidePath = FileManager.FileExists(*Path) ? Internal::TemporaryPathFor(Path) : FString();
	if (!AsidePath.IsEmpty() && !FileManager.Move(*AsidePath, *Path, false, true, false, true))
	{
		FileManager.Delete(*TempPath, false, true, true);
		OutError = TEXT("the file manager cannot move the old file aside");
		return false;
	}
	if (!FileManager.Move(*Path, *TempPath, false, true, false, true))
	{
		FileManager.Delete(*TempPath, false, true, true);
		if (!AsidePath.IsEmpty())
		{
			FileManager.Move(*Path, *AsidePath, false, true, false, true);
		}
		OutError = TEXT("the file manager cannot move the new file in");
		return false;
	}
	if (!AsidePath.IsEmpty())
	{
		FileManager.Delete(*AsidePath, false, true, true);
	}
	return true;
}
