#include "HostPicturesFolder.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/UnrealMemory.h"
#include "HostFolders.h"
#include "ZizevaOutsideText.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

THIRD_PARTY_INCLUDES_START
#include <openssl/sha.h>
THIRD_PARTY_INCLUDES_END

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	/**
	 * Written into the folder first, and named in it before each picture is written: the next run removes the
	 * files its mark names from a folder that holds nothing else. The first line says what the file is and which
	 * process wrote it; each further line, ended by a line end, names one file.
	 */
	const TCHAR* const OwnerFile = TEXT(".zizeva-host-pictures");
	/** What comes before the process id in the mark's first line. */
	const char* const OwnerProcess = "Pictures of the last Zizeva host run (process ";
	FString OwnerHeader()
	{
		return FString::Printf(TEXT("Pictures of the last Zizeva host run (process %d); the next run removes the files named below, and only them.\n"), int32(getpid()));
	}
	/** Far more than the names of a long run take; a larger mark is not read. */
	constexpr int64 MaxOwnerFileBytes = 16 * 1024 * 1024;
	/** How much of a name from the folder or its mark a message repeats. */
	constexpr int32 MaxShownChars = 60;

	FString ErrnoText(int Error)
	{
		return FString(UTF8_TO_TCHAR(std::strerror(Error)));
	}

	/** Writes all the bytes; false when the file does not take them. */
	bool WriteAll(int Fd, const uint8* Data, int64 Size)
	{
		while (Size > 0)
		{
			const ssize_t Wrote = write(Fd, Data, size_t(Size));
			if (Wrote < 0 && errno == EINTR)
			{
				continue;
			}
			if (Wrote <= 0)
			{
				return false;
			}
			Data += Wrote;
			Size -= Wrote;
		}
		return true;
	}

	enum class EReadAll : uint8
	{
		Read,
		TooLarge,
		/** errno says why. */
		Failed,
	};

	/** Reads the file open at Fd from its start to its end (it may have grown since it was opened), up to MaxBytes. */
	EReadAll ReadAllBytes(int Fd, int64 MaxBytes, TArray<uint8>& OutBytes)
	{
		OutBytes.Reset();
		uint8 Buffer[64 * 1024];
		for (;;)
		{
			const ssize_t Got = pread(Fd, Buffer, sizeof(Buffer), off_t(OutBytes.Num()));
			if (Got < 0 && errno == EINTR)
			{
				continue;
			}
			if (Got < 0)
			{
				return EReadAll::Failed;
			}
			if (Got == 0)
			{
				return EReadAll::Read;
			}
			if (int64(OutBytes.Num()) + Got > MaxBytes)
			{
				return EReadAll::TooLarge;
			}
			OutBytes.Append(Buffer, int32(Got));
		}
	}

	/** FHostPicturesFolder::ReadFile of the file open at Fd; OutWhy says why it cannot be read. */
	bool ReadOpenFile(int Fd, int64 MaxBytes, TArray<uint8>& OutBytes, FString& OutWhy, struct stat* OutInfo = nullptr)
	{
		OutBytes.Reset();
		struct stat Info;
		if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
		{
			OutWhy = TEXT("it cannot be read");
			return false;
		}
		if (OutInfo != nullptr)
		{
			*OutInfo = Info;
		}
		const EReadAll Read = Info.st_size <= MaxBytes ? ReadAllBytes(Fd, MaxBytes, OutBytes) : EReadAll::TooLarge;
		OutWhy = Read == EReadAll::Read ? FString()
			: Read == EReadAll::TooLarge ? FString::Printf(TEXT("it is larger than %lld bytes"), static_cast<long long>(MaxBytes))
			: FString(TEXT("it cannot be read"));
		return Read == EReadAll::Read;
	}

	/** Removes Name from the folder while it is the file Info tells (one made here), and nothing else. */
	void RemoveIfSame(int FolderFd, const char* Name, const struct stat& Info)
	{
		struct stat There;
		if (fstatat(FolderFd, Name, &There, AT_SYMLINK_NOFOLLOW) == 0 && There.st_dev == Info.st_dev && There.st_ino == Info.st_ino)
		{
			unlinkat(FolderFd, Name, 0);
		}
	}

	FHostPicturesFolder::FFileState StateOf(const struct stat& Info)
	{
		FHostPicturesFolder::FFileState State;
		State.Device = uint64(Info.st_dev);
		State.Inode = uint64(Info.st_ino);
		State.Size = int64(Info.st_size);
		State.bRegular = S_ISREG(Info.st_mode);
		return State;
	}

	/**
	 * Whether the process holds a write lock on the file Mark tells through one of its descriptors (its /proc entries
	 * tell); with Folder, also whether it has that folder open, as a host run has the folder whose mark it holds.
	 */
	bool HoldsWriteLock(int64 Process, const struct stat& Mark, const struct stat* Folder)
	{
		const std::string Fds = "/proc/" + std::to_string(Process) + "/fd";
		DIR* const Listing = opendir(Fds.c_str());
		if (Listing == nullptr)
		{
			return false;
		}
		bool bHolds = false;
		bool bFolderOpen = Folder == nullptr;
		while (const dirent* Each = readdir(Listing))
		{
			struct stat Open;
			if ((bHolds && bFolderOpen) || Each->d_name[0] == '.' || stat((Fds + "/" + Each->d_name).c_str(), &Open) != 0)
			{
				continue;
			}
			if (!bFolderOpen && S_ISDIR(Open.st_mode) && Open.st_dev == Folder->st_dev && Open.st_ino == Folder->st_ino)
			{
				bFolderOpen = true;
				continue;
			}
			if (bHolds || Open.st_dev != Mark.st_dev || Open.st_ino != Mark.st_ino)
			{
				continue;
			}
			// Its locks through that descriptor: "lock:\t1: OFDLCK ADVISORY  WRITE ...".
			FILE* const Info = std::fopen(("/proc/" + std::to_string(Process) + "/fdinfo/" + Each->d_name).c_str(), "r");
			char Line[512];
			while (Info != nullptr && !bHolds && std::fgets(Line, sizeof(Line), Info) != nullptr)
			{
				bHolds = std::strncmp(Line, "lock:", 5) == 0 && std::strstr(Line, " OFDLCK ") != nullptr && std::strstr(Line, " WRITE ") != nullptr;
			}
			if (Info != nullptr)
			{
				std::fclose(Info);
			}
		}
		closedir(Listing);
		return bHolds && bFolderOpen;
	}

	/**
	 * The host run that holds the lock on the mark open at MarkFd, in the folder open at FolderFd: the process the
	 * mark's first line names, when that process holds the lock; else a process of this user that holds the lock and
	 * has the folder open, as a run has from before it takes the lock until it lets go (a run that has just taken
	 * the lock has not yet written its first line, or writes it anew). 0 when which process holds the lock is unknown
	 * (one that is no host run, or one this user cannot see).
	 */
	int32 LockHolder(int FolderFd, int MarkFd)
	{
		struct stat Mark;
		if (fstat(MarkFd, &Mark) != 0)
		{
			return 0;
		}
		char Head[256];
		const ssize_t Got = pread(MarkFd, Head, sizeof(Head), 0);
		const std::string Text(Head, Got > 0 ? size_t(Got) : 0);
		const size_t Prefix = std::strlen(OwnerProcess);
		int64 Process = 0;
		size_t Index = Prefix;
		for (; Text.compare(0, Prefix, OwnerProcess) == 0 && Index < Text.size() && Index < Prefix + 10 && Text[Index] >= '0' && Text[Index] <= '9'; ++Index)
		{
			Process = Process * 10 + (Text[Index] - '0');
		}
		if (Index > Prefix && Index < Text.size() && Text[Index] == ')' && Process > 0 && Process <= MAX_int32 && HoldsWriteLock(Process, Mark, nullptr))
		{
			return int32(Process);
		}
		struct stat Folder;
		DIR* const Processes = fstat(FolderFd, &Folder) == 0 ? opendir("/proc") : nullptr;
		if (Processes == nullptr)
		{
			return 0;
		}
		int32 Holder = 0;
		while (const dirent* Each = Holder == 0 ? readdir(Processes) : nullptr)
		{
			char* End = nullptr;
			const long long Candidate = std::strtoll(Each->d_name, &End, 10);
			struct stat Owner;
			if (End == Each->d_name || *End != '\0' || Candidate <= 0 || Candidate > MAX_int32 || fstatat(dirfd(Processes), Each->d_name, &Owner, 0) != 0 || Owner.st_uid != geteuid())
			{
				continue;
			}
			Holder = HoldsWriteLock(Candidate, Mark, &Folder) ? int32(Candidate) : 0;
		}
		closedir(Processes);
		return Holder;
	}

	/** A write lock on the whole of the open file, held as long as the file stays open in this process (however
	 *  the process ends); only a descriptor opened for writing can take one. False with errno when it cannot. */
	bool LockForWriting(int Fd)
	{
		struct flock Lock = {};
		Lock.l_type = F_WRLCK;
		Lock.l_whence = SEEK_SET;
		Lock.l_start = 0;
		Lock.l_len = 0;
		return fcntl(Fd, F_OFD_SETLK, &Lock) == 0;
	}

	/** Lets go of the lock LockForWriting took. */
	void Unlock(int Fd)
	{
		struct flock Lock = {};
		Lock.l_type = F_UNLCK;
		Lock.l_whence = SEEK_SET;
		fcntl(Fd, F_OFD_SETLK, &Lock);
	}

	/** The name a new mark is written under before it takes the mark's place: "<mark>.<8 hex digits>.new". */
	FString NewMarkName(uint32 Random)
	{
		return FString::Printf(TEXT("%s.%08x.new"), OwnerFile, Random);
	}

	/** Whether the name is one NewMarkName gives: a new mark that a run stopped before it took the mark's place. */
	bool IsNewMarkName(const FString& Name)
	{
		const int32 Start = FCString::Strlen(OwnerFile) + 1;
		if (Name.Len() != Start + 8 + 4 || !Name.StartsWith(FString(OwnerFile) + TEXT("."), ESearchCase::CaseSensitive) || !Name.EndsWith(TEXT(".new"), ESearchCase::CaseSensitive))
		{
			return false;
		}
		for (int32 Index = Start; Index < Start + 8; ++Index)
		{
			const TCHAR Char = Name[Index];
			if (!(Char >= TEXT('0') && Char <= TEXT('9')) && !(Char >= TEXT('a') && Char <= TEXT('f')))
			{
				return false;
			}
		}
		return true;
	}

	/** Test seam: told each step of a mark's replacement that a run comes to. */
	TFunction<void(FHostPicturesFolder::EMarkReplaceStep)> MarkReplaceStepForTest;

	/** Test seam: told each folder that Take is about to make. */
	TFunction<void(const FString&)> BeforeMakingFolderForTest;

	void ReachStep(FHostPicturesFolder::EMarkReplaceStep Step)
	{
		if (MarkReplaceStepForTest)
		{
			MarkReplaceStepForTest(Step);
		}
	}

	/** Gives the folder's file From the name To, which nothing may have yet; false with errno (EEXIST when something
	 *  has it, ENOENT when From is gone). */
	bool MoveNoReplace(int FolderFd, const FString& From, const FString& To)
	{
		const FTCHARToUTF8 FromName(*From);
		const FTCHARToUTF8 ToName(*To);
		if (renameat2(FolderFd, FromName.Get(), FolderFd, ToName.Get(), RENAME_NOREPLACE) == 0)
		{
			return true;
		}
		if (errno != EINVAL && errno != ENOSYS)
		{
			return false;
		}
		// A file system that does not take the flag: a second name, which a link makes only where there is none.
		if (linkat(FolderFd, FromName.Get(), FolderFd, ToName.Get(), 0) != 0)
		{
			return false;
		}
		unlinkat(FolderFd, FromName.Get(), 0);
		return true;
	}

	enum class EPlace : uint8
	{
		/** The run's file has the place's name now. */
		Taken,
		/** Another run holds it; OutHolder is that run's process (0 when which is unknown). */
		Held,
		/** The folder changed meanwhile: the run's file is gone (a run that took the folder removed it), or what has
		 *  the place's name is no file of a run of this user. The folder is to be looked at again. */
		Changed,
		/** OutWhy says why. */
		Failed,
	};

	/** The places in line to replace a mark. This host's runs take the first, NewMarkName(0); an earlier host kept
	 *  eight, NewMarkName(0) to NewMarkName(EarlierPlaces - 1), and its runs took the first one that no run's new mark
	 *  held, passing over those that runs killed there had left. */
	constexpr uint32 EarlierPlaces = 8;

	/**
	 * Moves the file NewName, written whole and locked, to the place in line PlaceName, which one run holds at a
	 * time. A run holds it while its file has that name and it holds the lock on that file; it locks its file before
	 * it moves it there, and gives the name up before it lets go of the lock. So only the run that holds the lock on
	 * the file under the place's name ever gives the name to another file, and whatever else comes and goes in the
	 * folder, no two runs hold the place at once. A file there that nobody locks was left by a run that stopped
	 * while it held the place: a run takes the place over by locking that file first, and then moves its own file
	 * over it. A run that finds the place held stops there, and the holder's file names it on its first line.
	 */
	EPlace TakePlace(int FolderFd, const FString& NewName, const FString& PlaceName, int32& OutHolder, FString& OutWhy)
	{
		const FTCHARToUTF8 Place(*PlaceName);
		const FTCHARToUTF8 New(*NewName);
		// A file that comes and goes under the name is looked at again, a few times.
		for (int32 Look = 0; Look < 8; ++Look)
		{
			if (MoveNoReplace(FolderFd, NewName, PlaceName))
			{
				return EPlace::Taken;
			}
			if (errno == ENOENT)
			{
				return EPlace::Changed;
			}
			if (errno != EEXIST)
			{
				OutWhy = ErrnoText(errno);
				return EPlace::Failed;
			}
			const int Fd = openat(FolderFd, Place.Get(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
			if (Fd < 0 && errno == ENOENT)
			{
				continue;
			}
			struct stat Info;
			if (Fd < 0 || fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_uid != geteuid())
			{
				// A link, a folder, a file of another user's: no run of this user made it.
				if (Fd >= 0)
				{
					close(Fd);
				}
				return EPlace::Changed;
			}
			// Replaced since it was opened, or a second name of a file (as a move on a file system without the
			// no-replace flag makes for a moment): looked at again.
			if (Info.st_nlink != 1)
			{
				close(Fd);
				continue;
			}
			const bool bLocked = LockForWriting(Fd);
			const int LockError = errno;
			// Locked or found locked, it is what the name still has; else it is looked at again.
			struct stat There;
			if (fstatat(FolderFd, Place.Get(), &There, AT_SYMLINK_NOFOLLOW) != 0 || There.st_dev != Info.st_dev || There.st_ino != Info.st_ino)
			{
				close(Fd);
				continue;
			}
			if (!bLocked)
			{
				if (LockError != EAGAIN && LockError != EACCES)
				{
					OutWhy = ErrnoText(LockError);
					close(Fd);
					return EPlace::Failed;
				}
				OutHolder = LockHolder(FolderFd, Fd);
				close(Fd);
				return EPlace::Held;
			}
			// Left by a run that stopped while it held the place. While this run holds that file's lock no other run
			// takes the place, and this run's file takes the file's name.
			const bool bMoved = renameat(FolderFd, New.Get(), FolderFd, Place.Get()) == 0;
			const int MoveError = errno;
			close(Fd);
			if (bMoved)
			{
				return EPlace::Taken;
			}
			if (MoveError == ENOENT)
			{
				return EPlace::Changed;
			}
			OutWhy = ErrnoText(MoveError);
			return EPlace::Failed;
		}
		return EPlace::Changed;
	}

	/**
	 * Makes a new file of the folder under a name NewMarkName gives that is no place in line, holding the bytes (on
	 * the disk before it is locked, with bSync) and locked for writing. False with errno when it cannot; nothing of it
	 * is left then.
	 */
	bool MakeLockedFile(int FolderFd, const TArray<uint8>& Bytes, bool bSync, FString& OutName, int& OutFd, struct stat& OutInfo)
	{
		OutFd = -1;
		for (int32 Attempt = 0; Attempt < 8 && OutFd < 0; ++Attempt)
		{
			const FGuid Random = FGuid::NewGuid();
			const uint32 Value = Random.A ^ Random.B ^ Random.C ^ Random.D;
			OutName = NewMarkName(Value < EarlierPlaces ? ~Value : Value);
			OutFd = openat(FolderFd, TCHAR_TO_UTF8(*OutName), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
			if (OutFd < 0 && errno != EEXIST)
			{
				break;
			}
		}
		if (OutFd < 0)
		{
			return false;
		}
		const bool bMade = fstat(OutFd, &OutInfo) == 0;
		if (bMade && WriteAll(OutFd, Bytes.GetData(), Bytes.Num()) && (!bSync || fsync(OutFd) == 0) && LockForWriting(OutFd) && fstat(OutFd, &OutInfo) == 0)
		{
			return true;
		}
		const int Error = errno;
		if (bMade)
		{
			RemoveIfSame(FolderFd, TCHAR_TO_UTF8(*OutName), OutInfo);
		}
		else
		{
			unlinkat(FolderFd, TCHAR_TO_UTF8(*OutName), 0);
		}
		close(OutFd);
		OutFd = -1;
		errno = Error;
		return false;
	}

	/** A place in line that a run holds with a file of its own, open and locked. */
	struct FHeldPlace
	{
		FString Name;
		int Fd = -1;
		struct stat Info = {};
	};

	/**
	 * Takes the earlier host's places in line after the first (TakePlace), each with a locked file whose first line
	 * names this run, for a run that holds the first place. A run of the earlier host may have passed over the first
	 * place, left by a killed run, just before this run took it over, and be on its way to the next place no run
	 * holds. It goes through the places in their order, as this run does, so this run either finds it holding one
	 * (Held) or holds the place it comes to next. OutHeld holds the places taken, also when not all were.
	 */
	EPlace TakeEarlierPlaces(int FolderFd, const TArray<uint8>& FirstLine, TArray<FHeldPlace>& OutHeld, int32& OutHolder, FString& OutWhy)
	{
		for (uint32 Index = 1; Index < EarlierPlaces; ++Index)
		{
			FHeldPlace Place;
			FString MadeName;
			if (!MakeLockedFile(FolderFd, FirstLine, false, MadeName, Place.Fd, Place.Info))
			{
				OutWhy = ErrnoText(errno);
				return EPlace::Failed;
			}
			Place.Name = NewMarkName(Index);
			const EPlace Taken = TakePlace(FolderFd, MadeName, Place.Name, OutHolder, OutWhy);
			if (Taken != EPlace::Taken)
			{
				RemoveIfSame(FolderFd, TCHAR_TO_UTF8(*MadeName), Place.Info);
				close(Place.Fd);
				return Taken;
			}
			OutHeld.Add(MoveTemp(Place));
		}
		return EPlace::Taken;
	}

	/** Lets go of the places TakeEarlierPlaces took; with bRemove their files go too, else they stay as a killed run
	 *  leaves them. */
	void LetGoOfPlaces(int FolderFd, TArray<FHeldPlace>& Held, bool bRemove)
	{
		for (FHeldPlace& Place : Held)
		{
			if (bRemove)
			{
				RemoveIfSame(FolderFd, TCHAR_TO_UTF8(*Place.Name), Place.Info);
			}
			close(Place.Fd);
		}
		Held.Reset();
	}

	enum class EMarkReplace : uint8
	{
		Replaced,
		/** The old mark stays in its place and open, for the lock that follows to take or to say why it cannot. */
		Kept,
		/** Another run replaced the mark meanwhile (or the folder changed): it is to be opened again. */
		Moved,
		/** Another run is replacing it; OutHolder is that run's process, 0 when which is unknown. */
		Busy,
		Failed,
	};

	/**
	 * Puts a new mark, private to the user from the start, in the place of the mark open at MarkFd (Info its state),
	 * in one step: whoever opened the old one while its mode let them keeps a descriptor of a file that is no longer
	 * the mark, and a lock through it holds nothing. The new mark names the files the old one names, under a first
	 * line that names this run.
	 *
	 * Only one run replaces a mark, however many find it at once, runs of the earlier host among them. The new mark is
	 * written whole and locked first, and then takes the first place in line (TakePlace), which one run holds at a
	 * time, and the earlier host's other places after it (TakeEarlierPlaces). Only a run holding a place renames
	 * anything over the mark, and a run of this host only while it holds them all, after it has seen, while it holds
	 * them, that the mark is still the one it opened: so the old mark is replaced once, and a new mark never is. A
	 * run that finds a place held is Busy, refused with the process of the run that holds it (the places it took
	 * after the first stay, as a killed run leaves them, for the run of the earlier host further on); one that comes
	 * after the mark was replaced lets the places go, and the mark is Moved: the one there now is locked by the run
	 * that put it there, and names that run.
	 *
	 * The old mark is locked too while it is replaced, unless another process holds a read lock on it. On success
	 * MarkFd and Info are the new mark's, and the old one is closed. Kept when a write lock holds the old mark (only
	 * the user can write it, so that is a run of the user's) or when it is larger than a mark is read. Failed with
	 * OutWhy when the new mark cannot be written or put in place; the old one then stays as it is.
	 */
	EMarkReplace ReplaceMark(int FolderFd, int& MarkFd, struct stat& Info, FString& OutWhy, int32& OutHolder)
	{
		if (Info.st_size > MaxOwnerFileBytes)
		{
			return EMarkReplace::Kept;
		}
		TArray<uint8> Bytes;
		const EReadAll Read = ReadAllBytes(MarkFd, MaxOwnerFileBytes, Bytes);
		if (Read == EReadAll::Failed)
		{
			OutWhy = ErrnoText(errno);
			return EMarkReplace::Failed;
		}
		if (Read == EReadAll::TooLarge)
		{
			return EMarkReplace::Kept;
		}
		const FTCHARToUTF8 Header(*OwnerHeader());
		const TArray<uint8> FirstLine(reinterpret_cast<const uint8*>(Header.Get()), Header.Length());
		TArray<uint8> Text = FirstLine;
		const int32 FirstLineEnd = Bytes.Find(uint8('\n'));
		if (FirstLineEnd != INDEX_NONE)
		{
			Text.Append(Bytes.GetData() + FirstLineEnd + 1, Bytes.Num() - FirstLineEnd - 1);
		}
		FString NewName;
		int NewFd = -1;
		struct stat NewInfo;
		if (!MakeLockedFile(FolderFd, Text, true, NewName, NewFd, NewInfo))
		{
			OutWhy = ErrnoText(errno);
			return EMarkReplace::Failed;
		}
		// The places of the earlier host's line that this run holds beside the first.
		TArray<FHeldPlace> EarlierHeld;
		bool bOldLocked = false;
		// The old mark is let go before the places in line, and the first place last, so that the next run in line
		// finds it as it was.
		const auto Drop = [FolderFd, MarkFd, NewFd, &NewName, &NewInfo, &bOldLocked, &EarlierHeld]()
		{
			if (bOldLocked)
			{
				Unlock(MarkFd);
			}
			LetGoOfPlaces(FolderFd, EarlierHeld, true);
			RemoveIfSame(FolderFd, TCHAR_TO_UTF8(*NewName), NewInfo);
			close(NewFd);
		};
		// Still the mark this run opened, not one another run put in its place.
		const auto IsOldMarkThere = [FolderFd, &Info]()
		{
			struct stat There;
			return fstatat(FolderFd, TCHAR_TO_UTF8(OwnerFile), &There, AT_SYMLINK_NOFOLLOW) == 0 && There.st_dev == Info.st_dev && There.st_ino == Info.st_ino;
		};
		ReachStep(FHostPicturesFolder::EMarkReplaceStep::NewMarkWritten);
		// A place held after the mark was replaced is a run's that comes too late as well: the run that replaced it is
		// the one to name.
		const auto NotTaken = [&IsOldMarkThere](EPlace Place)
		{
			return Place == EPlace::Held ? (IsOldMarkThere() ? EMarkReplace::Busy : EMarkReplace::Moved)
				: Place == EPlace::Changed ? EMarkReplace::Moved : EMarkReplace::Failed;
		};
		const EPlace Place = TakePlace(FolderFd, NewName, NewMarkName(0), OutHolder, OutWhy);
		if (Place != EPlace::Taken)
		{
			Drop();
			return NotTaken(Place);
		}
		NewName = NewMarkName(0);
		// Holding the first place; and the earlier host's others, before the mark is looked at.
		const EPlace Earlier = TakeEarlierPlaces(FolderFd, FirstLine, EarlierHeld, OutHolder, OutWhy);
		if (Earlier != EPlace::Taken)
		{
			// A run of the earlier host in line further on passed over the places before its own as files nobody
			// locked, and so does the next run of that host: they stay so, as a killed run leaves them. Removed, they
			// would be free for that next run to take beside the one in line.
			LetGoOfPlaces(FolderFd, EarlierHeld, false);
			close(NewFd);
			return NotTaken(Earlier);
		}
		if (!IsOldMarkThere())
		{
			Drop();
			return EMarkReplace::Moved;
		}
		bOldLocked = LockForWriting(MarkFd);
		if (!bOldLocked)
		{
			struct flock Held = {};
			Held.l_type = F_WRLCK;
			Held.l_whence = SEEK_SET;
			if ((errno != EAGAIN && errno != EACCES) || fcntl(MarkFd, F_OFD_GETLK, &Held) != 0 || Held.l_type == F_WRLCK)
			{
				Drop();
				return EMarkReplace::Kept;
			}
		}
		// And it still holds what this run copied into the new one.
		TArray<uint8> Now;
		if (ReadAllBytes(MarkFd, MaxOwnerFileBytes, Now) != EReadAll::Read || !(Now == Bytes))
		{
			Drop();
			return EMarkReplace::Moved;
		}
		ReachStep(FHostPicturesFolder::EMarkReplaceStep::Renaming);
		if (renameat(FolderFd, TCHAR_TO_UTF8(*NewName), FolderFd, TCHAR_TO_UTF8(OwnerFile)) != 0)
		{
			OutWhy = ErrnoText(errno);
			Drop();
			return EMarkReplace::Failed;
		}
		// A run that comes for a place from now on finds the mark replaced.
		LetGoOfPlaces(FolderFd, EarlierHeld, true);
		close(MarkFd);
		MarkFd = NewFd;
		Info = NewInfo;
		return EMarkReplace::Replaced;
	}

	/** An entry of the folder, and whether it is a regular file of the folder (not a link to one, nor a second name
	 *  of a file that may be elsewhere), and whether this user made it. */
	struct FEntry
	{
		FString Name;
		bool bRegular = false;
		bool bOwnFile = false;
		bool bThisUsers = false;
	};

	/** Every entry of the folder but "." and "..", from its start; false with errno when it cannot be listed. */
	bool ListEntries(int FolderFd, TArray<FEntry>& OutEntries)
	{
		OutEntries.Reset();
		const int ListFd = dup(FolderFd);
		DIR* const Listing = ListFd < 0 ? nullptr : fdopendir(ListFd);
		if (Listing == nullptr)
		{
			const int Error = errno;
			if (ListFd >= 0)
			{
				close(ListFd);
			}
			errno = Error;
			return false;
		}
		// The copy shares its position with the folder's descriptor, which an earlier listing left at the end.
		rewinddir(Listing);
		while (const dirent* Each = readdir(Listing))
		{
			const std::string Raw = Each->d_name;
			if (Raw == "." || Raw == "..")
			{
				continue;
			}
			struct stat Info;
			bool bThere = fstatat(FolderFd, Raw.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0;
			// A file replaced under its name while it was looked at has no name left: the one there now.
			for (int32 Again = 0; bThere && Info.st_nlink == 0 && Again < 3; ++Again)
			{
				bThere = fstatat(FolderFd, Raw.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0;
			}
			if (!bThere && errno == ENOENT)
			{
				// Gone since it was listed, such as the new mark of another run that is replacing the mark.
				continue;
			}
			const bool bRegular = bThere && S_ISREG(Info.st_mode);
			OutEntries.Add({FString(UTF8_TO_TCHAR(Raw.c_str())), bRegular, bRegular && Info.st_nlink == 1, bThere && Info.st_uid == geteuid()});
		}
		closedir(Listing);
		return true;
	}

	/** The characters a part of a picture's file name keeps: letters, digits, '-' and '_'. */
	bool IsPlainChar(TCHAR Char)
	{
		return (Char >= TEXT('a') && Char <= TEXT('z')) || (Char >= TEXT('A') && Char <= TEXT('Z')) || (Char >= TEXT('0') && Char <= TEXT('9')) || Char == TEXT('-')
			|| Char == TEXT('_');
	}

	/** Characters of a part of a picture's file name (FilePart) at most. */
	constexpr int32 MaxFilePartChars = 40;

	/** Letters, digits, '-' and '_' of the text; anything else becomes '_'. At most MaxFilePartChars characters. */
	FString FilePart(const FString& Text)
	{
		FString Out;
		const FString Head = Text.Left(MaxFilePartChars);
		for (int32 Index = 0; Index < Head.Len(); ++Index)
		{
			Out.AppendChar(IsPlainChar(Head[Index]) ? Head[Index] : TEXT('_'));
		}
		return Out.IsEmpty() ? FString(TEXT("marker")) : Out;
	}

	/**
	 * Whether the name is one PassFileName gives a picture: "<number>-<marker>-<tick>-<pass>.png" or ".jpg", the
	 * number of three digits or more, the rest plain characters.
	 */
	bool IsPassFileName(const FString& Name)
	{
		FString Stem = Name;
		if (!Stem.RemoveFromEnd(TEXT(".png"), ESearchCase::CaseSensitive) && !Stem.RemoveFromEnd(TEXT(".jpg"), ESearchCase::CaseSensitive))
		{
			return false;
		}
		// The number (at most ten digits), then the marker, tick and pass parts with their three dashes.
		constexpr int32 MaxStemChars = 10 + 1 + MaxFilePartChars + 1 + 20 + 1 + MaxFilePartChars;
		int32 Digits = 0;
		while (Digits < Stem.Len() && Stem[Digits] >= TEXT('0') && Stem[Digits] <= TEXT('9'))
		{
			++Digits;
		}
		if (Digits < 3 || Digits >= Stem.Len() || Stem[Digits] != TEXT('-') || Stem.Len() > MaxStemChars)
		{
			return false;
		}
		int32 Dashes = 0;
		for (int32 Index = Digits + 1; Index < Stem.Len(); ++Index)
		{
			if (!IsPlainChar(Stem[Index]))
			{
				return false;
			}
			Dashes += Stem[Index] == TEXT('-') ? 1 : 0;
		}
		return Dashes >= 2;
	}

	/** Whether the name is one the host gives a file it writes: a pass of a still or the contact sheet. */
	bool IsHostFileName(const FString& Name)
	{
		return Name.Equals(FHostPicturesFolder::SheetName, ESearchCase::CaseSensitive) || IsPassFileName(Name);
	}

	/** File names compared as the file system does, letter case included. */
	struct FCaseSensitiveNameFuncs : BaseKeyFuncs<FString, FString>
	{
		static const FString& GetSetKey(const FString& Element) { return Element; }
		static bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
		static uint32 GetKeyHash(const FString& Key) { return GetTypeHash(Key); }
	};
	using FNameSet = TSet<FString, FCaseSensitiveNameFuncs>;

	/**
	 * The files the mark names. A line without its line end is one the host was killed while writing: the
	 * picture it was to name was never written, so it is passed over. False with OutError when the mark cannot
	 * be read or names anything but a file the host writes (a path, "..", another kind of name).
	 */
	bool ReadOwnerFile(int MarkFd, FNameSet& OutNames, FString& OutError)
	{
		TArray<uint8> Bytes;
		if (!ReadOpenFile(MarkFd, MaxOwnerFileBytes, Bytes, OutError))
		{
			return false;
		}
		FString Text;
		FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
		int32 LineStart = 0;
		bool bFirstLine = true;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			if (Text[Index] != TEXT('\n'))
			{
				continue;
			}
			FString Name = Text.Mid(LineStart, Index - LineStart);
			LineStart = Index + 1;
			Name.RemoveFromEnd(TEXT("\r"), ESearchCase::CaseSensitive);
			// The first line says what the file is.
			if (bFirstLine)
			{
				bFirstLine = false;
				continue;
			}
			if (!IsHostFileName(Name))
			{
				OutError = FString::Printf(TEXT("it names \"%s\", which is no file the host writes"), *ZizevaOutsideText::OneLine(Name, MaxShownChars));
				return false;
			}
			OutNames.Add(MoveTemp(Name));
		}
		return true;
	}

	/** Whether the entry is one a host run wrote, as far as the mark's names (Named) tell: a regular file of the folder's
	 *  own that this user made, which is the mark, a file the mark names, or a new mark that a run stopped before it
	 *  took the mark's place. */
	bool IsHostEntry(const FEntry& Entry, const FNameSet& Named)
	{
		return Entry.bRegular && Entry.bThisUsers
			&& (Entry.Name.Equals(OwnerFile, ESearchCase::CaseSensitive) || Named.Contains(Entry.Name) || IsNewMarkName(Entry.Name));
	}

	/**
	 * Whether the folder (Entries its entries) is one of an earlier run, which this one may clear: it holds the host's
	 * mark (open at MarkFd, -1 when none is) and the files the mark names, and nothing else but new marks that runs
	 * stopped before they took the old one's place, all of them made by this user. Anything else (a folder, a link, a
	 * file the mark does not name, whatever its name, a file of another user's) is not the host's, and neither is
	 * anything in a folder without the mark (a mark that is no file of the folder's own, or of another user's, is
	 * none): false with OutError naming what is in the way.
	 */
	bool IsEarlierRunsFolder(int MarkFd, const FString& Folder, const TArray<FEntry>& Entries, FString& OutError)
	{
		const FEntry* Mark = Entries.FindByPredicate([](const FEntry& Entry) { return Entry.Name.Equals(OwnerFile, ESearchCase::CaseSensitive); });
		const bool bMarked = Mark != nullptr && Mark->bOwnFile && Mark->bThisUsers && MarkFd >= 0;
		FNameSet Named;
		FString MarkError;
		if (bMarked && !ReadOwnerFile(MarkFd, Named, MarkError))
		{
			OutError = FString::Printf(TEXT("the pictures folder %s has a mark %s that is not the host's (%s); nothing in it is removed: name a new or empty folder"), *Folder,
				OwnerFile, *MarkError);
			return false;
		}
		TArray<FString> Foreign;
		for (const FEntry& Entry : Entries)
		{
			if (!bMarked || !IsHostEntry(Entry, Named))
			{
				Foreign.Add(Entry.Name);
			}
		}
		if (Foreign.IsEmpty())
		{
			return true;
		}
		Foreign.Sort();
		const int32 NumShown = FMath::Min(Foreign.Num(), 3);
		TArray<FString> Names;
		for (int32 Index = 0; Index < NumShown; ++Index)
		{
			Names.Add(ZizevaOutsideText::OneLine(Foreign[Index], MaxShownChars));
		}
		// A mark of an older host names no file; what it marked is kept, as the user's would be.
		const bool bNamesNone = bMarked && Named.IsEmpty() && Foreign.ContainsByPredicate(&IsHostFileName);
		OutError = FString::Printf(TEXT("the pictures folder %s holds files the host did not write (%s%s)%s; name a new or empty folder"), *Folder,
			*FString::Join(Names, TEXT(", ")), Foreign.Num() > NumShown ? TEXT(", ...") : TEXT(""),
			bNamesNone ? TEXT("; its mark names no file (as an older host's does), so nothing in it is removed") : TEXT(""));
		return false;
	}
}

const TCHAR* const FHostPicturesFolder::SheetName = TEXT("contact-sheet.png");

static_assert(sizeof(FHostPicturesFolder::FFileState::Sha256) == SHA256_DIGEST_LENGTH, "a file's digest is a SHA-256");

FString FHostPicturesFolder::PassFileName(int32 Number, const FString& MarkerName, int64 Tick, const FString& Pass, const TCHAR* Extension)
{
	return FString::Printf(TEXT("%03d-%s-%lld-%s.%s"), Number, *FilePart(MarkerName), static_cast<long long>(Tick), *FilePart(Pass), Extension);
}

void FHostPicturesFolder::SetMarkReplaceStepForTest(TFunction<void(EMarkReplaceStep)> InStep)
{
	MarkReplaceStepForTest = MoveTemp(InStep);
}

void FHostPicturesFolder::SetBeforeMakingFolderForTest(TFunction<void(const FString&)> InMaking)
{
	BeforeMakingFolderForTest = MoveTemp(InMaking);
}

FHostPicturesFolder::FHostPicturesFolder(const FString& InPath)
	: Path(InPath)
{
}

FHostPicturesFolder::~FHostPicturesFolder()
{
	// Closing the mark lets the folder go.
	if (MarkFd >= 0)
	{
		close(MarkFd);
	}
	if (FolderFd >= 0)
	{
		close(FolderFd);
	}
}

TSharedPtr<FHostPicturesFolder> FHostPicturesFolder::Take(const FString& InFolder, FString& OutError)
{
	FString Folder;
	if (!ResolvePath(InFolder, Folder, OutError))
	{
		return nullptr;
	}
	TSharedPtr<FHostPicturesFolder> Held(new FHostPicturesFolder(Folder));
	if (!Held->MakeFolders(OutError) || !Held->TakeMark(OutError))
	{
		// However the folder came to be refused, nothing this run made on the way to it stays.
		Held->UndoTake();
		return nullptr;
	}
	return Held;
}

bool FHostPicturesFolder::ResolvePath(const FString& InFolder, FString& OutFolder, FString& OutError)
{
	FString NotFollowed;
	FString Folder = FHostFolders::FullPath(FPlatformProcess::BaseDir(), InFolder, FHostFolders::EUse::Make, NotFollowed);
	FPaths::NormalizeDirectoryName(Folder);
	// The folder is named as mkdir names the folder it makes, and the run the folders it made: "R/pics//" is R/pics,
	// which NormalizeDirectoryName leaves with a '/' at its end.
	while (Folder.Len() > 1 && Folder.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		Folder.LeftChopInline(1);
	}
	if (!InFolder.IsEmpty() && !NotFollowed.IsEmpty())
	{
		OutError = FString::Printf(TEXT("cannot make the pictures folder %s: %s"), *InFolder, *NotFollowed);
		return false;
	}
	if (InFolder.IsEmpty() || Folder.IsEmpty() || Folder == TEXT("/"))
	{
		OutError = FString::Printf(TEXT("%s cannot be the pictures folder"), InFolder.IsEmpty() ? TEXT("an empty path") : *InFolder);
		return false;
	}
	if (IFileManager::Get().FileExists(*Folder))
	{
		OutError = FString::Printf(TEXT("the pictures folder %s is a file"), *Folder);
		return false;
	}
	OutFolder = MoveTemp(Folder);
	return true;
}

bool FHostPicturesFolder::MakeFolders(FString& OutError)
{
	const FTCHARToUTF8 FolderPath(*Path);
	// The folder and those above it are made one at a time, the outermost first, as mkdir -p makes them. A folder is
	// this run's only when its own mkdir made it: one there already, or one another user or program made at that
	// moment (mkdir says it exists), is not, and is never removed.
	std::vector<std::string> Parts;
	for (std::filesystem::path Each = FolderPath.Get(); !Each.empty() && Each != Each.root_path(); Each = Each.parent_path())
	{
		Parts.push_back(Each.string());
	}
	int NotMade = 0;
	for (auto Part = Parts.rbegin(); Part != Parts.rend() && NotMade == 0; ++Part)
	{
		if (BeforeMakingFolderForTest)
		{
			BeforeMakingFolderForTest(FString(UTF8_TO_TCHAR(Part->c_str())));
		}
		struct stat Info;
		if (mkdir(Part->c_str(), 0777) != 0)
		{
			NotMade = errno == EEXIST ? 0 : errno;
		}
		else if (lstat(Part->c_str(), &Info) == 0)
		{
			MadeFolders.Insert(FMadeFolder{FString(UTF8_TO_TCHAR(Part->c_str())), uint64(Info.st_dev), uint64(Info.st_ino)}, 0);
		}
	}
	struct stat FolderInfo;
	if (NotMade == 0 && stat(FolderPath.Get(), &FolderInfo) != 0)
	{
		NotMade = errno;
	}
	else if (NotMade == 0 && !S_ISDIR(FolderInfo.st_mode))
	{
		NotMade = EEXIST;
	}
	if (NotMade != 0)
	{
		// The system's text alone ("File exists") does not say that a link to nothing, or a file, is in the way. Asked
		// while the folders made on the way are still there, which the refusal then removes.
		const FString Why = FHostFolders::WhyNotMade(Path);
		OutError = FString::Printf(TEXT("cannot make the pictures folder %s: %s"), *Path, Why.IsEmpty() ? *ErrnoText(NotMade) : *Why);
		return false;
	}
	return true;
}

bool FHostPicturesFolder::TakeMark(FString& OutError)
{
	// The folder is opened once, as the user named it; what is in it is reached through it, and no link in it is
	// followed.
	FolderFd = open(TCHAR_TO_UTF8(*Path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	const int DirFd = FolderFd;
	TArray<FEntry> Entries;
	if (DirFd < 0 || !ListEntries(DirFd, Entries))
	{
		OutError = FString::Printf(TEXT("cannot read the pictures folder %s: %s"), *Path, *ErrnoText(errno));
		return false;
	}
	const auto CannotWrite = [this, &OutError](int Error)
	{
		OutError = FString::Printf(TEXT("cannot write in the pictures folder %s: %s"), *Path, *ErrnoText(Error));
		return false;
	};
	// Not one picture could be written into a folder this user may not write.
	if (faccessat(DirFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
	{
		return CannotWrite(errno);
	}

	// One run at a time: the run holds a write lock on the folder's mark, a file only the host's user may open, so
	// that no one who cannot write there can hold it. The lock goes with the mark's open file, so it ends with the
	// run however the run ends, and it holds whatever path, link or mount names the folder. A folder without the
	// mark gets one only when it is empty; a run that finds the lock held touches nothing in the folder.
	for (int32 Attempt = 0; Attempt < 3 && MarkFd < 0; ++Attempt)
	{
		MarkFd = openat(DirFd, TCHAR_TO_UTF8(OwnerFile), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		const int Error = errno;
		if (MarkFd >= 0 || (Error == ENOENT && !Entries.IsEmpty()))
		{
			break;
		}
		if (Error == EACCES || Error == EPERM || Error == EROFS)
		{
			return CannotWrite(Error);
		}
		if (Error != ENOENT)
		{
			// A link, a folder or anything else under the mark's name is the user's: the listing below refuses it.
			break;
		}
		MarkFd = openat(DirFd, TCHAR_TO_UTF8(OwnerFile), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		bMadeMark = MarkFd >= 0;
		if (MarkFd < 0 && errno != EEXIST)
		{
			return CannotWrite(errno);
		}
	}
	struct stat MarkInfo;
	// The mark open is a regular file of the folder's own, not a second name of one elsewhere, or none is. One that
	// another run replaced since it was opened (it has no name left) gives way to the one in its place.
	const auto KeepOnlyOwnMark = [this, &MarkInfo, DirFd]()
	{
		for (int32 Attempt = 0; MarkFd >= 0; ++Attempt)
		{
			const bool bFile = fstat(MarkFd, &MarkInfo) == 0 && S_ISREG(MarkInfo.st_mode);
			if (bFile && MarkInfo.st_nlink == 1)
			{
				return;
			}
			close(MarkFd);
			MarkFd = bFile && MarkInfo.st_nlink == 0 && Attempt < 2 ? openat(DirFd, TCHAR_TO_UTF8(OwnerFile), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
		}
	};
	KeepOnlyOwnMark();
	const auto InUse = [this, &OutError](int32 Holder)
	{
		OutError = Holder > 0
			? FString::Printf(TEXT("the pictures folder %s is in use by another host run (process %d); wait for it to end or name another folder"), *Path, Holder)
			: FString::Printf(TEXT("the pictures folder %s is in use: something holds the lock on its mark %s, and which process is unknown (no host run this user can see); wait for it to end or name another folder"),
				  *Path, OwnerFile);
		return false;
	};
	// The mark of an older host may be readable by anyone, and whoever opened it keeps that descriptor, with any lock
	// through it, whatever mode the file is given later: a new mark takes its place, in a folder this run may clear
	// (one it refuses keeps its mark as it is). Another run may replace it first: the mark is then opened again.
	const auto OthersMayOpenMark = [this, &MarkInfo]() { return MarkFd >= 0 && (MarkInfo.st_mode & 07777) != 0600 && MarkInfo.st_uid == geteuid(); };
	if (OthersMayOpenMark() && !IsEarlierRunsFolder(MarkFd, Path, Entries, OutError))
	{
		return false;
	}
	constexpr int32 MaxReplaceRounds = 3;
	for (int32 Round = 0; OthersMayOpenMark(); ++Round)
	{
		FString NotReplaced;
		int32 Holder = 0;
		const EMarkReplace Replace = ReplaceMark(DirFd, MarkFd, MarkInfo, NotReplaced, Holder);
		if (Replace == EMarkReplace::Failed)
		{
			OutError = FString::Printf(TEXT("cannot replace the pictures folder's mark %s (mode %04o) with one private to this user: %s"), *(Path / OwnerFile),
				unsigned(MarkInfo.st_mode & 07777), *NotReplaced);
			return false;
		}
		const bool bLastRound = Round == MaxReplaceRounds - 1;
		if (Replace == EMarkReplace::Busy && (Holder > 0 || bLastRound))
		{
			return InUse(Holder);
		}
		if (Replace == EMarkReplace::Replaced || Replace == EMarkReplace::Kept || bLastRound)
		{
			bMarkNamesThisRun = Replace == EMarkReplace::Replaced;
			break;
		}
		// Moved, or being replaced by a run that let go meanwhile: the mark now in its place, in the folder as it is
		// now (which may hold what was not there before).
		close(MarkFd);
		MarkFd = openat(DirFd, TCHAR_TO_UTF8(OwnerFile), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		KeepOnlyOwnMark();
		if (OthersMayOpenMark())
		{
			if (!ListEntries(DirFd, Entries))
			{
				OutError = FString::Printf(TEXT("cannot read the pictures folder %s: %s"), *Path, *ErrnoText(errno));
				return false;
			}
			if (!IsEarlierRunsFolder(MarkFd, Path, Entries, OutError))
			{
				return false;
			}
		}
	}
	if (MarkFd >= 0)
	{
		if (!LockForWriting(MarkFd))
		{
			const int Error = errno;
			if (Error != EAGAIN && Error != EACCES)
			{
				OutError = FString::Printf(TEXT("cannot lock the pictures folder %s: %s"), *Path, *ErrnoText(Error));
				return false;
			}
			return InUse(LockHolder(DirFd, MarkFd));
		}
		// Taken on the mark the folder holds now, not on one that was replaced meanwhile.
		struct stat There;
		if (fstatat(DirFd, TCHAR_TO_UTF8(OwnerFile), &There, AT_SYMLINK_NOFOLLOW) != 0 || There.st_dev != MarkInfo.st_dev || There.st_ino != MarkInfo.st_ino)
		{
			OutError = FString::Printf(TEXT("the pictures folder %s is in use: its mark %s was replaced while this run took it; wait for the other run to end or name another folder"),
				*Path, OwnerFile);
			return false;
		}
		// From here on the run holds the mark.
		MarkDevice = uint64(MarkInfo.st_dev);
		MarkInode = uint64(MarkInfo.st_ino);
		if (!ListEntries(DirFd, Entries))
		{
			OutError = FString::Printf(TEXT("cannot read the pictures folder %s: %s"), *Path, *ErrnoText(errno));
			return false;
		}
	}
	else if (Entries.IsEmpty())
	{
		// Another run made the mark each time this one looked for it, and took it away again.
		OutError = FString::Printf(TEXT("the pictures folder %s is in use: its mark %s came and went while this run looked; wait for the other run to end or name another folder"),
			*Path, OwnerFile);
		return false;
	}
	if (!IsEarlierRunsFolder(MarkFd, Path, Entries, OutError))
	{
		return false;
	}
	// An earlier run's pictures stay, named in the mark, until this run writes its first file; a folder that holds
	// none starts its mark anew at once.
	bEarlierRunKept = Entries.ContainsByPredicate([](const FEntry& Entry) { return !Entry.Name.Equals(OwnerFile, ESearchCase::CaseSensitive) && !IsNewMarkName(Entry.Name); });
	return bEarlierRunKept || ClearEarlierRun(OutError);
}

bool FHostPicturesFolder::ClearEarlierRun(FString& OutError)
{
	if (bCleared)
	{
		return true;
	}
	// What the mark names in the folder as it is now: what came into it since it was taken is no file of the host's.
	TArray<FEntry> Entries;
	if (!ListEntries(FolderFd, Entries))
	{
		OutError = FString::Printf(TEXT("cannot read the pictures folder %s: %s"), *Path, *ErrnoText(errno));
		return false;
	}
	FNameSet Named;
	FString NotRead;
	if (!ReadOwnerFile(MarkFd, Named, NotRead))
	{
		OutError = FString::Printf(TEXT("cannot read the pictures folder's mark %s: %s"), *(Path / OwnerFile), *NotRead);
		return false;
	}
	bEarlierRunKept = false;
	// The mark goes on naming what is not removed yet, until the folder holds nothing else of the host's; then it
	// starts anew. What went meanwhile (the new mark of a run that lost the mark's replacement to this one) is as good
	// as removed.
	for (const FEntry& Entry : Entries)
	{
		if (Entry.Name.Equals(OwnerFile, ESearchCase::CaseSensitive) || !IsHostEntry(Entry, Named))
		{
			continue;
		}
		if (unlinkat(FolderFd, TCHAR_TO_UTF8(*Entry.Name), 0) != 0 && errno != ENOENT)
		{
			OutError = FString::Printf(TEXT("cannot remove %s from the pictures folder: %s"), *(Path / Entry.Name), *ErrnoText(errno));
			return false;
		}
	}
	// A mark this run put in place names it on its first line already, which stays while the rest goes: a run
	// refused meanwhile names this one.
	const FTCHARToUTF8 Header(*OwnerHeader());
	const bool bStartedAnew = bMarkNamesThisRun ? ftruncate(MarkFd, off_t(Header.Length())) == 0
		: ftruncate(MarkFd, 0) == 0 && pwrite(MarkFd, Header.Get(), size_t(Header.Length()), 0) == ssize_t(Header.Length());
	if (!bStartedAnew)
	{
		OutError = FString::Printf(TEXT("cannot write the pictures folder's mark %s: %s"), *(Path / OwnerFile), *ErrnoText(errno));
		return false;
	}
	bMarkNamesThisRun = true;
	bCleared = true;
	return true;
}

void FHostPicturesFolder::UndoTake()
{
	// A mark this run made goes while it is still the one the run holds; one another run made or holds stays, and
	// so does the folder it is in.
	struct stat Mark;
	if (bMadeMark && MarkInode != 0 && fstatat(FolderFd, TCHAR_TO_UTF8(OwnerFile), &Mark, AT_SYMLINK_NOFOLLOW) == 0 && uint64(Mark.st_dev) == MarkDevice
		&& uint64(Mark.st_ino) == MarkInode)
	{
		unlinkat(FolderFd, TCHAR_TO_UTF8(OwnerFile), 0);
	}
	TArray<FString> Removed;
	RemoveMadeFolders(Removed);
}

bool FHostPicturesFolder::NoteFile(const FString& Name, FString& OutError)
{
	// Named before it is written: a run stopped in between leaves a name without its file, never a file of the
	// host's that the next run would have to take for the user's. The names go only into the mark this run
	// holds: a regular file of the folder, not a link nor a second name of a file elsewhere.
	const int Fd = openat(FolderFd, TCHAR_TO_UTF8(OwnerFile), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	struct stat Info;
	const FTCHARToUTF8 Line(*(Name + TEXT("\n")));
	const bool bNoted = Fd >= 0 && fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_nlink == 1 && uint64(Info.st_dev) == MarkDevice
		&& uint64(Info.st_ino) == MarkInode && WriteAll(Fd, reinterpret_cast<const uint8*>(Line.Get()), Line.Length());
	if (Fd >= 0)
	{
		close(Fd);
	}
	if (!bNoted)
	{
		OutError = FString::Printf(TEXT("cannot name %s in the pictures folder's mark %s"), *Name, *(Path / OwnerFile));
		return false;
	}
	return true;
}

bool FHostPicturesFolder::FindFile(const FString& Name, FFileState& OutState) const
{
	struct stat Info;
	if (fstatat(FolderFd, TCHAR_TO_UTF8(*Name), &Info, AT_SYMLINK_NOFOLLOW) != 0)
	{
		return false;
	}
	OutState = StateOf(Info);
	return true;
}

bool FHostPicturesFolder::IsAsWritten(const FString& Name, const FFileState& Written, TArray<uint8>* OutBytes) const
{
	TArray<uint8> Read;
	TArray<uint8>& Bytes = OutBytes != nullptr ? *OutBytes : Read;
	Bytes.Reset();
	const int Fd = openat(FolderFd, TCHAR_TO_UTF8(*Name), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (Fd < 0)
	{
		return false;
	}
	// No more is read than was written: a file grown since is not the one written.
	FString Why;
	struct stat Info;
	const bool bRead = ReadOpenFile(Fd, Written.Size, Bytes, Why, &Info);
	close(Fd);
	uint8 Digest[SHA256_DIGEST_LENGTH];
	return bRead && StateOf(Info).IsSameFile(Written) && int64(Bytes.Num()) == Written.Size && SHA256(Bytes.GetData(), size_t(Bytes.Num()), Digest) != nullptr
		&& FMemory::Memcmp(Digest, Written.Sha256, sizeof(Digest)) == 0;
}

FHostPicturesFolder::ENewFile FHostPicturesFolder::WriteNewFile(const FString& Name, const TArray<uint8>& Bytes, FFileState& OutState, FString& OutWhy) const
{
	const FTCHARToUTF8 Utf8Name(*Name);
	const int Fd = openat(FolderFd, Utf8Name.Get(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
	if (Fd < 0)
	{
		const int Error = errno;
		OutWhy = ErrnoText(Error);
		return Error == EEXIST ? ENewFile::NameTaken : ENewFile::Failed;
	}
	struct stat Info;
	const bool bMade = fstat(Fd, &Info) == 0;
	bool bWritten = bMade && WriteAll(Fd, Bytes.GetData(), Bytes.Num()) && fstat(Fd, &Info) == 0;
	int Error = bWritten ? 0 : errno;
	if (close(Fd) != 0 && bWritten)
	{
		bWritten = false;
		Error = errno;
	}
	if (!bWritten)
	{
		OutWhy = ErrnoText(Error);
		// Only the file made here goes: a full disk would otherwise leave the start of a picture.
		if (bMade)
		{
			RemoveIfSame(FolderFd, Utf8Name.Get(), Info);
		}
		return ENewFile::Failed;
	}
	OutState = StateOf(Info);
	SHA256(Bytes.GetData(), size_t(Bytes.Num()), OutState.Sha256);
	return ENewFile::Written;
}

bool FHostPicturesFolder::RemoveFile(const FString& Name) const
{
	return unlinkat(FolderFd, TCHAR_TO_UTF8(*Name), 0) == 0;
}

bool FHostPicturesFolder::RemoveIfMadeAndEmpty(TArray<FString>& OutRemoved)
{
	OutRemoved.Reset();
	TArray<FEntry> Entries;
	struct stat Mark, Open, Named;
	// The mark goes from the folder only while the folder's path still names the folder this run made and holds.
	if (MadeFolders.IsEmpty() || !MadeFolders[0].Path.Equals(Path, ESearchCase::CaseSensitive) || MarkFd < 0 || fstat(FolderFd, &Open) != 0
		|| uint64(Open.st_dev) != MadeFolders[0].Device || uint64(Open.st_ino) != MadeFolders[0].Inode || !ListEntries(FolderFd, Entries) || Entries.Num() != 1
		|| !Entries[0].Name.Equals(OwnerFile, ESearchCase::CaseSensitive) || fstatat(FolderFd, TCHAR_TO_UTF8(OwnerFile), &Mark, AT_SYMLINK_NOFOLLOW) != 0
		|| uint64(Mark.st_dev) != MarkDevice || uint64(Mark.st_ino) != MarkInode || lstat(TCHAR_TO_UTF8(*Path), &Named) != 0 || uint64(Named.st_dev) != MadeFolders[0].Device
		|| uint64(Named.st_ino) != MadeFolders[0].Inode || unlinkat(FolderFd, TCHAR_TO_UTF8(OwnerFile), 0) != 0)
	{
		return false;
	}
	RemoveMadeFolders(OutRemoved);
	return !OutRemoved.IsEmpty();
}

void FHostPicturesFolder::RemoveMadeFolders(TArray<FString>& OutRemoved)
{
	OutRemoved.Reset();
	// Each folder goes by its path only while that is still the folder this run made, and only while it is empty
	// (rmdir's own answer): one that something was put in meanwhile stays, as do the folders above it.
	for (const FMadeFolder& Each : MadeFolders)
	{
		const FTCHARToUTF8 EachPath(*Each.Path);
		struct stat Named;
		if (lstat(EachPath.Get(), &Named) != 0 || uint64(Named.st_dev) != Each.Device || uint64(Named.st_ino) != Each.Inode || rmdir(EachPath.Get()) != 0)
		{
			break;
		}
		OutRemoved.Add(Each.Path);
	}
	MadeFolders.RemoveAt(0, OutRemoved.Num());
}
