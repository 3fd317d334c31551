// Subjects: the actors a level sequence binds that are not cameras, camera rigs, environment or brushes.
// Found for the focused sequence in the editor, and listed as bindings for renders in a play world. Game thread.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneSequenceID.h"

class AActor;
class ISequencer;
class UMovieSceneSequence;

/** One subject binding: its GUID and the sequence that holds it, relative to the searched one (0: itself). */
struct FZizevaSubjectBindingRef
{
	FGuid Guid;
	FMovieSceneSequenceID SequenceID = MovieSceneSequenceID::Root;

	bool operator==(const FZizevaSubjectBindingRef& Other) const { return Guid == Other.Guid && SequenceID == Other.SequenceID; }
};

namespace ZizevaSubjectBindings
{
	/** False for no actor or one marked as garbage, a camera actor, an actor whose root is a camera
	 *  component, a camera rig, and environment actors and brushes; true otherwise. */
	bool IsSubjectActor(const AActor* Actor);

	/** The bindings of the sequence and its sub-sequences (16 levels) that are no camera-cut camera and
	 *  hang under none, in order. Empty for no sequence or one without movie scene. */
	TArray<FZizevaSubjectBindingRef> ComputeKey(const UMovieSceneSequence* Sequence);

	/** The subject actors the focused sequence binds, with the subjects attached to them. */
	TSet<AActor*> Collect(const TSharedRef<ISequencer>& Sequencer);

	/** One row of the gathering: a binding, the sequence that holds it and its possessable's parent. */
	struct FBindingRow
	{
		FGuid Guid;
		FMovieSceneSequenceID SequenceID = MovieSceneSequenceID::Root;
		FGuid ParentGuid;
	};

	/** Rows for every binding of the sequence and its sub-sequences; camera-cut cameras into Excluded. */
	void GatherBindings(const UMovieSceneSequence* Sequence, TArray<FMovieSceneSequenceID>& Path, TArray<FBindingRow>& Rows, TSet<FGuid>& Excluded, int32 Depth);
}
