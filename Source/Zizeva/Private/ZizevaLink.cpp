#include "ZizevaLink.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

namespace
{
	/** Ids and GUIDs of the service are compared without regard to case; two empty texts are equal. */
	bool SameId(const FString& A, const FString& B)
	{
		return A.Equals(B, ESearchCase::IgnoreCase);
	}
}

void FZizevaLink::SetLink(const FString& InProjectId, const FString& InSequencePath, const FString& InSequenceGuid, EZizevaSyncTarget InSyncTarget)
{
	ProjectId = InProjectId;
	SequencePath = InSequencePath;
	SequenceGuid = InSequenceGuid;
	SyncTarget = InSyncTarget;
	SequenceId.Empty();
	bServerPathKnown = false;
}

void FZizevaLink::Clear()
{
	*this = FZizevaLink();
}

void FZizevaLink::ConfirmServerPath(const FString& InPath)
{
	SequencePath = InPath;
	bServerPathKnown = true;
}

void FZizevaLink::NoteVersion(int32 InVersion)
{
	Version = FMath::Max(Version, InVersion);
}

void FZizevaLink::ApplySyncResponse(const FZizevaUnrealV1SyncMarkersResponse& Response)
{
	NoteVersion(Response.Version);

	for (const FZizevaUnrealV1MarkerResult& Result : Response.Markers)
	{
		FGuid MarkerId;
		if (!FGuid::Parse(Result.MarkerId, MarkerId))
		{
			continue;
		}
		// Frames, resource ids and the refined flag stay as the last link state gave them.
		FZizevaMarkerBinding& Binding = Bindings.FindOrAdd(MarkerId);
		Binding.MarkerId = MarkerId;
		Binding.SceneId = Result.SceneId;
		Binding.SpanStatus = Result.SpanStatus;
	}

	for (const FString& SceneId : Response.UnboundSceneIds)
	{
		ForgetScene(SceneId);
	}
}

TArray<FGuid> FZizevaLink::ReconcileFromLinkState(const FZizevaUnrealV1GetLinkStateResponse& Response)
{
	// The link state is the service's whole truth: its version wins even when it went down.
	Version = Response.Version;

	if (Response.bHasExternalLink && (SequenceGuid.IsEmpty() || SameId(SequenceGuid, Response.ExternalLink.SequenceGuid)))
	{
		SequenceGuid = Response.ExternalLink.SequenceGuid;
		SequencePath = Response.ExternalLink.SequencePath;
		bServerPathKnown = true;
	}

	if (!Response.SequenceId.IsEmpty())
	{
		SequenceId = Response.SequenceId;
	}

	TMap<FGuid, FZizevaMarkerBinding> Previous = MoveTemp(Bindings);
	Bindings.Reset();
	TArray<FGuid> TurnedRefined;

	for (const FZizevaProjectsV1Scene& Scene : Response.Scenes)
	{
		// Scenes of another sequence of the project are not ours.
		if (!SequenceId.IsEmpty() && !Scene.SequenceId.IsEmpty() && !SameId(SequenceId, Scene.SequenceId))
		{
			continue;
		}
		if (!Scene.bHasBinding || Scene.Binding.MarkerId.IsEmpty())
		{
			continue;
		}
		FGuid MarkerId;
		if (!FGuid::Parse(Scene.Binding.MarkerId, MarkerId))
		{
			continue;
		}

		FZizevaMarkerBinding Binding;
		Binding.MarkerId = MarkerId;
		Binding.SceneId = Scene.Id;
		Binding.MarkerFrame = Scene.Binding.MarkerFrame;
		Binding.NextMarkerFrame = Scene.Binding.NextMarkerFrame;
		Binding.StillResourceId = Scene.Binding.StillResourceId;
		Binding.LastFrameResourceId = Scene.Binding.LastFrameResourceId;
		Binding.SpanStatus = Scene.Binding.SpanStatus;
		Binding.bRefined = Scene.Refined;

		// Only a change seen on the same scene counts: a marker first seen refined, or moved to another
		// scene, is not announced, and neither is one that stays refined.
		if (Binding.bRefined && !IsStoryboard())
		{
			const FZizevaMarkerBinding* Before = Previous.Find(MarkerId);
			if (Before != nullptr && !Before->bRefined && SameId(Before->SceneId, Binding.SceneId))
			{
				TurnedRefined.AddUnique(MarkerId);
			}
		}

		Bindings.Add(MarkerId, MoveTemp(Binding));

		if (!TickResolution.IsValid())
		{
			ZizevaSpanMath::ParseRational(Scene.Binding.TickResolution, TickResolution);
		}
	}

	return TurnedRefined;
}

void FZizevaLink::ForgetMarker(const FGuid& MarkerId)
{
	Bindings.Remove(MarkerId);
}

void FZizevaLink::ForgetScene(const FString& SceneId)
{
	for (auto It = Bindings.CreateIterator(); It; ++It)
	{
		if (SameId(It->Value.SceneId, SceneId))
		{
			It.RemoveCurrent();
		}
	}
}

const FZizevaMarkerBinding* FZizevaLink::FindByMarker(const FGuid& MarkerId) const
{
	return Bindings.Find(MarkerId);
}

const FZizevaMarkerBinding* FZizevaLink::FindByScene(const FString& SceneId) const
{
	for (const TPair<FGuid, FZizevaMarkerBinding>& Pair : Bindings)
	{
		if (SameId(Pair.Value.SceneId, SceneId))
		{
			return &Pair.Value;
		}
	}
	return nullptr;
}

FString FZizevaLink::SceneIdForMarker(const FGuid& MarkerId) const
{
	const FZizevaMarkerBinding* Binding = Bindings.Find(MarkerId);
	return Binding != nullptr ? Binding->SceneId : FString();
}

bool FZizevaLink::IsRefined(const FGuid& MarkerId) const
{
	if (IsStoryboard())
	{
		return false;
	}
	const FZizevaMarkerBinding* Binding = Bindings.Find(MarkerId);
	return Binding != nullptr && Binding->bRefined;
}

bool FZizevaLink::OwnsScene(const FString& SceneSequenceId) const
{
	return SequenceId.IsEmpty() || SceneSequenceId.IsEmpty() || SameId(SequenceId, SceneSequenceId);
}

FString FZizevaLink::SceneSequenceIdOf(const TSharedPtr<FJsonObject>& Scene)
{
	if (!Scene.IsValid())
	{
		return FString();
	}
	for (const TCHAR* Key : { TEXT("sequenceId"), TEXT("sequence_id") })
	{
		const TSharedPtr<FJsonValue> Field = Scene->TryGetField(Key);
		if (Field.IsValid() && Field->Type == EJson::String)
		{
			return Field->AsString();
		}
	}
	return FString();
}

bool FZizevaLink::PatchMayChangeRefined(const TSharedPtr<FJsonObject>& Patch)
{
	if (!Patch.IsValid())
	{
		return false;
	}
	// Presence is what counts: a key set to null (a recapture offer being cleared) changes the state too.
	for (const TCHAR* Key : { TEXT("keyframes"), TEXT("resourceId"), TEXT("lastImageResourceId"), TEXT("layers"), TEXT("recaptureOffer") })
	{
		if (Patch->HasField(Key))
		{
			return true;
		}
	}
	return false;
}
