// The job's first steps: sign in with the API key, clear what earlier runs left on the service, read the
// signed-in user and create the run's project.
#include "HostJob.h"
#include "HostJobCalls.h"

#include "HAL/PlatformMisc.h"
#include "HostLog.h"
#include "HostRunRecord.h"
#include "ZizevaApi.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorServices.h"
#include "ZizevaSession.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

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
	if (Options.Record.IsValid())
	{
		// A run that may still be running keeps what it holds; it stays listed for a later run to look at again.
		for (const FHostRunRecord::FKeptRun& Kept : Options.Record->GetKeptRuns())
		{
			Say(FString::Printf(TEXT("What an earlier run (session %s) holds on the service is left alone: %s"), *HostText::OneLine(Kept.Run.SessionId, FHostRunRecord::MaxIdChars),
				*Kept.Why));
		}
	}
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
			Clearing.Failed.Add(FString::Printf(TEXT("%s: %s"), What, *HostJobCalls::Describe(Error)));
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
			for (const TCHAR* Call : {HostJobCalls::ClearHostSession, HostJobCalls::ClearPresence, HostJobCalls::ReleaseSequence})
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
				// The session id is the record's text, shown on one line.
				const FString Session = HostText::OneLine(Clearing.Run.SessionId, FHostRunRecord::MaxIdChars);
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
				if (!Options.Record->Forget(Clearing.Run.SessionId, RecordError))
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
				Fail(FString::Printf(TEXT("GetMe failed: %s"), *HostJobCalls::Describe(Result.Error())));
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
				Fail(FString::Printf(TEXT("CreateProject failed: %s"), *HostJobCalls::Describe(Result.Error())));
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
