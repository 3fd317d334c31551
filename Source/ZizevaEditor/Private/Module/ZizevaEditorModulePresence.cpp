// The editor's two records on the service: its host session (which editor runs, on which project, engine,
// plugin and level) and the user's presence on the linked project (playhead, marker, level, sync progress).
// A 20 s heartbeat sends both; a 1 s ticker sends either as soon as what it reports changed.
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
	/** Logs how the clear of Key ended, saying only what is known (an update it goes after may still land after it;
	 *  no update of it may have reached the service). */
	template <typename CallType, typename ResultType>
	void LogClear(const TWeakPtr<FConnectAnnounceCalls>& WeakAnnounces, const FString& Key, const TWeakPtr<CallType>& WeakCall, const ResultType& Result, const TCHAR* What)
	{
		const TSharedPtr<FConnectAnnounceCalls> Announces = WeakAnnounces.Pin();
		const TSharedPtr<CallType> Call = WeakCall.Pin();
		if (!Announces.IsValid() || !Call.IsValid())
		{
			return;
		}
		const FString Line = Announces->DescribeWithdrawal(Key, *Call, Result.bOk, Result.bOk ? FZizevaProtoError() : Result.Error(), Result.Headers.Entries.Num() > 0,
			What, TEXT("clear"), TEXT("cleared"), TEXT("an update"));
		// As the exit's own line on what went unanswered: the sign-off's outcome, not a fault of the editor's.
		UE_LOG(LogZizevaPresence, Log, TEXT("%s"), *Line);
	}

	/** Puts the sign-in a clear first went with on each of its attempts, in place of the session's own. */
	class FCarriedSignIn : public IConnectInterceptor
	{
	public:
		explicit FCarriedSignIn(const FString& InAccessToken)
			: AccessToken(InAccessToken)
		{
		}

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			if (Context.Headers)
			{
				for (auto It = Context.Headers->CreateIterator(); It; ++It)
				{
					if (It.Key().Equals(TEXT("Authorization"), ESearchCase::IgnoreCase))
					{
						It.RemoveCurrent();
					}
				}
				Context.Headers->Add(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *AccessToken));
			}
			Continue(TOptional<FZizevaProtoError>());
		}

	private:
		FString AccessToken;
	};

	/**
	 * When the clear Call that ended may have been undone by an update of its thing sent before it (FPlatformTime::Seconds),
	 * 0 when it cannot: the update had no answer of the service's and may be carried out after the clear, or the clear
	 * waited for it and never went. It goes again once that update can no longer land.
	 */
	double ClearAgainAt(const FConnectCallCore& Call, bool bOk)
	{
		if (Call.EndedHeldBehindEarlier())
		{
			// The update it waited for ended with its request on its way, just now at the latest.
			return FMath::Max(Call.MayBeUndoneUntilSeconds, FPlatformTime::Seconds() + FConnectCallCore::MayLandWithinSeconds);
		}
		return bOk && Call.bMayBeUndone ? FMath::Max(Call.MayBeUndoneUntilSeconds, FPlatformTime::Seconds()) : 0.0;
	}

	template <typename MakeType>
	void SendClear(const TSharedRef<FZizevaEditorServices>& Services, const FString& User, const FString& Key, const TCHAR* What, MakeType Make,
		FTSTicker::FDelegateHandle& Again, bool bAgain, const FString& Bearer);

	/** Waits Delay seconds, then sends the clear of User's Key once more (SendClear), unless something of Key was asked
	 *  since First; while the session is signed in and its user is not known yet, that is asked again a second later. */
	template <typename MakeType>
	void ClearAgainIn(const TWeakPtr<FZizevaEditorServices>& WeakServices, double Delay, const FString& User, const FString& Key, const TCHAR* What, MakeType Make,
		FTSTicker::FDelegateHandle& Again, const FString& SentWith, const TSharedRef<FConnectCallCore>& First)
	{
		FTSTicker::RemoveTicker(Again);
		Again = FTSTicker::GetCoreTicker().AddTicker(TEXT("ZizevaClearAgain"), float(Delay),
			[WeakServices, User, Key, What, Make, &Again, SentWith, First](float)
			{
				Again.Reset();
				const TSharedPtr<FZizevaEditorServices> Still = WeakServices.Pin();
				if (!Still.IsValid() || !Still->Announces.IsValid())
				{
					return false;
				}
				if (!User.IsEmpty() && Still->IsSignedIn() && Still->UserId.IsEmpty())
				{
					// A new sign-in whose user is not known yet: its announces are named once it is, and may be User's.
					ClearAgainIn(WeakServices, 1.0, User, Key, What, Make, Again, SentWith, First);
				}
				else if (Still->Announces->IsLastWord(Key, *First))
				{
					SendClear(Still.ToSharedRef(), User, Key, What, Make, Again, true, SentWith);
				}
				return false;
			});
	}

	/**
	 * Sends the clear that Make makes with the API as the last word on User's Key (What names it in the log). One that an
	 * update sent before it may undo goes once more (bAgain), once that update can no longer land, unless something of
	 * Key was asked since (the same user signed in again and announced it); unless the session is still signed in as User,
	 * that one carries the sign-in the first went with (Bearer), as after a sign-out or another user's sign-in: what it
	 * clears is User's. Again holds the wait for it; the module removes it at its exit.
	 */
	template <typename MakeType>
	void SendClear(const TSharedRef<FZizevaEditorServices>& Services, const FString& User, const FString& Key, const TCHAR* What, MakeType Make,
		FTSTicker::FDelegateHandle& Again, bool bAgain, const FString& Bearer)
	{
		if (!Services->Api || !Services->Announces)
		{
			return;
		}
		const bool bCarried = bAgain && !Services->IsSignedInAs(User);
		if (bCarried && Bearer.IsEmpty())
		{
			return;
		}
		const auto Call = Make(*Services->Api);
		if (bCarried)
		{
			// On the call itself, so that it goes while signed out (the session's interceptor stops every other call
			// then), and put back after the session's own, so that another user's sign-in does not take its place.
			Call->Headers.Add(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *Bearer));
			Call->Interceptors.Add(MakeShared<FCarriedSignIn>(Bearer));
		}
		const FString SentWith = bAgain ? FString() : (Services->Session.IsValid() ? Services->Session->GetAccessToken() : FString());
		const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
		Call->OnComplete.AddLambda([WeakServices, User, Key, What, Make, &Again, bAgain, SentWith, WeakCall = Call.ToWeakPtr()](const auto& Result)
			{
				const TSharedPtr<FZizevaEditorServices> Alive = WeakServices.Pin();
				if (!Alive.IsValid() || !Alive->Announces.IsValid())
				{
					return;
				}
				LogClear(Alive->Announces.ToWeakPtr(), Key, WeakCall, Result, What);
				const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
				const double At = Ended.IsValid() ? ClearAgainAt(*Ended, Result.bOk) : 0.0;
				if (bAgain || At <= 0.0)
				{
					return;
				}
				const double Delay = FMath::Max(At - FPlatformTime::Seconds(), 0.0);
				UE_LOG(LogZizevaPresence, Log, TEXT("%s: clearing again in %.0f s, once the update sent before the clear can no longer land"), What, Delay);
				ClearAgainIn(WeakServices, Delay, User, Key, What, Make, Again, SentWith, Ended.ToSharedRef());
			});
		Services->Announces->Withdraw(Key, Call);
		Call->Start();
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
	Services->Announces->Announce(FZizevaEditorServices::HostSessionAnnounce(Services->UserId), Call);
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
	SendClear(Services.ToSharedRef(), User, FZizevaEditorServices::HostSessionAnnounce(User), TEXT("host session"),
		[Request](FZizevaApi& Api) { return Api.Hosts()->ClearHostSession(Request); }, HostSessionClearAgainTicker, false, FString());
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
	const auto Call = Services->Api->Presence()->UpdatePresence(Request);
	Services->Announces->Announce(FZizevaEditorServices::PresenceAnnounce(Services->UserId, Request.ProjectId), Call);
	Call->Start();
}

void FZizevaEditorModule::ClearPresence()
{
	// Signed out, the sign-out's own clear was the last word there is: no sign-in is left to clear with.
	if (!Services || !Services->Api || !Services->Link || !Services->Link->IsLinked() || !Services->IsSignedIn())
	{
		return;
	}
	FZizevaProjectsV1ClearPresenceRequest Request;
	Request.ProjectId = Services->Link->GetProjectId();
	Request.SessionId = Services->SessionId;
	const FString User = Services->UserId;
	SendClear(Services.ToSharedRef(), User, FZizevaEditorServices::PresenceAnnounce(User, Request.ProjectId), TEXT("presence"),
		[Request](FZizevaApi& Api) { return Api.Presence()->ClearPresence(Request); }, PresenceClearAgainTicker, false, FString());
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
	SendPresenceIfChanged();
	if (!ZizevaSend::GetLevelName().Equals(LastHostLevel, ESearchCase::IgnoreCase))
	{
		UpdateHostSession();
	}
	return true;
}
