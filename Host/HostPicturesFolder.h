// The pictures folder as one host run holds it: opened once, everything in it reached through it and no link in it
// followed, and held for the run by a write lock on the host's mark in it (.zizeva-host-pictures), which names each
// file the host writes there before it is written. Game thread.
#pragma once

#include "CoreMinimal.h"

class FHostPicturesFolder
{
public:
	/**
	 * Readies the folder for this run, making it when it does not exist. The host's mark in the folder names
	 * each file the host writes there, before it is written. A folder of an earlier run (it holds the mark and
	 * the files the mark names) keeps those files, and its mark names them, until this run writes its first file
	 * there (ClearEarlierRun): a run that ends before that leaves the last run's pictures as they were. A folder
	 * that holds anything else (a file the mark does not name, whatever its name, a folder, or no mark) is left
	 * alone and refused, OutError naming what is in the way, so a mistyped path cannot lose files. So is a folder
	 * whose mark names anything but a file the host writes (a path, ".."): the mark is read as outside input. No link
	 * in the folder is followed: a link (one named as the mark included) is an entry the host did not write, and every
	 * file the host writes there (the mark, each picture, the sheet) is made as a new file, never through a link or
	 * over what is there.
	 * The folder is held until this object goes (or its process ends, however it ends) by a write lock on its mark,
	 * which only the host's user may open: a folder another run holds is refused at once and left alone, OutError
	 * naming the process that holds it when that is a host run this user can see. A mark others may read (an older
	 * host's) is first replaced by a private one naming the same files, in a folder this run may clear; when several
	 * runs find it at once (runs of an earlier host among them), one of them replaces it and the others are refused,
	 * naming that run. A folder that cannot be made, read or written is refused with the system's reason. A refused
	 * folder leaves none of the folders the run made on the way to it (each while it is empty and still the folder
	 * made), nor a mark the run made.
	 */
	static TSharedPtr<FHostPicturesFolder> Take(const FString& Folder, FString& OutError);
	~FHostPicturesFolder();

	/** The steps of replacing a mark others may read (see Take) at which a test can stop a run. */
	enum class EMarkReplaceStep : uint8
	{
		/** The new mark is written and locked beside the old one; next the run takes its places in line. */
		NewMarkWritten,
		/** The run holds the places in line and has seen the old mark still in place; next it renames the new one
		 *  over it. */
		Renaming,
	};
	/** Test seam: InStep is called at each of those steps, on the run's thread; nothing is called when it is unset. */
	static void SetMarkReplaceStepForTest(TFunction<void(EMarkReplaceStep)> InStep);
	/** Test seam: InMaking is called with the full path of each folder Take makes (the folder, or one above it), just
	 *  before it makes it, on the run's thread; nothing is called when it is unset. */
	static void SetBeforeMakingFolderForTest(TFunction<void(const FString&)> InMaking);

	/** The name of the contact sheet inside the folder. */
	static const TCHAR* const SheetName;
	/** The name of the file of a pass: "<number>-<marker>-<tick>-<pass>.<extension>", the marker's name and the pass
	 *  cut to their letters, digits, '-' and '_' (anything else becomes '_'). The contact sheet and files so named are
	 *  the only ones a mark may name. */
	static FString PassFileName(int32 Number, const FString& MarkerName, int64 Tick, const FString& Pass, const TCHAR* Extension);

	/** The folder's full path. */
	const FString& GetPath() const { return Path; }

	/** A file of the folder as its file system tells it apart from another one of the name, with its size; for a file
	 *  this run wrote (WriteNewFile), the SHA-256 of the bytes written. */
	struct FFileState
	{
		uint64 Device = 0;
		uint64 Inode = 0;
		int64 Size = 0;
		bool bRegular = false;
		uint8 Sha256[32] = {};

		bool IsSameFile(const FFileState& Other) const { return Device == Other.Device && Inode == Other.Inode; }
	};

	/**
	 * Removes the files of the earlier run that the mark names (and what runs stopped while they replaced it left)
	 * from the folder, and then starts the mark anew, naming this run; once, before the first file this run writes
	 * there: till then the earlier run's files stay, named in the mark, for the next run to take and clear as this one
	 * would. What came into the folder since it was taken and is not the host's stays. False with OutError when a file
	 * cannot be removed or the mark cannot be started anew; it is done again before the next file.
	 */
	bool ClearEarlierRun(FString& OutError);

	/** Whether the folder still holds the files of an earlier run as they were when it was taken: it held some, and
	 *  ClearEarlierRun has not begun to remove them. */
	bool KeepsEarlierRun() const { return bEarlierRunKept; }

	/** Names the file in the folder's mark, before it is written; false with OutError when the mark cannot take it. */
	bool NoteFile(const FString& Name, FString& OutError);

	/** Whether anything (a file, a folder, a link) is under the name in the folder; OutState tells what when it is. */
	bool FindFile(const FString& Name, FFileState& OutState) const;

	/**
	 * Whether the file Name of the folder is still the one this run wrote, Written its state as WriteNewFile told it:
	 * the very file (no link, no other file put under its name, a link is not followed, a device or pipe is not read),
	 * holding the bytes written (their size and SHA-256). Only its bytes are the picture: a change of its mode, its
	 * links or its times alone is none. OutBytes, when given, gets the bytes read.
	 */
	bool IsAsWritten(const FString& Name, const FFileState& Written, TArray<uint8>* OutBytes = nullptr) const;

	enum class ENewFile : uint8
	{
		Written,
		/** Something was under the name already; it is left as it is. */
		NameTaken,
		Failed,
	};
	/** Makes Name in the folder as a new file holding the bytes: never through a link, never over what is under the
	 *  name already. OutState tells the file made, with the SHA-256 of the bytes; OutWhy why it failed. A file made
	 *  but not written whole is removed again. */
	ENewFile WriteNewFile(const FString& Name, const TArray<uint8>& Bytes, FFileState& OutState, FString& OutWhy) const;

	/** Removes the name from the folder; false when it cannot. */
	bool RemoveFile(const FString& Name) const;

	/** Removes the folder again, with its mark, when this run made it and it holds nothing but the mark; and then the
	 *  folders above it that the run made too, while they are empty. A folder this run did not make itself (one that
	 *  was there before, or that another user or program made as the run came to make it) stays, and so does one no
	 *  longer the folder the run made. OutRemoved names the folders removed, deepest first; true when the folder went. */
	bool RemoveIfMadeAndEmpty(TArray<FString>& OutRemoved);

private:
	explicit FHostPicturesFolder(const FString& InPath);

	/** Take's steps. The full path of the folder the user named, as the system names it and without a '/' at its end;
	 *  false with OutError when it names no folder the host may take. */
	static bool ResolvePath(const FString& InFolder, FString& OutFolder, FString& OutError);
	/** Makes the folder and the folders above it that are missing, noting those this run's mkdir made. */
	bool MakeFolders(FString& OutError);
	/** Opens the folder and takes its mark, with the lock that holds the folder for the run, once the folder shows to
	 *  be a new one or one of an earlier run. */
	bool TakeMark(FString& OutError);
	/** Undoes what Take did before it refused the folder: a mark it made and holds goes, and so do the folders it made
	 *  (RemoveMadeFolders). */
	void UndoTake();
	/** Removes the folders this run made by their paths, deepest first, each only while it is still the folder made and
	 *  empty (rmdir's own answer), and stops at the first that stays. OutRemoved names those removed. */
	void RemoveMadeFolders(TArray<FString>& OutRemoved);

	FString Path;
	/** The folder, opened once; everything in it is reached through it. */
	int FolderFd = -1;
	/** The folder's mark, open for the whole run with the write lock that holds the folder; and which file it is. */
	int MarkFd = -1;
	uint64 MarkDevice = 0;
	uint64 MarkInode = 0;
	/** The mark is one this run made, in a folder that had none. */
	bool bMadeMark = false;
	/** The mark's first line names this run already (a mark this run put in place of one others may read). */
	bool bMarkNamesThisRun = false;
	/** The folder held files of an earlier run when it was taken, and none of them has been removed yet. */
	bool bEarlierRunKept = false;
	/** ClearEarlierRun is done: the mark names this run and what it wrote. */
	bool bCleared = false;
	/** A folder this run made, and which folder it is. */
	struct FMadeFolder
	{
		FString Path;
		uint64 Device = 0;
		uint64 Inode = 0;
	};
	/** The folders this run made, deepest first: the folder, when the run made it, and those above it that it made. */
	TArray<FMadeFolder> MadeFolders;
};
