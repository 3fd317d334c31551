// The index of linked level sequences. The marker track owns a sequence's link; this mirrors it into the
// sequence's UZizevaSequenceMetaData, whose asset-registry tags let the editor list linked sequences without
// loading them, find the one that carries a GUID, and tell a copied sequence from a moved one. Stateless;
// game thread only. Paths and GUID texts from the service are only parsed and compared: nothing is loaded,
// opened or made from them.
#pragma once

#include "CoreMinimal.h"
#include "Containers/ArrayView.h"
#include "UObject/SoftObjectPath.h"

class UMovieSceneZizevaTrack;

/** One linked level sequence as the index lists it. */
struct FZizevaSequenceIndexEntry
{
	/** Object path of the level-sequence asset. */
	FSoftObjectPath Path;
	/** The linked project; never empty in a listed entry. */
	FString ProjectId;
	/** The project's name as mirrored; may be empty. */
	FString ProjectName;
	/** The sequence GUID as text. */
	FString SequenceGuid;
	/** Package name of the level last linked or synced in; may be empty. */
	FString Level;
};

enum class EZizevaGuidLookup : uint8
{
	/** No entry carries the GUID, or the GUID text is empty. */
	NotFound = 0,
	/** One path was chosen. */
	Found = 1,
	/** Several entries carry the GUID and none of them sits at the stored path. */
	Ambiguous = 2,
};

enum class EZizevaStoredPathCheck : uint8
{
	/** Nothing usable at the path. */
	Missing = 0,
	/** The sequence at the path carries the GUID. */
	SameGuid = 1,
	/** The sequence at the path carries another GUID (a loaded one perhaps none), or another kind of asset is there. */
	OtherGuid = 2,
	/** A level-sequence asset at the path that is not loaded has no GUID tag value (saved before the tags existed). */
	Untagged = 3,
};

enum class EZizevaCopyCheck : uint8
{
	/** The open sequence is the linked asset itself, or no stored path is known. */
	NotCopy = 0,
	/** The linked sequence moved: nothing carrying its GUID remains at the stored path. */
	Moved = 1,
	/** The linked sequence still sits at the stored path, so the open sequence is a copy. */
	Copy = 2,
};

namespace ZizevaSequenceIndex
{
	/** The tag names of a linked sequence. */
	extern const FName ProjectIdTag;
	extern const FName ProjectNameTag;
	extern const FName SequenceGuidTag;
	extern const FName LevelTag;

	/**
	 * Brings the sequence's meta-data object in line with the track's link: made or updated while the track
	 * is linked (its project name emptied when the project changed), removed when it is not. Only the first
	 * marker track of a level sequence is mirrored. Records no undo step and dirties nothing.
	 */
	void MirrorTrack(UMovieSceneZizevaTrack* Track);

	/** MirrorTrack, then the level and the project name of a linked track, each only when not empty. */
	void MirrorLink(UMovieSceneZizevaTrack* Track, const FString& Level, const FString& ProjectName);

	/** The mirrored level of the track's sequence; empty when nothing is mirrored. */
	FString GetMirroredLevel(const UMovieSceneZizevaTrack* Track);

	/**
	 * Every linked level sequence: the loaded ones (transient and garbage ones left out) as their marker tracks
	 * say, and those on disk that are not loaded as their tags say. Sorted by project name (the project id
	 * where there is none), then path, both ignoring case. Loads nothing.
	 */
	TArray<FZizevaSequenceIndexEntry> ListLinkedSequences();

	/**
	 * The entry that carries the GUID (ignoring case): the only one, or, among several, the one at the stored
	 * path (Ambiguous otherwise, with every candidate in OutMatches). Both outs are overwritten.
	 */
	EZizevaGuidLookup FindByGuid(TArrayView<const FZizevaSequenceIndexEntry> Entries, const FString& GuidText, const FString& StoredPath,
		FSoftObjectPath& OutPath, TArray<FSoftObjectPath>& OutMatches);

	/** What the object path holds now, compared with the GUID: a loaded level sequence by its marker track,
	 *  anything else by the asset registry's data. An unparsable path is Missing. */
	EZizevaStoredPathCheck CheckStoredPath(const FString& ObjectPath, const FString& GuidText);

	/** Whether the sequence open at CurrentPath is the linked one, a copy of it, or it moved from StoredPath. */
	EZizevaCopyCheck ClassifyCopy(const FString& CurrentPath, const FString& StoredPath, EZizevaStoredPathCheck Check);

	/** ClassifyCopy, checking the stored path only when the two paths do not decide. */
	EZizevaCopyCheck DetectCopy(const FString& CurrentPath, const FString& StoredPath, const FString& GuidText);
}
