// The marker track as the rest of the editor reads it: the lookups of the marker track in a movie scene
// and the marker snapshot, the plain FZizevaMarker values that the sync service sends.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaSpanMath.h"
#include "ZizevaSyncTypes.h"

class UMovieScene;
class UMovieSceneTrack;
class UMovieSceneZizevaSection;
class UMovieSceneZizevaTrack;

/** The markers of a movie scene's marker track and its time base. */
struct ZIZEVAEDITOR_API FZizevaMarkerSnapshot
{
	/** One per marker section (legacy end sections left out), in marker-frame order. */
	TArray<FZizevaMarker> Markers;
	/** The largest exclusive span end of all the track's sections, in ticks; 0 when there are none. */
	int64 EndFrame = 0;
	ZizevaSpanMath::FZizevaRational TickResolution;
	ZizevaSpanMath::FZizevaRational DisplayRate;
};

namespace ZizevaTrackEditor
{
	/** Appends the markers of the movie scene's marker track to the snapshot and sets its end and rates;
	 *  false (snapshot untouched) for a null movie scene or one without a marker track. */
	ZIZEVAEDITOR_API bool SnapshotMarkers(const UMovieScene* MovieScene, FZizevaMarkerSnapshot& OutSnapshot);

	/** The first root track of the movie scene that is a marker track; null when none is. */
	ZIZEVAEDITOR_API UMovieSceneZizevaTrack* FindZizevaTrack(const UMovieScene* MovieScene);

	/** The marker track, added (with its sequence GUID) when missing; null for a null movie scene or when
	 *  the movie scene refuses the track. Opens no transaction. */
	ZIZEVAEDITOR_API UMovieSceneZizevaTrack* FindOrAddZizevaTrack(UMovieScene* MovieScene);

	/** The track is a marker track (of that class or derived from it). */
	ZIZEVAEDITOR_API bool IsZizevaTrack(const UMovieSceneTrack* Track);

	/** The track's marker sections by marker frame; empty for a null track. */
	ZIZEVAEDITOR_API TArray<UMovieSceneZizevaSection*> GetMarkerSections(const UMovieSceneZizevaTrack* Track);

	/** The largest exclusive span end of the track's marker sections, from 0. */
	ZIZEVAEDITOR_API int64 GetTrackEndFrame(const UMovieSceneZizevaTrack* Track);
}
