// What the headless host puts in front of the editor module in place of a user's editor: the sequence's level
// open in the editor, the level-sequence asset with its marker track (carrying the sequence's GUID, as the
// asset on disk would), and a Sequencer showing it. The editor module then follows that sequence as it
// follows the one a user works on: presence, the edit lease's target and the link notes come from it.
#pragma once

#include "CoreMinimal.h"
#include "HostSequence.h"

class ISequencer;
class ULevelSequence;
class UMovieSceneZizevaTrack;

class FHostEditor
{
public:
	/** Starts the editor with the sequence's level. Call before the editor module starts. */
	static void Start(const FHostSequence& Sequence);

	/** Makes the level sequence and opens Sequencer on it. Call after the editor module started. False when the
	 *  sequence's path or GUID cannot stand for an asset (OutError says why). */
	static bool OpenSequence(const FHostSequence& Sequence, FString& OutError);

	/** The marker track of the open sequence; null before OpenSequence. */
	static UMovieSceneZizevaTrack* GetTrack();

	/** Closes Sequencer and stops the editor. */
	static void Stop();
};
