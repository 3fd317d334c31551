#include "HostJob.h"

#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTime.h"
#include "HostEditor.h"
#include "HostLog.h"
#include "HostPictures.h"
#include "HostRealtimeObserver.h"
#include "HostRunRecord.h"
#include "Connect/ZizevaConnectTransport.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "MovieSceneZizevaSection.h"
#include "ZizevaApi.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaRealtime.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

#include <cstdio>

namespace
{
	const TCHAR* const UpdateHostSessionCall = TEXT("/zizeva.hosts.v1.HostCommandService/UpdateHostSession");
	const TCHAR* const ClearHostSessionCall = TEXT("/zizeva.hosts.v1.HostCommandService/ClearHostSession");
	const TCHAR* const UpdatePresenceCall = TEXT("/zizeva.projects.v1.PresenceService/UpdatePresence");
	const TCHAR* const ClearPresenceCall = TEXT("/zizeva.projects.v1.PresenceService/ClearPresence");
	const TCHAR* const ReleaseSequenceCall = TEXT("/zizeva.unreal.v1.SequencerSyncService/ReleaseSequence");
	const TCHAR* const LinkProjectCall = TEXT("/zizeva.unreal.v1.SequencerSyncService/LinkProject");
	const TCHAR* const ReportCommandResultCall = TEXT("/zizeva.hosts.v1.HostCommandService/ReportCommandResult");

	// A progress line while a step waits longer than this, and again every so often.
	constexpr double ProgressEverySeconds = 5.0;

	FString Describe(const FZizevaProtoError& Error)
	{
		return Error.ToString();
	}
}

TSharedRef<FHostJob> FHostJob::Create(const TSharedRef<FZizevaEditorServices>& InServices, const TSharedRef<const FHostSequence>& InSequence, const FOptions& InOptions)
{
	return MakeShareable(new FHostJob(InServices, InSequence, InOptions));
}

FHostJob::FHostJob(const TSharedRef<FZizevaEditorServices>& InServices, const TSharedRef<const FHostSequence>& InSequence, const FOptions& InOptions)
	: Services(InServices)
	, Sequence(InSequence)
	, Options(InOptions)
{
}

void FHostCallWatcher::OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue)
{
	if (Context.Spec != nullptr)
	{
		FCalls& Entry = ByProcedure.FindOrAdd(Context.Spec->Procedure);
		++Entry.Sent;
		if (OnCommandResult && Context.Attempt == 1 && Context.Message.Data != nullptr && Context.Message.Struct == FZizevaHostsV1ReportCommandResultRequest::StaticStruct()
			&& Context.Spec->Procedure.Equals(ReportCommandResultCall))
		{
			OnCommandResult(static_cast<const FZizevaHostsV1ReportCommandResultRequest*>(Context.Message.Data)->Result);
		}
	}
	Continue(TOptional<FZizevaProtoError>());
}

void FHostCallWatcher::OnResponse(FConnectResponseContext& Context)
{
	if (Context.Spec == nullptr)
	{
		return;
	}
	FCalls& Entry = ByProcedure.FindOrAdd(Context.Spec->Procedure);
	++Entry.Ended;
	if (!Context.bWillRetry)
	{
		++Entry.Answered;
		Entry.LastError = Context.bOk || Context.Error == nullptr ? FString() : Context.Error->ToString();
	}
}

bool FHostCallWatcher::Sent(const TCHAR* Procedure) const
{
	const FCalls* Entry = ByProcedure.Find(Procedure);
	return Entry && Entry->Sent > 0;
}

bool FHostCallWatcher::Answered(const TCHAR* Procedure) const
{
	const FCalls* Entry = ByProcedure.Find(Procedure);
	return Entry && Entry->Answered > 0;
}

int32 FHostCallWatcher::InFlight(const TCHAR* Procedure) const
{
	const FCalls* Entry = ByProcedure.Find(Procedure);
	return Entry ? Entry->Sent - Entry->Ended : 0;
}

FString FHostCallWatcher::LastError(const TCHAR* Procedure) const
{
	const FCalls* Entry = ByProcedure.Find(Procedure);
	return Entry ? Entry->LastError : FString();
}

void FHostCallWatcher::Forget(const TCHAR* Procedure)
{
	ByProcedure.Remove(Procedure);
}

FHostJob::~FHostJob()
{
	FTSTicker::RemoveTicker(TickHandle);
}

void FHostJob::Say(const FString& Line)
{
	std::fputs(TCHAR_TO_UTF8(*Line), stdout);
	std::fputc('\n', stdout);
	std::fflush(stdout);
}

void FHostJob::Start()
{
	TickHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &FHostJob::HandleTick), 0.0f);
	Watcher = MakeShared<FHostCallWatcher>();
	TWeakPtr<FHostJob> WeakJob = AsShared();
	Watcher->OnCommandResult = [WeakJob](const FZizevaHostsV1CommandResult& Result)
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				Job->NoteCommandResult(Result);
			}
		};
	Services->Api->GetTransport()->AddInterceptor(Watcher.ToSharedRef());
	BindEvents();
	SignIn();
}

void FHostJob::Stop(const FString& Reason)
{
	Fail(Reason);
}

void FHostJob::Fail(const FString& Reason)
{
	if (bFinished || bSigningOff)
	{
		return;
	}
	FailReason = Reason.IsEmpty() ? FString(TEXT("unknown failure")) : Reason;
	Say(FString::Printf(TEXT("Stopping: %s"), *FailReason));
	SignOff();
}

FString FHostJob::Verdict() const
{
	if (!bFinished)
	{
		return FString::Printf(TEXT("FAILED: %s"), FailReason.IsEmpty() ? TEXT("the job did not finish") : *FailReason);
	}
	return FailReason.IsEmpty() ? FString::Printf(TEXT("Done: %s"), *SignOffSummary) : FString::Printf(TEXT("FAILED: %s"), *FailReason);
}

void FHostJob::WaitFor(const FString& What, double TimeoutSeconds, TFunction<bool()> Condition, TFunction<void()> Then, bool bFailOnTimeout,
	TFunction<int64()> Progress)
{
	if (Condition())
	{
		Then();
		return;
	}
	FWait Entry;
	Entry.What = What;
	Entry.StartedAt = FPlatformTime::Seconds();
	Entry.LastProgressAt = Entry.StartedAt;
	Entry.QuietSince = Entry.StartedAt;
	Entry.Timeout = TimeoutSeconds;
	Entry.bFailOnTimeout = bFailOnTimeout;
	Entry.Condition = MoveTemp(Condition);
	Entry.Then = MoveTemp(Then);
	Entry.Progress = MoveTemp(Progress);
	Entry.LastProgress = Entry.Progress ? Entry.Progress() : 0;
	Wait = MoveTemp(Entry);
}

bool FHostJob::HandleTick(float DeltaTime)
{
	if (bFinished || !Wait.IsSet())
	{
		return true;
	}
	const double Now = FPlatformTime::Seconds();
	if (Wait->Condition())
	{
		TFunction<void()> Then = MoveTemp(Wait->Then);
		Wait.Reset();
		Then();
		return true;
	}
	if (Wait->Progress)
	{
		const int64 Progress = Wait->Progress();
		if (Progress != Wait->LastProgress)
		{
			Wait->LastProgress = Progress;
			Wait->QuietSince = Now;
		}
	}
	if (Now - Wait->QuietSince >= Wait->Timeout)
	{
		const FString What = Wait->What;
		const double Timeout = Wait->Timeout;
		TFunction<void()> Then = MoveTemp(Wait->Then);
		const bool bFail = Wait->bFailOnTimeout;
		const bool bHadProgress = static_cast<bool>(Wait->Progress);
		Wait.Reset();
		if (bFail)
		{
			Fail(bHadProgress ? FString::Printf(TEXT("nothing moved for %.0f s waiting for %s"), Timeout, *What)
							  : FString::Printf(TEXT("timed out after %.0f s waiting for %s"), Timeout, *What));
		}
		else
		{
			Then();
		}
		return true;
	}
	if (Now - Wait->LastProgressAt >= ProgressEverySeconds)
	{
		Wait->LastProgressAt = Now;
		Say(FString::Printf(TEXT("  ... waiting for %s (%.0f s)"), *Wait->What, Now - Wait->StartedAt));
	}
	return true;
}

FString FHostJob::MarkerName(const FGuid& MarkerId) const
{
	if (const UMovieSceneZizevaTrack* Track = FHostEditor::GetTrack())
	{
		for (const UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
		{
			if (Section->MarkerId == MarkerId && !Section->Name.IsEmpty())
			{
				return Section->Name;
			}
		}
	}
	for (const FHostMarker& Marker : Sequence->Markers)
	{
		if (Marker.Id == MarkerId && !Marker.Name.IsEmpty())
		{
			return Marker.Name;
		}
	}
	return MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
}

void FHostJob::BindEvents()
{
	TWeakPtr<FHostJob> WeakJob = AsShared();
	TSharedRef<FZizevaRealtime> Realtime = Services->Realtime.ToSharedRef();
	Realtime->OnConnectionChanged.AddLambda([WeakJob](bool bConnected)
		{
			if (WeakJob.IsValid())
			{
				Say(bConnected ? TEXT("Realtime: connected") : TEXT("Realtime: disconnected"));
			}
		});
	Realtime->OnPresenceEvent.AddLambda([WeakJob](const FZizevaPresenceEvent& Event)
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				++Job->RealtimeEvents;
				Say(FString::Printf(TEXT("Realtime event: %s (%s%s%s)"), *Event.Type, *Event.Name, Event.Host.IsEmpty() ? TEXT("") : TEXT(" in "), *Event.Host));
			}
		});
	Realtime->OnSceneEvent.AddLambda([WeakJob](const FZizevaSceneEvent& Event)
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				++Job->RealtimeEvents;
				Say(FString::Printf(TEXT("Realtime event: %s %s"), Event.Type.IsEmpty() ? TEXT("scene") : *Event.Type, *Event.SceneId));
			}
		});
	Realtime->OnSequenceLeaseEvent.AddLambda([WeakJob](const FZizevaSequenceLeaseEvent& Event)
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				++Job->RealtimeEvents;
				Say(FString::Printf(TEXT("Realtime event: sequence_lease %s%s%s"), *Event.Transition, Event.bHasLease ? TEXT(", held by ") : TEXT(""), Event.bHasLease ? *Event.Lease.HolderName : TEXT("")));
			}
		});
	Realtime->OnHostCommand.AddLambda([WeakJob](const FZizevaHostCommand& Command)
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				++Job->RealtimeEvents;
				Job->NoteHostCommand(Command);
			}
		});
}

void FHostJob::SignIn()
{
	Say(FString::Printf(TEXT("Signing in with an API key at %s"), *Services->Api->GetBaseUrl()));
	TSharedRef<FZizevaSession> Session = Services->Session.ToSharedRef();
	if (!Session->UsesApiKey())
	{
		// The session ignores a key without the zzv_ prefix; say so rather than that there is none.
		const FString Given = FPlatformMisc::GetEnvironmentVariable(TEXT("ZIZEVA_API_KEY")).TrimStartAndEnd();
		Fail(Given.IsEmpty() ? TEXT("no API key: set ZIZEVA_API_KEY") : TEXT("the API key in ZIZEVA_API_KEY does not start with zzv_"));
		return;
	}
	TSharedPtr<FString> AuthError = MakeShared<FString>();
	TWeakPtr<FZizevaSession> WeakStatusSession = Session;
	Session->OnAuthStatus.AddLambda([AuthError, WeakStatusSession](bool bFinal, bool bSuccess, const FString& Message)
		{
			if (bFinal && !bSuccess)
			{
				*AuthError = Message.IsEmpty() ? FString(TEXT("sign-in refused")) : Message;
			}
			else if (!bSuccess && !Message.IsEmpty())
			{
				// Each retry says why the last attempt did not sign in (an HTML page, a 404, a 500 ...).
				const TSharedPtr<FZizevaSession> Pinned = WeakStatusSession.Pin();
				const FString Cause = Pinned ? Pinned->GetLastSignInError() : FString();
				Say(Cause.IsEmpty() ? FString::Printf(TEXT("  sign-in: %s"), *Message) : FString::Printf(TEXT("  sign-in: %s (last answer: %s)"), *Message, *Cause));
			}
		});
	// The editor module signs in silently on the first tick after its start-up; the job waits for that, as a
	// script would.
	WaitFor(TEXT("sign-in"), Options.StepTimeoutSeconds,
		[AuthError]() { return !AuthError->IsEmpty() || UZizevaEditorLibrary::IsSignedIn(); },
		[this, AuthError]()
		{
			if (!AuthError->IsEmpty())
			{
				Fail(FString::Printf(TEXT("sign-in failed: %s"), **AuthError));
				return;
			}
			if (!UZizevaEditorLibrary::IsSignedInWithApiKey())
			{
				Fail(TEXT("the editor's session is not the API key's"));
				return;
			}
			Say(TEXT("Signed in with the API key"));
			ClearLeftRuns();
		});
}

void FHostJob::ClearLeftRuns()
{
	const TArray<FHostRunRecord::FRun> Left = Options.Record.IsValid() ? Options.Record->GetLeftRuns() : TArray<FHostRunRecord::FRun>();
	if (Left.IsEmpty())
	{
		FetchUser();
		return;
	}
	// Each earlier run's host session, presence and lease, cleared as its own sign-off would have.
	struct FClearing
	{
		FHostRunRecord::FRun Run;
		int32 Waiting = 0;
		TArray<FString> Cleared;
		TArray<FString> Failed;
		/** A call did not reach the service: the run stays listed, for the next run to try again. */
		bool bUnreached = false;
	};
	TSharedRef<TArray<FClearing>> Clearings = MakeShared<TArray<FClearing>>();
	for (const FHostRunRecord::FRun& Run : Left)
	{
		Clearings->AddDefaulted_GetRef().Run = Run;
	}
	TSharedRef<FZizevaApi> Api = Services->Api.ToSharedRef();
	for (int32 Index = 0; Index < Clearings->Num(); ++Index)
	{
		const FHostRunRecord::FRun& Run = (*Clearings)[Index].Run;
		const auto Done = [Clearings, Index](const TCHAR* What, bool bOk, const FZizevaProtoError& Error)
		{
			FClearing& Clearing = (*Clearings)[Index];
			--Clearing.Waiting;
			if (bOk)
			{
				Clearing.Cleared.Add(What);
				return;
			}
			Clearing.Failed.Add(FString::Printf(TEXT("%s: %s"), What, *Describe(Error)));
			const EZizevaConnectCode Code = Error.GetConnectCode();
			Clearing.bUnreached |= Code == EZizevaConnectCode::Unavailable || Code == EZizevaConnectCode::DeadlineExceeded || Code == EZizevaConnectCode::Unauthenticated;
		};
		FZizevaHostsV1ClearHostSessionRequest HostRequest;
		HostRequest.Host = TEXT("unreal");
		HostRequest.SessionId = Run.SessionId;
		++(*Clearings)[Index].Waiting;
		Api->Hosts()->ClearHostSession(HostRequest, [Done](const TProtoResult<FZizevaHostsV1ClearHostSessionResponse>& Result) { Done(TEXT("host session"), Result.bOk, Result.Error()); });
		if (!Run.ProjectId.IsEmpty())
		{
			FZizevaProjectsV1ClearPresenceRequest PresenceRequest;
			PresenceRequest.ProjectId = Run.ProjectId;
			PresenceRequest.SessionId = Run.SessionId;
			++(*Clearings)[Index].Waiting;
			Api->Presence()->ClearPresence(PresenceRequest, [Done](const TProtoResult<FZizevaProjectsV1ClearPresenceResponse>& Result) { Done(TEXT("presence"), Result.bOk, Result.Error()); });
		}
		if (!Run.ProjectId.IsEmpty() && !Run.SequenceGuid.IsEmpty())
		{
			FZizevaUnrealV1ReleaseSequenceRequest LeaseRequest;
			LeaseRequest.ProjectId = Run.ProjectId;
			LeaseRequest.SequenceGuid = Run.SequenceGuid;
			LeaseRequest.SessionId = Run.SessionId;
			++(*Clearings)[Index].Waiting;
			Api->Sync()->ReleaseSequence(LeaseRequest, [Done](const TProtoResult<FZizevaUnrealV1ReleaseSequenceResponse>& Result) { Done(TEXT("lease"), Result.bOk, Result.Error()); });
		}
	}
	WaitFor(TEXT("the clean-up of earlier runs"), Options.StepTimeoutSeconds,
		[Clearings]() { return !Clearings->ContainsByPredicate([](const FClearing& Clearing) { return Clearing.Waiting > 0; }); },
		[this, Clearings]()
		{
			// The sign-off's questions are about this run's own calls of these procedures.
			for (const TCHAR* Call : {ClearHostSessionCall, ClearPresenceCall, ReleaseSequenceCall})
			{
				Watcher->Forget(Call);
			}
			for (FClearing& Clearing : *Clearings)
			{
				// The answers come in any order; the report names them in the order the calls were made.
				const auto CallOrder = [](const FString& Text)
				{
					return Text.StartsWith(TEXT("host session")) ? 0 : Text.StartsWith(TEXT("presence")) ? 1 : 2;
				};
				const auto ByCallOrder = [&CallOrder](const FString& A, const FString& B) { return CallOrder(A) < CallOrder(B); };
				Clearing.Cleared.Sort(ByCallOrder);
				Clearing.Failed.Sort(ByCallOrder);
				const FString Session = Clearing.Run.SessionId;
				if (Clearing.Waiting > 0 || Clearing.bUnreached)
				{
					Say(FString::Printf(TEXT("What an earlier run (session %s) left is not cleared yet%s; the next run tries again"), *Session,
						Clearing.Failed.IsEmpty() ? TEXT(" (no answer)") : *FString::Printf(TEXT(" (%s)"), *FString::Join(Clearing.Failed, TEXT(", ")))));
					continue;
				}
				FString Line = FString::Printf(TEXT("Cleared what an earlier run (session %s) left on the service: %s"), *Session,
					Clearing.Cleared.IsEmpty() ? TEXT("nothing") : *FString::Join(Clearing.Cleared, TEXT(", ")));
				if (!Clearing.Failed.IsEmpty())
				{
					Line += FString::Printf(TEXT("; not cleared, and not tried again: %s"), *FString::Join(Clearing.Failed, TEXT(", ")));
				}
				Say(Line);
				FString RecordError;
				if (!Options.Record->Forget(Session, RecordError))
				{
					Say(FString::Printf(TEXT("  %s"), *RecordError));
				}
			}
			FetchUser();
		},
		false);
}

void FHostJob::FetchUser()
{
	TSharedPtr<TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>>> Answer = MakeShared<TOptional<TProtoResult<FZizevaUsersV1GetMeResponse>>>();
	Services->Api->Users()->GetMe(FZizevaUsersV1GetMeRequest(), [Answer](const TProtoResult<FZizevaUsersV1GetMeResponse>& Result) { *Answer = Result; });
	WaitFor(TEXT("the signed-in user"), Options.StepTimeoutSeconds, [Answer]() { return Answer->IsSet(); },
		[this, Answer]()
		{
			const TProtoResult<FZizevaUsersV1GetMeResponse>& Result = Answer->GetValue();
			if (!Result.bOk)
			{
				Fail(FString::Printf(TEXT("GetMe failed: %s"), *Describe(Result.Error())));
				return;
			}
			const FZizevaUsersV1User& User = Result.Value().User;
			UserId = User.Id;
			Say(FString::Printf(TEXT("Signed in as %s <%s> (user %s)"), *User.Name, *User.Email, *User.Id));
			CreateProject();
		});
}

void FHostJob::CreateProject()
{
	FZizevaProjectsV1CreateProjectRequest Request;
	Request.Name = Options.ProjectName;
	Request.Description = FString::Printf(TEXT("Made by the Zizeva headless host for %s"), *Sequence->Path);
	TSharedPtr<TOptional<TProtoResult<FZizevaProjectsV1CreateProjectResponse>>> Answer = MakeShared<TOptional<TProtoResult<FZizevaProjectsV1CreateProjectResponse>>>();
	Services->Api->Projects()->CreateProject(Request, [Answer](const TProtoResult<FZizevaProjectsV1CreateProjectResponse>& Result) { *Answer = Result; });
	WaitFor(TEXT("the new project"), Options.StepTimeoutSeconds, [Answer]() { return Answer->IsSet(); },
		[this, Answer]()
		{
			const TProtoResult<FZizevaProjectsV1CreateProjectResponse>& Result = Answer->GetValue();
			if (!Result.bOk)
			{
				Fail(FString::Printf(TEXT("CreateProject failed: %s"), *Describe(Result.Error())));
				return;
			}
			ProjectId = Result.Value().Project.Id;
			if (ProjectId.IsEmpty())
			{
				Fail(TEXT("CreateProject answered no project id"));
				return;
			}
			Say(FString::Printf(TEXT("Project created: \"%s\" (%s)"), *Result.Value().Project.Name, *ProjectId));
			// The presence and the lease this run takes from here on are in this project, on this sequence.
			FString RecordError;
			if (Options.Record.IsValid() && !Options.Record->Note({Services->SessionId, ProjectId, Sequence->Guid}, RecordError))
			{
				Fail(RecordError);
				return;
			}
			ConnectRealtime();
		});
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
		TWeakPtr<FZizevaApi> WeakApi = Services->Api;
		Observer = FHostRealtimeObserver::Create(Url, [WeakApi](TFunction<void(const FString&)> OnToken)
			{
				TSharedPtr<FZizevaApi> Api = WeakApi.Pin();
				if (!Api)
				{
					OnToken(FString());
					return;
				}
				Api->Auth()->RealtimeToken(FZizevaAuthV1RealtimeTokenRequest(), [OnToken](const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>& Result)
					{
						OnToken(Result.bOk ? Result.Value().Token : FString());
					});
			});
		TWeakPtr<FHostJob> WeakJob = AsShared();
		Observer->OnEvent = [WeakJob](const FString& Channel, const FString& Type, const FString& Json)
			{
				if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
				{
					++Job->RealtimeEvents;
					// Host commands and their results show in the command table instead.
					if (!Type.StartsWith(TEXT("host:command"), ESearchCase::IgnoreCase))
					{
						Say(FString::Printf(TEXT("Realtime event on %s: %s"), *Channel, Type.IsEmpty() ? TEXT("(no type)") : *Type));
					}
				}
			};
		// The host commands it receives go to the plugin's channel, where the editor module's router runs them.
		Observer->HandCommandsTo(Realtime);
		Observer->Start(ProjectId, UserId);
		TWeakPtr<FHostRealtimeObserver> WeakObserver = Observer;
		Connected = [WeakObserver]()
			{
				TSharedPtr<FHostRealtimeObserver> Pinned = WeakObserver.Pin();
				return Pinned && Pinned->IsConnected();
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
	WaitFor(TEXT("the realtime connection"), Options.StepTimeoutSeconds, MoveTemp(Connected),
		[this]()
		{
			Say(FString::Printf(TEXT("Realtime: connected; subscribed to project:%s, presence:%s and user:%s"), *ProjectId, *ProjectId, *UserId));
			LinkSequence();
		});
}

void FHostJob::AwaitAnnounce()
{
	// The editor module announces this editor: the host session at sign-in, the presence once the sequence is
	// linked (within a second).
	const TSharedRef<FHostCallWatcher> Calls = Watcher.ToSharedRef();
	WaitFor(TEXT("the host session and presence"), Options.StepTimeoutSeconds,
		[Calls]() { return Calls->Answered(UpdateHostSessionCall) && Calls->Answered(UpdatePresenceCall); },
		[this, Calls]()
		{
			const FString HostError = Calls->LastError(UpdateHostSessionCall);
			if (!HostError.IsEmpty())
			{
				Fail(FString::Printf(TEXT("UpdateHostSession failed: %s"), *HostError));
				return;
			}
			const FString PresenceError = Calls->LastError(UpdatePresenceCall);
			if (!PresenceError.IsEmpty())
			{
				Fail(FString::Printf(TEXT("UpdatePresence failed: %s"), *PresenceError));
				return;
			}
			Say(FString::Printf(TEXT("Host session %s announced; presence set on %s"), *Services->SessionId, *Sequence->Path));
			HoldLease();
		});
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

	if (!UZizevaEditorLibrary::LinkSequence(Asset, ProjectId, TEXT("none")))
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
			return bLinked || (Calls->Answered(LinkProjectCall) && !Calls->LastError(LinkProjectCall).IsEmpty());
		},
		[this, Calls]()
		{
			const FString Error = Calls->LastError(LinkProjectCall);
			if (!Error.IsEmpty())
			{
				Fail(FString::Printf(TEXT("linking failed: %s"), *Error));
				return;
			}
			Say(FString::Printf(TEXT("Linked %s (%s, %d markers) to the project"), *Sequence->Path, *Sequence->Guid, FHostEditor::GetTrack()->GetMarkerSections().Num()));
			AwaitAnnounce();
		});
}

bool FHostJob::WatchStills()
{
	// Every still the editor's frame capture hands the sync service passes by here on its way, so the report and
	// the pictures show exactly what was captured and then uploaded.
	const TSharedRef<FZizevaSyncService> Sync = Services->Sync.ToSharedRef();
	const FZizevaSyncService::FFrameCaptureFunction EditorCapture = Sync->GetFrameCapture();
	if (!EditorCapture)
	{
		return false;
	}
	TWeakPtr<FHostJob> WeakJob = AsShared();
	Sync->SetFrameCapture([EditorCapture, WeakJob](int64 Frame, int64 EndFrame, TFunction<void(bool, FZizevaCaptureOutput)> Done)
		{
			EditorCapture(Frame, EndFrame, [WeakJob, Frame, EndFrame, Done](bool bOk, FZizevaCaptureOutput Output)
				{
					if (const TSharedPtr<FHostJob> Job = WeakJob.Pin())
					{
						Job->NoteStill(Frame, EndFrame, bOk, Output);
					}
					if (Done)
					{
						Done(bOk, MoveTemp(Output));
					}
				});
		});
	Sync->OnStillsDelivered.AddLambda([WeakJob](const FString& SequenceGuid, const TArray<FZizevaDeliveredStill>& Stills)
		{
			if (const TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				Job->StillsDelivered += Stills.Num();
			}
		});
	return true;
}

void FHostJob::NoteStill(int64 Frame, int64 EndFrame, bool bOk, const FZizevaCaptureOutput& Output)
{
	// The marker whose span the frame lies in; the span's end tells neighbours apart.
	const UMovieSceneZizevaSection* Marker = nullptr;
	if (const UMovieSceneZizevaTrack* Track = FHostEditor::GetTrack())
	{
		for (const UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
		{
			if (Section->ContainsFrame(FFrameNumber(int32(Frame))) && (Marker == nullptr || Section->GetSpanEnd().Value == EndFrame))
			{
				Marker = Section;
			}
		}
	}
	FHostPictures::FStill Still;
	Still.MarkerId = Marker ? Marker->MarkerId : FGuid();
	Still.MarkerName = Marker ? (Marker->Name.IsEmpty() ? Marker->MarkerId.ToString(EGuidFormats::DigitsWithHyphens) : Marker->Name) : FString(TEXT("(no marker)"));
	Still.Tick = Frame;
	Still.bMarkerStill = Marker && Marker->GetStillFrame().Value == Frame;
	const TCHAR* What = Still.bMarkerStill ? TEXT("still") : TEXT("key");
	if (!bOk)
	{
		Say(FString::Printf(TEXT("  %s not captured: \"%s\" at tick %lld"), What, *Still.MarkerName, static_cast<long long>(Frame)));
		return;
	}
	TArray<FString> Passes;
	Output.Passes.GetKeys(Passes);
	Passes.Sort(&FHostPictures::PassBefore);
	for (const FString& Pass : Passes)
	{
		const TArray<uint8>& Bytes = Output.Passes.FindChecked(Pass);
		const FString* Hash = Output.PassHashes.Find(Pass);
		Say(FString::Printf(TEXT("  %s captured: \"%s\" at tick %lld, %s, %d bytes, SHA-256 %s"), What, *Still.MarkerName, static_cast<long long>(Frame), *Pass, Bytes.Num(),
			Hash ? **Hash : TEXT("(none)")));
		++StillsCaptured;
		if (Options.Pictures.IsValid())
		{
			FString Path, Error;
			if (!Options.Pictures->AddPass(Still, Pass, Bytes, Path, Error))
			{
				Say(FString::Printf(TEXT("  picture not kept: %s"), *Error));
			}
		}
	}
}

void FHostJob::HoldLease()
{
	// The editor module points the lease at the focused, linked sequence.
	TSharedRef<FZizevaSequenceLease> Lease = Services->Lease.ToSharedRef();
	TWeakPtr<FZizevaSequenceLease> WeakLease = Lease;
	WaitFor(TEXT("the edit lease"), FMath::Min(Options.StepTimeoutSeconds, 15.0),
		[WeakLease]()
		{
			TSharedPtr<FZizevaSequenceLease> Pinned = WeakLease.Pin();
			return Pinned && Pinned->GetState() == EZizevaLeaseState::Holder;
		},
		[this, WeakLease]()
		{
			TSharedPtr<FZizevaSequenceLease> Pinned = WeakLease.Pin();
			if (Pinned && Pinned->GetState() == EZizevaLeaseState::Holder)
			{
				Say(TEXT("Edit lease held by this session"));
			}
			else
			{
				Say(FString::Printf(TEXT("Edit lease not held (state %d); syncing as far as the service allows"), Pinned ? int32(Pinned->GetState()) : -1));
			}
			SyncMarkers();
		},
		false);
}

void FHostJob::SyncMarkers()
{
	if (FHostEditor::GetTrack()->GetMarkerSections().IsEmpty())
	{
		Say(TEXT("The sequence has no markers: nothing to sync"));
		ReadServiceView();
		return;
	}
	const int32 Queued = UZizevaEditorLibrary::SyncNow(FHostEditor::GetSequence());
	Say(FString::Printf(TEXT("Syncing %d marker(s): the frame capture takes each still, the sync service uploads and sends them"), Queued));
	const TSharedRef<FZizevaSyncService> Sync = Services->Sync.ToSharedRef();
	// The end of the attempt SyncNow started says which markers went through and why others did not.
	TSharedRef<TOptional<FSyncEnd>> End = MakeShared<TOptional<FSyncEnd>>();
	Sync->RunOnce([End](bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
		{
			*End = FSyncEnd{bOk, Error, Delivered, Failed};
		});
	WaitFor(TEXT("the marker sync"), Options.StepTimeoutSeconds * 2.0,
		[Sync, End]()
		{
			const bool bFailed = End->IsSet() && (!End->GetValue().bOk || !End->GetValue().Failed.IsEmpty());
			return bFailed || (End->IsSet() && UZizevaEditorLibrary::GetPendingSyncCount(FHostEditor::GetSequence()) == 0 && !Sync->IsRunning());
		},
		[this, Sync, End]()
		{
			const FSyncEnd& Result = End->GetValue();
			// Why: the attempt's own error, else what the sync service reported at its end.
			const FString Why = Result.Error.IsEmpty() ? Sync->GetLastError() : Result.Error;
			if (!Result.Failed.IsEmpty())
			{
				TArray<FString> Names;
				for (const FGuid& MarkerId : Result.Failed)
				{
					Names.Add(MarkerName(MarkerId));
				}
				FString Reason = FString::Printf(TEXT("%d marker(s) did not sync: %s"), Result.Failed.Num(), *FString::Join(Names, TEXT(", ")));
				if (!Why.IsEmpty())
				{
					Reason += FString::Printf(TEXT(" (%s)"), *Why);
				}
				Fail(Reason);
				return;
			}
			if (!Result.bOk)
			{
				Fail(FString::Printf(TEXT("marker sync failed: %s"), Why.IsEmpty() ? TEXT("(no error given)") : *Why));
				return;
			}
			// The link's own first sync may have taken the stills already; none at all means they came from elsewhere.
			if (StillsCaptured == 0 && Result.Delivered.Num() > 0)
			{
				Fail(TEXT("the sync delivered markers but the frame capture took no still"));
				return;
			}
			Say(FString::Printf(TEXT("Markers synced: %d delivered, %d pass(es) captured, %d still(s) delivered"), Result.Delivered.Num(), StillsCaptured,
				StillsDelivered));
			ReadServiceView();
		},
		true,
		// Every pass captured (the count rises) and every marker delivered (the pending count falls) moves it.
		[this]() { return static_cast<int64>(StillsCaptured) - UZizevaEditorLibrary::GetPendingSyncCount(FHostEditor::GetSequence()); });
}

void FHostJob::ReadServiceView()
{
	FZizevaUnrealV1GetLinkStateRequest Request;
	Request.ProjectId = ProjectId;
	Request.SequenceGuid = Sequence->Guid;
	TSharedPtr<TOptional<TProtoResult<FZizevaUnrealV1GetLinkStateResponse>>> Answer = MakeShared<TOptional<TProtoResult<FZizevaUnrealV1GetLinkStateResponse>>>();
	Services->Api->Sync()->GetLinkState(Request, [Answer](const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result) { *Answer = Result; });
	WaitFor(TEXT("the service's link state"), Options.StepTimeoutSeconds, [Answer]() { return Answer->IsSet(); },
		[this, Answer]()
		{
			const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result = Answer->GetValue();
			if (!Result.bOk)
			{
				Fail(FString::Printf(TEXT("GetLinkState failed: %s"), *Describe(Result.Error())));
				return;
			}
			const FZizevaUnrealV1GetLinkStateResponse& State = Result.Value();
			Say(FString::Printf(TEXT("The service's view: link version %d, %d scene(s)"), State.Version, State.Scenes.Num()));
			int32 WithStill = 0;
			for (const FZizevaProjectsV1Scene& Scene : State.Scenes)
			{
				FGuid MarkerId;
				FGuid::Parse(Scene.Binding.MarkerId, MarkerId);
				WithStill += Scene.Binding.StillResourceId.IsEmpty() ? 0 : 1;
				Say(FString::Printf(TEXT("  scene %s: marker \"%s\" at tick %lld, span %s, still %s"), *Scene.Id, *MarkerName(MarkerId),
					Scene.Binding.MarkerFrame, Scene.Binding.SpanStatus.IsEmpty() ? TEXT("?") : *Scene.Binding.SpanStatus,
					Scene.Binding.StillResourceId.IsEmpty() ? TEXT("(none)") : *Scene.Binding.StillResourceId));
			}
			if (State.Scenes.Num() < Sequence->Markers.Num() || WithStill < Sequence->Markers.Num())
			{
				Fail(FString::Printf(TEXT("the service holds %d scene(s), %d with a still, for %d marker(s)"), State.Scenes.Num(), WithStill, Sequence->Markers.Num()));
				return;
			}
			AwaitRealtimeEvents();
		});
}

void FHostJob::AwaitRealtimeEvents()
{
	WaitFor(TEXT("realtime events"), Options.RealtimeWaitSeconds, [this]() { return RealtimeEvents > 0; },
		[this]()
		{
			if (RealtimeEvents == 0)
			{
				Fail(FString::Printf(TEXT("no realtime event arrived within %.0f s"), Options.RealtimeWaitSeconds));
				return;
			}
			Say(FString::Printf(TEXT("Realtime events received: %d"), RealtimeEvents));
			ServeHostCommands();
		},
		false);
}

void FHostJob::SignOff()
{
	if (bSigningOff || bFinished)
	{
		return;
	}
	bSigningOff = true;
	Wait.Reset();
	// The editor module withdraws the presence and the host session and releases the lease when it shuts down.
	// A clear sent before its announce, or a release before its claim, would leave them on the service, so the
	// job waits for those first.
	TWeakPtr<FZizevaSequenceLease> WeakLease = Services->Lease;
	const TSharedRef<FHostCallWatcher> Calls = Watcher.ToSharedRef();
	WaitFor(TEXT("the calls the sign-off follows"), SignOffSeconds,
		[WeakLease, Calls]()
		{
			const TSharedPtr<FZizevaSequenceLease> Lease = WeakLease.Pin();
			const bool bClaiming = Lease && Lease->GetState() == EZizevaLeaseState::Claiming;
			return !bClaiming && Calls->InFlight(UpdateHostSessionCall) == 0 && Calls->InFlight(UpdatePresenceCall) == 0;
		},
		[this, WeakLease]()
		{
			const TSharedPtr<FZizevaSequenceLease> Lease = WeakLease.Pin();
			bHadLease = Lease && (Lease->GetState() == EZizevaLeaseState::Holder || Lease->GetState() == EZizevaLeaseState::Requested);
			bFinished = true;
		},
		false);
}

bool FHostJob::SignOffAnswered() const
{
	const bool bPresence = !Watcher->Sent(UpdatePresenceCall) || Watcher->Answered(ClearPresenceCall);
	const bool bHost = !Watcher->Sent(UpdateHostSessionCall) || Watcher->Answered(ClearHostSessionCall);
	const bool bLease = !bHadLease || Watcher->Answered(ReleaseSequenceCall);
	return bPresence && bHost && bLease;
}

void FHostJob::ReportSignOff()
{
	if (Observer)
	{
		Observer->Stop();
	}
	TArray<FString> Parts;
	const auto Cleared = [this](const TCHAR* What, const TCHAR* Call)
	{
		if (!Watcher->Answered(Call))
		{
			return FString::Printf(TEXT("%s not cleared (no answer)"), What);
		}
		const FString Error = Watcher->LastError(Call);
		return Error.IsEmpty() ? FString::Printf(TEXT("%s cleared"), What) : FString::Printf(TEXT("%s not cleared: %s"), What, *Error);
	};
	if (Watcher->Sent(UpdatePresenceCall))
	{
		Parts.Add(Cleared(TEXT("presence"), ClearPresenceCall));
	}
	if (Watcher->Sent(UpdateHostSessionCall))
	{
		Parts.Add(Cleared(TEXT("host session"), ClearHostSessionCall));
	}
	if (!bHadLease)
	{
		Parts.Add(TEXT("no lease held"));
	}
	else
	{
		const FString Error = Watcher->LastError(ReleaseSequenceCall);
		Parts.Add(!Watcher->Answered(ReleaseSequenceCall) ? FString(TEXT("lease not released (no answer)"))
			: Error.IsEmpty() ? FString(TEXT("lease released")) : FString::Printf(TEXT("lease not released: %s"), *Error));
	}
	SignOffSummary = FString::Join(Parts, TEXT(", "));
	const auto Withdrawn = [this](const TCHAR* Announce, const TCHAR* Clear)
	{
		return !Watcher->Sent(Announce) || (Watcher->Answered(Clear) && Watcher->LastError(Clear).IsEmpty());
	};
	bSignOffClean = Withdrawn(UpdatePresenceCall, ClearPresenceCall) && Withdrawn(UpdateHostSessionCall, ClearHostSessionCall)
		&& (!bHadLease || (Watcher->Answered(ReleaseSequenceCall) && Watcher->LastError(ReleaseSequenceCall).IsEmpty()));
	if (!FailReason.IsEmpty())
	{
		Say(FString::Printf(TEXT("Signed off: %s"), *SignOffSummary));
	}
}
