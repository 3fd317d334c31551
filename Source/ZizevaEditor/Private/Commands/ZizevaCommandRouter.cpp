#include "Commands/ZizevaCommandRouter.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "Misc/DateTime.h"
#include "ZizevaApi.h"
#include "ZizevaEditorServices.h"
#include "ZizevaJsonToStruct.h"
#include "ZizevaLink.h"
#include "ZizevaNotifications.h"
#include "ZizevaRealtime.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaUploader.h"
#include "ZizevaOutsideText.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

#define LOCTEXT_NAMESPACE "ZizevaCommandRouter"

DEFINE_LOG_CATEGORY(LogZizevaCommand);

namespace
{
	constexpr int32 DefaultTimeoutSeconds = 60;
	constexpr int32 MaxTimeoutSeconds = 600;

	/** What an owed result is about: a command has one result. */
	FString ResultThing(const FString& CommandId)
	{
		return FString::Printf(TEXT("result of %s"), *CommandId);
	}
}

const FZizevaCommandRouter::FCommandRow* FZizevaCommandRouter::FindCommand(const FString& Name)
{
	// The commands in routing order.
	static const FCommandRow Rows[] = {
		{TEXT("sequence.capture"), true, false, &FZizevaCommandRouter::HandleSequenceCapture},
		{TEXT("sequence.seek"), true, false, &FZizevaCommandRouter::HandleSequenceSeek},
		{TEXT("marker.add"), true, false, &FZizevaCommandRouter::HandleMarkerAdd},
		{TEXT("key.move"), true, false, &FZizevaCommandRouter::HandleKeyMove},
		{TEXT("key.set_still"), true, false, &FZizevaCommandRouter::HandleKeySetStill},
		{TEXT("viewport.capture"), true, false, &FZizevaCommandRouter::RunViewportCapture},
		{TEXT("viewport.setcamera"), false, false, &FZizevaCommandRouter::HandleViewportSetCamera},
		{TEXT("sequence.render_clip"), true, false, &FZizevaCommandRouter::HandleRenderClip},
		{TEXT("sequence.render_cancel"), true, false, &FZizevaCommandRouter::HandleRenderCancel},
		{TEXT("actor.select"), false, true, &FZizevaCommandRouter::HandleActorSelect},
		{TEXT("sequence.open"), false, true, &FZizevaCommandRouter::HandleSequenceOpen},
		{TEXT("level.open"), false, true, &FZizevaCommandRouter::HandleLevelOpen},
	};
	for (const FCommandRow& Row : Rows)
	{
		if (Name.Equals(Row.Name, ESearchCase::IgnoreCase))
		{
			return &Row;
		}
	}
	return nullptr;
}

bool FZizevaCommandRouter::IsKnownCommand(const FString& Name)
{
	return FindCommand(Name) != nullptr;
}

bool FZizevaCommandRouter::RunsWithoutLink(const FString& Name)
{
	const FCommandRow* Row = FindCommand(Name);
	return Row != nullptr && !Row->bNeedsLink;
}

int32 FZizevaCommandRouter::TimeoutFor(int32 TimeoutSeconds)
{
	return TimeoutSeconds <= 0 ? DefaultTimeoutSeconds : FMath::Min(TimeoutSeconds, MaxTimeoutSeconds);
}

TSharedRef<FZizevaCommandRouter> FZizevaCommandRouter::Create(const TSharedPtr<FZizevaEditorServices>& InServices)
{
	TSharedRef<FZizevaCommandRouter> Router = MakeShareable(new FZizevaCommandRouter());
	Router->Services = InServices;
	if (InServices.IsValid() && InServices->Api.IsValid())
	{
		Router->Uploader = FZizevaUploader::Create(InServices->Api.ToSharedRef());
	}
	if (InServices.IsValid() && InServices->Realtime.IsValid())
	{
		Router->HostCommandHandle = InServices->Realtime->OnHostCommand.AddSP(Router, &FZizevaCommandRouter::Dispatch);
	}
	return Router;
}

FZizevaCommandRouter::~FZizevaCommandRouter()
{
	Shutdown();
}

void FZizevaCommandRouter::Shutdown()
{
	if (Services.IsValid() && Services->Realtime.IsValid() && HostCommandHandle.IsValid())
	{
		Services->Realtime->OnHostCommand.Remove(HostCommandHandle);
	}
	HostCommandHandle.Reset();
	// The results still owed go on without the router: they are the record's (FZizevaOwed).
	for (const TPair<FString, TSharedPtr<FPendingCommand>>& Entry : Pending)
	{
		if (Entry.Value->TimeoutTicker.IsValid())
		{
			FTSTicker::RemoveTicker(Entry.Value->TimeoutTicker);
		}
	}
	Pending.Empty();
	Reports.Empty();
	// Capture passes this router put into the holder would otherwise outlive every command that asked for them.
	if (PassCommandsRunning > 0 && Services.IsValid())
	{
		Services->PassOverride.Reset();
	}
	PassCommandsRunning = 0;
	CommandPasses.Reset();
	// The viewport captures' uploads: cancelled through the uploader, which releases what they made or notes it.
	for (const TSharedRef<FCaptureUpload>& Step : TArray<TSharedRef<FCaptureUpload>>(CaptureUploads))
	{
		EndCaptureUpload(Step);
	}
	Uploader.Reset();
	Services.Reset();
}

bool FZizevaCommandRouter::IsPending(const FString& CommandId) const
{
	return Pending.Contains(CommandId);
}

TSharedPtr<FZizevaCommandRouter::FCommandReport> FZizevaCommandRouter::FindReport(const FString& CommandId) const
{
	const TSharedRef<FCommandReport>* Found = Reports.FindByPredicate([&CommandId](const TSharedRef<FCommandReport>& Report) { return Report->CommandId.Equals(CommandId, ESearchCase::IgnoreCase); });
	return Found != nullptr ? TSharedPtr<FCommandReport>(*Found) : nullptr;
}

void FZizevaCommandRouter::KeepReport(const TSharedRef<FCommandReport>& Report)
{
	// One still going when it falls out goes on to its end; only its command sent again would find it no more.
	if (Reports.Num() >= MaxReportedIds)
	{
		Reports.RemoveAt(0);
	}
	Reports.Add(Report);
}

void FZizevaCommandRouter::Dispatch(const FZizevaHostCommand& Command)
{
	if (!Services.IsValid())
	{
		return;
	}
	if (!Command.Host.Equals(FZizevaEditorServices::HostName, ESearchCase::IgnoreCase) || !Command.SessionId.Equals(Services->SessionId, ESearchCase::IgnoreCase))
	{
		UE_LOG(LogZizevaCommand, Verbose, TEXT("dropping command %s for host '%s' session '%s'"), *ZizevaOutsideText::OneLine(Command.Name), *ZizevaOutsideText::OneLine(Command.Host), *ZizevaOutsideText::OneLine(Command.SessionId));
		return;
	}
	// The id goes back to the service with the result and is remembered; no service makes one this long.
	if (ZizevaOutsideText::NumCharacters(Command.CommandId) > MaxTextChars)
	{
		UE_LOG(LogZizevaCommand, Warning, TEXT("dropping command %s: its id %s is longer than %d characters"), *ZizevaOutsideText::OneLine(Command.Name), *ZizevaOutsideText::OneLine(Command.CommandId), MaxTextChars);
		return;
	}
	// A command comes on the project and the user channel, and a recovered subscription replays what it
	// missed: a delivery of a command that is running, or that ran, is not run again. The service sending one
	// that ran again has not got its result, or lost it: it gets the result it had, unless that is on its way.
	if (Pending.Contains(Command.CommandId))
	{
		return;
	}
	if (const TSharedPtr<FCommandReport> Report = FindReport(Command.CommandId))
	{
		SendReport(Report.ToSharedRef());
		return;
	}

	const bool bLinked = Services->Link.IsValid() && Services->Link->IsLinked();
	TSharedPtr<FPendingCommand> Entry = MakeShared<FPendingCommand>();
	Entry->CommandId = Command.CommandId;
	Entry->UserId = Services->UserId;
	Entry->SignIn = Services->CurrentSignIn();
	if (!Command.ProjectId.IsEmpty())
	{
		Entry->ProjectId = Command.ProjectId;
	}
	else if (bLinked)
	{
		Entry->ProjectId = Services->Link->GetProjectId();
	}
	Pending.Add(Command.CommandId, Entry);

	const TWeakPtr<FZizevaCommandRouter> WeakRouter = AsShared();
	const FString CommandId = Command.CommandId;
	Entry->TimeoutTicker = FTSTicker::GetCoreTicker().AddTicker(
		FTickerDelegate::CreateLambda([WeakRouter, CommandId](float) { return ReportTimeout(WeakRouter, CommandId); }),
		float(TimeoutFor(Command.TimeoutSeconds)));

	const FCommandRow* Row = FindCommand(Command.Name);
	const FString Unsupported = FString::Printf(TEXT("Unreal does not handle '%s'."), *Echo(Command.Name));
	if (Row == nullptr)
	{
		ReportFailure(CommandId, TEXT("UNSUPPORTED_COMMAND"), Unsupported);
		return;
	}
	FString BoundsError;
	if (!CheckArgumentBounds(Command.Args, BoundsError))
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), BoundsError);
		return;
	}
	if (Row->bNeedsLink && !PassesLinkGuard(Command, bLinked, Entry->ProjectId))
	{
		return;
	}
	if (Row->Handler == nullptr)
	{
		ReportFailure(CommandId, TEXT("UNSUPPORTED_COMMAND"), Unsupported);
		return;
	}

	if (Row->bNextTick)
	{
		DeferToNextTick([WeakRouter, CommandId, Name = Command.Name, Args = Command.Args]() { RunDeferred(WeakRouter, CommandId, Name, Args); });
		return;
	}
	(this->*Row->Handler)(CommandId, Command.Args);
}

bool FZizevaCommandRouter::PassesLinkGuard(const FZizevaHostCommand& Command, bool bLinked, const FString& ProjectId)
{
	const FString NotLinked = TEXT("Open a linked sequence of this project in Sequencer to run this.");
	if (!bLinked || !ProjectId.Equals(Services->Link->GetProjectId(), ESearchCase::IgnoreCase))
	{
		ReportFailure(Command.CommandId, TEXT("NOT_LINKED"), NotLinked);
		return false;
	}

	// While Sequencer shows a sub-sequence of the linked one the command passes here, and its handler reports
	// why it cannot run.
	FString FocusedGuid;
	FZizevaSequencerMarkerSource Source(Services->Sequencer);
	if (Source.GetUnavailableReason().IsEmpty())
	{
		FocusedGuid = Source.GetSequenceGuid();
	}
	else
	{
		FocusedGuid = Services->Link->GetSequenceGuid();
	}

	FString Target;
	if (TargetsOtherSequence(Command.Args, FocusedGuid, Target))
	{
		const FString Name = FindSequenceNameByGuid(Target);
		ReportFailure(Command.CommandId, TEXT("WRONG_SEQUENCE"),
			Name.IsEmpty() ? FString(TEXT("Open the sequence this command targets in Sequencer to run this."))
						   : FString::Printf(TEXT("Open %s in Sequencer to run this."), *Name));
		return false;
	}
	return true;
}

void FZizevaCommandRouter::RunDeferred(TWeakPtr<FZizevaCommandRouter> WeakRouter, FString CommandId, FString Name, TSharedPtr<FJsonObject> Args)
{
	const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
	if (!Router.IsValid() || !Router->IsPending(CommandId))
	{
		return;
	}
	if (Name.Equals(TEXT("sequence.open"), ESearchCase::IgnoreCase))
	{
		Router->HandleSequenceOpen(CommandId, Args);
	}
	else if (Name.Equals(TEXT("level.open"), ESearchCase::IgnoreCase))
	{
		Router->HandleLevelOpen(CommandId, Args);
	}
	else
	{
		Router->HandleActorSelect(CommandId, Args);
	}
}

bool FZizevaCommandRouter::ReportTimeout(TWeakPtr<FZizevaCommandRouter> WeakRouter, FString CommandId)
{
	if (const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin())
	{
		// Out of time, the command's work ends with it: nothing of it goes up after its TIMEOUT, reported to no one. The
		// TIMEOUT is its result, whatever the end of its work says afterwards.
		const TSharedPtr<FPendingCommand>* Found = Router->Pending.Find(CommandId);
		const TFunction<void()> EndWork = Found != nullptr ? MoveTemp((*Found)->EndWork) : TFunction<void()>();
		Router->ReportFailure(CommandId, TEXT("TIMEOUT"), TEXT("The command did not finish in time."));
		if (EndWork)
		{
			EndWork();
		}
	}
	return false;
}

void FZizevaCommandRouter::ReportFailure(const FString& CommandId, const FString& ErrorCode, const FString& Message)
{
	ReportResult(CommandId, false, ErrorCode, Message, nullptr);
}

void FZizevaCommandRouter::ReportSuccess(const FString& CommandId, const TSharedPtr<FJsonObject>& Result)
{
	ReportResult(CommandId, true, FString(), FString(), Result);
}

void FZizevaCommandRouter::ReportResult(const FString& CommandId, bool bOk, const FString& ErrorCode, const FString& Message, const TSharedPtr<FJsonObject>& Result)
{
	const TSharedPtr<FPendingCommand>* Found = Pending.Find(CommandId);
	if (Found == nullptr)
	{
		return;
	}
	const TSharedPtr<FPendingCommand> Entry = *Found;
	if (Entry->TimeoutTicker.IsValid())
	{
		FTSTicker::RemoveTicker(Entry->TimeoutTicker);
		Entry->TimeoutTicker.Reset();
	}
	const FString ProjectId = Entry->ProjectId;
	const FString Warning = Entry->Warning;
	Pending.Remove(CommandId);

	if (!bOk)
	{
		ZizevaNotifications::ShowError(FText::Format(LOCTEXT("CommandFailed", "Zizeva command failed ({0}): {1}"), FText::FromString(ErrorCode), FText::FromString(Message)));
	}

	const TSharedRef<FCommandReport> Report = MakeShared<FCommandReport>();
	Report->CommandId = Entry->CommandId;
	Report->UserId = Entry->UserId.IsEmpty() ? Entry->SignIn->UserId : Entry->UserId;
	Report->SignIn = Entry->SignIn;
	KeepReport(Report);
	if (ProjectId.IsEmpty())
	{
		return;
	}

	FZizevaHostsV1CommandResult CommandResult;
	CommandResult.CommandId = Entry->CommandId;
	CommandResult.Ok = bOk;
	CommandResult.ErrorCode = ErrorCode;
	CommandResult.Error = Message;
	CommandResult.CompletedAt = FDateTime::UtcNow().ToUnixTimestamp();

	TSharedPtr<FJsonObject> ResultObject = Result;
	if (bOk && !Warning.IsEmpty())
	{
		if (!ResultObject.IsValid())
		{
			ResultObject = MakeShared<FJsonObject>();
		}
		ResultObject->SetStringField(TEXT("warning"), Warning);
	}
	if (ResultObject.IsValid())
	{
		CommandResult.SetResult(ZizevaJsonToStruct(ResultObject));
	}

	Report->Request.ProjectId = ProjectId;
	Report->Request.SetResult(CommandResult);
	SendReport(Report);
}

void FZizevaCommandRouter::SendReport(const TSharedRef<FCommandReport>& Report)
{
	if (Report->Request.ProjectId.IsEmpty() || !Services.IsValid() || !Services->Api.IsValid() || Services->Api->IsShutDown())
	{
		return;
	}
	const TSharedRef<FZizevaOwed> Owed = Services->Api->GetOwed();
	const FString Thing = ResultThing(Report->CommandId);
	if (Owed->Owes(Thing))
	{
		// Owed already: the command sent again meanwhile gets no second one, and one that waits to go again goes now.
		Owed->SendNow(Thing);
		return;
	}
	// A result is safe to send again (the service keeps one per command): the record of what the editor owes the service
	// sends it as the user the command came for, whatever sign-in the session has by then, until the service takes it (its
	// result, or a refusal of its own). It is kept here too, so that the command sent again is answered with it.
	FZizevaOwedWord Word;
	Word.Call = EZizevaOwedCall::ReportCommandResult;
	Word.Thing = Thing;
	Word.UserId = Report->UserId;
	Word.Request = Report->Request.ToJson();
	Word.What = FString::Printf(TEXT("result of %s"), *ZizevaOutsideText::OneLine(Report->CommandId));
	FZizevaOwedHooks Hooks;
	Hooks.Said = [CommandId = Report->CommandId](const FConnectCallCore&, bool bOk, const FZizevaProtoError& Error, bool bAnswered)
	{
		const EConnectAnswer Read = FConnectAnswers::Read(bOk, Error, bAnswered);
		if (Read == EConnectAnswer::Result)
		{
			return;
		}
		// A refusal of the service's settles the result: sending it again gets the same answer. Without the service's word,
		// or with the service still too busy, it goes again; the command sent again gets it meanwhile.
		UE_LOG(LogZizevaCommand, Warning, TEXT("reporting %s failed: %s%s"), *ZizevaOutsideText::OneLine(CommandId), *ZizevaOutsideText::OneLine(Error.ToString()),
			Read == EConnectAnswer::Refusal ? TEXT("") : Read == EConnectAnswer::Busy ? TEXT(" (the service was too busy for it; it goes again)") : TEXT(" (the service may not have it; it goes again)"));
	};
	Owed->Owe(MoveTemp(Word), Report->SignIn, MoveTemp(Hooks));
}

#undef LOCTEXT_NAMESPACE
