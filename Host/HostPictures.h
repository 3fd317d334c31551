// The pictures of a host run, kept for a person to look at: every pass of every still goes into the output
// folder as it is captured, and at the end a contact sheet PNG shows one still per marker (one row per
// marker, one column per pass; "not captured" where the still lacks a pass) with the marker's name and tick
// under its row. Game thread.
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
	 */
	static TSharedPtr<FHostPictures> Create(const FString& Folder, FString& OutError);
	~FHostPictures();

	/** Writes one pass of a still into the folder; false with OutError when the bytes are no PNG or JPEG, the
	 *  file cannot be written, or something appeared under its name (it is left as it is, and OutError names it).
	 *  OutPath is the file written. */
	bool AddPass(const FStill& Still, const FString& Pass, const TArray<uint8>& Bytes, FString& OutPath, FString& OutError);

	/** The marker's still is now the picture at Tick (a later edit moved it there), under the marker's current
	 *  name; nothing changes when no picture of the marker was taken at that tick. */
	void MarkStill(const FGuid& MarkerId, int64 Tick, const FString& MarkerName);

	/** Draws the contact sheet of the stills added so far and writes it through the image wrapper, replacing the
	 *  one it wrote before; false with OutError when there is nothing to show or it cannot be written, or when
	 *  something else is under its name (left as it is). */
	bool WriteContactSheet(FString& OutPath, FString& OutError);

	const FString& GetFolder() const { return Folder; }
	int32 NumFiles() const { return Files; }

private:
	explicit FHostPictures(const FString& InFolder);

	struct FPicture
	{
		FStill Still;
		/** Pass name to its file's name in the folder, in the order the passes arrived. */
		TMap<FString, FString> Passes;
	};

	FPicture& FindOrAddPicture(const FStill& Still);
	/** Names the file in the folder's mark, before it is written; false with OutError when the mark cannot take it. */
	bool NoteFile(const FString& Name, FString& OutError);
	/** The error of a file that appeared under a name the host was about to write. */
	FString Appeared(const FString& Name) const;

	FString Folder;
	/** The folder, opened once; everything in it is reached through it. */
	int FolderFd = -1;
	int32 Files = 0;
	/** The contact sheet is named in the mark already. */
	bool bSheetNoted = false;
	/** The contact sheet this run wrote, as its file system tells it apart from another file of the name. */
	bool bSheetWritten = false;
	uint64 SheetDevice = 0;
	uint64 SheetInode = 0;
	/** In the order the stills were first seen. */
	TArray<FPicture> Pictures;
};
