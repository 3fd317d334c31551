// What the headless host puts in front of the editor module in place of a user's editor: the sequence's level
// open in the editor (a map package with its world, some geometry and a perspective level viewport), and the
// level-sequence asset the file describes: its marker track (carrying the sequence's GUID, as the asset on
// disk would) with one section per marker and its keys, a cine camera per marker that has one, moved across
// its span by a transform track and cut in over the span by the camera-cut track. The sequence is opened
// through the scripting library, so the editor module follows it as it follows the one a user works on.
#pragma once

#include "CoreMinimal.h"
#include "HostSequence.h"

class ACineCameraActor;
class ULevelSequence;
class UMovieSceneZizevaTrack;
class UWorld;

class FHostEditor
{
public:
	/** Starts the editor with the sequence's level. Call before the editor module starts. */
	static void Start(const FHostSequence& Sequence);

	/** Builds the level sequence the file describes. Call after Start. False when the sequence's path or GUID
	 *  cannot stand for an asset (OutError says why). */
	static bool BuildSequence(const FHostSequence& Sequence, FString& OutError);

	/** Builds the level sequence (unless built) and opens it so that the editor module follows it. Call after
	 *  the editor module started. False, with OutError saying why, when it cannot be built or followed. */
	static bool OpenSequence(const FHostSequence& Sequence, FString& OutError);

	/** The level sequence built; null before BuildSequence. */
	static ULevelSequence* GetSequence();

	/** The marker track of the sequence built; null before BuildSequence. */
	static UMovieSceneZizevaTrack* GetTrack();

	/** The editor's world: the sequence's level. */
	static UWorld* GetWorld();

	/** One line on the sequence built: its path, markers, keys and cameras. */
	static FString Describe();

	/** The camera of the marker, or null when it has none. */
	static ACineCameraActor* FindCamera(const FGuid& MarkerId);

	/** Closes Sequencer and stops the editor. */
	static void Stop();
};
