// The host's main job: its start and end, the waits of its steps with their progress lines and time limits, the
// verdict, the events it follows and the call watcher that sees which service calls were sent and answered.
#include "HostJob.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectAnswers.h"
#include "HostJobCalls.h"

#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTime.h"
#include "HostEditor.h"
#include "HostRealtimeObserver.h"
#include "ZizevaOutsideText.h"
#include "Connect/ZizevaConnectTransport.h"
#include "MovieSceneZizevaSection.h"
#include "ZizevaApi.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorServices.h"
#include "ZizevaRealtime.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

#include <cstdio>

namespace
{
	// A progress line while a step waits longer than this, and again every so often.
	constexpr double ProgressEverySeconds = 5.0;
	// How much of a name, id or type from the service an event line repeats.
	constexpr int32 MaxEventChars = 80;

	FString Shown(const FString& Text)
	{
		return ZizevaOutsideText::OneLine(Text, MaxEventChars);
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
	// The tests' controls of the steps' limits, the sign-off's wait, the serving step's quiet time and realtime grace, and
	// the lease's claims: they may shorten them, never lengthen them.
	Options.StepTimeoutSeconds = ShortenedForTests(TestStepSecondsVariable, Options.StepTimeoutSeconds);
	Options.SignOffSeconds = ShortenedForTests(TestSignOffSecondsVariable, Options.SignOffSeconds);
	Options.CommandQuietSeconds = ShortenedForTests(TestCommandQuietSecondsVariable, Options.CommandQuietSeconds);
	Options.RealtimeGraceSeconds = ShortenedForTests(TestRealtimeGraceSecondsVariable, Options.RealtimeGraceSeconds);
	if (Services->Lease.IsValid())
	{
		const double ClaimSeconds = Services->Lease->GetClaimDeadline().GetTotalSeconds();
		const double Shortened = ShortenedForTests(TestClaimSecondsVariable, ClaimSeconds);
		if (Shortened < ClaimSeconds)
		{
			Services->Lease->SetClaimDeadline(FTimespan::FromSeconds(Shortened));
		}
	}
}

double FHostJob::ShortenedForTests(const TCHAR* Variable, double Seconds)
{
	const FString Given = FPlatformMisc::GetEnvironmentVariable(Variable);
	if (Given.IsEmpty() || !Given.IsNumeric())
	{
		return Seconds;
	}
	const double Shorter = FCString::Atod(*Given);
	return Shorter >= 1.0 && Shorter < Seconds ? Shorter : Seconds;
}

bool FHostJob::IsUnavailable(const FHostCallWatcher::FAttempt& Attempt)
{
	return IsAway(Attempt) || IsBusy(Attempt) || IsFrontsPage(Attempt);
}

bool FHostJob::IsFrontsPage(const FHostCallWatcher::FAttempt& Attempt)
{
	return !Attempt.bOk && FConnectAnswers::IsFrontsPage(Attempt.Error) && FConnectAnswers::Read(false, Attempt.Error, Attempt.bAnswered) == EConnectAnswer::NoWord;
}

bool FHostJob::IsBusy(const FHostCallWatcher::FAttempt& Attempt)
{
	return !Attempt.bOk && FConnectAnswers::Read(false, Attempt.Error, Attempt.bAnswered) == EConnectAnswer::Busy;
}

bool FHostJob::IsAway(const FHostCallWatcher::FAttempt& Attempt)
{
	if (Attempt.bOk)
	{
		return false;
	}
	const FZizevaProtoError& Error = Attempt.Error;
	const EZizevaConnectCode Code = Error.GetConnectCode();
	if (Error.Domain == EZizevaProtoErrorDomain::Local)
	{
		// The client's own deadline: the call was cancelled for want of an answer.
		return Code == EZizevaConnectCode::DeadlineExceeded;
	}
	if (Error.Domain != EZizevaProtoErrorDomain::Rpc)
	{
		return false;
	}
	// No answer at all, and a front's 502, 503 or 504, are the protocol's unavailable with no word of the service's; its
	// own unavailable (its code in its body) and a front's 429 say it is busy. The service's own deadline error (its code
	// in its body) is its answer.
	return (Code == EZizevaConnectCode::Unavailable && FConnectAnswers::Read(false, Error, Attempt.bAnswered) == EConnectAnswer::NoWord)
		|| (Code == EZizevaConnectCode::DeadlineExceeded && !Attempt.bAnswered);
}

FString FHostJob::NotThrough(const TCHAR* Procedure, double LimitSeconds, const FString& LastAnswer)
{
	return FString::Printf(TEXT("no %s got through within %.0f s (last answer: %s)"), *HostJobCalls::MethodName(Procedure), LimitSeconds, *LastAnswer);
}

FString FHostJob::CallFailed(const TCHAR* Procedure, const FString& Answer)
{
	return FString::Printf(TEXT("%s failed: %s"), *HostJobCalls::MethodName(Procedure), *Answer);
}

FString FHostJob::RealtimeTokenRefusal(const FHostCallWatcher::FAttempt& Attempt, const FString& Token)
{
	if (Attempt.bOk)
	{
		return Token.IsEmpty() ? FString::Printf(TEXT("%s answered no token"), *HostJobCalls::MethodName(HostJobCalls::RealtimeToken)) : FString();
	}
	return IsUnavailable(Attempt) ? FString() : CallFailed(HostJobCalls::RealtimeToken, HostJobCalls::Describe(Attempt.Error));
}

FHostJob::ERetry FHostJob::RetryAfterBackoff(const FHostCallWatcher::FAttempt& Attempt, double StartedAt, double LimitSeconds, TFunction<void()> Again)
{
	return RetryAfterBackoff(IsUnavailable(Attempt), StartedAt, LimitSeconds, MoveTemp(Again));
}

FHostJob::ERetry FHostJob::RetryAfterBackoff(bool bUnavailable, double StartedAt, double LimitSeconds, TFunction<void()> Again)
{
	if (!bUnavailable)
	{
		return ERetry::Answered;
	}
	if (FPlatformTime::Seconds() + RetryBackoffSeconds >= StartedAt + LimitSeconds)
	{
		return ERetry::LimitOver;
	}
	TWeakPtr<FHostJob> WeakJob = AsShared();
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([WeakJob, Again = MoveTemp(Again)](float)
		{
			const TSharedPtr<FHostJob> Job = WeakJob.Pin();
			if (Job && !Job->bSigningOff && !Job->bFinished)
			{
				Again();
			}
			return false;
		}),
		float(RetryBackoffSeconds));
	return ERetry::Again;
}

void FHostJob::SendUnderRule(double StartedAt, double LimitSeconds, TFunction<void(TFunction<void(const FHostCallWatcher::FAttempt&)>)> Send,
	TFunction<void(const FHostCallWatcher::FAttempt&)> Done)
{
	TWeakPtr<FHostJob> WeakJob = AsShared();
	Send([WeakJob, StartedAt, LimitSeconds, Send, Done](const FHostCallWatcher::FAttempt& Attempt)
		{
			const TSharedPtr<FHostJob> Job = WeakJob.Pin();
			if (!Job)
			{
				return;
			}
			const ERetry Retry = Job->RetryAfterBackoff(Attempt, StartedAt, LimitSeconds, [WeakJob, StartedAt, LimitSeconds, Send, Done]()
				{
					if (const TSharedPtr<FHostJob> Again = WeakJob.Pin())
					{
						Again->SendUnderRule(StartedAt, LimitSeconds, Send, Done);
					}
				});
			if (Retry != ERetry::Again)
			{
				Done(Attempt);
			}
		});
}

void FHostJob::PluginCallsUnderRule(const TArray<const TCHAR*>& Procedures, double LimitSeconds, TFunction<void()> Again)
{
	FPluginCalls& Calls = PluginCalls.Emplace();
	Calls.Procedures = Procedures;
	Calls.StartedAt = FPlatformTime::Seconds();
	Calls.LimitSeconds = LimitSeconds;
	Calls.Again = MoveTemp(Again);
	// One that found the service away before the step began is not sent again by the module before its next turn.
	for (const TCHAR* Procedure : Procedures)
	{
		const FHostCallWatcher::FAttempt* Last = Watcher->LastAttempt(Procedure);
		if (Last && Watcher->InFlight(Procedure) == 0 && IsUnavailable(*Last))
		{
			RetryPluginCalls(*Last);
			break;
		}
	}
}

void FHostJob::RetryPluginCalls(const FHostCallWatcher::FAttempt& Attempt)
{
	if (!PluginCalls.IsSet() || PluginCalls->bAgainPending)
	{
		return;
	}
	const ERetry Retry = RetryAfterBackoff(Attempt, PluginCalls->StartedAt, PluginCalls->LimitSeconds, [this]()
		{
			if (PluginCalls.IsSet())
			{
				PluginCalls->bAgainPending = false;
				PluginCalls->Again();
			}
		});
	PluginCalls->bAgainPending = Retry == ERetry::Again;
}

void FHostJob::NoteAttemptEnded(const FString& Procedure, const FHostCallWatcher::FAttempt& Attempt)
{
	if (bSigningOff || bFinished)
	{
		return;
	}
	if (FConnectAnswers::ShowsServing(Attempt.bOk, Attempt.Error))
	{
		// The service answered after it was away, with an answer that shows it serving: the line is back, and what waits
		// for a backoff of the plugin's need not wait longer.
		if (bLineDown)
		{
			bLineDown = false;
			LineBackAt = FPlatformTime::Seconds();
			++LineReturns;
			RetryRealtime(true);
		}
		return;
	}
	if (!IsUnavailable(Attempt))
	{
		// Neither the service serving, nor away, busy or a front in its place (the service's own error that leaves the call
		// open, the plugin's own end of a call): it says nothing of the line, and the call's own answer stands.
		return;
	}
	// The service too busy answered, or a front's page came in its place: the line is up, though not back either; the
	// call is ridden out all the same.
	bLineDown |= IsAway(Attempt);
	// An attempt the call sends again itself is not its answer: the call goes on.
	if (!Attempt.bSentAgain && PluginCalls.IsSet() && PluginCalls->Procedures.ContainsByPredicate([&Procedure](const TCHAR* Call) { return Procedure.Equals(Call); }))
	{
		RetryPluginCalls(Attempt);
	}
}

void FHostJob::RetryRealtime(bool bLineBack)
{
	if (Observer.IsValid() && !bSigningOff && !bFinished)
	{
		if (bLineBack)
		{
			Observer->ReconnectSoonIfWaiting();
		}
		else
		{
			Observer->ReconnectIfWaiting(RetryBackoffSeconds);
		}
	}
}

void FHostCallWatcher::OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue)
{
	if (Context.Spec != nullptr)
	{
		FCalls& Entry = ByProcedure.FindOrAdd(Context.Spec->Procedure);
		// A call's later attempts are the same call sent again.
		if (Context.Attempt <= 1)
		{
			++Entry.Sent;
		}
		Entry.SendingAgainAfter.Remove(&Context.Attributes.Get());
		Entry.LastSentSeconds = FPlatformTime::Seconds();
		if (OnCommandResult && Context.Attempt == 1 && Context.Message.Data != nullptr && Context.Message.Struct == FZizevaHostsV1ReportCommandResultRequest::StaticStruct()
			&& Context.Spec->Procedure.Equals(HostJobCalls::ReportCommandResult))
		{
			OnCommandResult(static_cast<const FZizevaHostsV1ReportCommandResultRequest*>(Context.Message.Data)->Result);
		}
	}
	if (OnActivity)
	{
		OnActivity();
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
	FAttempt Attempt = MakeAttempt(Context.bOk, Context.Error, Context.Headers);
	Attempt.SentSeconds = Entry.LastSentSeconds;
	Attempt.EndedSeconds = FPlatformTime::Seconds();
	Attempt.bSentAgain = Context.bWillRetry;
	Attempt.bHeldBehindEarlier = Context.bHeldBehindEarlier;
	Attempt.bMayBeUndone = Context.bMayBeUndone;
	const FConnectCallAttributes* const Call = &Context.Attributes.Get();
	if (Context.bWillRetry)
	{
		Entry.SendingAgainAfter.Add(Call, Attempt);
	}
	else
	{
		// The call's answer read over every send of it, as the plugin concluded it: one the plugin ended itself while it
		// waited to be sent again (a cancel, the exit's among them; its deadline) has the answer it was to be sent again
		// after, for its end is no word of the service's; one of whose sends may have been carried out has that send's
		// answer, though the service was too busy for a later one. Any other end is the call's own (the service away, once
		// the new sign-in that the refused attempt waited for found it away).
		const FAttempt* const Held = Entry.SendingAgainAfter.Find(Call);
		FAttempt Answer = Attempt;
		if (Context.ReadEnd)
		{
			const FConnectCallEnd End = Context.ReadEnd();
			if (End.From == FConnectCallEnd::EFrom::LastSend && Held)
			{
				Answer = *Held;
			}
			else if (End.From != FConnectCallEnd::EFrom::TheEnd)
			{
				Answer.bOk = false;
				Answer.Error = End.Error;
				Answer.bAnswered = End.bAnswered;
			}
		}
		Entry.SendingAgainAfter.Remove(Call);
		Entry.LastAttempt = Answer;
		Entry.LastAttempt->bSentAgain = false;
		if (Answer.bOk)
		{
			++Entry.Succeeded;
		}
		else
		{
			Entry.LastFailure = Entry.LastAttempt;
		}
		++Entry.Answered;
	}
	// What the listeners are told: the attempt, or the call's answer once it ended. Copied, as they may ask again.
	const FAttempt Ended = Context.bWillRetry ? Attempt : Entry.LastAttempt.GetValue();
	if (OnActivity)
	{
		OnActivity();
	}
	if (OnAttemptEnded)
	{
		OnAttemptEnded(Context.Spec->Procedure, Ended);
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
	return Entry ? FMath::Max(Entry->Sent - Entry->Answered, 0) : 0;
}

int32 FHostCallWatcher::Succeeded(const TArray<const TCHAR*>& Procedures) const
{
	int32 Count = 0;
	for (const TCHAR* Procedure : Procedures)
	{
		const FCalls* Entry = ByProcedure.Find(Procedure);
		Count += Entry ? Entry->Succeeded : 0;
	}
	return Count;
}

FString FHostCallWatcher::LastError(const TCHAR* Procedure) const
{
	const FAttempt* Last = LastAttempt(Procedure);
	return Last && !Last->bOk ? HostJobCalls::Describe(Last->Error) : FString();
}

const FHostCallWatcher::FAttempt* FHostCallWatcher::LastAttempt(const TCHAR* Procedure) const
{
	const FCalls* Entry = ByProcedure.Find(Procedure);
	return Entry && Entry->LastAttempt.IsSet() ? &Entry->LastAttempt.GetValue() : nullptr;
}

const FHostCallWatcher::FAttempt* FHostCallWatcher::LastFailureSince(const TArray<const TCHAR*>& Procedures, double Seconds, FString& OutProcedure) const
{
	const FAttempt* Last = nullptr;
	for (const TCHAR* Procedure : Procedures)
	{
		const FCalls* Entry = ByProcedure.Find(Procedure);
		if (Entry && Entry->LastFailure.IsSet() && Entry->LastFailure->EndedSeconds >= Seconds && (!Last || Entry->LastFailure->EndedSeconds > Last->EndedSeconds))
		{
			Last = &Entry->LastFailure.GetValue();
			OutProcedure = Procedure;
		}
	}
	return Last;
}

FHostCallWatcher::FAttempt FHostCallWatcher::MakeAttempt(bool bOk, const FZizevaProtoError* Error, const FZizevaConnectMetadata* Headers)
{
	FAttempt Attempt;
	Attempt.bOk = bOk;
	Attempt.Error = bOk || Error == nullptr ? FZizevaProtoError() : *Error;
	Attempt.ContentType = Headers != nullptr ? Headers->GetFirst(TEXT("content-type")) : FString();
	// An HTTP answer always brings headers of its own (its length, its date), whatever its status or body; a call
	// that got none had no answer.
	Attempt.bAnswered = Headers != nullptr && Headers->Entries.Num() > 0;
	return Attempt;
}

double FHostCallWatcher::LastSentSeconds(const TCHAR* Procedure) const
{
	const FCalls* Entry = ByProcedure.Find(Procedure);
	return Entry ? Entry->LastSentSeconds : 0.0;
}

void FHostCallWatcher::Forget(const TCHAR* Procedure)
{
	ByProcedure.Remove(Procedure);
}

void FHostSignOffNote::Set(TArray<FHostSignOffPart> InParts)
{
	std::lock_guard<std::mutex> Guard(Mutex);
	Parts = MoveTemp(InParts);
}

FString FHostSignOffNote::Describe(bool bNextRunClears, double NowSeconds, bool& bOutClean) const
{
	std::lock_guard<std::mutex> Guard(Mutex);
	return Describe(Parts, bNextRunClears, NowSeconds, bOutClean);
}

namespace
{
	/** A wait as the report says it: milliseconds under a second, tenths of seconds above. */
	FString WaitText(double Seconds)
	{
		Seconds = FMath::Max(Seconds, 0.0);
		return Seconds < 1.0 ? FString::Printf(TEXT("%d ms"), int32(Seconds * 1000.0 + 0.5)) : FString::Printf(TEXT("%.1f s"), Seconds);
	}
}

FString FHostSignOffNote::Describe(const TArray<FHostSignOffPart>& InParts, bool bNextRunClears, double NowSeconds, bool& bOutClean)
{
	using EState = FHostSignOffPart::EState;
	bOutClean = true;
	// The releases of single uploads (what an earlier run could not release, sent again by the next) that have no answer
	// of the service's are said once, with their count, where the first stands: a run may have left a hundred. So are
	// those found finished and kept.
	TArray<FHostSignOffPart> Parts;
	TMap<EState, int32> Folded;
	for (const FHostSignOffPart& Part : InParts)
	{
		if (Part.What != TEXT("upload") || Part.State == EState::Done || Part.State == EState::Refused)
		{
			Parts.Add(Part);
			continue;
		}
		const EState As = Part.State == EState::Kept || Part.State == EState::Left ? Part.State : Part.State == EState::Busy ? EState::NotReleasedBusy : EState::NotReleased;
		if (const int32* At = Folded.Find(As))
		{
			Parts[*At].Count += FMath::Max(Part.Count, 1);
			Parts[*At].SettlesAt = FMath::Max(Parts[*At].SettlesAt, Part.SettlesAt);
			continue;
		}
		Folded.Add(As, Parts.Num());
		FHostSignOffPart& Uploads = Parts.AddDefaulted_GetRef();
		Uploads.What = TEXT("uploads");
		Uploads.State = As;
		Uploads.Count = FMath::Max(Part.Count, 1);
		Uploads.SettlesAt = Part.SettlesAt;
	}
	TArray<FString> Texts;
	for (const FHostSignOffPart& Part : Parts)
	{
		const bool bLease = Part.What == TEXT("lease");
		const TCHAR* const Done = bLease ? TEXT("released") : TEXT("cleared");
		const TCHAR* const NotDone = bLease ? TEXT("not released") : TEXT("not cleared");
		// What the next run with the same state folder does about it.
		const FString NextRun = !bNextRunClears ? FString()
			: bLease ? FString(TEXT("; the next run releases it if it is still held")) : FString(TEXT("; the next run clears it if it is still there"));
		bOutClean = bOutClean && (Part.State == EState::Done || Part.State == EState::NotHeld || Part.State == EState::Kept);
		switch (Part.State)
		{
		case EState::Done:
			Texts.Add(FString::Printf(TEXT("%s %s"), *Part.What, Done));
			break;
		case EState::NotHeld:
			Texts.Add(TEXT("no lease held"));
			break;
		case EState::Refused:
			Texts.Add(FString::Printf(TEXT("%s %s: %s"), *Part.What, NotDone, *Part.Error));
			break;
		case EState::Busy:
			Texts.Add(FString::Printf(TEXT("%s %s (the service was too busy for it: %s%s)"), *Part.What, NotDone, *Part.Error, *NextRun));
			break;
		case EState::Unclear:
			Texts.Add(FString::Printf(TEXT("%s unconfirmed (sent; its answer, %s, does not say whether it was done%s)"), *Part.What, *Part.Error, *NextRun));
			break;
		case EState::InFlight:
			Texts.Add(FString::Printf(TEXT("%s unconfirmed (sent, no answer within %s%s)"), *Part.What, *WaitText(NowSeconds - Part.SentSeconds), *NextRun));
			break;
		case EState::Unanswered:
			Texts.Add(Part.Error.IsEmpty()
					? FString::Printf(TEXT("%s unconfirmed (sent, no answer within %s%s)"), *Part.What, *WaitText(Part.EndedSeconds - Part.SentSeconds), *NextRun)
					: FString::Printf(TEXT("%s unconfirmed (sent, no answer: %s%s)"), *Part.What, *Part.Error, *NextRun));
			break;
		case EState::CouldNotConnect:
			// Nothing of the clear went out, but the service may hold nothing either: an announce of it that went may have
			// been lost on the way.
			Texts.Add(FString::Printf(TEXT("%s %s (could not connect: %s%s)"), *Part.What, NotDone,
				Part.Error.IsEmpty() ? *FString::Printf(TEXT("nothing went out within %s"), *WaitText(Part.EndedSeconds - Part.SentSeconds)) : *Part.Error, *NextRun));
			break;
		case EState::MayBeUndone:
			Texts.Add(FString::Printf(TEXT("%s unconfirmed (%s, but %s of it sent before had no answer of the service's and may still land after that%s)"), *Part.What, Done,
				bLease ? TEXT("a claim") : TEXT("an update"), *NextRun));
			break;
		case EState::HeldBehindAnnounce:
			Texts.Add(FString::Printf(TEXT("%s unconfirmed (not sent: it waited %s for the answer of %s of it sent before, which may still land%s)"), *Part.What,
				*WaitText(Part.EndedSeconds - Part.SentSeconds), bLease ? TEXT("a claim") : TEXT("an update"), *NextRun));
			break;
		case EState::NotSent:
			Texts.Add(FString::Printf(TEXT("%s %s (not sent%s)"), *Part.What, NotDone,
				!bNextRunClears ? TEXT("") : bLease ? TEXT("; the next run releases it") : TEXT("; the next run clears it")));
			break;
		case EState::NotReleased:
			Texts.Add(Part.Count == 1
					? FString::Printf(TEXT("1 upload unconfirmed (its release had no answer of the service's%s)"),
						bNextRunClears ? TEXT("; the next run releases it if it is still there and the service has not finished it") : TEXT(""))
					: FString::Printf(TEXT("%d uploads unconfirmed (their release had no answer of the service's%s)"), Part.Count,
						bNextRunClears ? TEXT("; the next run releases those still there that the service has not finished") : TEXT("")));
			break;
		case EState::NotReleasedBusy:
			Texts.Add(Part.Count == 1
					? FString::Printf(TEXT("1 upload not released (the service was too busy for its release%s)"),
						bNextRunClears ? TEXT("; the next run releases it if it is still there and the service has not finished it") : TEXT(""))
					: FString::Printf(TEXT("%d uploads not released (the service was too busy for their release%s)"), Part.Count,
						bNextRunClears ? TEXT("; the next run releases those still there that the service has not finished") : TEXT("")));
			break;
		case EState::Left:
		{
			// Neither deleted nor known finished: a finalisation that may still land would finish it, and the service could
			// then hand it to another upload of the same picture.
			const FString Until = FString::Printf(TEXT("%02d:%02d:%02d UTC"), Part.SettlesAt.GetHour(), Part.SettlesAt.GetMinute(), Part.SettlesAt.GetSecond());
			Texts.Add(Part.Count == 1
					? FString::Printf(TEXT("1 upload left (the service holds it unfinished, but a finalisation of it may land until %s and finish it%s)"), *Until,
						bNextRunClears ? TEXT("; the next run looks it up again") : TEXT(""))
					: FString::Printf(TEXT("%d uploads left (the service holds them unfinished, but a finalisation of theirs may land until %s and finish them%s)"), Part.Count,
						*Until, bNextRunClears ? TEXT("; the next run looks them up again") : TEXT("")));
			break;
		}
		case EState::Kept:
			Texts.Add(Part.Count == 1
					? FString(TEXT("1 upload kept (the service finished it, and may hand it to another upload of the same picture)"))
					: FString::Printf(TEXT("%d uploads kept (the service finished them, and may hand them to another upload of the same picture)"), Part.Count));
			break;
		}
	}
	return FString::Join(Texts, TEXT(", "));
}

FHostJob::~FHostJob()
{
	FTSTicker::RemoveTicker(TickHandle);
}

void FHostJob::Say(const FString& Line)
{
	// A write that fails (EPIPE: the host ignores SIGPIPE) ends the report for the rest of the run.
	// Read and written under the lock of standard output.
	static bool bReportClosed = false;
	const FString Shown = ZizevaOutsideText::OneLine(Line, Line.Len());
	// The line goes out whole: the host's guard that ends the run at a second signal writes from another thread.
	flockfile(stdout);
	if (!bReportClosed && (std::fputs(TCHAR_TO_UTF8(*Shown), stdout) < 0 || std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0))
	{
		bReportClosed = true;
	}
	funlockfile(stdout);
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
	Watcher->OnActivity = [WeakJob]()
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				Job->UpdateSignOffNote();
			}
		};
	Watcher->OnAttemptEnded = [WeakJob](const FString& Procedure, const FHostCallWatcher::FAttempt& Attempt)
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				Job->NoteAttemptEnded(Procedure, Attempt);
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

void FHostJob::StopAtTimeLimit(double LimitSeconds)
{
	const FString Reason = FString::Printf(TEXT("the job did not finish within %.0f s"), LimitSeconds);
	// A run that stops before the sign-in's own limit names what that limit would have: a wrong scheme is waited out as
	// a service that is down.
	// A service that answered that it is too busy is there, wherever the URL points: the wait says so instead.
	const FHostCallWatcher::FAttempt* LastSignIn = Watcher.IsValid() ? Watcher->LastAttempt(HostJobCalls::ExchangeApiKey) : nullptr;
	const bool bSigningIn = Step.What.Equals(SignInStep, ESearchCase::CaseSensitive) && !UZizevaEditorLibrary::IsSignedIn() && !(LastSignIn && IsBusy(*LastSignIn));
	Fail(Step.What.IsEmpty() ? Reason
							 : FString::Printf(TEXT("%s, still %s%s"), *Reason, *WaitingFor(Step.What, Step.Calls, Step.Since, Step.WaitsOn),
								   bSigningIn ? *(FString(TEXT("; ")) + SignInUnreachedAdvice) : TEXT("")));
}

TArray<const TCHAR*> FHostJob::StepCallsOf(const TArray<const TCHAR*>& Calls) const
{
	// The plugin's calls the step sends again under the retry rule are the step's too.
	TArray<const TCHAR*> StepCalls = Calls;
	if (PluginCalls.IsSet())
	{
		for (const TCHAR* Procedure : PluginCalls->Procedures)
		{
			StepCalls.AddUnique(Procedure);
		}
	}
	return StepCalls;
}

FString FHostJob::WaitingFor(const FString& What, const TArray<const TCHAR*>& Calls, double Since, const TFunction<FString()>& WaitsOn) const
{
	const TArray<FString> Causes = WaitCauses(Calls, Since, Since, WaitsOn);
	return Causes.IsEmpty() ? FString::Printf(TEXT("waiting for %s"), *What) : FString::Printf(TEXT("waiting for %s (%s)"), *What, *FString::Join(Causes, TEXT("; ")));
}

TArray<FString> FHostJob::WaitCauses(const TArray<const TCHAR*>& Calls, double BusySince, double FailedSince, const TFunction<FString()>& WaitsOn) const
{
	// What the plugin says the step waits on (the upload store away, or silent) comes first: the service may answer
	// every call of the step meanwhile.
	TArray<FString> Causes;
	const FString Said = WaitsOn ? WaitsOn() : FString();
	if (!Said.IsEmpty())
	{
		Causes.Add(ZizevaOutsideText::OneLine(Said, HostJobCalls::MaxErrorChars));
	}
	// The service's word that it is too busy is said as that, while it is the step's last answer; otherwise a step stands
	// still when its calls keep failing (the service gone, a front in its place): the last failure says what it rides out.
	const FString Busy = BusyNote(Calls, BusySince);
	FString Procedure;
	const FHostCallWatcher::FAttempt* Failure = Busy.IsEmpty() && Watcher.IsValid() ? Watcher->LastFailureSince(StepCallsOf(Calls), FailedSince, Procedure) : nullptr;
	if (!Busy.IsEmpty())
	{
		Causes.Add(Busy);
	}
	else if (Failure)
	{
		Causes.Add(FString::Printf(TEXT("the last of its calls to fail: %s, %s"), *HostJobCalls::MethodName(*Procedure), *HostJobCalls::Describe(Failure->Error)));
	}
	return Causes;
}

FString FHostJob::BusyNote(const TArray<const TCHAR*>& Calls, double Since) const
{
	if (!Watcher.IsValid())
	{
		return FString();
	}
	const TCHAR* LatestCall = nullptr;
	const FHostCallWatcher::FAttempt* Latest = nullptr;
	for (const TCHAR* Call : StepCallsOf(Calls))
	{
		const FHostCallWatcher::FAttempt* Last = Watcher->LastAttempt(Call);
		if (Last && Last->EndedSeconds >= Since && (!Latest || Last->EndedSeconds > Latest->EndedSeconds))
		{
			LatestCall = Call;
			Latest = Last;
		}
	}
	return Latest && IsBusy(*Latest)
		? FString::Printf(TEXT("Zizeva is too busy: %s answered %s"), *HostJobCalls::MethodName(LatestCall), *HostJobCalls::Describe(Latest->Error))
		: FString();
}

void FHostJob::Fail(const FString& Reason)
{
	if (bFinished || bSigningOff)
	{
		return;
	}
	// A service that refused the token of each new sign-in fails whatever call the run waited on: that is the run's cause.
	const FString Refusal = Services->Session.IsValid() ? Services->Session->GetSignInRefusal() : FString();
	FailReason = !Refusal.IsEmpty() ? FString::Printf(TEXT("%s; run again later"), *Refusal) : Reason.IsEmpty() ? FString(TEXT("unknown failure")) : Reason;
	// What the run may have made unseen is named: the run stops before it could find it and remove it.
	const FString Unseen = UnseenProjectNote();
	if (!Unseen.IsEmpty())
	{
		Say(Unseen);
	}
	Say(FString::Printf(TEXT("Stopping: %s"), *FailReason));
	SignOff();
}

FString FHostJob::Verdict() const
{
	if (!bFinished)
	{
		return FString::Printf(TEXT("FAILED: %s"), FailReason.IsEmpty() ? TEXT("the job did not finish") : *FailReason);
	}
	if (!FailReason.IsEmpty())
	{
		return FString::Printf(TEXT("FAILED: %s"), *FailReason);
	}
	if (!MarkersNotTaken.IsEmpty())
	{
		return FString::Printf(TEXT("INCOMPLETE: the service did not take %d of %d marker(s): %s"), MarkersNotTaken.Num(), MarkersAtEnd,
			*FString::Join(MarkersNotTaken, TEXT("; ")));
	}
	return FString::Printf(TEXT("Done: %s"), *SignOffSummary);
}

void FHostJob::WaitFor(const FString& What, double TimeoutSeconds, TFunction<bool()> Condition, TFunction<void()> Then, bool bFailOnTimeout,
	TFunction<int64()> Progress, const TArray<const TCHAR*>& Calls, double Since, bool bOnRealtime, TFunction<FString()> TimeoutWords, TFunction<FString()> WaitsOn)
{
	// The step is in this wait from now on, and while it sends its call again after the backoff.
	Step = {What, Calls, Since > 0.0 ? Since : FPlatformTime::Seconds(), WaitsOn};
	// A step that waits on the connection does not wait for one whose token the service refused: it ends with the answer.
	if (bOnRealtime && !RealtimeTokenRefused.IsEmpty())
	{
		Fail(RealtimeTokenRefused);
		return;
	}
	if (Condition())
	{
		Then();
		return;
	}
	FWait Entry;
	Entry.What = What;
	Entry.StartedAt = Since > 0.0 ? Since : FPlatformTime::Seconds();
	Entry.LastProgressAt = FPlatformTime::Seconds();
	Entry.QuietSince = Entry.StartedAt;
	Entry.Timeout = TimeoutSeconds;
	Entry.bFailOnTimeout = bFailOnTimeout;
	Entry.Condition = MoveTemp(Condition);
	Entry.Then = MoveTemp(Then);
	Entry.Progress = MoveTemp(Progress);
	Entry.LastProgress = Entry.Progress ? Entry.Progress() : 0;
	Entry.Calls = Calls;
	Entry.bOnRealtime = bOnRealtime;
	Entry.TimeoutWords = MoveTemp(TimeoutWords);
	Entry.WaitsOn = MoveTemp(WaitsOn);
	Wait = MoveTemp(Entry);
}

bool FHostJob::HandleTick(float DeltaTime)
{
	if (bFinished || !Wait.IsSet())
	{
		return true;
	}
	const double Now = FPlatformTime::Seconds();
	if (!bSigningOff && Services->Session.IsValid() && !Services->Session->GetSignInRefusal().IsEmpty())
	{
		// Whatever the step waits on, nothing it sends will be taken.
		Wait.Reset();
		Fail(Services->Session->GetSignInRefusal());
		return true;
	}
	if (Wait->bOnRealtime)
	{
		if (!RealtimeTokenRefused.IsEmpty())
		{
			Wait.Reset();
			Fail(RealtimeTokenRefused);
			return true;
		}
		RetryRealtime(false);
	}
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
		if (!bFail)
		{
			Wait.Reset();
			Then();
			return true;
		}
		FString Reason = FString::Printf(TEXT("%s %.0f s %s"), bHadProgress ? TEXT("nothing moved for") : TEXT("timed out after"), Timeout,
			*WaitingFor(What, Wait->Calls, Wait->QuietSince, Wait->WaitsOn));
		// A step whose calls found the service away to its end fails as the retry rule's limit has it, naming the last
		// answer, though its time may run out while one more attempt is on its way.
		const TCHAR* LatestCall = nullptr;
		const FHostCallWatcher::FAttempt* Latest = nullptr;
		for (const TCHAR* Call : Wait->Calls)
		{
			const FHostCallWatcher::FAttempt* Last = Watcher.IsValid() ? Watcher->LastAttempt(Call) : nullptr;
			if (Last && Last->EndedSeconds >= Wait->QuietSince && (!Latest || Last->EndedSeconds > Latest->EndedSeconds))
			{
				LatestCall = Call;
				Latest = Last;
			}
		}
		if (!bHadProgress && Latest && IsUnavailable(*Latest))
		{
			Reason = NotThrough(LatestCall, Timeout, HostJobCalls::Describe(Latest->Error));
		}
		const FString Words = Wait->TimeoutWords ? Wait->TimeoutWords() : FString();
		if (!Words.IsEmpty())
		{
			Reason = Words;
		}
		Wait.Reset();
		Fail(Reason);
		return true;
	}
	if (Now - Wait->LastProgressAt >= ProgressEverySeconds)
	{
		Wait->LastProgressAt = Now;
		// What the plugin says the step waits on, the service's word that it is too busy for the step, or what it rides
		// out since the step last moved, as a failure that names the wait says it.
		const TArray<FString> Causes = WaitCauses(Wait->Calls, Wait->StartedAt, Wait->QuietSince, Wait->WaitsOn);
		Say(FString::Printf(TEXT("  ... waiting for %s (%.0f s%s)"), *Wait->What, Now - Wait->StartedAt, Causes.IsEmpty() ? TEXT("") : *(TEXT("; ") + FString::Join(Causes, TEXT("; ")))));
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
				Say(FString::Printf(TEXT("Realtime event: %s (%s%s%s)"), *Shown(Event.Type), *Shown(Event.Name), Event.Host.IsEmpty() ? TEXT("") : TEXT(" in "), *Shown(Event.Host)));
			}
		});
	Realtime->OnSceneEvent.AddLambda([WeakJob](const FZizevaSceneEvent& Event)
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				++Job->RealtimeEvents;
				Say(FString::Printf(TEXT("Realtime event: %s %s"), Event.Type.IsEmpty() ? TEXT("scene") : *Shown(Event.Type), *Shown(Event.SceneId)));
			}
		});
	Realtime->OnSequenceLeaseEvent.AddLambda([WeakJob](const FZizevaSequenceLeaseEvent& Event)
		{
			if (TSharedPtr<FHostJob> Job = WeakJob.Pin())
			{
				++Job->RealtimeEvents;
				Say(FString::Printf(TEXT("Realtime event: sequence_lease %s%s%s"), *Shown(Event.Transition), Event.bHasLease ? TEXT(", held by ") : TEXT(""), Event.bHasLease ? *Shown(Event.Lease.HolderName) : TEXT("")));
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
