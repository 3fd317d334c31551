// The job's serving step: the host commands the service sends this editor session, each with the result the
// command router reported for it, and the syncs those commands started.
#include "HostJob.h"

#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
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
	FServedCommand* Served = Index != nullptr && !Commands[*Index].bAnswered ? &Commands[*Index] : nullptr;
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

bool FHostJob::CommandsServed() const
{
	const double Now = FPlatformTime::Seconds();
	if (CommandsReceived == 0)
	{
		return Now - ServingSince >= Options.CommandWaitSeconds;
	}
	if (CommandsUnanswered > 0)
	{
		return false;
	}
	const FZizevaSyncService& Sync = *Services->Sync;
	return Sync.GetUnsyncedCount() == 0 && !Sync.IsRunning() && Now - LastCommandActivity >= CommandQuietSeconds;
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
	// A command the router never answers ends in its own timeout (at most ten minutes); the job's time limit
	// comes first.
	WaitFor(TEXT("host commands"), 600.0 + Options.CommandWaitSeconds, [this]() { return CommandsServed(); },
		[this]()
		{
			if (CommandsReceived == 0)
			{
				Say(FString::Printf(TEXT("  none arrived within %.0f s (the service sent this editor session no command)"), Options.CommandWaitSeconds));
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
			SignOff();
		});
}
