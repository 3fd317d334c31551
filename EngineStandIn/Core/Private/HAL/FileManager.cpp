#include "HAL/FileManager.h"

#include "Misc/Paths.h"
#include "StandIn/StandInFileManager.h"
#include "StandIn/StandInStringUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
	std::mutex MoveFailuresMutex;
	int32 MovesToPass = 0;
	int32 MovesToFail = 0;

	bool TakeMoveFailure()
	{
		std::lock_guard<std::mutex> Lock(MoveFailuresMutex);
		if (MovesToFail == 0)
		{
			return false;
		}
		if (MovesToPass > 0)
		{
			--MovesToPass;
			return false;
		}
		--MovesToFail;
		return true;
	}

	/** The platform's move: never over an existing file or folder (EEXIST then), across file systems by copying. */
	bool MoveWithoutReplacing(const fs::path& From, const fs::path& To)
	{
		if (renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
		{
			return true;
		}
		std::error_code Error;
		if (errno == EINVAL && !fs::exists(fs::symlink_status(To, Error)))
		{
			// A file system without RENAME_NOREPLACE.
			return std::rename(From.c_str(), To.c_str()) == 0;
		}
		if (errno != EXDEV || fs::exists(fs::symlink_status(To, Error)))
		{
			return false;
		}
		fs::copy(From, To, fs::copy_options::recursive, Error);
		if (!Error)
		{
			fs::remove_all(From, Error);
		}
		return !Error;
	}

	fs::path ToPath(const TCHAR* Path)
	{
		return fs::path(StandIn::ToUtf8(StandIn::ToStd(Path)));
	}

	/** Case-insensitive match with "*" (any run) and "?" (one character). */
	bool MatchesWildcard(std::u16string_view Text, std::u16string_view Pattern)
	{
		size_t T = 0, P = 0, StarP = std::u16string_view::npos, StarT = 0;
		while (T < Text.size())
		{
			if (P < Pattern.size() && (Pattern[P] == u'?' || StandIn::ToUpperAscii(Pattern[P]) == StandIn::ToUpperAscii(Text[T])))
			{
				++T;
				++P;
			}
			else if (P < Pattern.size() && Pattern[P] == u'*')
			{
				StarP = P++;
				StarT = T;
			}
			else if (StarP != std::u16string_view::npos)
			{
				P = StarP + 1;
				T = ++StarT;
			}
			else
			{
				return false;
			}
		}
		while (P < Pattern.size() && Pattern[P] == u'*')
		{
			++P;
		}
		return P == Pattern.size();
	}

	struct FDirectoryEntry
	{
		std::u16string Name;
		bool bIsDirectory;
	};

	/** The entries of a folder, sorted by name so that every run sees the same order. */
	bool ListDirectory(const TCHAR* Directory, std::vector<FDirectoryEntry>& OutEntries)
	{
		std::error_code Error;
		fs::directory_iterator It(ToPath(Directory), Error);
		if (Error)
		{
			return false;
		}
		for (const fs::directory_entry& Entry : It)
		{
			std::error_code TypeError;
			const bool bIsDirectory = Entry.is_directory(TypeError);
			OutEntries.push_back({StandIn::FromUtf8(Entry.path().filename().string()), bIsDirectory});
		}
		std::sort(OutEntries.begin(), OutEntries.end(), [](const FDirectoryEntry& A, const FDirectoryEntry& B) { return A.Name < B.Name; });
		return true;
	}

	std::u16string JoinPath(const TCHAR* Directory, const std::u16string& Name)
	{
		std::u16string Path = StandIn::ToStd(Directory);
		if (!Path.empty() && Path.back() != u'/' && Path.back() != u'\\')
		{
			Path.push_back(u'/');
		}
		return Path + Name;
	}

	class FFileManagerGeneric final : public IFileManager
	{
	public:
		using IFileManager::FindFiles;

		virtual bool FileExists(const TCHAR* Filename) override
		{
			std::error_code Error;
			return Filename && fs::is_regular_file(ToPath(Filename), Error);
		}

		virtual bool DirectoryExists(const TCHAR* InDirectory) override
		{
			std::error_code Error;
			return InDirectory && *InDirectory && fs::is_directory(ToPath(InDirectory), Error);
		}

		virtual bool MakeDirectory(const TCHAR* Path, bool Tree) override
		{
			if (!Path || !*Path)
			{
				return false;
			}
			std::error_code Error;
			const fs::path Target = ToPath(Path);
			if (Tree)
			{
				fs::create_directories(Target, Error);
			}
			else
			{
				fs::create_directory(Target, Error);
			}
			return fs::is_directory(Target, Error);
		}

		virtual bool DeleteDirectory(const TCHAR* Path, bool RequireExists, bool Tree) override
		{
			if (!DirectoryExists(Path))
			{
				return !RequireExists;
			}
			std::error_code Error;
			if (Tree)
			{
				fs::remove_all(ToPath(Path), Error);
			}
			else
			{
				fs::remove(ToPath(Path), Error);
			}
			return !Error && !DirectoryExists(Path);
		}

		virtual bool Delete(const TCHAR* Filename, bool RequireExists, bool EvenReadOnly, bool Quiet) override
		{
			if (!Filename || !*Filename)
			{
				return false;
			}
			std::error_code Error;
			const fs::path Target = ToPath(Filename);
			const fs::file_status Status = fs::symlink_status(Target, Error);
			if (Error || !fs::exists(Status))
			{
				return !RequireExists;
			}
			if (fs::is_directory(Status))
			{
				return false;
			}
			return fs::remove(Target, Error) && !Error;
		}

		virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, bool bDoNotRetryOrError) override
		{
			if (!Dest || !Src || !*Dest || !*Src)
			{
				return false;
			}
			const bool bFails = TakeMoveFailure();
			std::error_code Error;
			const fs::path From = ToPath(Src);
			const fs::path To = ToPath(Dest);
			if (!fs::exists(fs::symlink_status(From, Error)))
			{
				return false;
			}
			// The platform's move does not overwrite: a replace deletes the destination first, and what was there is
			// gone even when the move then fails.
			if (fs::exists(fs::symlink_status(To, Error)))
			{
				if (!Replace || !Delete(Dest, false, EvenIfReadOnly, true))
				{
					return false;
				}
			}
			MakeDirectory(*FPaths::GetPath(FString(Dest)), true);
			if (bFails)
			{
				return false;
			}
			return MoveWithoutReplacing(From, To);
		}

		virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, FCopyProgress* Progress, EFileRead ReadFlags, EFileWrite WriteFlags) override
		{
			if (!FileExists(Src) || !Dest || !*Dest)
			{
				return COPY_Fail;
			}
			std::error_code Error;
			if (!Replace && fs::exists(ToPath(Dest), Error))
			{
				return COPY_Fail;
			}
			MakeDirectory(*FPaths::GetPath(FString(Dest)), true);
			fs::copy_file(ToPath(Src), ToPath(Dest), fs::copy_options::overwrite_existing, Error);
			return Error ? COPY_Fail : COPY_OK;
		}

		virtual int64 FileSize(const TCHAR* Filename) override
		{
			if (!FileExists(Filename))
			{
				return -1;
			}
			std::error_code Error;
			const uintmax_t Size = fs::file_size(ToPath(Filename), Error);
			return Error ? -1 : (int64)Size;
		}

		virtual FDateTime GetTimeStamp(const TCHAR* Filename) override
		{
			struct stat Info;
			if (!Filename || stat(StandIn::ToUtf8(StandIn::ToStd(Filename)).c_str(), &Info) != 0)
			{
				return FDateTime::MinValue();
			}
			return FDateTime::FromUnixTimestamp((int64)Info.st_mtim.tv_sec) + FTimespan((int64)Info.st_mtim.tv_nsec / ETimespan::NanosecondsPerTick);
		}

		virtual bool SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override
		{
			if (!Filename)
			{
				return false;
			}
			const int64 Ticks = (DateTime - FDateTime(1970, 1, 1)).GetTicks();
			timespec Times[2];
			Times[0].tv_sec = 0;
			Times[0].tv_nsec = UTIME_OMIT;
			Times[1].tv_sec = (time_t)(Ticks / ETimespan::TicksPerSecond);
			Times[1].tv_nsec = (long)((Ticks % ETimespan::TicksPerSecond) * ETimespan::NanosecondsPerTick);
			return utimensat(AT_FDCWD, StandIn::ToUtf8(StandIn::ToStd(Filename)).c_str(), Times, 0) == 0;
		}

		virtual bool IsReadOnly(const TCHAR* Filename) override
		{
			const std::string Path = StandIn::ToUtf8(StandIn::ToStd(Filename));
			return access(Path.c_str(), F_OK) == 0 && access(Path.c_str(), W_OK) != 0;
		}

		virtual void FindFiles(TArray<FString>& Result, const TCHAR* InFilename, bool Files, bool Directories) override
		{
			FString Filename(InFilename ? InFilename : TEXT(""));
			FPaths::NormalizeFilename(Filename);
			const std::u16string Clean = StandIn::ToStd(FPaths::GetCleanFilename(Filename));
			const std::u16string Pattern = (Clean == u"*.*") ? std::u16string(u"*") : Clean;
			std::vector<FDirectoryEntry> Entries;
			ListDirectory(*FPaths::GetPath(Filename), Entries);
			for (const FDirectoryEntry& Entry : Entries)
			{
				if (((Entry.bIsDirectory && Directories) || (!Entry.bIsDirectory && Files)) && MatchesWildcard(Entry.Name, Pattern))
				{
					Result.Add(StandIn::ToFString(Entry.Name));
				}
			}
		}

		virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files, bool Directories, bool bClearFileNames) override
		{
			if (bClearFileNames)
			{
				FileNames.Empty();
			}
			const std::u16string Pattern = StandIn::ToStd(Filename);
			std::vector<FDirectoryEntry> Entries;
			if (!ListDirectory(StartDirectory, Entries))
			{
				return;
			}
			for (const FDirectoryEntry& Entry : Entries)
			{
				if (((Entry.bIsDirectory && Directories) || (!Entry.bIsDirectory && Files)) && MatchesWildcard(Entry.Name, Pattern == u"*.*" ? u"*" : Pattern))
				{
					FileNames.Add(StandIn::ToFString(JoinPath(StartDirectory, Entry.Name)));
				}
			}
			for (const FDirectoryEntry& Entry : Entries)
			{
				if (Entry.bIsDirectory)
				{
					const std::u16string Sub = JoinPath(StartDirectory, Entry.Name);
					FindFilesRecursive(FileNames, Sub.c_str(), Filename, Files, Directories, false);
				}
			}
		}

		virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override
		{
			return IterateDirectory(Directory, [&Visitor](const TCHAR* Name, bool bIsDirectory) { return Visitor.Visit(Name, bIsDirectory); });
		}

		virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor) override
		{
			std::vector<FDirectoryEntry> Entries;
			if (!ListDirectory(Directory, Entries))
			{
				return false;
			}
			for (const FDirectoryEntry& Entry : Entries)
			{
				const std::u16string Path = JoinPath(Directory, Entry.Name);
				if (!Visitor(Path.c_str(), Entry.bIsDirectory))
				{
					return false;
				}
			}
			return true;
		}

		virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override
		{
			return IterateDirectoryRecursively(Directory, [&Visitor](const TCHAR* Name, bool bIsDirectory) { return Visitor.Visit(Name, bIsDirectory); });
		}

		virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor) override
		{
			std::vector<FDirectoryEntry> Entries;
			if (!ListDirectory(Directory, Entries))
			{
				return false;
			}
			for (const FDirectoryEntry& Entry : Entries)
			{
				const std::u16string Path = JoinPath(Directory, Entry.Name);
				if (!Visitor(Path.c_str(), Entry.bIsDirectory))
				{
					return false;
				}
				if (Entry.bIsDirectory && !IterateDirectoryRecursively(Path.c_str(), Visitor))
				{
					return false;
				}
			}
			return true;
		}

		virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) override
		{
			return FPaths::ConvertRelativePathToFull(FString(Filename ? Filename : TEXT("")));
		}

		virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) override
		{
			return FPaths::ConvertRelativePathToFull(FString(Filename ? Filename : TEXT("")));
		}
	};
}

void FStandInFileManager::FailNextMoves(int32 Count, int32 After)
{
	std::lock_guard<std::mutex> Lock(MoveFailuresMutex);
	MovesToFail = Count > 0 ? Count : 0;
	MovesToPass = MovesToFail > 0 && After > 0 ? After : 0;
}

IFileManager& IFileManager::Get()
{
	static FFileManagerGeneric* Instance = new FFileManagerGeneric();
	return *Instance;
}

void IFileManager::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	if (!Directory || !*Directory)
	{
		return;
	}
	FString RootDir(Directory);
	FPaths::NormalizeDirectoryName(RootDir);
	std::u16string Extension = StandIn::ToStd(FileExtension);
	if (Extension.find(u'*') == std::u16string::npos)
	{
		if (Extension.empty())
		{
			Extension = u"*.*";
		}
		else
		{
			Extension = (Extension[0] == u'.' ? u"*" : u"*.") + Extension;
		}
	}
	const FString Pattern = RootDir + TEXT("/") + StandIn::ToFString(Extension);
	FindFiles(FoundFiles, *Pattern, true, false);
}
