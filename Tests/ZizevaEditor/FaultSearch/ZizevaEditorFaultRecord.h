// What the editor's fault search kept of one seed's run: what the user did and when, what the editor said (its toasts
// and log lines, the link it showed, what it noted unreleased), and the service's record once the bounds had passed.
// The invariants are judged from this alone.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "FaultSearch/ZizevaEditorFaultPlan.h"
#include "ZizevaOwed.h"

namespace ZizevaEditorFaultSearch
{
	/** One send the user made, and what the editor said of it. */
	struct FSendRecord
	{
		int32 Number = 0;
		ETargetKind Target = ETargetKind::Gallery;
		/** The scene or the document it went to. */
		FString TargetId;
		FString PanelId;
		/** The label its toasts name it by. */
		FString Label;
		/** The project it was sent to: the send project when it began. */
		FString ProjectId;
		/** The SHA-256 of each of its pictures, the first first. */
		TArray<FString> Pictures;
		/** Seconds from the start. */
		double StartedAt = 0.0;
		/** Every toast that named it, in order. */
		TArray<FString> Words;
	};

	/** One command the service sent this editor. */
	struct FCommandRecord
	{
		FString CommandId;
		FString ProjectId;
		int32 TimeoutSeconds = 0;
		double SentAt = 0.0;
	};

	/** A change the user made on the web, as the search made it. */
	struct FWebWriteRecord
	{
		int32 Number = 0;
		ETargetKind Target = ETargetKind::Scene;
		/** The scene or the board it changed. */
		FString TargetId;
		/** The picture it set or placed, and its client op id ("web-N"), by which the service's record names it. */
		FString ResourceId;
		FString OpId;
		FString UserId;
		double At = 0.0;
	};

	/** A project the user asked the editor to create. */
	struct FCreationRecord
	{
		int32 Number = 0;
		/** The Send menu's (else the link dialog's). */
		bool bSendMenu = false;
		FString Name;
		double At = 0.0;
	};

	/** A time the user was signed in. */
	struct FSignInRecord
	{
		FString UserId;
		double From = 0.0;
		/** When it ended (a sign-out, the shut-down); negative while it had not. */
		double To = -1.0;
	};

	/** The link the editor showed for one of its sequences when the run ended. */
	struct FLinkShown
	{
		FString SequenceName;
		FString SequenceGuid;
		/** Empty when it showed no link. */
		FString ProjectId;
	};

	/** A line the editor wrote, with its time. */
	struct FWordsAt
	{
		double At = 0.0;
		FString Text;
	};

	struct FRunRecord
	{
		/** The editor's session id (this editor run's). */
		FString SessionId;
		/** The user's other editor session and another user's, as the search played them. */
		FString SecondSessionId;
		/** The service's time in ms at the start of the plan (the moment all its times count from). */
		int64 StartMs = 0;
		/** The index in the service's calls record of the first call after the start. */
		int32 FirstCall = 0;

		TArray<FSendRecord> Sends;
		TArray<FWebWriteRecord> WebWrites;
		TArray<FCreationRecord> Creations;
		TArray<FCommandRecord> Commands;
		TArray<FSignInRecord> SignIns;
		/** What the user did, with when (seconds from the start), in order; those skipped say why. */
		TArray<FWordsAt> Done;
		/** Every toast the editor showed after the start, and every message box it opened ("message: ..."). */
		TArray<FWordsAt> Toasts;
		/** The plan's actions and faults the run came to, by index. */
		TSet<int32> ActionsDone;
		TSet<int32> FaultsSet;
		/** The editor's log lines after the start (its own categories), the exit's included. */
		TArray<FWordsAt> Log;

		/** Whether the run ended with the editor's close after the bounds had passed (not a close the plan drew earlier). */
		bool bRanToTheEnd = false;
		/** When the editor began to close, from the start. */
		double ShutdownAt = 0.0;
		/** The link each sequence showed as the editor closed. */
		TArray<FLinkShown> Links;
		/** The service's record just before the editor closed (only when it ran to the end). */
		TSharedPtr<FJsonObject> StateBeforeClose;
		/** The resources the editor noted unreleased at its exit. */
		TArray<FString> Unsettled;
		/** What the exit wrote down that the editor still owes the service, for the next start; and what is wrong with that
		 *  record (it cannot be read back, it holds a secret). */
		TArray<FZizevaOwedWord> WrittenDown;
		TArray<FString> WrittenDownFaults;
		/** The search's own failures (a peer that did not start, a step that did not settle). */
		TArray<FString> Errors;
	};

	/** The service's record once the bounds had passed after the editor closed. */
	struct FServiceRecord
	{
		TSharedPtr<FJsonObject> State;
		TArray<TSharedPtr<FJsonValue>> Calls;
		/** The service's time in ms when it was read. */
		int64 NowMs = 0;
	};

	/** One broken invariant. */
	struct FProblem
	{
		int32 Invariant = 0;
		FString Text;
	};

	/** The invariants' names, by number (0: the search's own). */
	const TCHAR* InvariantName(int32 Invariant);

	/** Every broken invariant of a run, in the order of the invariants. */
	TArray<FProblem> Judge(const FPlan& Plan, const FRunRecord& Run, const FServiceRecord& Service);
}
