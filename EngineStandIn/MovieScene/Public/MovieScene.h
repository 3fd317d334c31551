// UMovieScene: the data of a sequence: its time base (tick resolution and display rate), playback range,
// root tracks, camera-cut track, and object bindings (possessables and spawnables) with their tracks.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameRate.h"
#include "MovieSceneBinding.h"
#include "MovieSceneFrameMigration.h"
#include "MovieScenePossessable.h"
#include "MovieSceneSignedObject.h"
#include "MovieSceneSpawnable.h"
#include "MovieSceneTrack.h"
#include "Templates/SubclassOf.h"
#include "MovieScene.generated.h"

/** How a sequence's time advances when it plays. */
enum class EMovieSceneEvaluationType : uint8
{
	FrameLocked,
	WithSubFrames,
};

UCLASS()
class MOVIESCENE_API UMovieScene : public UMovieSceneSignedObject
{
	GENERATED_BODY()

public:
	UMovieScene(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	// Time base
	FFrameRate GetTickResolution() const { return TickResolution; }
	FFrameRate GetDisplayRate() const { return DisplayRate; }
	/** Sets the tick resolution without converting the frames stored in the movie scene. */
	void SetTickResolutionDirectly(FFrameRate InTickResolution);
	void SetDisplayRate(FFrameRate InDisplayRate);

	TRange<FFrameNumber> GetPlaybackRange() const { return PlaybackRange.Value; }
	/** Sets the playback range (Modify first); a read-only movie scene keeps its range. */
	void SetPlaybackRange(const TRange<FFrameNumber>& NewRange, bool bAlwaysMarkDirty = true);
	void SetPlaybackRange(FFrameNumber Start, int32 Duration, bool bAlwaysMarkDirty = true);

	// Root tracks
	const TArray<UMovieSceneTrack*>& GetTracks() const { return reinterpret_cast<const TArray<UMovieSceneTrack*>&>(Tracks); }
	/** A new root track of that class (Modify first; the track is transactional); null for a class that
	 *  is no track or is abstract. */
	UMovieSceneTrack* AddTrack(TSubclassOf<UMovieSceneTrack> TrackClass);
	template <typename TrackClass>
	TrackClass* AddTrack()
	{
		return Cast<TrackClass>(AddTrack(TrackClass::StaticClass()));
	}
	/** Adds an existing track as a root track; false when it is already one. */
	bool AddGivenTrack(UMovieSceneTrack* InTrack);
	/** The first root track of exactly that class. */
	UMovieSceneTrack* FindTrack(TSubclassOf<UMovieSceneTrack> TrackClass) const;
	template <typename TrackClass>
	TrackClass* FindTrack() const
	{
		return Cast<TrackClass>(FindTrack(TrackClass::StaticClass()));
	}
	/** Removes a root track, a binding's track or the camera-cut track (Modify first); false when the
	 *  movie scene does not hold it. */
	bool RemoveTrack(UMovieSceneTrack& Track);
	bool ContainsTrack(const UMovieSceneTrack& Track) const;

	// Tracks of bindings
	/** A new track of that class on the binding (Modify first); null when there is no such binding. */
	UMovieSceneTrack* AddTrack(TSubclassOf<UMovieSceneTrack> TrackClass, const FGuid& ObjectGuid);
	template <typename TrackClass>
	TrackClass* AddTrack(const FGuid& ObjectGuid)
	{
		return Cast<TrackClass>(AddTrack(TrackClass::StaticClass(), ObjectGuid));
	}
	/** The first track of that class on the binding (of that name, when one is given). */
	UMovieSceneTrack* FindTrack(TSubclassOf<UMovieSceneTrack> TrackClass, const FGuid& ObjectGuid, const FName& TrackName = NAME_None) const;

	// Camera cuts
	UMovieSceneTrack* GetCameraCutTrack() const { return CameraCutTrack; }
	/** Makes the camera-cut track when there is none (Modify first); returns the camera-cut track. */
	UMovieSceneTrack* AddCameraCutTrack(TSubclassOf<UMovieSceneTrack> TrackClass);
	void SetCameraCutTrack(UMovieSceneTrack* InTrack);
	void RemoveCameraCutTrack();

	// Bindings
	/** A new possessable and its binding (Modify first); returns its GUID. */
	FGuid AddPossessable(const FString& Name, UClass* Class);
	/** Removes the possessable, its binding and the binding's tracks; false when there is none. */
	bool RemovePossessable(const FGuid& PossessableGuid);
	FMovieScenePossessable* FindPossessable(const FGuid& Guid);
	int32 GetPossessableCount() const { return Possessables.Num(); }
	FMovieScenePossessable& GetPossessable(const int32 Index) { return Possessables[Index]; }

	/** A new spawnable with that template (made by the caller inside the movie scene) and its binding
	 *  (Modify first); returns its GUID. */
	FGuid AddSpawnable(const FString& Name, UObject& ObjectTemplate);
	bool RemoveSpawnable(const FGuid& Guid);
	FMovieSceneSpawnable* FindSpawnable(const FGuid& Guid);
	int32 GetSpawnableCount() const { return Spawnables.Num(); }
	FMovieSceneSpawnable& GetSpawnable(const int32 Index) { return Spawnables[Index]; }

	const TArray<FMovieSceneBinding>& GetBindings() const { return ObjectBindings; }
	const FMovieSceneBinding* FindBinding(const FGuid& ForGuid) const;

	// Editing
#if WITH_EDITORONLY_DATA
	/** A read-only movie scene refuses edits of its sections (UMovieSceneSection::IsReadOnly). */
	bool IsReadOnly() const { return bReadOnly; }
	void SetReadOnly(bool bInReadOnly) { bReadOnly = bInReadOnly; }

	/** Whether the sequence evaluates whole display frames only (frame-locked) or with sub-frames. */
	EMovieSceneEvaluationType GetEvaluationType() const { return EvaluationType; }
	void SetEvaluationType(EMovieSceneEvaluationType InNewEvaluationType) { EvaluationType = InNewEvaluationType; }
#endif

private:
	FMovieSceneBinding* FindBindingMutable(const FGuid& ForGuid);
	/** Removes the possessable or spawnable and its binding. */
	template <typename BoundType>
	bool RemoveBound(TArray<BoundType>& Array, const FGuid& Guid);

	UPROPERTY()
	TArray<FMovieSceneSpawnable> Spawnables;

	UPROPERTY()
	TArray<FMovieScenePossessable> Possessables;

	UPROPERTY()
	TArray<FMovieSceneBinding> ObjectBindings;

	UPROPERTY()
	TArray<TObjectPtr<UMovieSceneTrack>> Tracks;

	UPROPERTY()
	TObjectPtr<UMovieSceneTrack> CameraCutTrack;

	UPROPERTY()
	FMovieSceneFrameRange PlaybackRange;

	UPROPERTY()
	FFrameRate TickResolution;

	UPROPERTY()
	FFrameRate DisplayRate;

#if WITH_EDITORONLY_DATA
	UPROPERTY()
	bool bReadOnly = false;
	EMovieSceneEvaluationType EvaluationType = EMovieSceneEvaluationType::WithSubFrames;
#endif
};
