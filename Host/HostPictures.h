// The pictures of a host run, kept for a person to look at: every pass of every still goes into the output
// folder as it is captured, and at the end a contact sheet PNG (FHostContactSheet) shows one still per marker
// with the passes of its latest capture. One run at a time uses a folder. Game thread.
#pragma once

#include "CoreMinimal.h"

class FHostPictures
{
public:
	/** What a picture shows: the marker it belongs to and the tick it was taken at. */
	struct FStill
	{
		FGuid MarkerId;
		FString MarkerName;
		int64 Tick = 0;
		/** The marker's own still rather than one of its keys; the contact sheet prefers it. */
		bool bMarkerStill = false;
	};

	/** Pass order of the sheet's columns and of reports: beauty, clay, depth, object id, then others by name. */
	static bool PassBefore(const FString& A, const FString& B);

	/** The name of the contact sheet inside the folder. */
	static const TCHAR* const SheetName;

	/**
	 * Readies the folder for this run, making it when it does not exist. The host's mark in the folder names
	 * each file the host writes there, before it is written. A folder of an earlier run (it holds the mark and
	 * the files the mark names) loses those files; a folder that holds anything else (a file the mark does not
	 * name, whatever its name, a folder, or no mark) is left alone and refused, OutError naming what is in the
	 * way, so a mistyped path cannot lose files. So is a folder whose mark names anything but a file the host
	 * writes (a path, ".."): the mark is read as outside input. No link in the folder is followed: a link (one
	 * named as the mark included) is an entry the host did not write, and every file the host writes there (the
	 * mark, each picture, the sheet) is made as a new file, never through a link or over what is there.
	 * The folder is held until this object goes (or its process ends, however it ends) by a write lock on its mark,
	 * which only the host's user may open: a folder another run holds is refused at once and left alone, OutError
	 * naming the process that holds it when that is a host run this user can see. A mark others may read (an older
	 * host's) is first replaced by a private one naming the same files, in a folder this run may clear; when several
	 * runs find it at once, one of them replaces it and the others are refused, naming that run. A folder that cannot
	 * be made, read or written is refused with the system's reason.
	 */
	static TSharedPtr<FHostPictures> Create(const FString& Folder, FString& OutError);
	~FHostPictures();

	/** The steps of replacing a mark others may read (see Create) at which a test can stop a run. */
	enum class EMarkReplaceStep : uint8
	{
		/** The new mark is written and locked beside the old one; next the run takes its place in line. */
		NewMarkWritten,
		/** The run is first in line and has seen the old mark still in place; next it renames the new one over it. */
		Renaming,
	};
	/** Test seam: InStep is called at each of those steps, on the run's thread; nothing is called when it is unset. */
	static void SetMarkReplaceStepForTest(TFunction<void(EMarkReplaceStep)> InStep);

	/** A new capture of the still's frame: the passes added next are its picture, and those of an earlier
	 *  capture of the frame leave the sheet (their files stay in the folder). */
	void BeginCapture(const FStill& Still);

	/** Writes one pass of the still's capture into the folder; false with OutError when the bytes are no PNG or
	 *  JPEG, the file cannot be written, or something appeared under its name (it is left as it is, and OutError
	 *  names it). A pass not kept still counts as captured. OutPath is the file written. */
	bool AddPass(const FStill& Still, const FString& Pass, const TArray<uint8>& Bytes, FString& OutPath, FString& OutError);

	/** The marker's still is now the picture at Tick (a later edit moved it there), under the marker's current
	 *  name; nothing changes when no picture of the marker was taken at that tick. */
	void MarkStill(const FGuid& MarkerId, int64 Tick, const FString& MarkerName);

	/** Draws the contact sheet of the stills added so far and writes it through the image wrapper, replacing the
	 *  one it wrote before; false with OutError when there is nothing to show or it cannot be written, or when
	 *  something else is under its name (left as it is). Each cell shows the file this run wrote for it, only
	 *  while it is that very file, unchanged, and the picture it holds is of the size written. */
	bool WriteContactSheet(FString& OutPath, FString& OutError);

	/** The end of the run's pictures: the contact sheet written when some were kept, OutLine the report's line on
	 *  them, OutFailure (empty when there is none) why the run fails for them: passes were captured and none of
	 *  them kept, or the sheet cannot be written. Both are one line. */
	void Finish(FString& OutLine, FString& OutFailure);

	const FString& GetFolder() const { return Folder; }
	/** Pictures written into the folder. */
	int32 NumFiles() const { return Files; }
	/** Passes handed to AddPass, kept or not. */
	int32 NumCaptured() const { return Captured; }

private:
	explicit FHostPictures(const FString& InFolder);

	/** A pass's file as this run wrote it. */
	struct FPassFile
	{
		/** Its name in the folder. */
		FString Name;
		/** The file, as its file system tells it apart from another one of the name, with its size and last change. */
		uint64 Device = 0;
		uint64 Inode = 0;
		int64 Size = 0;
		int64 ChangedSeconds = 0;
		int64 ChangedNanoseconds = 0;
		/** The picture's size in pixels. */
		int32 Width = 0;
		int32 Height = 0;
	};

	struct FPicture
	{
		FStill Still;
		/** Pass name to its file, in the order the passes arrived. */
		TMap<FString, FPassFile> Passes;
	};

	FPicture& FindOrAddPicture(const FStill& Still);
	/** Names the file in the folder's mark, before it is written; false with OutError when the mark cannot take it. */
	bool NoteFile(const FString& Name, FString& OutError);
	/** The error of a file that appeared under a name the host was about to write. */
	FString Appeared(const FString& Name) const;
	/** The pixels of the pass's file, when it is still the file written; false otherwise. */
	bool ReadPass(const FPassFile& File, TArray<uint8>& OutBgra) const;
	/** Notes a pass not kept, with why, for the report. */
	void NotKept(const FString& Why);

	FString Folder;
	/** The folder, opened once; everything in it is reached through it. */
	int FolderFd = -1;
	/** The folder's mark, open for the whole run with the write lock that holds the folder; and which file it is. */
	int MarkFd = -1;
	uint64 MarkDevice = 0;
	uint64 MarkInode = 0;
	int32 Files = 0;
	int32 Captured = 0;
	/** Why the first pass not kept was not. */
	FString FirstNotKept;
	/** The contact sheet is named in the mark already. */
	bool bSheetNoted = false;
	/** The contact sheet this run wrote, as its file system tells it apart from another file of the name. */
	bool bSheetWritten = false;
	uint64 SheetDevice = 0;
	uint64 SheetInode = 0;
	/** In the order the stills were first seen. */
	TArray<FPicture> Pictures;
};
