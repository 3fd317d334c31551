// The editor's two records on the service: its host session (which editor runs, on which project, engine,
// plugin and level) and the user's presence on the linked project (playhead, marker, level, sync progress).
// A 20 s heartbeat sends both; a 1 s ticker sends either as soon as what it reports changed. The presence on a
// project ends when the link leaves it; every one the user still has ends at the sign-out and at the exit. Each clear is
// owed to the service through the API holder's record of what the editor owes (FZizevaOwed), which sends it as its user.
#include "ZizevaEditorModule.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "ISequencer.h"
#include "Misc/App.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaSection.h"
#include "ZizevaApi.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaNotifications.h"
#include "ZizevaRealtime.h"
#include "Send/ZizevaSend.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

DEFINE_LOG_CATEGORY_STATIC(LogZizevaPresence, Log, All);

namespace
{
	/** Logs how one call of the clear of Key ended, saying only what is known (an update it goes after may still land
	 *  after it; no update of it may have reached the service). */
	void LogClear(const FConnectAnnounceCalls& Announces, const FString& Key, const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered,
		const TCHAR* What)
	{
		const FString Line = Announces.DescribeWithdrawal(Key, Call, bOk, Error, bAnswered, What, TEXT("clear"), TEXT("cleared"), TEXT("an update"));
		// As the exit's own line on what went unanswered: the sign-off's outcome, not a fault of the editor's.
		UE_LOG(LogZizevaPresence, Log, TEXT("%s"), *Line);
	}

	/**
	 * Owes the clear Request of User's Key (What names it in the log) to the record of what the editor owes the service: it
	 * is the last word on Key, goes after the updates of it still on their way, rides out a busy service, goes once more when
	 * an update sent before it can no longer land, and goes as User whatever sign-in the session has meanwhile; it no longer
	 * matters once Key was announced again (the same user's new sign-in) or no update of it reached the service.
	 */
	void OweClear(const TSharedRef<FZizevaEditorServices>& Services, EZizevaOwedCall Call, const FString& User, const FString& Key, const TCHAR* What, const FString& Request)
	{
		if (!Services->Api || !Services->Announces)
		{
			return;
		}
		FZizevaOwedWord Word;
		Word.Call = Call;
		Word.Thing = Key;
		Word.UserId = User;
		Word.Request = Request;
		Word.What = What;
		// The record of the announces outlives the editor's services as long as a clear is owed: it is what orders the clear
		// after them, and what says whether it still matters.
		const TSharedRef<FConnectAnnounceCalls> Announces = Services->Announces.ToSharedRef();
		FZizevaOwedHooks Hooks;
		Hooks.BeforeStart = [Announces, Key](const TSharedRef<FConnectCallCore>& Clear) { Announces->Withdraw(Key, Clear); };
		Hooks.StillMatters = [Announces, Key]() { return Announces->MayHaveSet(Key) && !Announces->IsAnnounced(Key); };
		Hooks.Said = [Announces, Key, What](const FConnectCallCore& Clear, bool bOk, const FZizevaProtoError& Error, bool bAnswered)
		{
			LogClear(*Announces, Key, Clear, bOk, Error, bAnswered, What);
		};
		Services->Api->GetOwed()->Owe(MoveTemp(Word), Services->CurrentSignIn(), MoveTemp(Hooks));
	}
}

FString FZizevaEditorServices::HostSessionAnnounce(const FString& InUserId)
{
	return FString::Printf(TEXT("host session of %s"), *InUserId);
}

FString FZizevaEditorServices::PresenceAnnounce(const FString& InUserId, const FString& ProjectId)
{
	return FString::Printf(TEXT("presence on %s of %s"), *ProjectId, *InUserId);
}

FZizevaPresenceState FZizevaEditorModule::CollectPresenceState() const
{
	FZizevaPresenceState State;
	if (Services)
	{
		const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin();
		if (Sequencer.IsValid() && Sequencer->GetFocusedMovieSceneSequence() != nullptr)
		{
			State.Frame = Sequencer->GetLocalTime().Time.GetFrame().Value;
			if (const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequencer(Sequencer.Get()))
			{
				if (const UMovieSceneZizevaSection* Section = Editor->MarkerSectionAt(int32(State.Frame)))
				{
					State.MarkerId = Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
				}
			}
		}
	}
	State.Level = ZizevaSend::GetLevelName();
	if (Services && Services->Send)
	{
		State.Camera = ZizevaSend::ViewportCameraLabel();
		State.PeekUrl = Services->Send->GetPeekUrl();
	}
	if (Services && Services->Sync)
	{
		State.Progress = Services->Sync->GetProgress();
	}
	if (State.Progress.Phase.IsEmpty() && Services && Services->Realtime && !Services->Realtime->IsConnected())
	{
		State.Progress.Phase = TEXT("disconnected");
	}
	return State;
}

FString FZizevaEditorModule::MakeProgressKey(const FZizevaPresenceState& State)
{
	return FString::Printf(TEXT("%lld|%s|%s|%s|%s|%s|%d|%d|%s|%d|%d"), State.Frame, *State.MarkerId, *State.Level, *State.Camera, *State.PeekUrl,
		*State.Progress.Phase, State.Progress.Done, State.Progress.Total, *State.Progress.Item, State.Progress.Figure, State.Progress.Queued.Num());
}

FString FZizevaEditorModule::MakeProgressKey() const
{
	return MakeProgressKey(CollectPresenceState());
}

void FZizevaEditorModule::UpdateHostSession()
{
	if (!Services || !Services->Api || !Services->IsSignedIn())
	{
		return;
	}
	FZizevaHostsV1UpdateHostSessionRequest Request;
	Request.Host = FZizevaEditorServices::HostName;
	Request.SessionId = Services->SessionId;
	Request.HostProject = FApp::GetProjectName();
	Request.EngineVersion = FZizevaSyncService::EngineVersion();
	Request.PluginVersion = FZizevaSyncService::PluginVersion();
	Request.Level = ZizevaSend::GetLevelName();
	LastHostLevel = Request.Level;
	const TWeakPtr<TSet<FString>> WeakShown = ShownUpdateNotices;
	const auto Call = Services->Api->Hosts()->UpdateHostSession(Request);
	Call->OnComplete.AddLambda([WeakShown](const TProtoResult<FZizevaHostsV1UpdateHostSessionResponse>& Result)
		{
			const TSharedPtr<TSet<FString>> Shown = WeakShown.Pin();
			if (Shown.IsValid() && Result.bOk)
			{
				const FZizevaHostsV1UpdateHostSessionResponse& Reply = Result.Value();
				ZizevaNotifications::ShowUpdateNotice(Reply.LatestPluginVersion, Reply.UpdateRequired, Reply.UpdateUrl, *Shown);
			}
		});
	Services->Announces->Announce(FZizevaEditorServices::HostSessionAnnounce(Services->UserId), Call, true);
	Call->Start();
}

void FZizevaEditorModule::ClearHostSession()
{
	if (!Services || !Services->Api || !Services->IsSignedIn())
	{
		return;
	}
	FZizevaHostsV1ClearHostSessionRequest Request;
	Request.Host = FZizevaEditorServices::HostName;
	Request.SessionId = Services->SessionId;
	// The clear is the user's last word: an announce still on its way is answered first, one not sent yet never goes.
	const FString User = Services->UserId;
	OweClear(Services.ToSharedRef(), EZizevaOwedCall::ClearHostSession, User, FZizevaEditorServices::HostSessionAnnounce(User), TEXT("host session"), Request.ToJson());
}

void FZizevaEditorModule::UpdatePresence()
{
	if (!Services || !Services->Api || !Services->Link || !Services->Link->IsLinked() || !Services->IsSignedIn())
	{
		return;
	}
	const FZizevaPresenceState State = CollectPresenceState();
	LastPresenceKey = MakeProgressKey();
	const FZizevaLink& Link = *Services->Link;

	FZizevaProjectsV1UpdatePresenceRequest Request;
	Request.ProjectId = Link.GetProjectId();
	Request.Surface = FZizevaEditorServices::HostName;
	Request.Away = false;
	Request.Host = FZizevaEditorServices::HostName;
	Request.SequencePath = Link.GetSequencePath();
	Request.SessionId = Services->SessionId;
	Request.Frame = State.Frame;
	Request.MarkerId = State.MarkerId;
	Request.Level = State.Level;
	Request.Camera = State.Camera;
	Request.PeekUrl = State.PeekUrl;
	Request.SyncState = State.Progress.Phase;
	Request.SyncDone = State.Progress.Done;
	Request.SyncTotal = State.Progress.Total;
	Request.SyncMarkerId = State.Progress.Item;
	Request.SyncPercent = State.Progress.Figure;
	Request.SyncQueue = State.Progress.Queued;
	// A copy of the linked sequence must not speak for it.
	const bool bCopy = Services->Lease.IsValid() && Services->Lease->GetState() == EZizevaLeaseState::Copy;
	Request.SequenceGuid = bCopy ? FString() : Link.GetSequenceGuid();
	// The presence it leaves ends there first.
	ClearPresenceAwayFromLink();
	Services->PresenceProjects.Add(Request.ProjectId);
	const auto Call = Services->Api->Presence()->UpdatePresence(Request);
	Services->Announces->Announce(FZizevaEditorServices::PresenceAnnounce(Services->UserId, Request.ProjectId), Call, true);
	Call->Start();
}

void FZizevaEditorModule::ClearPresenceOn(const FString& ProjectId)
{
	// Signed out, the sign-out's own clears were the last word there is: no sign-in is left to clear with.
	if (!Services || !Services->Api || !Services->Announces || !Services->IsSignedIn())
	{
		return;
	}
	const FString User = Services->UserId;
	const FString Key = FZizevaEditorServices::PresenceAnnounce(User, ProjectId);
	if (!Services->Announces->IsAnnounced(Key))
	{
		return;
	}
	FZizevaProjectsV1ClearPresenceRequest Request;
	Request.ProjectId = ProjectId;
	Request.SessionId = Services->SessionId;
	OweClear(Services.ToSharedRef(), EZizevaOwedCall::ClearPresence, User, Key, TEXT("presence"), Request.ToJson());
}

void FZizevaEditorModule::ClearPresence()
{
	if (!Services)
	{
		return;
	}
	for (const FString& ProjectId : Services->PresenceProjects)
	{
		ClearPresenceOn(ProjectId);
	}
}

void FZizevaEditorModule::ClearPresenceAwayFromLink()
{
	if (!Services)
	{
		return;
	}
	const FString Linked = Services->Link && Services->Link->IsLinked() ? Services->Link->GetProjectId() : FString();
	for (const FString& ProjectId : Services->PresenceProjects)
	{
		if (!ProjectId.Equals(Linked, ESearchCase::IgnoreCase))
		{
			ClearPresenceOn(ProjectId);
		}
	}
}

void FZizevaEditorModule::SendPresenceIfChanged()
{
	if (!MakeProgressKey().Equals(LastPresenceKey, ESearchCase::IgnoreCase))
	{
		UpdatePresence();
	}
}

void FZizevaEditorModule::SendHeartbeat()
{
	UpdatePresence();
	UpdateHostSession();
}

bool FZizevaEditorModule::TickHeartbeat(float DeltaTime)
{
	SendHeartbeat();
	return true;
}

bool FZizevaEditorModule::TickHostSession(float DeltaTime)
{
	// An unlink, a link to another project or a switch to another sequence ends the presence on the project it left.
	ClearPresenceAwayFromLink();
	SendPresenceIfChanged();
	if (!ZizevaSend::GetLevelName().Equals(LastHostLevel, ESearchCase::IgnoreCase))
	{
		UpdateHostSession();
	}
	return true;
}
