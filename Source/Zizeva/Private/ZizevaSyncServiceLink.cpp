// The sync service's link operations: link, storyboard link, unlink, unbind, reconcile, forget and drop,
// the answers of their calls, and the application of a link state to the link record and the service.
#include "ZizevaSyncService.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Containers/Ticker.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "ZizevaApi.h"
#include "ZizevaErrors.h"
#include "ZizevaLink.h"
#include "ZizevaOwed.h"
#include "ZizevaSyncServiceCalls.h"

namespace ZizevaSyncServiceLinkLocal
{
	// These texts reach the caller through Answer. SequenceChanged and SequenceUnlinked also go to
	// AdvanceGeneration as the reason the old generation ended.
	const TCHAR* const NotLinked = TEXT("This sequence is not linked.");
	const TCHAR* const SequenceChanged = TEXT("The linked sequence changed.");
	const TCHAR* const SequenceUnlinked = TEXT("The sequence was unlinked.");
	const TCHAR* const FocusChanged = TEXT("The focused sequence changed.");
	const TCHAR* const NoLongerLinked = TEXT("This sequence is no longer linked to the project.");

	// An empty callback is allowed and simply hears nothing. The three flags default to false, so
	// a success or a plain local refusal names no transport cause.
	void Answer(const FZizevaSyncService::FLinkCallDone& OnDone, bool bOk, const FString& Message, bool bUnreachable = false, bool bBusy = false,
		bool bFrontsPage = false)
	{
		if (OnDone)
		{
			OnDone(bOk, Message, bUnreachable, bBusy, bFrontsPage);
		}
	}

	// Letter case is ignored for GUIDs, project ids and paths alike, so "AB12" and "ab12" name the
	// same thing.
	bool SameText(const FString& A, const FString& B)
	{
		return A.Equals(B, ESearchCase::IgnoreCase);
	}

	/**
	 * An unlink, or the link state read after a link or unlink without the service's word, rides out the service too busy
	 * for it, and a break in the line, within its own time: each send is safe to repeat (an unlink that finds the link
	 * gone is refused as no longer linked, which completes it; a link state changes nothing). The policy the API holder
	 * gave the call (a new sign-in for a token the service no longer knows) stays.
	 */
	template <typename Req, typename Resp>
	TSharedRef<FConnectCall<Req, Resp>> RidesOutBusy(TSharedRef<FConnectCall<Req, Resp>> Call)
	{
		Call->RideOutBusy(10, false);
		return Call;
	}

	/** The service's refusal says it does not link the sequence (any more): the project is unlinked, or linked to another
	 *  sequence. What a link state without the sequence's link says too. */
	bool SaysNotLinked(const FZizevaProtoError& Error)
	{
		// The code alone is not enough: the error must also read as a refusal by the service. Both
		// the unlink answer and the link state read after it use this to treat a missing link as
		// success.
		return FConnectAnswers::IsRefusal(Error)
			&& (ZizevaErrors::HasCode(Error, TEXT("PROJECT_NOT_LINKED")) || ZizevaErrors::HasCode(Error, TEXT("SEQUENCE_MISMATCH")));
	}

	/** Seconds left until EndsAt, for a call's timeout; at most the default deadline. */
	double SecondsLeft(double EndsAt)
	{
		// The result is zero or negative once EndsAt has passed, so an unlink run compares it with
		// MinCallSeconds before it asks for a link state.
		return FMath::Min(EndsAt - FPlatformTime::Seconds(), FZizevaApi::DefaultDeadline().GetTotalSeconds());
	}

	/**
	 * What names a failed unlink call to the user: the service's last word on it when the call's own deadline came as it
	 * waited to go again after the service was too busy for it, else the call's end.
	 */
	const FZizevaProtoError& NameOfEnd(const FZizevaProtoError& Error, const FConnectCallCore* Call)
	{
		// A deadline counts as the call's own only when it was raised locally; one reported by the
		// service is kept as it is. The returned reference points into either Error or the call,
		// so a caller that keeps it must copy it while both are alive.
		const bool bOwnDeadline = Error.Domain == EZizevaProtoErrorDomain::Local && Error.GetConnectCode() == EZizevaConnectCode::DeadlineExceeded;
		return bOwnDeadline && Call != nullptr && FConnectAnswers::Read(false, Call->LastError) == EConnectAnswer::Busy ? Call->LastError : Error;
	}

	/** Below this a further call of an unlink is not worth its send. */
	constexpr double MinCallSeconds = 1.0;
	/** The pause before an unlink goes again to a service that still links the sequence. */
	constexpr float UnlinkAgainSeconds = 2.0f;
}

using namespace ZizevaSyncServiceLinkLocal;

// ---------------------------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------------------------

FZizevaSyncService::FLinkCallDone FZizevaSyncService::CallerDone(FLinkDone OnDone)
{
	// An empty callback must stay empty. Wrapped in the lambda below, it would pass the check in
	// Answer and then be called with nothing bound.
	if (!OnDone)
	{
		return FLinkCallDone();
	}
	// Outside callers get only the outcome and the message; the transport flags stay with those
	// who use the FLinkCallDone forms directly.
	return [OnDone = MoveTemp(OnDone)](bool bOk, FString Message, bool /*bUnreachable*/, bool /*bBusy*/, bool /*bFrontsPage*/) { OnDone(bOk, MoveTemp(Message)); };
}

void FZizevaSyncService::LinkProject(const FString& ProjectId, const FString& SequencePath, const FString& SequenceGuid, const FString& DisplayRate,
	const FString& InEngineVersion, FLinkDone OnDone)
{
	StartLinkProject(ProjectId, SequencePath, SequenceGuid, DisplayRate, InEngineVersion, CallerDone(MoveTemp(OnDone)));
}

// The local link record is not touched here. It changes in CompleteLink, once the service's answer
// or its link state shows the link, so a failed call leaves the earlier link in place.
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

	const auto Call = Api->Sync()->LinkProject(Request);
	// The completion holds the call weakly so that it does not keep its own call alive. If the
	// call is gone by then, the handler gets null and assumes the link may have been carried out.
	const TWeakPtr<FConnectCallCore> WeakCall = Call;
	// The sign-in is taken before the call starts, so a later link state read that checks on this
	// link goes out under the sign-in that was current when it was sent.
	const TSharedPtr<FZizevaSignIn> AsSignIn = Api->GetOwed()->CurrentSignIn();
	// The generation at send time travels with the call. The handler compares it with
	// LinkGeneration to tell whether the answer still concerns the current link.
	ZizevaSyncCalls::Start(Call, AsShared(),
		[ProjectId, SequencePath, SequenceGuid, Generation = LinkGeneration, OnDone = MoveTemp(OnDone), WeakCall, AsSignIn](FZizevaSyncService& Service,
			const TProtoResult<FZizevaUnrealV1LinkProjectResponse>& Result)
		{
			const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
			Service.OnLinkProjectResult(Result, Ended.Get(), ProjectId, SequencePath, SequenceGuid, Generation, OnDone, AsSignIn);
		});
}

// A storyboard link is made in the local record alone, with no service call, so it takes effect at
// once and there is no answer to wait for.
void FZizevaSyncService::LinkStoryboard(const FString& ProjectId, const FString& SequencePath, const FString& SequenceGuid)
{
	if (!Link.IsValid())
	{
		return;
	}
	// This must be worked out before SetLink overwrites the old values. Linking the same project
	// and path again, even in other letter case, gives false, and calls in flight keep their
	// generation.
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

// A storyboard link is dropped on the spot. For others a run starts: SendUnlink sends,
// OnUnlinkProjectResult reads the answer, and an unsettled one leads through a link state read to
// OnUnlinkLinkState, which may send again. The local link stays until the service confirms that it
// is gone.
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

	const TSharedRef<FUnlinkRun> Run = MakeShared<FUnlinkRun>();
	// The run keeps its own copies because the focus may move while it is under way. Later sends
	// and reads must still name the sequence the unlink was asked for.
	Run->ProjectId = Link->GetProjectId();
	Run->SequenceGuid = Link->GetSequenceGuid();
	Run->Generation = LinkGeneration;
	Run->OnDone = OnDone;
	// One end time covers the whole run. Each send gets only what is left of it, so repeated sends
	// do not stretch the wait.
	Run->EndsAt = FPlatformTime::Seconds() + UnlinkSeconds;
	Run->AsSignIn = Api->GetOwed()->CurrentSignIn();
	SendUnlink(Run);
}

void FZizevaSyncService::SendUnlink(const TSharedRef<FUnlinkRun>& Run)
{
	// UnlinkProject has checked this for the first send. A repeat comes from a ticker after a
	// pause, and the API may have gone in between; the run then ends with the error kept from its
	// earlier send.
	if (!CanCallApi())
	{
		EndUnlinkOpen(Run);
		return;
	}
	FZizevaUnrealV1UnlinkProjectRequest Request;
	Request.ProjectId = Run->ProjectId;
	Request.SequenceGuid = Run->SequenceGuid;
	const TSharedRef<FConnectCall<FZizevaUnrealV1UnlinkProjectRequest, FZizevaUnrealV1UnlinkProjectResponse>> Call =
		RidesOutBusy(Api->Sync()->UnlinkProject(Request));
	const TWeakPtr<FConnectCallCore> WeakCall = Call;
	ZizevaSyncCalls::Start(Call, AsShared(),
		[Run, WeakCall](FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1UnlinkProjectResponse>& Result)
		{
			const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
			Service.OnUnlinkProjectResult(Result, Ended.Get(), Run);
		},
		FTimespan::FromSeconds(SecondsLeft(Run->EndsAt)));
}

// The marker's local records stay as they are until the service confirms the unbind in
// OnUnbindMarkerResult. A failure is reported directly, without a link state read to check on it.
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
	// A marker source that gives a reason for being unavailable stops the unbind before anything
	// is sent, and that reason becomes the caller's message.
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
	// This format writes 32 hexadecimal digits in groups of 8-4-4-4-12, 36 characters in all with
	// the hyphens.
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
	// No link state is requested for a storyboard link. Marking everything dirty takes the place
	// of the comparison, and the caller is answered at once.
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
	// The sequence GUID and the generation go along so that OnReconcileResult can refuse to apply
	// this state to another link.
	ZizevaSyncCalls::Start(Api->Sync()->GetLinkState(Request), AsShared(),
		[SequenceGuid, Generation = LinkGeneration, OnDone = MoveTemp(OnDone)](FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result)
		{
			Service.OnReconcileResult(Result, SequenceGuid, Generation, OnDone);
		});
}

// Unlike DropPending, this keeps unsent edits by parking them under their sequence's GUID. The
// service is not told, so its side of the link stays.
void FZizevaSyncService::ForgetLink()
{
	const bool bWasLinked = Link.IsValid() && Link->IsLinked();
	if (bWasLinked)
	{
		const FString SequenceGuid = Link->GetSequenceGuid();
		if (!SequenceGuid.IsEmpty() && Pending.Num() > 0)
		{
			// This has to happen before Pending is emptied. FindOrAdd keeps what was already
			// parked for the sequence, and the current entries are added to it. Without a GUID
			// there is no key to park them under.
			Parked.FindOrAdd(SequenceGuid).Append(Pending);
		}
		Link->Clear();
		Pending.Empty();
		CapturedFrames.Empty();
		UploadedStills.Empty();
		KeyCache.Empty();
		KeptCaptures.Empty();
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
	// The generation advances even when nothing was linked. A first link call still in flight then
	// comes back as late and cannot set a link after the focus has moved.
	AdvanceGeneration(SequenceChanged);
	if (bWasLinked)
	{
		SetState(EZizevaSyncState::Idle, FString(), FString());
	}
}

// The link is given up with an error state, and its unsent edits are discarded, not parked. The
// reason serves both as the end of the old generation and as the text of the state.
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
	// This runs before Clear because DropPending needs the GUID in the link record to find the
	// parked edits. The link record must exist here; it is used without a check.
	DropPending();
	Link->Clear();
	AdvanceGeneration(Reason);
	SetState(EZizevaSyncState::Idle, FString(), FString());
}

// Parked edits of the linked sequence go as well as the pending ones, so nothing of them is left
// to restore later. Saving comes last, so that the stored state is the emptied one.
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
	KeptCaptures.Empty();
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
	// The cache is keyed by key id, with the marker only in the value, so it takes a full scan.
	// Ids are collected first because a map must not lose entries while it is being iterated.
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
	// The record is updated first because the checks on held markers below read it. The returned
	// ids are passed back for the caller to broadcast.
	const TArray<FGuid> Refined = Link->ReconcileFromLinkState(Response);
	SeedCapturedFrames();

	TArray<FGuid> Released;
	for (const FGuid& Id : Held)
	{
		// A marker stays held only while the sequence is linked and the marker still counts as
		// refined. Ids are collected first so that Held is not changed during its own iteration.
		if (!(Link->IsLinked() && Link->IsRefined(Id)))
		{
			Released.Add(Id);
		}
	}
	for (const FGuid& Id : Released)
	{
		Held.Remove(Id);
		// After a stop by the user, a released marker is only queued, so its edit is kept without
		// going through MarkDirty. If a run is still under way, it is also noted as edited during
		// that run.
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
	// Work resumes if something was restored, or if a halted service still has pending markers.
	// With bHalted set and two markers pending, the halt is lifted and the debounce armed; with
	// none pending and nothing restored, the halt stays. A run under way or a stop by the user
	// prevents both.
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

double FZizevaSyncService::LandsBySeconds(const FConnectCallCore* Call)
{
	// Zero means that nothing can land late, or that the call is gone. Otherwise this is a point
	// in time, not a duration: a latest send at second 500 gives 500 plus MayLandWithinSeconds.
	return Call != nullptr && Call->MayLandLate() ? Call->GetLatestSendSeconds() + FConnectCallCore::MayLandWithinSeconds : 0.0;
}

// At is a time on the FPlatformTime clock; zero or a past time means now. At 130 with the clock at
// 100 the read waits 30 seconds. OnState is also called with an error when the API is unavailable,
// but not if the service object is gone before the wait ends.
void FZizevaSyncService::ReadLinkStateAt(const FString& ProjectId, const FString& SequenceGuid, double At, FLinkStateRead OnState, double TimeoutSeconds,
	const TSharedPtr<FZizevaSignIn>& AsSignIn)
{
	const double Delay = At - FPlatformTime::Seconds();
	if (Delay > 0.0)
	{
		const TWeakPtr<FZizevaSyncService> Weak = AsShared();
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak, ProjectId, SequenceGuid, OnState = MoveTemp(OnState), TimeoutSeconds, AsSignIn](float) mutable
			{
				if (const TSharedPtr<FZizevaSyncService> Service = Weak.Pin())
				{
					// Passing 0.0 makes the second pass send at once, even if the ticker fired
					// slightly early. The callback can be moved out because returning false lets
					// the ticker fire only once.
					Service->ReadLinkStateAt(ProjectId, SequenceGuid, 0.0, MoveTemp(OnState), TimeoutSeconds, AsSignIn);
				}
				return false;
			}),
			float(Delay));
		return;
	}
	// The check comes after the wait, since the API may have shut down meanwhile. Answering with
	// an error lets the caller's chain end instead of hanging.
	if (!CanCallApi())
	{
		OnState(*this, TProtoResult<FZizevaUnrealV1GetLinkStateResponse>::MakeError(FZizevaApi::ShutDownError()));
		return;
	}
	FZizevaUnrealV1GetLinkStateRequest Request;
	Request.ProjectId = ProjectId;
	Request.SequenceGuid = SequenceGuid;
	const auto Call = RidesOutBusy(Api->Sync()->GetLinkState(Request));
	if (AsSignIn.IsValid())
	{
		FZizevaOwed::GoesAs(*Call, AsSignIn.ToSharedRef());
	}
	// A timeout of zero or less stands for the default deadline, which is what the reads outside
	// an unlink run's own time pass.
	ZizevaSyncCalls::Start(Call, AsShared(), MoveTemp(OnState), TimeoutSeconds > 0.0 ? FTimespan::FromSeconds(TimeoutSeconds) : FZizevaApi::DefaultDeadline());
}

FString FZizevaSyncService::FailLinkCall(const FZizevaProtoError& Error, bool bCurrent, const FLinkCallDone& OnDone)
{
	const FString Text = ZizevaErrors::DisplayText(Error);
	// A late failure must not put an error on the sequence now in focus, so only the caller hears
	// of it.
	if (bCurrent)
	{
		SetState(EZizevaSyncState::Error, Text, ZizevaErrors::StableCode(Error));
	}
	Answer(OnDone, false, Text, IsUnreachable(Error), IsBusy(Error), FConnectAnswers::IsFrontsPage(Error));
	return Text;
}

void FZizevaSyncService::OnLinkProjectResult(const TProtoResult<FZizevaUnrealV1LinkProjectResponse>& Result, const FConnectCallCore* Call,
	const FString& KeptProjectId, const FString& KeptSequencePath, const FString& KeptSequenceGuid, uint32 KeptGeneration, const FLinkCallDone& OnDone,
	const TSharedPtr<FZizevaSignIn>& AsSignIn)
{
	const bool bCurrent = KeptGeneration == LinkGeneration;
	if (!Result.bOk)
	{
		const FZizevaProtoError& Error = Result.Error();
		// A call that is gone counts as possibly carried out. Only a call known not to have been
		// carried out, or an unusable API, goes straight to the failure below.
		if ((Call == nullptr || Call->MayHaveBeenCarriedOut()) && CanCallApi())
		{
			// The service may have made the link and its answer been lost, or make it later: its link state says.
			const double LandsBy = LandsBySeconds(Call);
			ReadLinkStateAt(KeptProjectId, KeptSequenceGuid, 0.0,
				[Error, KeptProjectId, KeptSequencePath, KeptSequenceGuid, KeptGeneration, LandsBy, OnDone, AsSignIn](FZizevaSyncService& Service,
					const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& LinkState)
				{
					Service.OnLinkConfirmState(LinkState, Error, KeptProjectId, KeptSequencePath, KeptSequenceGuid, KeptGeneration, LandsBy, OnDone, AsSignIn);
				},
				0.0, AsSignIn);
			return;
		}
		FailLinkCall(Error, bCurrent, OnDone);
		// The held notice goes out even when the focus has moved, and after the caller's answer.
		// It carries the GUID from the request, not the one in the current link record.
		if (ZizevaErrors::HasCode(Error, TEXT("SEQUENCE_HELD")))
		{
			OnSequenceHeld.Broadcast(KeptSequenceGuid, Error.Message);
		}
		return;
	}
	// The link was made, so the caller hears success, but the local record now belongs to another
	// generation and must not be overwritten.
	if (!bCurrent)
	{
		UE_LOG(LogZizevaSync, Log, TEXT("link of %s answered after the focus moved; the local link stays"), *KeptSequencePath);
		Answer(OnDone, true, FString());
		return;
	}
	CompleteLink(KeptProjectId, KeptSequencePath, KeptSequenceGuid, Result.Value().SequenceId, Result.Value().Version, OnDone);
}

void FZizevaSyncService::OnLinkConfirmState(const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result, const FZizevaProtoError& LinkError,
	const FString& KeptProjectId, const FString& KeptSequencePath, const FString& KeptSequenceGuid, uint32 KeptGeneration, double LandsBy, const FLinkCallDone& OnDone,
	const TSharedPtr<FZizevaSignIn>& AsSignIn)
{
	const bool bCurrent = KeptGeneration == LinkGeneration;
	if ((!Result.bOk || !Result.Value().bHasExternalLink) && LandsBy > 0.0 && CanCallApi())
	{
		// Not made, or not known to be, while the service may still carry the call out: the link state once it can no
		// longer land says what it did.
		UE_LOG(LogZizevaSync, Log, TEXT("link of %s ended without an answer, and its link state %s; asking again in %.0f s, once the link can no longer land"),
			*KeptSequencePath, Result.bOk ? TEXT("shows no link yet") : TEXT("could not be read"), FMath::Max(0.0, LandsBy - FPlatformTime::Seconds()));
		ReadLinkStateAt(KeptProjectId, KeptSequenceGuid, LandsBy,
			[LinkError, KeptProjectId, KeptSequencePath, KeptSequenceGuid, KeptGeneration, OnDone, AsSignIn](FZizevaSyncService& Service,
				const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& LinkState)
			{
				// The second read hands on 0.0 as LandsBy, so the branch that waits cannot be
				// taken again and this answer is final.
				Service.OnLinkConfirmState(LinkState, LinkError, KeptProjectId, KeptSequencePath, KeptSequenceGuid, KeptGeneration, 0.0, OnDone, AsSignIn);
			},
			0.0, AsSignIn);
		return;
	}
	if (!Result.bOk || !Result.Value().bHasExternalLink)
	{
		// Not made, or not known to be: the link call's own failure is what the caller hears.
		UE_LOG(LogZizevaSync, Log, TEXT("link of %s ended without an answer, and its link state %s"), *KeptSequencePath,
			Result.bOk ? TEXT("shows no link") : TEXT("could not be read"));
		FailLinkCall(LinkError, bCurrent, OnDone);
		return;
	}
	UE_LOG(LogZizevaSync, Log, TEXT("link of %s ended without an answer; its link state shows it made"), *KeptSequencePath);
	if (!bCurrent)
	{
		UE_LOG(LogZizevaSync, Log, TEXT("link of %s answered after the focus moved; the local link stays"), *KeptSequencePath);
		Answer(OnDone, true, FString());
		return;
	}
	// The link state carries the same sequence id and version as a link answer, so both ways end
	// in the same completion.
	CompleteLink(KeptProjectId, KeptSequencePath, KeptSequenceGuid, Result.Value().SequenceId, Result.Value().Version, OnDone);
}

void FZizevaSyncService::CompleteLink(const FString& KeptProjectId, const FString& KeptSequencePath, const FString& KeptSequenceGuid, const FString& SequenceId,
	int32 Version, const FLinkCallDone& OnDone)
{
	// Compared before SetLink replaces the old values. Completing a link to the same project and
	// path keeps the generation, so other calls in flight still count as current.
	const bool bChanged = !Link->IsLinked() || !SameText(Link->GetProjectId(), KeptProjectId) || !SameText(Link->GetSequencePath(), KeptSequencePath);
	Link->SetLink(KeptProjectId, KeptSequencePath, KeptSequenceGuid, EZizevaSyncTarget::Scenes);
	Link->ConfirmServerPath(KeptSequencePath);
	Link->SetSequenceId(SequenceId);
	Link->NoteVersion(Version);
	RestorePending();
	if (bChanged)
	{
		// From here on, answers to calls sent under the earlier generation are treated as late.
		AdvanceGeneration(SequenceChanged);
	}
	SetState(EZizevaSyncState::Idle, FString(), FString());
	Answer(OnDone, true, FString());
}

void FZizevaSyncService::OnReconcileResult(const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result, const FString& KeptSequenceGuid,
	uint32 KeptGeneration, const FLinkCallDone& OnDone)
{
	// All three must hold before the state is applied. A mismatch is a failure for the caller,
	// unlike a late link or unbind, because here the answer's whole use was to update the local
	// record.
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
	// The local link record and the pending edits are kept; only the error state shows that the
	// service no longer has the link.
	if (!Response.bHasExternalLink)
	{
		SetState(EZizevaSyncState::Error, NoLongerLinked, TEXT("PROJECT_NOT_LINKED"));
		Answer(OnDone, false, NoLongerLinked);
		return;
	}
	// The state is applied before the broadcasts so that listeners find the link record already up
	// to date. The refined broadcast is left out when there is nothing to report.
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
	// The service did the unbind, so the caller hears success, while the sets below now belong to
	// another generation and are left alone.
	if (!bCurrent)
	{
		Answer(OnDone, true, FString());
		return;
	}

	// The marker's traces are removed from the link record and the working sets together; an entry
	// left in Pending, for example, would keep the unbound marker queued.
	Link->ForgetMarker(MarkerId);
	Link->NoteVersion(Result.Value().Version);
	Pending.Remove(MarkerId);
	CapturedFrames.Remove(MarkerId);
	UploadedStills.Remove(MarkerId);
	DropKeyCacheFor(MarkerId);
	DropKeptCaptures(MarkerId, true, true);
	ForcedStills.Remove(MarkerId);
	ForcedAllKeys.Remove(MarkerId);
	RecapturedByUser.Remove(MarkerId);
	AllKeysByUser.Remove(MarkerId);
	Held.Remove(MarkerId);
	TArray<FGuid> Keys;
	// ForcedKeys maps a key id to its marker, so the marker's keys are found by value and removed
	// in a second pass.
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
		// RecapturedByUser holds key ids as well as marker ids, so removing the marker's own id
		// above does not cover its keys.
		RecapturedByUser.Remove(KeyId);
	}
	SavePending();
	Answer(OnDone, true, FString());
}

void FZizevaSyncService::OnUnlinkProjectResult(const TProtoResult<FZizevaUnrealV1UnlinkProjectResponse>& Result, const FConnectCallCore* Call,
	const TSharedRef<FUnlinkRun>& Run)
{
	const EConnectAnswer Reading = FConnectAnswers::Read(Result);
	// A refusal that says the sequence is not linked is success too: an earlier send may have done
	// the unlink and lost its answer.
	if (Reading == EConnectAnswer::Result || (Reading == EConnectAnswer::Refusal && SaysNotLinked(Result.Error())))
	{
		CompleteUnlink(*Run);
		return;
	}
	// Any other refusal is the service's decision. The run ends without another send and the local
	// link stays.
	if (Reading == EConnectAnswer::Refusal)
	{
		FailLinkCall(Result.Error(), Run->Generation == LinkGeneration, Run->OnDone);
		return;
	}
	// Too busy for it all its time, or no word of the service's: whether the link is still there is the link state's to
	// say. Until then the link stays as it is here. Whether it may have been carried out is read from all of its sends.
	Run->bMayHaveLanded = Run->bMayHaveLanded || Call == nullptr || Call->MayHaveBeenCarriedOut();
	// The latest time over all sends is kept. If an earlier send may land until 140 and this one
	// yields 0.0, the run still waits for 140.
	Run->LandsBySeconds = FMath::Max(Run->LandsBySeconds, LandsBySeconds(Call));
	// The error is copied into the run because the call may be gone by the time EndUnlinkOpen
	// reports it.
	Run->LastError = NameOfEnd(Result.Error(), Call);
	UE_LOG(LogZizevaSync, Log, TEXT("unlink of %s not settled by the service (%s); asking its link state"), *Run->SequenceGuid, *Run->LastError.Message);
	if (!CanCallApi() || SecondsLeft(Run->EndsAt) < MinCallSeconds)
	{
		EndUnlinkOpen(Run);
		return;
	}
	ReadLinkStateAt(Run->ProjectId, Run->SequenceGuid, 0.0,
		[Run](FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& LinkState)
		{
			Service.OnUnlinkLinkState(LinkState, Run);
		},
		SecondsLeft(Run->EndsAt), Run->AsSignIn);
}

// This handles both the read within the run's time and the later settling read; bSettling tells
// them apart. A settling read that fails goes to the last line and ends as unconfirmed.
void FZizevaSyncService::OnUnlinkLinkState(const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result, const TSharedRef<FUnlinkRun>& Run)
{
	if ((Result.bOk && !Result.Value().bHasExternalLink) || (!Result.bOk && SaysNotLinked(Result.Error())))
	{
		CompleteUnlink(*Run);
		return;
	}
	if (Result.bOk && Run->bSettling)
	{
		// Still linked once none of its calls can land any more: the unlink was not carried out.
		Run->bMayHaveLanded = false;
		// With bMayHaveLanded now false, EndUnlinkOpen takes its first branch and reports the last
		// error as an ordinary failure.
		EndUnlinkOpen(Run);
		return;
	}
	// The pause and the smallest useful call must both fit: 2 plus 1 seconds. With 2.5 seconds
	// left, no further unlink is sent and the run ends open.
	if (Result.bOk && SecondsLeft(Run->EndsAt) >= UnlinkAgainSeconds + MinCallSeconds)
	{
		// Still linked: the unlink did not land, or has not yet (a service that holds it). Another one, after a pause,
		// either unlinks or finds the link gone.
		UE_LOG(LogZizevaSync, Log, TEXT("the service still links %s; unlinking again"), *Run->SequenceGuid);
		const TWeakPtr<FZizevaSyncService> Weak = AsShared();
		// The lambda keeps the run alive through the pause but holds the service only weakly.
		// Returning false makes it a single send.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak, Run](float)
			{
				if (const TSharedPtr<FZizevaSyncService> Service = Weak.Pin())
				{
					Service->SendUnlink(Run);
				}
				return false;
			}),
			UnlinkAgainSeconds);
		return;
	}
	EndUnlinkOpen(Run);
}

void FZizevaSyncService::CompleteUnlink(const FUnlinkRun& Run)
{
	// The focus has moved since the unlink began, so the current link and its pending edits are
	// not this run's to drop. Only edits that ForgetLink may have parked for the unlinked sequence
	// are removed.
	if (Run.Generation != LinkGeneration)
	{
		if (!Run.SequenceGuid.IsEmpty())
		{
			Parked.Remove(Run.SequenceGuid);
		}
		SavePending();
		Answer(Run.OnDone, true, FString());
		return;
	}
	DropLinkLocally(SequenceUnlinked);
	Answer(Run.OnDone, true, FString());
}

// Ends a run without a confirmed unlink, in one of three ways: a plain failure if no send can have
// landed, one more link state read if one still may, or an unconfirmed error. The local link stays
// in the first and the last.
void FZizevaSyncService::EndUnlinkOpen(const TSharedRef<FUnlinkRun>& Run)
{
	const bool bCurrent = Run->Generation == LinkGeneration;
	if (!Run->bMayHaveLanded)
	{
		// Nothing of the unlink was carried out: each send found the service too busy, or never reached it, or none had
		// by the time none could land any more.
		FailLinkCall(Run->LastError, bCurrent, Run->OnDone);
		return;
	}
	if (Run->LandsBySeconds > 0.0 && !Run->bSettling && CanCallApi())
	{
		// An unlink call may still be carried out after the run's time: the link state once none can land says.
		Run->bSettling = true;
		UE_LOG(LogZizevaSync, Log, TEXT("unlink of %s not settled within its time; asking its link state again in %.0f s, once no unlink of it can land"),
			*Run->SequenceGuid, FMath::Max(0.0, Run->LandsBySeconds - FPlatformTime::Seconds()));
		// The read waits until no send can land any more. It passes 0.0 to get the default
		// deadline, since the run's own time may be used up by then.
		ReadLinkStateAt(Run->ProjectId, Run->SequenceGuid, Run->LandsBySeconds,
			[Run](FZizevaSyncService& Service, const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& LinkState)
			{
				Service.OnUnlinkLinkState(LinkState, Run);
			},
			0.0, Run->AsSignIn);
		return;
	}
	const FString Text = ZizevaErrors::DisplayText(Run->LastError);
	UE_LOG(LogZizevaSync, Warning, TEXT("unlink of %s not confirmed by the service (%s); the link stays"), *Run->SequenceGuid, *Text);
	if (bCurrent)
	{
		// The state gets its own code here instead of the error's stable code, which is why this
		// ending does not go through FailLinkCall. The caller still gets the same text and
		// transport flags.
		SetState(EZizevaSyncState::Error, Text, UnlinkUnconfirmedCode);
	}
	Answer(Run->OnDone, false, Text, IsUnreachable(Run->LastError), IsBusy(Run->LastError), FConnectAnswers::IsFrontsPage(Run->LastError));
}
