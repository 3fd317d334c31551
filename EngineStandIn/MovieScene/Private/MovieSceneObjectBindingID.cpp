#include "MovieSceneObjectBindingID.h"

#include "IMovieScenePlayer.h"

FMovieSceneSequenceID FMovieSceneObjectBindingID::ResolveSequenceID(FMovieSceneSequenceID SourceSequenceID, IMovieScenePlayer& Player) const
{
	// Sequence ids here are hashes of the path from the root, so the player's hierarchy is not needed to
	// combine them.
	return IsFixedBinding() ? GetRelativeSequenceID() : GetRelativeSequenceID().AccumulateParentID(SourceSequenceID);
}
