#include "HostEditor.h"

#include "Engine/World.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "MovieSceneZizevaTrack.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInPackages.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/UnrealType.h"
#include "ZizevaTrackEditor.h"

namespace
{
	TWeakObjectPtr<UMovieSceneZizevaTrack> GTrack;
	bool GStarted = false;

	FFrameRate ToFrameRate(const ZizevaSpanMath::FZizevaRational& Rate)
	{
		return FFrameRate(int32(Rate.Numerator), int32(Rate.Denominator));
	}
}

void FHostEditor::Start(const FHostSequence& Sequence)
{
	FStandInEditor::Start();
	GStarted = true;
	if (!Sequence.Level.IsEmpty() && Sequence.Level.StartsWith(TEXT("/")))
	{
		UWorld* World = FStandInWorlds::CreateMap(Sequence.Level);
		FStandInPackages::SavePackage(World->GetOutermost());
		FStandInEditor::OpenMap(World);
	}
}

bool FHostEditor::OpenSequence(const FHostSequence& Sequence, FString& OutError)
{
	const FSoftObjectPath Path(Sequence.Path);
	FGuid Guid;
	if (Path.GetLongPackageName().IsEmpty() || Path.GetAssetName().IsEmpty())
	{
		OutError = FString::Printf(TEXT("the sequence path %s is not an asset path"), *Sequence.Path);
		return false;
	}
	if (!FGuid::Parse(Sequence.Guid, Guid) || !Guid.IsValid())
	{
		OutError = FString::Printf(TEXT("the sequence GUID %s is not a GUID"), *Sequence.Guid);
		return false;
	}
	ULevelSequence* Asset = FStandInLevelSequences::Create(Path.GetLongPackageName(), ToFrameRate(Sequence.TickResolution), ToFrameRate(Sequence.DisplayRate));
	UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindOrAddZizevaTrack(Asset->GetMovieScene());
	// The asset carries the sequence's GUID, as it does on disk once it was linked.
	if (FProperty* Property = UMovieSceneZizevaTrack::StaticClass()->FindPropertyByName(FName(TEXT("SequenceGuid"))))
	{
		*Property->ContainerPtrToValuePtr<FGuid>(Track) = Guid;
	}
	if (Track->GetSequenceGuid() != Guid)
	{
		OutError = TEXT("the marker track does not take the sequence GUID");
		return false;
	}
	GTrack = Track;
	FStandInSequencer::Open(Asset);
	return true;
}

UMovieSceneZizevaTrack* FHostEditor::GetTrack()
{
	return GTrack.Get();
}

void FHostEditor::Stop()
{
	if (!GStarted)
	{
		return;
	}
	FStandInSequencer::CloseAll();
	GTrack.Reset();
	FStandInEditor::Stop();
	GStarted = false;
}
