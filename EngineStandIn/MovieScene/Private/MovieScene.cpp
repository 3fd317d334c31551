#include "MovieScene.h"

#include "Evaluation/MovieSceneSequenceTransform.h"
#include "MovieSceneSequence.h"
#include "UObject/Package.h"

UMovieScene::UMovieScene(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
	, TickResolution(60000, 1)
	, DisplayRate(30, 1)
{
	PlaybackRange.Value = TRange<FFrameNumber>::Empty();
}

void UMovieScene::SetTickResolutionDirectly(FFrameRate InTickResolution)
{
	TickResolution = InTickResolution;
}

void UMovieScene::SetDisplayRate(FFrameRate InDisplayRate)
{
	DisplayRate = InDisplayRate;
}

void UMovieScene::SetPlaybackRange(const TRange<FFrameNumber>& NewRange, bool bAlwaysMarkDirty)
{
	check(NewRange.GetLowerBound().IsClosed() && NewRange.GetUpperBound().IsClosed());
#if WITH_EDITORONLY_DATA
	if (bReadOnly)
	{
		return;
	}
#endif
	if (PlaybackRange.Value == NewRange)
	{
		return;
	}
	Modify(bAlwaysMarkDirty);
	PlaybackRange.Value = NewRange;
}

void UMovieScene::SetPlaybackRange(FFrameNumber Start, int32 Duration, bool bAlwaysMarkDirty)
{
	SetPlaybackRange(TRange<FFrameNumber>(Start, Start + FMath::Max(Duration, 0)), bAlwaysMarkDirty);
}

UMovieSceneTrack* UMovieScene::AddTrack(TSubclassOf<UMovieSceneTrack> TrackClass)
{
	UClass* Class = TrackClass.Get();
	if (!Class || Class->HasAnyClassFlags(CLASS_Abstract))
	{
		return nullptr;
	}
	Modify();
	UMovieSceneTrack* NewTrack = NewObject<UMovieSceneTrack>(this, Class, NAME_None, RF_Transactional);
	Tracks.Add(NewTrack);
	return NewTrack;
}

bool UMovieScene::AddGivenTrack(UMovieSceneTrack* InTrack)
{
	if (!InTrack || Tracks.Contains(InTrack))
	{
		return false;
	}
	Modify();
	Tracks.Add(InTrack);
	return true;
}

UMovieSceneTrack* UMovieScene::FindTrack(TSubclassOf<UMovieSceneTrack> TrackClass) const
{
	UClass* Class = TrackClass.Get();
	for (UMovieSceneTrack* Track : Tracks)
	{
		if (Track && Track->GetClass() == Class)
		{
			return Track;
		}
	}
	return nullptr;
}

bool UMovieScene::ContainsTrack(const UMovieSceneTrack& Track) const
{
	if (Tracks.Contains(&Track) || CameraCutTrack == &Track)
	{
		return true;
	}
	for (const FMovieSceneBinding& Binding : ObjectBindings)
	{
		if (Binding.GetTracks().Contains(&Track))
		{
			return true;
		}
	}
	return false;
}

bool UMovieScene::RemoveTrack(UMovieSceneTrack& Track)
{
	if (!ContainsTrack(Track))
	{
		return false;
	}
	Modify();
	if (Tracks.Remove(&Track) > 0)
	{
		return true;
	}
	if (CameraCutTrack == &Track)
	{
		CameraCutTrack = nullptr;
		return true;
	}
	for (FMovieSceneBinding& Binding : ObjectBindings)
	{
		if (Binding.RemoveTrack(Track))
		{
			return true;
		}
	}
	return false;
}

FMovieSceneBinding* UMovieScene::FindBindingMutable(const FGuid& ForGuid)
{
	for (FMovieSceneBinding& Binding : ObjectBindings)
	{
		if (Binding.GetObjectGuid() == ForGuid)
		{
			return &Binding;
		}
	}
	return nullptr;
}

const FMovieSceneBinding* UMovieScene::FindBinding(const FGuid& ForGuid) const
{
	return const_cast<UMovieScene*>(this)->FindBindingMutable(ForGuid);
}

UMovieSceneTrack* UMovieScene::AddTrack(TSubclassOf<UMovieSceneTrack> TrackClass, const FGuid& ObjectGuid)
{
	UClass* Class = TrackClass.Get();
	FMovieSceneBinding* Binding = FindBindingMutable(ObjectGuid);
	if (!Class || Class->HasAnyClassFlags(CLASS_Abstract) || !Binding)
	{
		return nullptr;
	}
	Modify();
	UMovieSceneTrack* NewTrack = NewObject<UMovieSceneTrack>(this, Class, NAME_None, RF_Transactional);
	Binding->AddTrack(*NewTrack);
	return NewTrack;
}

UMovieSceneTrack* UMovieScene::FindTrack(TSubclassOf<UMovieSceneTrack> TrackClass, const FGuid& ObjectGuid, const FName& TrackName) const
{
	const FMovieSceneBinding* Binding = FindBinding(ObjectGuid);
	UClass* Class = TrackClass.Get();
	if (!Binding || !Class)
	{
		return nullptr;
	}
	for (UMovieSceneTrack* Track : Binding->GetTracks())
	{
		if (Track && Track->GetClass() == Class && (TrackName.IsNone() || Track->GetTrackName() == TrackName))
		{
			return Track;
		}
	}
	return nullptr;
}

UMovieSceneTrack* UMovieScene::AddCameraCutTrack(TSubclassOf<UMovieSceneTrack> TrackClass)
{
	UClass* Class = TrackClass.Get();
	if (!CameraCutTrack && Class && !Class->HasAnyClassFlags(CLASS_Abstract))
	{
		Modify();
		CameraCutTrack = NewObject<UMovieSceneTrack>(this, Class, NAME_None, RF_Transactional);
	}
	return CameraCutTrack;
}

void UMovieScene::SetCameraCutTrack(UMovieSceneTrack* InTrack)
{
	Modify();
	CameraCutTrack = InTrack;
}

void UMovieScene::RemoveCameraCutTrack()
{
	if (CameraCutTrack)
	{
		Modify();
		CameraCutTrack = nullptr;
	}
}

FGuid UMovieScene::AddPossessable(const FString& Name, UClass* Class)
{
	Modify();
	FMovieScenePossessable NewPossessable(Name, Class);
	Possessables.Add(NewPossessable);
	ObjectBindings.Add(FMovieSceneBinding(NewPossessable.GetGuid(), NewPossessable.GetName()));
	return NewPossessable.GetGuid();
}

namespace
{
	template <typename BoundType>
	BoundType* FindByGuid(TArray<BoundType>& Array, const FGuid& Guid)
	{
		return Array.FindByPredicate([&Guid](const BoundType& Entry) { return Entry.GetGuid() == Guid; });
	}
}

template <typename BoundType>
bool UMovieScene::RemoveBound(TArray<BoundType>& Array, const FGuid& Guid)
{
	const int32 Index = Array.IndexOfByPredicate([&Guid](const BoundType& Entry) { return Entry.GetGuid() == Guid; });
	if (Index == INDEX_NONE)
	{
		return false;
	}
	Modify();
	Array.RemoveAt(Index);
	ObjectBindings.RemoveAll([&Guid](const FMovieSceneBinding& Binding) { return Binding.GetObjectGuid() == Guid; });
	return true;
}

bool UMovieScene::RemovePossessable(const FGuid& PossessableGuid)
{
	return RemoveBound(Possessables, PossessableGuid);
}

FMovieScenePossessable* UMovieScene::FindPossessable(const FGuid& Guid)
{
	return FindByGuid(Possessables, Guid);
}

FGuid UMovieScene::AddSpawnable(const FString& Name, UObject& ObjectTemplate)
{
	Modify();
	FMovieSceneSpawnable NewSpawnable(Name, ObjectTemplate);
	Spawnables.Add(NewSpawnable);
	ObjectBindings.Add(FMovieSceneBinding(NewSpawnable.GetGuid(), NewSpawnable.GetName()));
	return NewSpawnable.GetGuid();
}

bool UMovieScene::RemoveSpawnable(const FGuid& Guid)
{
	return RemoveBound(Spawnables, Guid);
}

FMovieSceneSpawnable* UMovieScene::FindSpawnable(const FGuid& Guid)
{
	return FindByGuid(Spawnables, Guid);
}

// ---------------------------------------------------------------------------------------------------

UMovieSceneSequence::UMovieSceneSequence(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FGuid UMovieSceneSequence::FindPossessableObjectId(UObject& Object, UObject* Context) const
{
	UMovieScene* MovieScene = GetMovieScene();
	if (!MovieScene)
	{
		return FGuid();
	}
	for (int32 Index = 0; Index < MovieScene->GetPossessableCount(); ++Index)
	{
		const FGuid& Guid = MovieScene->GetPossessable(Index).GetGuid();
		TArray<UObject*, TInlineAllocator<1>> Objects;
		LocateBoundObjects(Guid, Context, Objects);
		if (Objects.Contains(&Object))
		{
			return Guid;
		}
	}
	return FGuid();
}

FFrameTime FMovieSceneSequenceTransform::TransformTime(FFrameTime InTime) const
{
	FFrameTime Time = InTime * LinearTransform;
	for (const FMovieSceneNestedSequenceTransform& Nested : NestedTransforms)
	{
		Time = Time * Nested.LinearTransform;
		if (Nested.Duration.Value > 0)
		{
			// A loop: the time wraps into [0, Duration).
			const double Wrapped = FMath::Fmod(Time.AsDecimal(), (double)Nested.Duration.Value);
			Time = FFrameTime::FromDecimal(Wrapped < 0.0 ? Wrapped + Nested.Duration.Value : Wrapped);
		}
	}
	return Time;
}
