// The sync service's link operations: link, storyboard link, unlink, unbind, reconcile, forget and drop,
// the answers of their calls, and the application of a link state to the link record and the service.
#include "ZizevaSyncService.h"

#include "Misc/App.h"
#include "ZizevaApi.h"
#include "ZizevaErrors.h"
#include "ZizevaLink.h"
#include "ZizevaSyncServiceCalls.h"

namespace ZizevaSyncServiceLinkLocal
{
	const TCHAR* const NotLinked = TEXT("This sequence is not linked.");
	const TCHAR* const SequenceChanged = TEXT("The linked sequence changed.");
	const TCHAR* const SequenceUnlinked = TEXT("The sequence was unlinked.");
	const TCHAR* const FocusChanged = TEXT("The focused sequence changed.");
	const TCHAR* const NoLongerLinked = TEXT("This sequence is no longer linked to the project.");

	void Answer(const FZizevaSyncService::FLinkCallDone& OnDone, bool bOk, const FString& Message, bool bUnreachable = false)
	{
		if (OnDone)
		{
			OnDone(bOk, Message, bUnreachable);
		}
	}

	bool SameText(const FString& A, const FString& B)
	{
		return A.Equals(B, ESearchCase::IgnoreCase);
	}
}

using namespace ZizevaSyncServiceLinkLocal;

// ---------------------------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------------------------

FZizevaSyncService::FLinkCallDone FZizevaSyncService::CallerDone(FLinkDone OnDone)
{
	if (!OnDone)
	{
		return FLinkCallDone();
	}
	return [OnDone = MoveTemp(OnDone)](bool bOk, FString Message, bool /*bUnreachable*/) { OnDone(bOk, MoveTemp(Message)); };
}

void FZizevaSyncService::LinkProject(const FString& ProjectId, const FString& SequencePath, const FString& SequenceGuid, const FString& DisplayRate,
	const FString& InEngineVersion, FLinkDone OnDone)
{
	StartLinkProject(ProjectId, SequencePath, SequenceGuid, DisplayRate, InEngineVersion, CallerDone(MoveTemp(OnDone)));
}

void FZizevaSyncService::StartLinkProject(const FString& ProjectId, const FString& SequencePath, const FString& SequenceGuid, const FString& DisplayRate,
	const FString& InEngineVersion, FLinkCallDone OnDone)
{
	// A hold-back block lets a link through; a stopping block refuses it.
	if (bSendBlockFailsWaiters && !SendBlockSequence.IsEmpty() && SameText(SendBlockSequence, SequenceGuid))
	{
		Answer(OnDone, false, SendBlockReason);
		return;
	}
	if (!CanCallApi() || !Link.IsValid())
	{
		Answer(OnDone, false, ZizevaSyncCalls::NotInitialised);
		return;
	}

	FZizevaUnrealV1LinkProjectRequest Request;
	Request.ProjectId = ProjectId;
	Request.SequencePath = SequencePath;
	Request.SequenceGuid = SequenceGuid;
	Request.DisplayRate = DisplayRate;
	Request.EngineVersion = InEngineVersion.IsEmpty() ? EngineVersion() : InEngineVersion;
	Request.PluginVersion = PluginVersion();
	Request.HostProject = FApp::GetProjectName();
	Request.Level = MarkerSource.IsValid() ? MarkerSource->GetLevel() : FString();
	Request.SessionId = SessionId;

	ZizevaSyncCalls::Start(Api->Sync()->LinkProject(Request), AsShared(),
		[ProjectId, SequencePath, SequenceGuid, Generation = LinkGeneration, OnDone = MoveTemp(OnDone)](FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1LinkProjectResponse>& Result)
		{
			Service.OnLinkProjectResult(Result, ProjectId, SequencePath, SequenceGuid, Generation, OnDone);
		});
}

void FZizevaSyncService::LinkStoryboard(const FString& ProjectId, const FString& SequencePath, const FString& SequenceGuid)
{
	if (!Link.IsValid())
	{
		return;
	}
	const bool bChanged = !Link->IsLinked() || !SameText(Link->GetProjectId(), ProjectId) || !SameText(Link->GetSequencePath(), SequencePath);
	Link->SetLink(ProjectId, SequencePath, SequenceGuid, EZizevaSyncTarget::Storyboard);
	Link->SetStoryboardDocumentId(FString());
	RestorePending();
	SavePending();
	if (bChanged)
	{
		AdvanceGeneration(SequenceChanged);
	}
	SetState(EZizevaSyncState::Idle, FString(), FString());
}

void FZizevaSyncService::UnlinkProject(FLinkDone InOnDone)
{
	const FLinkCallDone OnDone = CallerDone(MoveTemp(InOnDone));
	if (!CanCallApi() || !Link.IsValid() || !Link->IsLinked())
	{
		Answer(OnDone, false, NotLinked);
		return;
	}
	if (Link->IsStoryboard())
	{
		DropLinkLocally(SequenceUnlinked);
		Answer(OnDone, true, FString());
		return;
	}

	FZizevaUnrealV1UnlinkProjectRequest Request;
	Request.ProjectId = Link->GetProjectId();
	Request.SequenceGuid = Link->GetSequenceGuid();

	const FString SequenceGuid = Link->GetSequenceGuid();
	ZizevaSyncCalls::Start(Api->Sync()->UnlinkProject(Request), AsShared(),
		[SequenceGuid, Generation = LinkGeneration, OnDone](FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1UnlinkProjectResponse>& Result)
		{
			Service.OnUnlinkProjectResult(Result, SequenceGuid, Generation, OnDone);
		});
}

void FZizevaSyncService::UnbindMarker(const FGuid& MarkerId, bool bDeleteScene, FLinkDone InOnDone)
{
	const FLinkCallDone OnDone = CallerDone(MoveTemp(InOnDone));
	if (Link.IsValid() && bSendBlockFailsWaiters && !SendBlockSequence.IsEmpty() && SameText(SendBlockSequence, Link->GetSequenceGuid()))
	{
		Answer(OnDone, false, SendBlockReason);
		return;
	}
	if (!CanCallApi() || !Link.IsValid() || !Link->IsLinked())
	{
		Answer(OnDone, false, NotLinked);
		return;
	}
	if (MarkerSource.IsValid())
	{
		const FString Reason = MarkerSource->GetUnavailableReason();
		if (!Reason.IsEmpty())
		{
			Answer(OnDone, false, Reason);
			return;
		}
	}

	FZizevaUnrealV1UnbindMarkerRequest Request;
	Request.ProjectId = Link->GetProjectId();
	Request.MarkerId = MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
	Request.DeleteScene = bDeleteScene;
	Request.SessionId = SessionId;

	const FString SequenceGuid = Link->GetSequenceGuid();
	ZizevaSyncCalls::Start(Api->Sync()->UnbindMarker(Request), AsShared(),
		[MarkerId, SequenceGuid, Generation = LinkGeneration, OnDone](FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1UnbindMarkerResponse>& Result)
		{
			Service.OnUnbindMarkerResult(Result, MarkerId, SequenceGuid, Generation, OnDone);
		});
}

void FZizevaSyncService::Reconcile(FLinkDone OnDone)
{
	StartReconcile(CallerDone(MoveTemp(OnDone)));
}

void FZizevaSyncService::StartReconcile(FLinkCallDone OnDone)
{
	if (!CanCallApi() || !Link.IsValid() || !Link->IsLinked())
	{
		Answer(OnDone, false, NotLinked);
		return;
	}
	if (Link->IsStoryboard())
	{
		MarkAllDirty(false, false);
		Answer(OnDone, true, FString());
		return;
	}

	FZizevaUnrealV1GetLinkStateRequest Request;
	Request.ProjectId = Link->GetProjectId();
	Request.SequenceGuid = Link->GetSequenceGuid();

	const FString SequenceGuid = Link->GetSequenceGuid();
	ZizevaSyncCalls::Start(Api->Sync()->GetLinkState(Request), AsShared(),
		[SequenceGuid, Generation = LinkGeneration, OnDone = MoveTemp(OnDone)](FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result)
		{
			Service.OnReconcileResult(Result, SequenceGuid, Generation, OnDone);
		});
}

void FZizevaSyncService::ForgetLink()
{
	const bool bWasLinked = Link.IsValid() && Link->IsLinked();
	if (bWasLinked)
	{
		const FString SequenceGuid = Link->GetSequenceGuid();
		if (!SequenceGuid.IsEmpty() && Pending.Num() > 0)
		{
			Parked.FindOrAdd(SequenceGuid).Append(Pending);
		}
		Link->Clear();
		Pending.Empty();
		CapturedFrames.Empty();
		UploadedStills.Empty();
		KeyCache.Empty();
		DeliveredCaptures.Empty();
		ExactStills.Empty();
		ForcedStills.Empty();
		ForcedAllKeys.Empty();
		ForcedKeys.Empty();
		RecapturedByUser.Empty();
		AllKeysByUser.Empty();
		Held.Empty();
		SavePending();
	}
	AdvanceGeneration(SequenceChanged);
	if (bWasLinked)
	{
		SetState(EZizevaSyncState::Idle, FString(), FString());
	}
}

void FZizevaSyncService::DropStaleLink(const FString& Reason)
{
	DropPending();
	if (Link.IsValid())
	{
		Link->Clear();
	}
	AdvanceGeneration(Reason);
	SetState(EZizevaSyncState::Error, Reason, TEXT("LINK_STALE"));
}

void FZizevaSyncService::DropLinkLocally(const FString& Reason)
{
	DropPending();
	Link->Clear();
	AdvanceGeneration(Reason);
	SetState(EZizevaSyncState::Idle, FString(), FString());
}

void FZizevaSyncService::DropPending()
{
	if (Link.IsValid() && !Link->GetSequenceGuid().IsEmpty())
	{
		Parked.Remove(Link->GetSequenceGuid());
	}
	Pending.Empty();
	CapturedFrames.Empty();
	UploadedStills.Empty();
	KeyCache.Empty();
	DeliveredCaptures.Empty();
	ExactStills.Empty();
	ForcedStills.Empty();
	ForcedAllKeys.Empty();
	ForcedKeys.Empty();
	RecapturedByUser.Empty();
	AllKeysByUser.Empty();
	Held.Empty();
	SavePending();
}

void FZizevaSyncService::DropKeyCacheFor(const FGuid& MarkerId)
{
	TArray<FGuid> Drop;
	for (const TPair<FGuid, FCachedKey>& Entry : KeyCache)
	{
		if (Entry.Value.MarkerId == MarkerId)
		{
			Drop.Add(Entry.Key);
		}
	}
	for (const FGuid& KeyId : Drop)
	{
		KeyCache.Remove(KeyId);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Applying a link state
// ---------------------------------------------------------------------------------------------------------

TArray<FGuid> FZizevaSyncService::ApplyLinkState(const FZizevaUnrealV1GetLinkStateResponse& Response)
{
	const TArray<FGuid> Refined = Link->ReconcileFromLinkState(Response);
	SeedCapturedFrames();

	TArray<FGuid> Released;
	for (const FGuid& Id : Held)
	{
		if (!(Link->IsLinked() && Link->IsRefined(Id)))
		{
			Released.Add(Id);
		}
	}
	for (const FGuid& Id : Released)
	{
		Held.Remove(Id);
		if (bStoppedByUser)
		{
			Pending.Add(Id);
			if (bRunning)
			{
				EditedDuringRun.Add(Id);
			}
			bPendingChanged = true;
		}
		else
		{
			MarkDirty(Id, FZizevaRecapture());
		}
	}

	const bool bRestored = RestorePending();
	if ((bRestored || (bHalted && Pending.Num() > 0)) && !bRunning && !bStoppedByUser)
	{
		bHalted = false;
		ArmDebounce(DebounceDelay());
	}
	return Refined;
}

// ---------------------------------------------------------------------------------------------------------
// Answers
// ---------------------------------------------------------------------------------------------------------

FString FZizevaSyncService::FailLinkCall(const FZizevaProtoError& Error, bool bCurrent, const FLinkCallDone& OnDone)
{
	const FString Text = ZizevaErrors::DisplayText(Error);
	if (bCurrent)
	{
		SetState(EZizevaSyncState::Error, Text, ZizevaErrors::StableCode(Error));
	}
	Answer(OnDone, false, Text, IsUnreachable(Error));
	return Text;
}

void FZizevaSyncService::OnLinkProjectResult(const TProtoResult<FZizevaUnrealV1LinkProjectResponse>& Result, const FString& KeptProjectId,
	const FString& KeptSequencePath, const FString& KeptSequenceGuid, uint32 KeptGeneration, const FLinkCallDone& OnDone)
{
	const bool bCurrent = KeptGeneration == LinkGeneration;
	if (!Result.bOk)
	{
		const FZizevaProtoError& Error = Result.Error();
		FailLinkCall(Error, bCurrent, OnDone);
		if (ZizevaErrors::HasCode(Error, TEXT("SEQUENCE_HELD")))
		{
			OnSequenceHeld.Broadcast(KeptSequenceGuid, Error.Message);
		}
		return;
	}
	if (!bCurrent)
	{
		UE_LOG(LogZizevaSync, Log, TEXT("link of %s answered after the focus moved; the local link stays"), *KeptSequencePath);
		Answer(OnDone, true, FString());
		return;
	}

	const FZizevaUnrealV1LinkProjectResponse& Response = Result.Value();
	const bool bChanged = !Link->IsLinked() || !SameText(Link->GetProjectId(), KeptProjectId) || !SameText(Link->GetSequencePath(), KeptSequencePath);
	Link->SetLink(KeptProjectId, KeptSequencePath, KeptSequenceGuid, EZizevaSyncTarget::Scenes);
	Link->ConfirmServerPath(KeptSequencePath);
	Link->SetSequenceId(Response.SequenceId);
	Link->NoteVersion(Response.Version);
	RestorePending();
	if (bChanged)
	{
		AdvanceGeneration(SequenceChanged);
	}
	SetState(EZizevaSyncState::Idle, FString(), FString());
	Answer(OnDone, true, FString());
}

void FZizevaSyncService::OnReconcileResult(const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result, const FString& KeptSequenceGuid,
	uint32 KeptGeneration, const FLinkCallDone& OnDone)
{
	if (!Link->IsLinked() || !SameText(Link->GetSequenceGuid(), KeptSequenceGuid) || KeptGeneration != LinkGeneration)
	{
		Answer(OnDone, false, FocusChanged);
		return;
	}
	if (!Result.bOk)
	{
		FailLinkCall(Result.Error(), true, OnDone);
		return;
	}
	const FZizevaUnrealV1GetLinkStateResponse& Response = Result.Value();
	if (!Response.bHasExternalLink)
	{
		SetState(EZizevaSyncState::Error, NoLongerLinked, TEXT("PROJECT_NOT_LINKED"));
		Answer(OnDone, false, NoLongerLinked);
		return;
	}
	const TArray<FGuid> Refined = ApplyLinkState(Response);
	OnLinkState.Broadcast(Response);
	if (Refined.Num() > 0)
	{
		OnMarkersRefined.Broadcast(Refined);
	}
	Answer(OnDone, true, FString());
}

void FZizevaSyncService::OnUnbindMarkerResult(const TProtoResult<FZizevaUnrealV1UnbindMarkerResponse>& Result, const FGuid& MarkerId,
	const FString& KeptSequenceGuid, uint32 KeptGeneration, const FLinkCallDone& OnDone)
{
	const bool bCurrent = KeptGeneration == LinkGeneration;
	if (!Result.bOk)
	{
		const FZizevaProtoError& Error = Result.Error();
		FailLinkCall(Error, bCurrent, OnDone);
		if (ZizevaErrors::HasCode(Error, TEXT("SEQUENCE_HELD")))
		{
			OnSequenceHeld.Broadcast(KeptSequenceGuid, Error.Message);
		}
		return;
	}
	if (!bCurrent)
	{
		Answer(OnDone, true, FString());
		return;
	}

	Link->ForgetMarker(MarkerId);
	Link->NoteVersion(Result.Value().Version);
	Pending.Remove(MarkerId);
	CapturedFrames.Remove(MarkerId);
	UploadedStills.Remove(MarkerId);
	DropKeyCacheFor(MarkerId);
	ForcedStills.Remove(MarkerId);
	ForcedAllKeys.Remove(MarkerId);
	RecapturedByUser.Remove(MarkerId);
	AllKeysByUser.Remove(MarkerId);
	Held.Remove(MarkerId);
	TArray<FGuid> Keys;
	for (const TPair<FGuid, FGuid>& Entry : ForcedKeys)
	{
		if (Entry.Value == MarkerId)
		{
			Keys.Add(Entry.Key);
		}
	}
	for (const FGuid& KeyId : Keys)
	{
		ForcedKeys.Remove(KeyId);
		RecapturedByUser.Remove(KeyId);
	}
	SavePending();
	Answer(OnDone, true, FString());
}

void FZizevaSyncService::OnUnlinkProjectResult(const TProtoResult<FZizevaUnrealV1UnlinkProjectResponse>& Result, const FString& KeptSequenceGuid,
	uint32 KeptGeneration, const FLinkCallDone& OnDone)
{
	const bool bCurrent = KeptGeneration == LinkGeneration;
	if (!Result.bOk)
	{
		FailLinkCall(Result.Error(), bCurrent, OnDone);
		return;
	}
	if (!bCurrent)
	{
		if (!KeptSequenceGuid.IsEmpty())
		{
			Parked.Remove(KeptSequenceGuid);
		}
		SavePending();
		Answer(OnDone, true, FString());
		return;
	}
	DropLinkLocally(SequenceUnlinked);
	Answer(OnDone, true, FString());
}
