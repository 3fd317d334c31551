// FMovieSceneBinding: the tracks of one object binding (a possessable or a spawnable).
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "MovieSceneBinding.generated.h"

class UMovieSceneTrack;

USTRUCT()
struct MOVIESCENE_API FMovieSceneBinding
{
	GENERATED_BODY()

	FMovieSceneBinding() = default;
	FMovieSceneBinding(const FGuid& InObjectGuid, const FString& InBindingName)
		: ObjectGuid(InObjectGuid)
		, BindingName(InBindingName)
	{
	}

	const FGuid& GetObjectGuid() const { return ObjectGuid; }
	void SetObjectGuid(const FGuid& InGuid) { ObjectGuid = InGuid; }
	const FString& GetName() const { return BindingName; }
	void SetName(const FString& InName) { BindingName = InName; }

	const TArray<UMovieSceneTrack*>& GetTracks() const { return reinterpret_cast<const TArray<UMovieSceneTrack*>&>(Tracks); }
	void AddTrack(UMovieSceneTrack& NewTrack) { Tracks.Add(&NewTrack); }
	bool RemoveTrack(UMovieSceneTrack& Track) { return Tracks.Remove(&Track) > 0; }

	bool operator==(const FMovieSceneBinding& Other) const { return ObjectGuid == Other.ObjectGuid; }

private:
	UPROPERTY()
	FGuid ObjectGuid;

	UPROPERTY()
	FString BindingName;

	UPROPERTY()
	TArray<TObjectPtr<UMovieSceneTrack>> Tracks;
};
