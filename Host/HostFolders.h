// The paths the host is given, as the system reads them, and why the host cannot make a folder it was given (the
// state folder, the pictures folder) or read a file, in the words its one line of refusal gives the user; the reader of
// the files it is given and keeps.
#pragma once

#include "CoreMinimal.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct FHostFolders
{
	/** What the run does with a path it is given: only a folder it makes may be named through parts not there yet. */
	enum class EUse : uint8
	{
		/** A file or folder the run reads or makes its own folder in (the sequence, TMPDIR): found as cat and ls find it. */
		Read,
		/** A folder the run makes with its missing parents (the state and pictures folders), as mkdir -p makes it. */
		Make,
	};

	/**
	 * The full path that Given, a path the user gave (an option's value, TMPDIR), names as the system reads it; a
	 * relative one is taken from BaseDir. The engine's path functions fold ".." as text ("R/L/../pics" is "R/pics" to
	 * them), where the system goes up from where a symbolic link L leads; so the part of the path up to its last ".."
	 * is followed as the system follows it (Follow). For a folder the run makes, what of that part does not exist yet
	 * is folded as mkdir -p makes it; for a path it reads, a part not there is one the system cannot follow. The rest
	 * is kept as given, a link at its end included. Empty with OutError when the system cannot follow that part (a
	 * file, a link to nothing or a loop of links on the way, a missing part of a path read: the system's reason), or
	 * when it leads to a path that the engine's path functions would read as another one (not UTF-8, or holding a '\').
	 */
	static FString FullPath(const FString& BaseDir, const FString& Given, EUse Use, FString& OutError)
	{
		const FString Joined = FPaths::IsRelative(Given) ? FPaths::Combine(BaseDir, Given) : Given;
		const std::string Path = TCHAR_TO_UTF8(*Joined);
		// The end of the path's last ".." part.
		size_t DotDotEnd = std::string::npos;
		for (size_t Start = 0;;)
		{
			const size_t Slash = Path.find('/', Start);
			const size_t End = Slash == std::string::npos ? Path.size() : Slash;
			if (End - Start == 2 && Path.compare(Start, 2, "..") == 0)
			{
				DotDotEnd = End;
			}
			if (Slash == std::string::npos)
			{
				break;
			}
			Start = Slash + 1;
		}
		if (DotDotEnd == std::string::npos)
		{
			return FPaths::ConvertRelativePathToFull(Joined);
		}
		const std::string Through = Path.substr(0, DotDotEnd);
		std::string Resolved;
		const int Error = Follow(Through, Use, Resolved);
		if (Error != 0)
		{
			OutError = FString::Printf(TEXT("the system cannot follow %s: %s"), UTF8_TO_TCHAR(Through.c_str()), UTF8_TO_TCHAR(std::strerror(Error)));
			return FString();
		}
		// What follows starts with a '/', which the root has already.
		Resolved += Resolved == "/" && DotDotEnd < Path.size() ? Path.substr(DotDotEnd + 1) : Path.substr(DotDotEnd);
		const FString Full(UTF8_TO_TCHAR(Resolved.c_str()));
		if (std::string(TCHAR_TO_UTF8(*Full)) != Resolved || Resolved.find('\\') != std::string::npos)
		{
			OutError = FString::Printf(TEXT("%s leads through its links to %s, which the engine's path functions would read as another path (%s)"), UTF8_TO_TCHAR(Through.c_str()),
				*Full, Resolved.find('\\') != std::string::npos ? TEXT("they read a '\\' as a folder separator") : TEXT("it is not valid UTF-8"));
			return FString();
		}
		return FPaths::ConvertRelativePathToFull(Full);
	}

	/**
	 * Why the folder at the full path Folder, with its missing parents, cannot be made, once making it failed: the
	 * first part of the path in the way (a file, a symbolic link to nothing, with where it points), else the system's
	 * reason for the first part that cannot be reached or made. "it" stands for Folder itself. Empty when none shows
	 * (the folder is there by now).
	 */
	static FString WhyNotMade(const FString& Folder)
	{
		const std::string Path = TCHAR_TO_UTF8(*Folder);
		for (size_t Slash = Path.find('/', 1); !Path.empty(); Slash = Path.find('/', Slash + 1))
		{
			const std::string Part = Path.substr(0, Slash);
			const bool bWhole = Slash == std::string::npos || Path.find_first_not_of('/', Slash) == std::string::npos;
			FString Why;
			if (Part.back() == '/' || IsFolder(Part, bWhole ? FString(TEXT("it")) : FString(UTF8_TO_TCHAR(Part.c_str())), Why))
			{
				if (Slash == std::string::npos)
				{
					break;
				}
				continue;
			}
			if (!Why.IsEmpty())
			{
				return Why;
			}
			// The first part that is missing, in a folder that is there: the system says why it cannot be made there.
			if (mkdir(Part.c_str(), 0700) != 0)
			{
				return FString(UTF8_TO_TCHAR(std::strerror(errno)));
			}
			rmdir(Part.c_str());
			break;
		}
		return FString();
	}

	/**
	 * Why the full path Folder, a folder the run makes its own folder in (TMPDIR), is none as the system finds it (as ls
	 * finds it): what is there instead (a file, a symbolic link to nothing, with where it points), else the system's
	 * reason (no such file or directory, a file on the way). Empty when it is a folder.
	 */
	static FString WhyNoFolder(const FString& Folder)
	{
		FString Why;
		if (IsFolder(TCHAR_TO_UTF8(*Folder), TEXT("it"), Why))
		{
			return FString();
		}
		return Why.IsEmpty() ? FString(UTF8_TO_TCHAR(std::strerror(ENOENT))) : Why;
	}

	/**
	 * Why the system cannot look up the full path Path, taken as given (its "." and a '/' at its end are the system's to
	 * read), for a part on the way that is no folder: "P is a file, not a folder" for the first such part P (as Path
	 * names it). Empty when the system finds no such part (the path is there, or a part of it is simply missing).
	 */
	static FString WhyNotReached(const FString& Path)
	{
		const std::string Given = TCHAR_TO_UTF8(*Path);
		struct stat Info;
		if (stat(Given.c_str(), &Info) == 0 || errno != ENOTDIR)
		{
			return FString();
		}
		for (size_t Slash = Given.find('/', 1); Slash != std::string::npos; Slash = Given.find('/', Slash + 1))
		{
			const std::string Part = Given.substr(0, Slash);
			if (Part.back() == '/')
			{
				continue;
			}
			if (stat(Part.c_str(), &Info) != 0)
			{
				break;
			}
			if (!S_ISDIR(Info.st_mode))
			{
				return FString::Printf(TEXT("%s is %s"), UTF8_TO_TCHAR(Part.c_str()), S_ISREG(Info.st_mode) ? TEXT("a file, not a folder") : TEXT("not a folder"));
			}
		}
		return FString();
	}

	/** How ReadFile ended. */
	enum class EReadFile : uint8
	{
		Read,
		/** The system finds nothing to read there (OutErrno: not there, a loop of links or a link to nothing, a folder on
		 *  the way it may not enter, a file on the way, a name too long). */
		NotThere,
		/** What is there is no file: a folder, a FIFO, a device. */
		NotAFile,
		/** The file holds more than the bytes asked for at the most. */
		TooLarge,
		/** The system cannot open or read the file (OutErrno: a file it may not read, an input/output error). */
		Failed,
	};

	/**
	 * Reads the file at the full path Path (through its links) to its end, as cat reads it, at most MaxBytes of it. What
	 * is no file is not opened, nor waited on when a FIFO or a device takes the file's place meanwhile: the one reader of
	 * the files the host is given and keeps (the sequence, the run record).
	 */
	static EReadFile ReadFile(const FString& Path, int64 MaxBytes, TArray<uint8>& OutBytes, int& OutErrno)
	{
		OutBytes.Reset();
		OutErrno = 0;
		const std::string Name = TCHAR_TO_UTF8(*Path);
		struct stat Info;
		if (stat(Name.c_str(), &Info) != 0)
		{
			OutErrno = errno;
			return EReadFile::NotThere;
		}
		if (!S_ISREG(Info.st_mode))
		{
			return EReadFile::NotAFile;
		}
		if (Info.st_size > MaxBytes)
		{
			return EReadFile::TooLarge;
		}
		const int Fd = open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
		if (Fd < 0)
		{
			OutErrno = errno;
			return EReadFile::Failed;
		}
		EReadFile Result = EReadFile::Read;
		if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
		{
			Result = EReadFile::NotAFile;
		}
		else
		{
			// To its end, and past the most asked for no further than a chunk: a file that grew meanwhile is no smaller.
			OutBytes.Reserve(int32(Info.st_size));
			uint8 Chunk[65536];
			ssize_t Got = 0;
			while (OutBytes.Num() <= MaxBytes && ((Got = read(Fd, Chunk, sizeof(Chunk))) > 0 || (Got < 0 && errno == EINTR)))
			{
				OutBytes.Append(Chunk, int32(FMath::Max<ssize_t>(Got, 0)));
			}
			if (Got < 0)
			{
				OutErrno = errno;
				Result = EReadFile::Failed;
			}
			else if (OutBytes.Num() > MaxBytes)
			{
				Result = EReadFile::TooLarge;
			}
		}
		close(Fd);
		if (Result != EReadFile::Read)
		{
			OutBytes.Reset();
		}
		return Result;
	}

private:
	/**
	 * Whether the system finds a folder at the path Part (through its links). When it does not, OutWhy says what is
	 * there instead in the words of Named ("it is a file", "... is not a folder", "... is a symbolic link to T, which does
	 * not exist"), or the system's reason for what it cannot look up; it stays empty for a part that is simply not there.
	 */
	static bool IsFolder(const std::string& Part, const FString& Named, FString& OutWhy)
	{
		struct stat Info;
		if (stat(Part.c_str(), &Info) == 0)
		{
			if (S_ISDIR(Info.st_mode))
			{
				return true;
			}
			OutWhy = FString::Printf(TEXT("%s is %s"), *Named, S_ISREG(Info.st_mode) ? TEXT("a file") : TEXT("not a folder"));
			return false;
		}
		const int Error = errno;
		if (Error != ENOENT)
		{
			OutWhy = FString(UTF8_TO_TCHAR(std::strerror(Error)));
			return false;
		}
		std::error_code NoTarget;
		const std::filesystem::path Target = std::filesystem::read_symlink(Part, NoTarget);
		if (!NoTarget)
		{
			OutWhy = FString::Printf(TEXT("%s is a symbolic link to %s, which does not exist"), *Named, UTF8_TO_TCHAR(Target.string().c_str()));
		}
		return false;
	}

	/**
	 * Where the system goes by the full path Through, which ends in "..", part by part as it looks each one up: a
	 * symbolic link leads where the system resolves it, and a ".." goes up from where the system is. In a folder the
	 * run makes, a part that does not exist yet is one mkdir -p would make: what follows it is folded as text, and a
	 * ".." back out of it goes on from the folder it would be made in; in a path the run reads, it is as far as the
	 * system gets. OutResolved is the full path reached, without a '/' at its end (the root aside); 0, else the
	 * system's reason (errno) for the first part it cannot follow: a link to nothing or a loop of links (realpath's
	 * reason), a file on the way, a part it may not look up (in a folder it may not enter, a ".." as any other name), a
	 * part of a path read that is not there.
	 */
	static int Follow(const std::string& Through, EUse Use, std::string& OutResolved)
	{
		// Where the system is, as the system names it, and how many of its last parts are still to be made.
		std::string At = "/";
		int32 ToMake = 0;
		for (size_t Start = 0; Start <= Through.size();)
		{
			const size_t Slash = std::min(Through.find('/', Start), Through.size());
			const std::string Part = Through.substr(Start, Slash - Start);
			Start = Slash + 1;
			if (Part.empty() || Part == ".")
			{
				continue;
			}
			if (Part == "..")
			{
				// The system looks ".." up in the folder it is in, as any name: a folder the user may not search (enter)
				// cannot be gone up from. A folder not made yet is folded as mkdir -p makes it.
				struct stat Parent;
				if (ToMake == 0 && lstat((At == "/" ? std::string("/..") : At + "/..").c_str(), &Parent) != 0)
				{
					return errno;
				}
				const size_t Up = At.rfind('/');
				At = Up == 0 ? std::string("/") : At.substr(0, Up);
				ToMake = ToMake > 0 ? ToMake - 1 : 0;
				continue;
			}
			const std::string Next = At == "/" ? "/" + Part : At + "/" + Part;
			struct stat Info;
			const bool bThere = ToMake == 0 && lstat(Next.c_str(), &Info) == 0;
			if (ToMake > 0 || (!bThere && errno == ENOENT && Use == EUse::Make))
			{
				At = Next;
				++ToMake;
				continue;
			}
			if (!bThere)
			{
				return errno;
			}
			if (S_ISLNK(Info.st_mode))
			{
				// A link, to nothing too, is the system's to follow; where it cannot, neither can the host.
				const std::unique_ptr<char, decltype(&std::free)> Real(realpath(Next.c_str(), nullptr), &std::free);
				if (!Real)
				{
					return errno;
				}
				At = Real.get();
				if (stat(At.c_str(), &Info) != 0)
				{
					return errno;
				}
			}
			else
			{
				At = Next;
			}
			// Every part before the last ".." has one after it, so it is a folder to the system or cannot be followed.
			if (!S_ISDIR(Info.st_mode))
			{
				return ENOTDIR;
			}
		}
		OutResolved = At;
		return 0;
	}
};
