// The editor module's handlers of session, sync, lease, realtime and preference events, and the lease request
// prompt. Each runs on the game thread and stops when the services holder is gone.
#include "ZizevaEditorModule.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Containers/Ticker.h"
#include "ISequencer.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaTrack.h"
#include "UObject/SoftObjectPath.h"
#include "ZizevaApi.h"
#include "ZizevaEditorPreferences.h"
#include "Send/ZizevaSend.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaNotifications.h"
#include "ZizevaOwed.h"
#include "ZizevaRealtime.h"
#include "ZizevaSceneMirror.h"
#include "Link/ZizevaSequenceIndex.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

#define LOCTEXT_NAMESPACE "ZizevaEditor"

namespace
{
	constexpr float RealtimeDownNoticeSeconds = 10.0f;
	/** The grant time of a request that names none: a minute from now. */
	constexpr int64 DefaultGrantTicks = 60 * ETimespan::TicksPerSecond;

	bool IsLinked(const FZizevaEditorServices& Services)
	{
		return Services.Link.IsValid() && Services.Link->IsLinked();
	}
}

// ---------------------------------------------------------------------------------------------------------
// Session
// ---------------------------------------------------------------------------------------------------------

void FZizevaEditorModule::HandleSignedIn(const FString& AccessToken, const FString& RefreshToken)
{
	if (!Services)
	{
		return;
	}
	// A new token of the sign-in announced already (a refresh, or a new exchange of its key after the service refused a
	// token) changes nothing the service holds of it: what was refused goes again with the new token on its own, and
	// announcing the host session, the lease and the link again for each would send the service a round of calls for every
	// refused one. Its user is asked for again only while not known (an answer to the old token is not taken). Tokens set
	// from outside (a sign-in) announce.
	const TSharedPtr<FZizevaSignIn> SignIn = !AccessToken.IsEmpty() && Services->Api ? TSharedPtr<FZizevaSignIn>(Services->CurrentSignIn()) : nullptr;
	const bool bRenewal = Services->Session && Services->Session->IsRenewingTokens() && AnnouncedSignIn.Pin() == SignIn;
	const bool bNewSignIn = SignIn.IsValid() && !bRenewal;
	if (bNewSignIn || Services->UserId.IsEmpty())
	{
		FetchMe();
	}
	if (bNewSignIn)
	{
		AnnouncedSignIn = SignIn;
		UpdateHostSession();
		if (Services->Lease)
		{
			Services->Lease->ClaimNow();
		}
		if (Services->Sync && IsLinked(*Services))
		{
			Services->Sync->Reconcile(nullptr);
		}
	}
	// Sign-out raises this event too, with empty tokens.
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::FetchMe()
{
	if (!Services || !Services->Api || !Services->Session || !Services->Session->HasTokens())
	{
		return;
	}
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	const FString AskedWith = Services->Session->GetAccessToken();
	Services->Api->Users()->GetMe(FZizevaUsersV1GetMeRequest(), [WeakServices, AskedWith](const TProtoResult<FZizevaUsersV1GetMeResponse>& Result)
		{
			const TSharedPtr<FZizevaEditorServices> Holder = WeakServices.Pin();
			if (!Holder || !Result.bOk)
			{
				return;
			}
			// The user of the sign-in it was asked with: after a sign-out or another sign-in it is not the session's. A new
			// token of the same sign-in asks again.
			if (!Holder->Session || !Holder->Session->GetAccessToken().Equals(AskedWith, ESearchCase::CaseSensitive))
			{
				return;
			}
			const bool bFirstKnown = Holder->UserId.IsEmpty();
			Holder->UserName = Result.Value().User.Name;
			Holder->UserId = Result.Value().User.Id;
			if (bFirstKnown && !Holder->UserId.IsEmpty() && Holder->Announces)
			{
				// What this sign-in announced before its user was known is that user's.
				Holder->Announces->Rename(FZizevaEditorServices::HostSessionAnnounce(FString()), FZizevaEditorServices::HostSessionAnnounce(Holder->UserId));
				// On every project it was announced on, the link may have left one since.
				for (const FString& ProjectId : Holder->PresenceProjects)
				{
					Holder->Announces->Rename(FZizevaEditorServices::PresenceAnnounce(FString(), ProjectId), FZizevaEditorServices::PresenceAnnounce(Holder->UserId, ProjectId));
				}
			}
			if (Holder->Lease)
			{
				Holder->Lease->SetUserId(Holder->UserId);
			}
			if (Holder->Api)
			{
				// What this sign-in owes is its user's, and what that user owes from before goes now.
				Holder->Api->GetOwed()->NameUser(Holder->UserId);
			}
			Holder->OnChanged.Broadcast();
		});
}

void FZizevaEditorModule::HandleSignedOut()
{
	if (!Services)
	{
		return;
	}
	if (Services->Realtime)
	{
		Services->Realtime->Unsubscribe();
		Services->Realtime->UnsubscribeUser();
		Services->Realtime->Disconnect();
	}
	if (Services->SceneMirror)
	{
		Services->SceneMirror->Clear();
	}
	// A sign-in that ended without a sign-out (expired, or of another environment) leaves no token to go on with.
	Services->EndSignIn(FString());
	if (Services->Send)
	{
		Services->Send->EndPeekSignIn();
	}
	Services->AlsoOpenBy.Empty();
	Services->UserName.Empty();
	Services->UserId.Empty();
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::HandlePreferencesChanged(UObject* Object, FPropertyChangedEvent& Event)
{
	// The environment's key is kept as the preferences have it, for the calls made once they are gone.
	FZizevaSession::CurrentEnvironmentKey();
	if (!Services || !Services->Api)
	{
		return;
	}
	if (Services->Send && Services->Link)
	{
		Services->Send->SetPeekEnabled(IsLinked(*Services) && UZizevaEditorPreferences::Get()->bShareViewportPeek);
	}
	const FString Address = UZizevaEditorPreferences::ResolvedApiBaseUrl();
	if (Address.Equals(Services->Api->GetBaseUrl(), ESearchCase::IgnoreCase))
	{
		return;
	}
	Services->Api->Rebase(Address);
	if (Services->Realtime)
	{
		Services->Realtime->Rebase(FZizevaApi::RealtimeUrlFor(Services->Api->GetBaseUrl()));
	}
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::SubscribeRealtime()
{
	if (!Services || !Services->Send)
	{
		return;
	}
	ArmLeaseRetarget();
	FString ProjectId;
	if (Services->Session && Services->Session->HasTokens())
	{
		if (!Services->UserId.IsEmpty() && Services->Realtime)
		{
			Services->Realtime->SubscribeUser(Services->UserId);
		}
		ProjectId = Services->Send->ResolveProjectId();
	}
	if (!ProjectId.IsEmpty() && Services->Realtime)
	{
		Services->Realtime->SubscribeProject(ProjectId);
	}
	if (!ProjectId.Equals(LastRealtimeProjectId, ESearchCase::IgnoreCase))
	{
		LastRealtimeProjectId = ProjectId;
		Services->Send->ResetForProject();
	}
}

// ---------------------------------------------------------------------------------------------------------
// Sync service
// ---------------------------------------------------------------------------------------------------------

void FZizevaEditorModule::HandleLinkState(const FZizevaUnrealV1GetLinkStateResponse& Response)
{
	if (!Services)
	{
		return;
	}
	FZizevaUnrealV1GetLinkStateResponse Owned = Response;
	if (Services->Link)
	{
		const FZizevaLink& Link = *Services->Link;
		Owned.Scenes.RemoveAll([&Link](const FZizevaProjectsV1Scene& Scene) { return !Link.OwnsScene(Scene.SequenceId); });
	}
	if (Services->SceneMirror)
	{
		Services->SceneMirror->ResetFromLinkState(Owned);
	}
	Services->Scenes = MoveTemp(Owned.Scenes);
	if (IsLinked(*Services))
	{
		UpdatePresence();
	}
	if (Services->Send)
	{
		Services->Send->FetchDocuments();
		Services->Send->SetPeekEnabled(IsLinked(*Services) && UZizevaEditorPreferences::Get()->bShareViewportPeek);
		if (!IsLinked(*Services))
		{
			Services->Send->ResetTarget();
		}
	}
	MaybeShowPeekOffer();
	FetchProject();
	ArmLeaseRetarget();
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::FetchProject()
{
	if (!Services || !Services->Api || !IsLinked(*Services))
	{
		return;
	}
	const FString ProjectId = Services->Link->GetProjectId();
	if (!Services->ProjectName.IsEmpty() && Services->ProjectNameId.Equals(ProjectId, ESearchCase::IgnoreCase))
	{
		return;
	}
	FZizevaProjectsV1GetProjectRequest Request;
	Request.ProjectId = ProjectId;
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	Services->Api->Projects()->GetProject(Request, [WeakServices, ProjectId](const TProtoResult<FZizevaProjectsV1GetProjectResponse>& Result)
		{
			const TSharedPtr<FZizevaEditorServices> Holder = WeakServices.Pin();
			// A reply for a project the link has moved away from is dropped.
			if (!Holder || !Result.bOk || !Holder->Link || !Holder->Link->GetProjectId().Equals(ProjectId, ESearchCase::IgnoreCase))
			{
				return;
			}
			Holder->ProjectName = Result.Value().Project.Name;
			Holder->ProjectNameId = ProjectId;
			UMovieSceneZizevaTrack* Track = ZizevaLinkFlow::GetFocusedZizevaTrack(Holder);
			if (Track && Track->GetProjectId().Equals(ProjectId, ESearchCase::IgnoreCase))
			{
				ZizevaSequenceIndex::MirrorLink(Track, FString(), Holder->ProjectName);
			}
			Holder->OnChanged.Broadcast();
		});
}

void FZizevaEditorModule::HandleScenesRefined(const TArray<FGuid>& MarkerIds)
{
	if (!Services || !IsLinked(*Services))
	{
		return;
	}
	FText Text;
	if (MarkerIds.Num() == 1)
	{
		const FString SceneId = Services->Link->SceneIdForMarker(MarkerIds[0]);
		const FZizevaMirrorScene* Scene = Services->SceneMirror ? Services->SceneMirror->FindScene(SceneId) : nullptr;
		Text = Scene && !Scene->Name.IsEmpty()
			? FText::Format(LOCTEXT("SceneRefined", "{0} refined in Zizeva"), FText::FromString(Scene->Name))
			: LOCTEXT("OneSceneRefined", "A scene was refined in Zizeva");
	}
	else
	{
		Text = FText::Format(LOCTEXT("ScenesRefined", "{0} scenes refined in Zizeva"), FText::AsNumber(MarkerIds.Num()));
	}
	ZizevaNotifications::ShowSuccessWithLink(Text, Services->Link->GetProjectId(), FString(), FString());
}

void FZizevaEditorModule::HandleSyncState(EZizevaSyncState State, const FString& Message, const FString& Code)
{
	if (!Services)
	{
		return;
	}
	if (State == EZizevaSyncState::Idle || State == EZizevaSyncState::Warning)
	{
		Services->LastSyncFinished = FDateTime::Now();
	}
	else if (State == EZizevaSyncState::Error && !Code.Equals(TEXT("SEQUENCE_HELD"), ESearchCase::IgnoreCase))
	{
		// A held sequence is shown by the lease instead.
		ZizevaNotifications::ShowSyncFailed(Code, Message, Services->ProjectName);
	}
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::HandleSequenceLevel(const FString& SequenceGuid, const FString& Level)
{
	if (!Services)
	{
		return;
	}
	UMovieSceneZizevaTrack* Track = ZizevaLinkFlow::GetFocusedZizevaTrack(Services);
	if (!Track || !Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens).Equals(SequenceGuid, ESearchCase::IgnoreCase))
	{
		return;
	}
	ZizevaSequenceIndex::MirrorLink(Track, Level, FString());
}

void FZizevaEditorModule::HandleGenerationAdvanced(uint32 Generation)
{
	if (!Services)
	{
		return;
	}
	ArmLeaseRetarget();
	// The stills asked for under an older generation are no longer wanted.
	CancelCaptureJobs(Services, *CaptureJobs, Generation);
}

// ---------------------------------------------------------------------------------------------------------
// Lease target
// ---------------------------------------------------------------------------------------------------------

void FZizevaEditorModule::ArmLeaseRetarget()
{
	if (LeaseRetargetTicker.IsValid())
	{
		return;
	}
	LeaseRetargetTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateRaw(this, &FZizevaEditorModule::RetargetLease), 0.0f);
}

bool FZizevaEditorModule::RetargetLease(float DeltaTime)
{
	LeaseRetargetTicker.Reset();
	if (!Services || !Services->Lease)
	{
		return false;
	}
	const FZizevaLeaseTarget Target = BuildLeaseTarget();
	// The service must know this editor's host session before it hands it another sequence.
	if (Target.IsSet() && Target.bServerPathKnown && !Target.IsSameSequence(Services->Lease->GetTarget()))
	{
		UpdateHostSession();
	}
	Services->Lease->SetTarget(Target);
	return false;
}

UMovieSceneSequence* FZizevaEditorModule::FocusedSequence() const
{
	const TSharedPtr<ISequencer> Sequencer = Services ? Services->Sequencer.Pin() : nullptr;
	return Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
}

FZizevaLeaseTarget FZizevaEditorModule::BuildLeaseTarget() const
{
	FZizevaLeaseTarget Target;
	if (!Services || !Services->Session || !Services->Session->HasTokens() || !IsLinked(*Services) || Services->Link->IsStoryboard())
	{
		return Target;
	}
	const FZizevaLink& Link = *Services->Link;
	const UMovieSceneZizevaTrack* Track = ZizevaLinkFlow::GetFocusedZizevaTrack(Services);
	const UMovieSceneSequence* Sequence = FocusedSequence();
	if (!Track || !Sequence || !Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens).Equals(Link.GetSequenceGuid(), ESearchCase::IgnoreCase))
	{
		return Target;
	}
	Target.ProjectId = Link.GetProjectId();
	Target.SequenceGuid = Link.GetSequenceGuid();
	Target.SequencePath = Sequence->GetPathName();
	Target.SequenceName = Sequence->GetName();
	Target.bServerPathKnown = Link.IsServerPathKnown();
	if (Target.bServerPathKnown
		&& ZizevaSequenceIndex::DetectCopy(Target.SequencePath, Link.GetSequencePath(), Target.SequenceGuid) == EZizevaCopyCheck::Copy)
	{
		Target.bIsCopy = true;
		Target.LinkedName = FSoftObjectPath(Link.GetSequencePath()).GetAssetName();
	}
	return Target;
}

// ---------------------------------------------------------------------------------------------------------
// Lease request prompt
// ---------------------------------------------------------------------------------------------------------

void FZizevaEditorModule::ShowLeaseRequestToast()
{
	if (!Services || !Services->Lease)
	{
		return;
	}
	const FZizevaSequenceLease& Lease = *Services->Lease;
	const FZizevaLeaseRequest* Request = Lease.IncomingRequest();
	const FString Key = Request
		? FString::Printf(TEXT("%s|%s|%lld"), *Lease.GetTarget().SequenceGuid, *Request->SessionId, Request->RequestedAt.GetTicks())
		: FString();
	// The toast on screen, or its absence, already matches the request: the countdown is not restarted.
	if (Key.Equals(LeaseRequestKey, ESearchCase::IgnoreCase))
	{
		return;
	}
	DismissPrompt(LeaseRequestNotification);
	LeaseRequestNotification.Reset();
	LeaseRequestKey = Key;
	if (!Request)
	{
		return;
	}
	const FText Requester = Request->Name.IsEmpty() ? LOCTEXT("LeaseSomeone", "Someone") : FText::FromString(Request->Name);
	const FText SequenceName = FText::FromString(Lease.GetTarget().SequenceName);
	const FDateTime Now = FDateTime::UtcNow();
	// The grant is the service's time: on the editor's clock as the lease reads the service's.
	const int64 GrantTicks = Request->GrantAt.GetTicks() > 0 ? Lease.ToEditorClock(Request->GrantAt).GetTicks() : Now.GetTicks() + DefaultGrantTicks;
	const float SecondsLeft = float(double(GrantTicks - Now.GetTicks()) / double(ETimespan::TicksPerSecond));
	const FText Title = FText::Format(LOCTEXT("LeaseRequestToast", "{0} wants to edit {1}"), Requester, SequenceName);
	const TAttribute<FText> SubText = TAttribute<FText>::CreateLambda([GrantTicks]() { return LeaseCountdownText(GrantTicks); });

	const TWeakPtr<FZizevaSequenceLease> WeakLease = Services->Lease;
	const auto Answer = [WeakLease](bool bHandOver)
	{
		if (const TSharedPtr<FZizevaSequenceLease> Pinned = WeakLease.Pin())
		{
			Pinned->Answer(bHandOver);
		}
	};
	LeaseRequestNotification = ZizevaNotifications::ShowLeasePrompt(Title, SubText, SecondsLeft,
		FSimpleDelegate::CreateLambda([Answer]() { Answer(false); }),
		FSimpleDelegate::CreateLambda([Answer]() { Answer(true); }));
}

FText FZizevaEditorModule::LeaseCountdownText(int64 GrantTicks)
{
	const int64 Left = GrantTicks - FDateTime::UtcNow().GetTicks();
	const int64 Seconds = Left <= 0 ? 0 : (Left + ETimespan::TicksPerSecond - 1) / ETimespan::TicksPerSecond;
	return FText::Format(LOCTEXT("LeaseRequestCountdown", "Hands over in {0} s"), FText::AsNumber(Seconds));
}

// ---------------------------------------------------------------------------------------------------------
// Realtime
// ---------------------------------------------------------------------------------------------------------

void FZizevaEditorModule::HandlePresenceEvent(const FZizevaPresenceEvent& Event)
{
	if (!Services)
	{
		return;
	}
	if (!Event.Host.IsEmpty())
	{
		// Another editor's presence: only Unreal editors other than this one count.
		if (!Event.Host.Equals(TEXT("unreal"), ESearchCase::IgnoreCase) || Event.SessionId.Equals(Services->SessionId, ESearchCase::IgnoreCase))
		{
			return;
		}
		if (Event.SessionId.IsEmpty() && Services->Link && Event.SequencePath.Equals(Services->Link->GetSequencePath(), ESearchCase::IgnoreCase))
		{
			return;
		}
		Services->AlsoOpenBy = Event.bAway ? FString() : Event.Name;
		Services->OnChanged.Broadcast();
		return;
	}
	// A web-app presence: only the signed-in user's own browser steers where sends go.
	if (!Services->Send || Services->UserId.IsEmpty() || !Event.UserId.Equals(Services->UserId, ESearchCase::IgnoreCase))
	{
		return;
	}
	if (!Event.Type.Equals(TEXT("presence:left"), ESearchCase::IgnoreCase) && !Event.Surface.IsEmpty())
	{
		Services->Send->SetRemoteView(Event.Surface, Event.SceneId, Event.Field, Event.bAway, Event.bHasView, Event.View);
	}
	else
	{
		Services->Send->ResetTarget();
	}
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::HandleSceneEvent(const FZizevaSceneEvent& Event)
{
	if (!Services || !IsLinked(*Services))
	{
		return;
	}
	FZizevaLink& Link = *Services->Link;
	if (Event.Type.Equals(TEXT("scene:patched"), ESearchCase::IgnoreCase))
	{
		if (!Link.OwnsScene(FZizevaLink::SceneSequenceIdOf(Event.Fields)))
		{
			return;
		}
		const bool bChanged = Services->SceneMirror && Services->SceneMirror->ApplyScenePatch(Event.SceneId, Event.Fields);
		if ((bChanged || FZizevaLink::PatchMayChangeRefined(Event.Fields)) && Services->Sync)
		{
			Services->Sync->RequestLinkStateRefresh();
		}
	}
	else if (Event.Type.Equals(TEXT("scene:created"), ESearchCase::IgnoreCase))
	{
		if (!Link.OwnsScene(FZizevaLink::SceneSequenceIdOf(Event.Scene)))
		{
			return;
		}
		if (Services->SceneMirror && Services->SceneMirror->ApplySceneJson(Event.Scene) && Services->Sync)
		{
			Services->Sync->RequestLinkStateRefresh();
		}
	}
	else if (Event.Type.Equals(TEXT("scene:deleted"), ESearchCase::IgnoreCase))
	{
		if (Services->SceneMirror)
		{
			Services->SceneMirror->RemoveScene(Event.SceneId);
		}
		Link.ForgetScene(Event.SceneId);
	}
	if (Services->RefreshOrphans && !Event.SceneId.IsEmpty())
	{
		Services->RefreshOrphans(Event.SceneId);
	}
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::HandleRealtimeConnectionChanged(bool bConnected)
{
	if (!Services)
	{
		return;
	}
	if (bConnected)
	{
		CancelRealtimeDownNotice();
		// Catch up on what changed while the channel was down.
		if (bRealtimeWasDown && Services->Sync && IsLinked(*Services))
		{
			Services->Sync->Reconcile(nullptr);
		}
		bRealtimeWasDown = false;
	}
	else
	{
		bRealtimeWasDown = true;
		ArmRealtimeDownNotice();
	}
	SendPresenceIfChanged();
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::ArmRealtimeDownNotice()
{
	if (RealtimeDownTicker.IsValid())
	{
		return;
	}
	RealtimeDownTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateRaw(this, &FZizevaEditorModule::ShowRealtimeOfflineNotice), RealtimeDownNoticeSeconds);
}

void FZizevaEditorModule::CancelRealtimeDownNotice()
{
	RemoveTicker(RealtimeDownTicker);
}

bool FZizevaEditorModule::ShowRealtimeOfflineNotice(float DeltaTime)
{
	RealtimeDownTicker.Reset();
	if (Services && Services->Realtime && !Services->Realtime->IsConnected() && IsLinked(*Services))
	{
		ZizevaNotifications::ShowWarning(LOCTEXT("RealtimeOffline", "Zizeva realtime is down. Changes from the web arrive when it reconnects."));
	}
	return false;
}

// ---------------------------------------------------------------------------------------------------------
// Viewport peek offer
// ---------------------------------------------------------------------------------------------------------

void FZizevaEditorModule::MaybeShowPeekOffer()
{
	const UZizevaEditorPreferences* Prefs = UZizevaEditorPreferences::Get();
	if (!Services || !IsLinked(*Services) || Prefs->bShareViewportPeek || Prefs->bViewportPeekOfferAnswered || PeekOfferNotification.IsValid())
	{
		return;
	}
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	PeekOfferNotification = ZizevaNotifications::ShowPeekOffer(
		FSimpleDelegate::CreateLambda([WeakServices]() { AnswerPeekOffer(WeakServices, true); }),
		FSimpleDelegate::CreateLambda([WeakServices]() { AnswerPeekOffer(WeakServices, false); }));
}

void FZizevaEditorModule::AnswerPeekOffer(TWeakPtr<FZizevaEditorServices> WeakServices, bool bAccept)
{
	UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
	Prefs->bViewportPeekOfferAnswered = true;
	Prefs->bShareViewportPeek = Prefs->bShareViewportPeek || bAccept;
	Prefs->SaveConfig();
	const TSharedPtr<FZizevaEditorServices> Holder = WeakServices.Pin();
	if (bAccept && Holder && Holder->Send && Holder->Link)
	{
		Holder->Send->SetPeekEnabled(Holder->Link->IsLinked() && Prefs->bShareViewportPeek);
	}
}

#undef LOCTEXT_NAMESPACE
