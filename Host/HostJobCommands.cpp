// The job's serving step: the host commands the service sends this editor session, each with the result the
// command router reported for it, and the syncs those commands started.
#include "HostJob.h"

#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "HostRealtimeObserver.h"
#include "ZizevaOutsideText.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ZizevaEditorServices.h"
#include "ZizevaRealtime.h"
#include "ZizevaSyncService.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

namespace
{
	// The host kind the router runs commands for.
	const TCHAR* const CommandHost = TEXT("unreal");
	// Longest argument text, and longest id or name, the table shows; and the longest outcome.
	constexpr int32 MaxArgsChars = 120;
	constexpr int32 MaxNameChars = 80;
	constexpr int32 MaxOutcomeChars = 400;

	// The service's text on one line (a line end in an id or an error cannot forge a line of the report), at
	// most MaxChars characters with the "..." of a cut.
	FString Shorten(const FString& Text, int32 MaxChars)
	{
		return ZizevaOutsideText::OneLine(Text, Text.Len() <= MaxChars ? MaxChars : MaxChars - 3);
	}

	FString CondensedArgs(const TSharedPtr<FJsonObject>& Args)
	{
		if (!Args.IsValid())
		{
			return TEXT("{}");
		}
		FString Text;
		FJsonSerializer::Serialize(Args.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Shorten(Text, MaxArgsChars);
	}

	// "a", "a and b", "a, b and c".
	FString JoinNames(const TArray<FString>& Names)
	{
		if (Names.Num() < 2)
		{
			return Names.IsEmpty() ? FString() : Names[0];
		}
		return FString::Printf(TEXT("%s and %s"), *FString::Join(TArray<FString>(Names.GetData(), Names.Num() - 1), TEXT(", ")), *Names.Last());
	}

	// What a report says of commands on channels that came back without what was published on them meanwhile.
	FString MaybeMissed(const TArray<FString>& Channels)
	{
		TArray<FString> Shown;
		for (const FString& Channel : Channels)
		{
			Shown.Add(Shorten(Channel, MaxNameChars));
		}
		return FString::Printf(TEXT("commands the service sent on %s while %s not subscribed may be missed (it did not recover them)"), *JoinNames(Shown),
			Channels.Num() == 1 ? TEXT("it was") : TEXT("they were"));
	}

	// The observer's channels that carry commands and are not subscribed now, each with where it stands.
	TArray<TPair<FString, FHostRealtimeObserver::EStanding>> CommandChannelsNotSubscribed(const TSharedPtr<FHostRealtimeObserver>& Observer)
	{
		TArray<TPair<FString, FHostRealtimeObserver::EStanding>> NotSubscribed;
		for (const FString& Channel : Observer.IsValid() ? Observer->GetChannels() : TArray<FString>())
		{
			const FHostRealtimeObserver::EStanding Standing = Observer->GetStanding(Channel);
			if (FHostRealtimeObserver::CarriesCommands(Channel) && Standing != FHostRealtimeObserver::EStanding::Subscribed)
			{
				NotSubscribed.Emplace(Channel, Standing);
			}
		}
		return NotSubscribed;
	}
}

FString FHostJob::CommandSummary(const FZizevaHostCommand& Command)
{
	return FString::Printf(TEXT("%s %s %s"), *Shorten(Command.CommandId, MaxNameChars), *Shorten(Command.Name, MaxNameChars), *CondensedArgs(Command.Args));
}

FString FHostJob::CommandOutcome(const FZizevaHostsV1CommandResult& Result)
{
	if (Result.Ok)
	{
		return Shorten(FString::Printf(TEXT("ok %s"), Result.bHasResult ? *Result.Result.ToJson() : TEXT("{}")), MaxOutcomeChars);
	}
	return Shorten(FString::Printf(TEXT("%s: %s"), Result.ErrorCode.IsEmpty() ? TEXT("FAILED") : *Shorten(Result.ErrorCode, MaxNameChars), *Result.Error), MaxOutcomeChars);
}

void FHostJob::SayCommand(const FString& Line)
{
	if (bServing)
	{
		Say(Line);
	}
	else
	{
		HeldCommandLines.Add(Line);
	}
}

void FHostJob::NoteCommandActivity()
{
	LastCommandActivity = FPlatformTime::Seconds();
	// The serving step's "waiting" line says how long nothing happened, not how long it has served.
	if (bServing && Wait.IsSet())
	{
		Wait->LastProgressAt = LastCommandActivity;
	}
}

void FHostJob::NoteHostCommand(const FZizevaHostCommand& Command)
{
	NoteCommandActivity();
	++CommandsReceived;
	const FString Summary = CommandSummary(Command);
	// The router runs only what is meant for this editor session, and a command id once.
	if (!Command.Host.Equals(CommandHost, ESearchCase::IgnoreCase) || !Command.SessionId.Equals(Services->SessionId, ESearchCase::IgnoreCase))
	{
		SayCommand(FString::Printf(TEXT("  %s: for another editor session (%s), not run"), *Summary,
			Command.SessionId.IsEmpty() ? TEXT("none named") : *Shorten(Command.SessionId, MaxNameChars)));
		return;
	}
	if (CommandIndex.Contains(Command.CommandId))
	{
		SayCommand(FString::Printf(TEXT("  %s: delivered again, not run again"), *Summary));
		return;
	}
	CommandIndex.Add(Command.CommandId, Commands.Num());
	FServedCommand& Served = Commands.AddDefaulted_GetRef();
	Served.Summary = Summary;
	TPair<bool, FString> Early;
	if (EarlyResults.RemoveAndCopyValue(Command.CommandId, Early))
	{
		Served.bAnswered = true;
		Served.bOk = Early.Key;
		SayCommand(FString::Printf(TEXT("  %s: %s"), *Served.Summary, *Early.Value));
	}
	else
	{
		++CommandsUnanswered;
	}
}

void FHostJob::NoteCommandResult(const FZizevaHostsV1CommandResult& Result)
{
	NoteCommandActivity();
	const int32* Index = CommandIndex.Find(Result.CommandId);
	if (Index != nullptr && Commands[*Index].bAnswered)
	{
		// The result it had, sent again for the command the service sent again.
		return;
	}
	FServedCommand* Served = Index != nullptr ? &Commands[*Index] : nullptr;
	if (Served == nullptr)
	{
		// The router may answer before the job hears of the command; the line waits for it.
		EarlyResults.Add(Result.CommandId, TPair<bool, FString>(Result.Ok, CommandOutcome(Result)));
		return;
	}
	Served->bAnswered = true;
	Served->bOk = Result.Ok;
	--CommandsUnanswered;
	SayCommand(FString::Printf(TEXT("  %s: %s"), *Served->Summary, *CommandOutcome(Result)));
}

FString FHostJob::WhenInTheWait(double Seconds) const
{
	return bServing ? FString::Printf(TEXT(", %.1f s into the wait for host commands"), Seconds - ServingSince) : FString();
}

FString FHostJob::WhenLost(double Seconds) const
{
	return bServing && Seconds >= ServingSince ? FString::Printf(TEXT("%.1f s into the wait for host commands"), Seconds - ServingSince)
											   : FString(TEXT("before the wait for host commands"));
}

void FHostJob::NoteRealtimeConnection(bool bConnected, const FString& Why)
{
	if (bFinished)
	{
		return;
	}
	const double Now = FPlatformTime::Seconds();
	if (!bConnected)
	{
		RealtimeLostAt = Now;
		RealtimeLostWhy = Why;
		for (const FString& Channel : Observer->GetChannels())
		{
			FRealtimeChannelNote& Note = RealtimeChannels.FindOrAdd(Channel);
			if (Note.DownSince == 0.0)
			{
				Note.DownSince = Now;
				Note.How = TEXT("lost with the connection");
				Note.Why = Why;
			}
		}
		Say(FString::Printf(TEXT("Realtime: the host's connection was lost (%s)%s"), *Why, *WhenInTheWait(Now)));
	}
	else
	{
		SayIfRealtimeIsBack(Now);
	}
}

void FHostJob::NoteRealtimeSubscription(const FHostSubscriptionChange& Change)
{
	if (bFinished)
	{
		return;
	}
	const double Now = FPlatformTime::Seconds();
	FRealtimeChannelNote& Note = RealtimeChannels.FindOrAdd(Change.Channel);
	const FString Channel = Shorten(Change.Channel, MaxNameChars);
	if (!Change.bSubscribed)
	{
		Note.DownSince = Now;
		Note.How = Change.bEnded ? TEXT("ended by the service") : TEXT("refused");
		Note.Why = Change.Why;
		// Until the realtime step has said how its subscribes were answered, its line says this one.
		if (bRealtimeReported)
		{
			Say(FString::Printf(TEXT("Realtime: the host's subscription to %s was %s (%s)%s"), *Channel, *Note.How, *Note.Why, *WhenInTheWait(Now)));
		}
	}
	else
	{
		const double DownFor = Note.DownSince > 0.0 ? Now - Note.DownSince : -1.0;
		const bool bMissed = Change.bMissedPublications && FHostRealtimeObserver::CarriesCommands(Change.Channel);
		if (bMissed)
		{
			FUnrecoveredGap* Gap = NotRecovered.Find(Change.Channel);
			if (Gap == nullptr)
			{
				Gap = &NotRecovered.Add(Change.Channel);
				Gap->LostAt = Note.DownSince > 0.0 ? Note.DownSince : Now;
				Gap->How = Note.How;
			}
			Gap->BackAt = Now;
		}
		Note = FRealtimeChannelNote();
		// After a lost connection, the line that says it is back says this too.
		if (RealtimeLostAt > 0.0)
		{
			if (bMissed)
			{
				NotRecoveredSinceLoss.AddUnique(Change.Channel);
			}
		}
		else if (DownFor >= 0.0 && bRealtimeReported)
		{
			Say(FString::Printf(TEXT("Realtime: the host's subscription to %s is back, after %.1f s without it%s%s"), *Channel, DownFor, *WhenInTheWait(Now),
				bMissed ? *(TEXT("; ") + MaybeMissed({Change.Channel})) : TEXT("")));
		}
	}
	SayIfRealtimeIsBack(Now);
}

void FHostJob::SayIfRealtimeIsBack(double Now)
{
	if (RealtimeLostAt <= 0.0 || !Observer->IsConnected())
	{
		return;
	}
	// Back once the service answered the subscribe of each channel that carries commands.
	TArray<FString> NotBack;
	for (const TPair<FString, FHostRealtimeObserver::EStanding>& Entry : CommandChannelsNotSubscribed(Observer))
	{
		if (Entry.Value == FHostRealtimeObserver::EStanding::Pending)
		{
			return;
		}
		NotBack.Add(Shorten(Entry.Key, MaxNameChars));
	}
	FString Line = FString::Printf(TEXT("Realtime: the host's connection is back, after %.1f s without it%s"), Now - RealtimeLostAt, *WhenInTheWait(Now));
	if (!NotBack.IsEmpty())
	{
		Line += FString::Printf(TEXT("; its %s to %s %s not"), NotBack.Num() == 1 ? TEXT("subscription") : TEXT("subscriptions"), *JoinNames(NotBack),
			NotBack.Num() == 1 ? TEXT("is") : TEXT("are"));
	}
	if (!NotRecoveredSinceLoss.IsEmpty())
	{
		Line += TEXT("; ") + MaybeMissed(NotRecoveredSinceLoss);
	}
	Say(Line);
	RealtimeLostAt = 0.0;
	NotRecoveredSinceLoss.Empty();
}

FString FHostJob::DescribeRealtimeSubscriptions() const
{
	TArray<FString> Subscribed;
	TArray<FString> NotSubscribed;
	for (const FString& Name : Observer->GetChannels())
	{
		const FString Channel = Shorten(Name, MaxNameChars);
		const FRealtimeChannelNote Note = RealtimeChannels.FindRef(Name);
		if (Observer->GetStanding(Name) == FHostRealtimeObserver::EStanding::Subscribed)
		{
			Subscribed.Add(Channel);
		}
		else
		{
			NotSubscribed.Add(Note.How.IsEmpty() ? Channel : FString::Printf(TEXT("%s (%s: %s)"), *Channel, *Note.How, *Note.Why));
		}
	}
	TArray<FString> Parts;
	if (!Subscribed.IsEmpty())
	{
		Parts.Add(FString::Printf(TEXT("subscribed to %s"), *JoinNames(Subscribed)));
	}
	if (!NotSubscribed.IsEmpty())
	{
		Parts.Add(FString::Printf(TEXT("not subscribed to %s"), *JoinNames(NotSubscribed)));
	}
	return FString::Join(Parts, TEXT("; "));
}

FString FHostJob::RealtimeDownNote() const
{
	if (!Observer.IsValid() || Observer->IsConnected())
	{
		return FString();
	}
	const double Now = FPlatformTime::Seconds();
	const FString& LastAttempt = Observer->GetLastCloseWhy();
	if (RealtimeLostAt <= 0.0)
	{
		return FString::Printf(TEXT("the host's realtime connection is not up (its last attempt to connect: %s)"), LastAttempt.IsEmpty() ? TEXT("none ended") : *LastAttempt);
	}
	// The loss is the last close until an attempt to connect again has ended.
	const bool bTriedAgain = Observer->GetLastClosedAt() > RealtimeLostAt;
	return FString::Printf(TEXT("the host's realtime connection was lost %.1f s earlier (%s) and is not back%s"), Now - RealtimeLostAt, *RealtimeLostWhy,
		bTriedAgain ? *FString::Printf(TEXT(" (its last attempt to connect: %s)"), *LastAttempt) : TEXT(""));
}

bool FHostJob::IsRealtimeOnItsWayBack() const
{
	return Observer.IsValid()
		&& Observer->GetChannels().ContainsByPredicate([this](const FString& Channel) { return Observer->GetStanding(Channel) == FHostRealtimeObserver::EStanding::Pending; });
}

bool FHostJob::IsCommandChannelCut() const
{
	// The plugin's own channel says nothing of its subscriptions.
	return Observer.IsValid() ? !CommandChannelsNotSubscribed(Observer).IsEmpty() : RealtimeLostAt > 0.0;
}

bool FHostJob::IsRealtimeGraceRunning(double Now) const
{
	// The grace counts from the earliest loss of what is on its way back.
	double LostAt = 0.0;
	for (const TPair<FString, FHostRealtimeObserver::EStanding>& Entry : CommandChannelsNotSubscribed(Observer))
	{
		if (Entry.Value == FHostRealtimeObserver::EStanding::Pending)
		{
			const double DownSince = RealtimeChannels.FindRef(Entry.Key).DownSince;
			const double Since = DownSince > 0.0 ? DownSince : Now;
			LostAt = LostAt > 0.0 ? FMath::Min(LostAt, Since) : Since;
		}
	}
	// A reconnect waiting for its backoff is made within moments of the line's return: its grace counts from then.
	return LostAt > 0.0 && Now < FMath::Min(FMath::Max(LostAt, LineBackAt), ServingSince + Options.CommandWaitSeconds) + Options.RealtimeGraceSeconds;
}

bool FHostJob::CommandsServed() const
{
	const double Now = FPlatformTime::Seconds();
	const bool bWaitOver = Now - ServingSince >= Options.CommandWaitSeconds;
	// Without the connection, or the subscription of a channel that carries commands, no command can arrive: the step
	// waits for it to come back while its time runs, and a little longer for one on its way back.
	if (IsCommandChannelCut() && (!bWaitOver || IsRealtimeGraceRunning(Now)))
	{
		return false;
	}
	if (CommandsReceived == 0)
	{
		return bWaitOver;
	}
	// A result the router sends again while the service is away or too busy for it has not reached the service yet.
	if (CommandsUnanswered > 0 || (Watcher.IsValid() && Watcher->InFlight(HostJobCalls::ReportCommandResult) > 0))
	{
		return false;
	}
	const FZizevaSyncService& Sync = *Services->Sync;
	return Sync.GetUnsyncedCount() == 0 && !Sync.IsRunning() && Now - LastCommandActivity >= Options.CommandQuietSeconds;
}

void FHostJob::ServeHostCommands()
{
	Say(TEXT("Host commands:"));
	bServing = true;
	ServingSince = FPlatformTime::Seconds();
	for (const FString& Line : HeldCommandLines)
	{
		Say(Line);
	}
	HeldCommandLines.Empty();
	// The wait hangs on the realtime connection: one waiting for the client's backoff tries again within a moment.
	RetryRealtime(true);
	// A command the router never answers ends in its own timeout (at most ten minutes); the job's time limit
	// comes first.
	WaitFor(TEXT("host commands"), 600.0 + Options.CommandWaitSeconds, [this]() { return CommandsServed(); },
		[this]()
		{
			// Commands the service sent while the connection or a command channel was down never reached the host: the
			// service may have sent some, and the run cannot say that it served what was sent.
			const double Now = FPlatformTime::Seconds();
			if (RealtimeLostAt > 0.0 && (!Observer.IsValid() || !Observer->IsConnected()))
			{
				Fail(FString::Printf(TEXT("the host's realtime connection was lost %s and was not back when the wait ended (after %.1f s); commands the service sent meanwhile cannot have arrived"),
					*WhenLost(RealtimeLostAt), Now - ServingSince));
				return;
			}
			TArray<FString> NotBack;
			for (const TPair<FString, FHostRealtimeObserver::EStanding>& Entry : CommandChannelsNotSubscribed(Observer))
			{
				const FRealtimeChannelNote Note = RealtimeChannels.FindRef(Entry.Key);
				NotBack.Add(FString::Printf(TEXT("%s (%s %s: %s)"), *Shorten(Entry.Key, MaxNameChars), *Note.How, *WhenLost(Note.DownSince), *Note.Why));
			}
			if (!NotBack.IsEmpty())
			{
				const bool bOne = NotBack.Num() == 1;
				Fail(FString::Printf(TEXT("the host's realtime %s to %s %s not back when the wait ended (after %.1f s); commands the service sent on %s meanwhile cannot have arrived"),
					bOne ? TEXT("subscription") : TEXT("subscriptions"), *JoinNames(NotBack), bOne ? TEXT("was") : TEXT("were"), Now - ServingSince, bOne ? TEXT("it") : TEXT("them")));
				return;
			}
			// A command channel that came back without what was published on it meanwhile leaves the same doubt.
			TArray<FString> Gaps;
			for (const TPair<FString, FUnrecoveredGap>& Entry : NotRecovered)
			{
				const FUnrecoveredGap& Gap = Entry.Value;
				Gaps.Add(FString::Printf(TEXT("%s (%s %s, back %s)"), *Shorten(Entry.Key, MaxNameChars), Gap.How.IsEmpty() ? TEXT("lost") : *Gap.How, *WhenLost(Gap.LostAt),
					bServing && Gap.BackAt >= ServingSince ? *FString::Printf(TEXT("%.1f s into it"), Gap.BackAt - ServingSince) : TEXT("before it")));
			}
			if (!Gaps.IsEmpty())
			{
				const bool bOne = Gaps.Num() == 1;
				Fail(FString::Printf(TEXT("the host's realtime %s to %s came back without what was published on %s while %s down (the service did not recover it); commands the service sent on %s then may be missed"),
					bOne ? TEXT("subscription") : TEXT("subscriptions"), *JoinNames(Gaps), bOne ? TEXT("it") : TEXT("them"), bOne ? TEXT("it was") : TEXT("they were"),
					bOne ? TEXT("it") : TEXT("them")));
				return;
			}
			if (CommandsReceived == 0)
			{
				// Only what the host saw: with no wait it saw nothing; after one, none came while the connection and the
				// channels that carry commands stood (else the run failed above).
				Say(Options.CommandWaitSeconds <= 0.0 ? FString(TEXT("  none waited for (a command wait of 0 s)"))
													  : FString::Printf(TEXT("  none arrived within %g s (the service sent this editor session none while the host waited)"), Options.CommandWaitSeconds));
			}
			else
			{
				const int32 Ok = Commands.FilterByPredicate([](const FServedCommand& Served) { return Served.bOk; }).Num();
				Say(FString::Printf(TEXT("Host commands served: %d run (%d ok, %d failed), %d not run; their syncs finished"), Commands.Num(), Ok,
					Commands.Num() - Ok, CommandsReceived - Commands.Num()));
			}
			NoteMarkersNotTaken();
			for (const FString& Marker : MarkersNotTaken)
			{
				Say(FString::Printf(TEXT("Not taken by the service: %s"), *Marker));
			}
			LookAgainForOwnProjects([this]() { SignOff(); });
		},
		true, nullptr, TArray<const TCHAR*>(), 0.0, true);
}
