#include "MovieSceneSequencePlayer.h"

#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "Sections/MovieSceneSubSection.h"

namespace
{
	/** The sub-sequence whose id from the root is Wanted (ids accumulate as the hierarchy's do). */
	UMovieSceneSequence* FindInHierarchy(UMovieSceneSequence* Sequence, FMovieSceneSequenceID ParentID, FMovieSceneSequenceID Wanted, int32 Depth)
	{
		const UMovieScene* MovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
		if (!MovieScene || Depth > 16)
		{
			return nullptr;
		}
		for (UMovieSceneTrack* Track : MovieScene->GetTracks())
		{
			for (UMovieSceneSection* Section : Track->GetAllSections())
			{
				UMovieSceneSubSection* Sub = Cast<UMovieSceneSubSection>(Section);
				if (!Sub || !Sub->GetSequence())
				{
					continue;
				}
				FMovieSceneSequenceID ChildID = Sub->GetSequenceID();
				if (ParentID != MovieSceneSequenceID::Root)
				{
					ChildID = ChildID.AccumulateParentID(ParentID);
				}
				if (ChildID == Wanted)
				{
					return Sub->GetSequence();
				}
				if (UMovieSceneSequence* Found = FindInHierarchy(Sub->GetSequence(), ChildID, Wanted, Depth + 1))
				{
					return Found;
				}
			}
		}
		return nullptr;
	}
}

void UMovieSceneSequencePlayer::Initialize(UMovieSceneSequence* InSequence, UObject* InPlaybackContext)
{
	Sequence = InSequence;
	PlaybackContext = InPlaybackContext;
}

TArray<UObject*> UMovieSceneSequencePlayer::GetBoundObjects(FMovieSceneObjectBindingID ObjectBinding)
{
	TArray<UObject*> Result;
	// The reference is held by the root sequence: a local binding's id is counted from there.
	const FMovieSceneSequenceID RelativeID = ObjectBinding.GetRelativeSequenceID();
	const FMovieSceneSequenceID SequenceID = ObjectBinding.IsFixedBinding() ? RelativeID : RelativeID.AccumulateParentID(MovieSceneSequenceID::Root);
	UMovieSceneSequence* Holder = SequenceID == MovieSceneSequenceID::Root ? Sequence.Get() : FindInHierarchy(Sequence, MovieSceneSequenceID::Root, SequenceID, 0);
	if (Holder)
	{
		TArray<UObject*, TInlineAllocator<1>> Objects;
		Holder->LocateBoundObjects(ObjectBinding.GetGuid(), PlaybackContext.Get(), Objects);
		Result.Append(Objects.GetData(), Objects.Num());
	}
	return Result;
}
