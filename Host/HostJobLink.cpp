// The job's linking steps: the realtime connection, the service's announcement of this editor session, and
// the sample sequence linked to the run's project.
#include "HostJob.h"
#include "HostJobCalls.h"

#include "HAL/PlatformTime.h"
#include "HostEditor.h"
#include "ZizevaOutsideText.h"
#include "HostRealtimeObserver.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "Modules/ModuleManager.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaApi.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaRealtime.h"
#include "ZizevaSession.h"

namespace
{
	/** How much of a name or id from the service a line repeats. */
	constexpr int32 MaxShownChars = 80;
}

void FHostJob::ConnectRealtime()
{
	// The plugin's realtime channel subscribes as the editor has it do; it stays closed in a session signed
	// in with an API key, so the host then watches the same channels with a connection of its own.
	TSharedRef<FZizevaRealtime> Realtime = Services->Realtime.ToSharedRef();
	Realtime->SubscribeUser(UserId);
	Realtime->SubscribeProject(ProjectId);
	Realtime->Connect();

	const FString Url = FZizevaApi::RealtimeUrlFor(Services->Api->GetBaseUrl());
	TFunction<bool()> Connected;
	if (Services->Session->UsesApiKey())
	{
		// The session hands out no realtime tokens in an API-key session either; the host asks for them itself,
		// with the session's bearer token on the call.
		TWeakPtr<FHostJob> WeakJob = AsShared();
		const TSharedRef<int32> TokenAsks = MakeShared<int32>(0);
		Observer = FHostRealtimeObserver::Create(Url, [WeakJob, TokenAsks](TFunction<void(const FString&)> OnToken)
			{
				if (const TSharedPtr<FHostJob> Job = WeakJob.Pin())
				{
					Job->SupplyRealtimeToken(MoveTemp(OnToken), ++*TokenAsks, TokenAsks);
				}
				else
				{
					OnToken(FString());
				}
			});
		Observer->OnEvent = [WeakJob](const FString& Channel, const FString& Type, const FString& Json)
			{
				if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
				{
					++Job->RealtimeEvents;
					// Host commands and their results show in the command table instead.
					if (!Type.StartsWith(TEXT("host:command"), ESearchCase::IgnoreCase))
					{
						Say(FString::Printf(TEXT("Realtime event on %s: %s"), *ZizevaOutsideText::OneLine(Channel, MaxShownChars), Type.IsEmpty() ? TEXT("(no type)") : *ZizevaOutsideText::OneLine(Type, MaxShownChars)));
					}
				}
			};
		// Commands sent while the connection is down do not arrive; the serving step says so.
		Observer->OnConnectionChanged = [WeakJob](bool bConnected, const FString& Why)
			{
				if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
				{
					Job->NoteRealtimeConnection(bConnected, Why);
				}
			};
		// A connection that is up carries no command on a channel whose subscription the service refused or ended.
		Observer->OnSubscriptionChanged = [WeakJob](const FHostSubscriptionChange& Change)
			{
				if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
				{
					Job->NoteRealtimeSubscription(Change);
				}
			};
		// The host commands it receives go to the plugin's channel, where the editor module's router runs them.
		Observer->HandCommandsTo(Realtime);
		Observer->Start(ProjectId, UserId);
		// Connected, and the service answered every subscribe.
		TWeakPtr<FHostRealtimeObserver> WeakObserver = Observer;
		Connected = [WeakObserver]()
			{
				TSharedPtr<FHostRealtimeObserver> Pinned = WeakObserver.Pin();
				return Pinned && Pinned->IsConnected()
					&& !Pinned->GetChannels().ContainsByPredicate([&Pinned](const FString& Channel) { return Pinned->GetStanding(Channel) == FHostRealtimeObserver::EStanding::Pending; });
			};
		Say(FString::Printf(TEXT("Realtime: the plugin's channel stays closed in an API-key session; the host watches %s itself"), *Url));
	}
	else
	{
		TWeakPtr<FZizevaRealtime> WeakRealtime = Realtime;
		Connected = [WeakRealtime]()
			{
				TSharedPtr<FZizevaRealtime> Pinned = WeakRealtime.Pin();
				return Pinned && Pinned->IsConnected();
			};
	}
	const double StartedAt = FPlatformTime::Seconds();
	WaitFor(TEXT("the realtime connection"), Options.StepTimeoutSeconds, Connected,
		[this, Connected, Url, StartedAt]()
		{
			if (!Connected())
			{
				// Why: the token's last answer when the service was away for it, else how the last attempt ended.
				const FHostCallWatcher::FAttempt* Token = Watcher->LastAttempt(HostJobCalls::RealtimeToken);
				const bool bTokenAway = Token && Token->EndedSeconds >= StartedAt && IsUnavailable(*Token);
				const FString Down = RealtimeDownNote();
				Fail(FString::Printf(TEXT("no realtime connection within %.0f s at %s (%s)"), Options.StepTimeoutSeconds, *Url,
					bTokenAway ? *NotThrough(HostJobCalls::RealtimeToken, Options.StepTimeoutSeconds, HostJobCalls::Describe(Token->Error))
					: !Down.IsEmpty() ? *Down : TEXT("the service did not answer every subscribe")));
				return;
			}
			// The plugin's own channel says nothing of its subscriptions.
			Say(Observer.IsValid() ? FString::Printf(TEXT("Realtime: connected; %s"), *DescribeRealtimeSubscriptions()) : FString(TEXT("Realtime: connected")));
			bRealtimeReported = true;
			LinkSequence();
		},
		// The token for the connection is the step's call: what it met is what the waits' lines say.
		false, nullptr, {HostJobCalls::RealtimeToken}, StartedAt, true);
}

void FHostJob::SupplyRealtimeToken(TFunction<void(const FString&)> OnToken, int32 Ask, const TSharedRef<int32>& Asks)
{
	TWeakPtr<FHostJob> WeakJob = AsShared();
	TWeakPtr<FZizevaApi> WeakApi = Services->Api;
	const TSharedRef<FString> Token = MakeShared<FString>();
	SendUnderRule(FPlatformTime::Seconds(), Options.StepTimeoutSeconds,
		[WeakApi, Token, Ask, Asks](TFunction<void(const FHostCallWatcher::FAttempt&)> Ended)
		{
			const TSharedPtr<FZizevaApi> Api = WeakApi.Pin();
			// The client asked again for a later attempt of its own: that ask carries on.
			if (!Api || *Asks != Ask)
			{
				return;
			}
			HostJobCalls::StartUnderRule(Api->Auth()->RealtimeToken(FZizevaAuthV1RealtimeTokenRequest()), [Token, Ended](const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>& Result)
				{
					*Token = Result.bOk ? Result.Value().Token : FString();
					Ended(FHostCallWatcher::AttemptOf(Result));
				});
		},
		[WeakJob, OnToken, Token, Ask, Asks](const FHostCallWatcher::FAttempt& Attempt)
		{
			const TSharedPtr<FHostJob> Job = WeakJob.Pin();
			if (!Job || *Asks != Ask)
			{
				return;
			}
			// Only a token is handed on. An answer that found the service away to the end, or one of the call's own
			// without a token, is not: the client drops the attempt at its connect timeout and connects again by its
			// own rules, and a step that waits on the connection ends with the refusal.
			Job->RealtimeTokenRefused = RealtimeTokenRefusal(Attempt, *Token);
			if (Attempt.bOk && Job->RealtimeTokenRefused.IsEmpty())
			{
				OnToken(*Token);
			}
		});
}

void FHostJob::AwaitAnnounce()
{
	// The editor module announces this editor: the host session at sign-in, the presence once the sequence is
	// linked (within a second), and both again on its heartbeat and whenever what they say changes. A call that found
	// the service unreachable is not the end: a later one may get through, within the step's time.
	const TSharedRef<FHostCallWatcher> Calls = Watcher.ToSharedRef();
	// What the module sends again when what it says changes, and on its heartbeat, goes again under the rule too.
	PluginCallsUnderRule({HostJobCalls::UpdateHostSession, HostJobCalls::UpdatePresence}, Options.StepTimeoutSeconds, []()
		{
			if (FZizevaEditorModule* Module = FModuleManager::GetModulePtr<FZizevaEditorModule>(TEXT("ZizevaEditor")))
			{
				Module->SendHeartbeat();
			}
		});
	const auto Unreached = [Calls](const TCHAR* Call)
	{
		const FHostCallWatcher::FAttempt* Last = Calls->LastAttempt(Call);
		return Last && IsUnavailable(*Last);
	};
	const auto Settled = [Calls, Unreached](const TCHAR* Call) { return Calls->Answered(Call) && !Unreached(Call); };
	WaitFor(TEXT("the host session and presence"), Options.StepTimeoutSeconds,
		[Settled]() { return Settled(HostJobCalls::UpdateHostSession) && Settled(HostJobCalls::UpdatePresence); },
		[this, Calls, Unreached]()
		{
			EndPluginCallsRule();
			const TCHAR* const Announces[] = {HostJobCalls::UpdateHostSession, HostJobCalls::UpdatePresence};
			// An answer that waiting does not change first; then what was still unanswered, or unreached, when the
			// step's time ran out.
			for (const TCHAR* Call : Announces)
			{
				if (!Calls->LastError(Call).IsEmpty() && !Unreached(Call))
				{
					Fail(CallFailed(Call, Calls->LastError(Call)));
					return;
				}
			}
			for (const TCHAR* Call : Announces)
			{
				if (!Calls->Answered(Call))
				{
					Fail(FString::Printf(TEXT("timed out after %.0f s waiting for the host session and presence"), Options.StepTimeoutSeconds));
					return;
				}
			}
			for (const TCHAR* Call : Announces)
			{
				if (!Calls->LastError(Call).IsEmpty())
				{
					Fail(NotThrough(Call, Options.StepTimeoutSeconds, Calls->LastError(Call)));
					return;
				}
			}
			Say(FString::Printf(TEXT("Host session %s announced; presence set on %s"), *Services->SessionId, *Sequence->Path));
			HoldLease();
		},
		false);
}

void FHostJob::LinkSequence()
{
	FString OpenError;
	if (!FHostEditor::OpenSequence(*Sequence, OpenError))
	{
		Fail(FString::Printf(TEXT("cannot open the sequence: %s"), *OpenError));
		return;
	}
	ULevelSequence* Asset = FHostEditor::GetSequence();
	const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin();
	if (!Sequencer.IsValid() || Sequencer->GetFocusedMovieSceneSequence() != Asset)
	{
		Fail(FString::Printf(TEXT("Zizeva does not follow %s in Sequencer"), *Sequence->Path));
		return;
	}
	Say(FString::Printf(TEXT("Opened the %s; Zizeva follows it"), *FHostEditor::Describe()));
	if (!WatchStills())
	{
		Fail(TEXT("the editor module gave the sync service no frame capture"));
		return;
	}

	StartLink(FPlatformTime::Seconds());
}

void FHostJob::StartLink(double StartedAt)
{
	// The questions below are about this attempt's LinkProject.
	Watcher->Forget(HostJobCalls::LinkProject);
	if (!UZizevaEditorLibrary::LinkSequence(FHostEditor::GetSequence(), ProjectId, TEXT("none")))
	{
		Fail(TEXT("the link did not start (see the log)"));
		return;
	}
	const TSharedRef<FHostCallWatcher> Calls = Watcher.ToSharedRef();
	TWeakPtr<FZizevaLink> WeakLink = Services->Link;
	WaitFor(TEXT("the link"), Options.StepTimeoutSeconds,
		[Calls, WeakLink]()
		{
			const TSharedPtr<FZizevaLink> Link = WeakLink.Pin();
			const bool bLinked = UZizevaEditorLibrary::IsLinked(FHostEditor::GetSequence()) && Link && Link->IsLinked();
			return bLinked || (Calls->Answered(HostJobCalls::LinkProject) && !Calls->LastError(HostJobCalls::LinkProject).IsEmpty());
		},
		[this, Calls, StartedAt]()
		{
			const FString Error = Calls->LastError(HostJobCalls::LinkProject);
			if (!Error.IsEmpty())
			{
				// The link is the scripting library's to make; one the service could not take for now is asked for again.
				const FHostCallWatcher::FAttempt* Last = Calls->LastAttempt(HostJobCalls::LinkProject);
				switch (Last ? RetryAfterBackoff(*Last, StartedAt, Options.StepTimeoutSeconds, [this, StartedAt]() { StartLink(StartedAt); }) : ERetry::Answered)
				{
				case ERetry::Again:
					return;
				case ERetry::LimitOver:
					Fail(NotThrough(HostJobCalls::LinkProject, Options.StepTimeoutSeconds, Error));
					return;
				case ERetry::Answered:
					break;
				}
				Fail(CallFailed(HostJobCalls::LinkProject, Error));
				return;
			}
			Say(FString::Printf(TEXT("Linked %s (%s, %d markers) to the project"), *Sequence->Path, *Sequence->Guid, FHostEditor::GetTrack()->GetMarkerSections().Num()));
			AwaitAnnounce();
		},
		true, nullptr, {HostJobCalls::LinkProject}, StartedAt);
}
