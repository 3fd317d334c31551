// IMovieScenePlayer: what plays a sequence (a Sequencer, a sequence player): its playback status, the
// object it plays in (a world), and the objects a binding of one of its sequences resolves to.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneSequenceID.h"
#include "UObject/WeakObjectPtrTemplates.h"

namespace EMovieScenePlayerStatus
{
	enum Type
	{
		Stopped,
		Playing,
		Scrubbing,
		Jumping,
		Stepping,
		Paused,
		MAX
	};
}

class IMovieScenePlayer
{
public:
	virtual ~IMovieScenePlayer() = default;

	/** The objects the binding of the sequence with that id (in this player's hierarchy) resolves to, in
	 *  the playback context; the view stays valid until the next call. */
	virtual TArrayView<TWeakObjectPtr<>> FindBoundObjects(const FGuid& ObjectBindingID, FMovieSceneSequenceIDRef SequenceID) = 0;

	/** The object the sequence plays in (the world), or null. */
	virtual UObject* GetPlaybackContext() const { return nullptr; }

	virtual EMovieScenePlayerStatus::Type GetPlaybackStatus() const = 0;
	virtual void SetPlaybackStatus(EMovieScenePlayerStatus::Type InPlaybackStatus) = 0;
};
