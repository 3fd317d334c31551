// The pictures of a host run, kept for a person to look at: every pass of every still goes into the output
// folder as it is captured, and at the end a contact sheet PNG (FHostContactSheet) shows one still per marker
// with the passes of its latest capture. One run at a time uses a folder. Game thread.
#pragma once

#include "CoreMinimal.h"
#include "HostPicturesFolder.h"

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

	/**
	 * Takes the folder for this run (FHostPicturesFolder::Take: made when it does not exist, refused when it holds
	 * anything but an earlier run's pictures or another run holds it); null with OutError when it is refused. The
	 * earlier run's pictures go as the first file of this run is written (FHostPicturesFolder::ClearEarlierRun).
	 */
	static TSharedPtr<FHostPictures> Create(const FString& Folder, FString& OutError);
	~FHostPictures();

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
	 *  while it is that very file holding the bytes written (FHostPicturesFolder::IsAsWritten), and the picture it
	 *  holds is of the size written. */
	bool WriteContactSheet(FString& OutPath, FString& OutError);

	/** The end of the run's pictures: the contact sheet written when some were kept, OutLine the report's line on
	 *  them, OutFailure (empty when there is none) why the run fails for them: passes were captured and none of
	 *  them kept, pictures written are no longer in the folder as written (gone, replaced or changed), or the sheet
	 *  cannot be written. Both are one line. A folder this run made and kept no picture in is removed again, with the
	 *  folders above it that it made (FHostPicturesFolder::RemoveIfMadeAndEmpty), and OutLine names each one removed;
	 *  OutLine says so when the run wrote nothing and left an earlier run's pictures as they were. */
	void Finish(FString& OutLine, FString& OutFailure);

	const FString& GetFolder() const { return Folder; }
	/** Pictures written into the folder. */
	int32 NumFiles() const { return Files; }
	/** Passes handed to AddPass, kept or not. */
	int32 NumCaptured() const { return Captured; }

private:
	explicit FHostPictures(const TSharedRef<FHostPicturesFolder>& InHeldFolder);

	/** A pass's file as this run wrote it. */
	struct FPassFile
	{
		/** Its name in the folder. */
		FString Name;
		/** The file as it was written. */
		FHostPicturesFolder::FFileState State;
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
	/** The error of a file that appeared under a name the host was about to write. */
	FString Appeared(const FString& Name) const;
	/** The pixels of the pass's file, when it is still the file written; false otherwise. */
	bool ReadPass(const FPassFile& File, TArray<uint8>& OutBgra) const;
	/** Notes a pass not kept, with why, for the report. */
	void NotKept(const FString& Why);

	/** The folder this run holds. */
	TSharedRef<FHostPicturesFolder> HeldFolder;
	/** Its path. */
	FString Folder;
	int32 Files = 0;
	int32 Captured = 0;
	/** Why the first pass not kept was not. */
	FString FirstNotKept;
	/** The contact sheet is named in the mark already. */
	bool bSheetNoted = false;
	/** The contact sheet this run wrote, as its file system tells it apart from another file of the name. */
	bool bSheetWritten = false;
	FHostPicturesFolder::FFileState SheetFile;
	/** Markers the contact sheet written last has a row for, and those it leaves off (it holds at most
	 *  FHostContactSheet::MaxRows). */
	int32 SheetMarkers = 0;
	int32 MarkersOffSheet = 0;
	/** Every file written, in the order written, earlier captures' included. */
	TArray<FPassFile> FilesWritten;
	/** In the order the stills were first seen. */
	TArray<FPicture> Pictures;
};
