// The sign-off as the host reports it: each thing the run announced is said as the host knows it, from what the
// service answered. A clear sent without an answer is unconfirmed (the service may have done it all the same), with
// how long it waited; only an answer of the service's own says that a clear was not done: the protocol's error, with
// a code that says the call was not carried out. Any other answer leaves it open.
#include "HostJob.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	using EState = FHostSignOffPart::EState;

	FHostSignOffPart Part(const TCHAR* What, EState State, const TCHAR* Error = TEXT(""), double SentSeconds = 0.0, double EndedSeconds = 0.0)
	{
		FHostSignOffPart Result;
		Result.What = What;
		Result.State = State;
		Result.Error = Error;
		Result.SentSeconds = SentSeconds;
		Result.EndedSeconds = EndedSeconds;
		return Result;
	}

	FHostSignOffPart Uploads(int32 Count, EState State = EState::NotReleased)
	{
		FHostSignOffPart Result = Part(TEXT("uploads"), State);
		Result.Count = Count;
		return Result;
	}

	/** Uploads a finalisation of which may land until 12:01:30 UTC. */
	FHostSignOffPart Left(int32 Count, const TCHAR* What = TEXT("uploads"))
	{
		FHostSignOffPart Result = Part(What, EState::Left);
		Result.Count = Count;
		Result.SettlesAt = FDateTime(2027, 1, 1, 12, 1, 30);
		return Result;
	}

	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}
}

TEST(HostSignOff, EachPartSaysWhatTheHostKnows)
{
	struct FCase
	{
		const char* Name;
		FHostSignOffPart Part;
		bool bNextRunClears;
		const char* Text;
		bool bClean;
	};
	// The clock reads 100 s when the report is made.
	const FCase Cases[] = {
		{"answered", Part(TEXT("presence"), EState::Done), true, "presence cleared", true},
		{"a lease answered", Part(TEXT("lease"), EState::Done), true, "lease released", true},
		{"no lease", Part(TEXT("lease"), EState::NotHeld), true, "no lease held", true},
		{"refused by the service", Part(TEXT("host session"), EState::Refused, TEXT("permission_denied: not yours")), true,
			"host session not cleared: permission_denied: not yours", false},
		{"a release refused", Part(TEXT("lease"), EState::Refused, TEXT("failed_precondition: not the holder")), false,
			"lease not released: failed_precondition: not the holder", false},
		{"an answer that does not say", Part(TEXT("presence"), EState::Unclear, TEXT("[rpc:unknown] HTTP 500")), true,
			"presence unconfirmed (sent; its answer, [rpc:unknown] HTTP 500, does not say whether it was done; the next run clears it if it is still there)", false},
		{"a release's answer that does not say", Part(TEXT("lease"), EState::Unclear, TEXT("[rpc:internal] failed to decode response payload")), false,
			"lease unconfirmed (sent; its answer, [rpc:internal] failed to decode response payload, does not say whether it was done)", false},
		{"cancelled after the exit's wait", Part(TEXT("presence"), EState::Unanswered, TEXT(""), 97.95, 99.96), true,
			"presence unconfirmed (sent, no answer within 2.0 s; the next run clears it if it is still there)", false},
		{"the same without a state folder that outlives the run", Part(TEXT("presence"), EState::Unanswered, TEXT(""), 97.95, 99.96), false,
			"presence unconfirmed (sent, no answer within 2.0 s)", false},
		{"a lease's release cancelled", Part(TEXT("lease"), EState::Unanswered, TEXT(""), 97.95, 99.96), true,
			"lease unconfirmed (sent, no answer within 2.0 s; the next run releases it if it is still held)", false},
		{"failed on the way, no answer", Part(TEXT("host session"), EState::Unanswered, TEXT("unavailable: HTTP request failed (no response)"), 99.0, 99.5), true,
			"host session unconfirmed (sent, no answer: unavailable: HTTP request failed (no response); the next run clears it if it is still there)", false},
		{"on its way for 12 ms", Part(TEXT("host session"), EState::InFlight, TEXT(""), 99.988), true,
			"host session unconfirmed (sent, no answer within 12 ms; the next run clears it if it is still there)", false},
		{"on its way for 1.5 s", Part(TEXT("lease"), EState::InFlight, TEXT(""), 98.5), false,
			"lease unconfirmed (sent, no answer within 1.5 s)", false},
		// Nothing of it went out: the service may still hold it (an announce of it that went may have been lost).
		{"could not connect", Part(TEXT("presence"), EState::CouldNotConnect, TEXT("[rpc:unavailable] HTTP request failed (no response)")), true,
			"presence not cleared (could not connect: [rpc:unavailable] HTTP request failed (no response); the next run clears it if it is still there)", false},
		{"a release still connecting when the exit ended it", Part(TEXT("lease"), EState::CouldNotConnect, TEXT(""), 97.95, 99.96), false,
			"lease not released (could not connect: nothing went out within 2.0 s)", false},
		{"not sent", Part(TEXT("presence"), EState::NotSent), true, "presence not cleared (not sent; the next run clears it)", false},
		{"a release not sent", Part(TEXT("lease"), EState::NotSent), true, "lease not released (not sent; the next run releases it)", false},
		{"not sent, no state folder", Part(TEXT("presence"), EState::NotSent), false, "presence not cleared (not sent)", false},
		// An announce (claim) sent before the clear had no answer of the service's: it may land after the clear.
		{"answered, an update before it may still land", Part(TEXT("host session"), EState::MayBeUndone), true,
			"host session unconfirmed (cleared, but an update of it sent before had no answer of the service's and may still land after that; the next run clears it if it is still there)", false},
		{"released, a claim before it may still land", Part(TEXT("lease"), EState::MayBeUndone), true,
			"lease unconfirmed (released, but a claim of it sent before had no answer of the service's and may still land after that; the next run releases it if it is still held)", false},
		{"never sent, held behind an update without an answer", Part(TEXT("presence"), EState::HeldBehindAnnounce, TEXT(""), 97.95, 99.96), true,
			"presence unconfirmed (not sent: it waited 2.0 s for the answer of an update of it sent before, which may still land; the next run clears it if it is still there)", false},
		{"a release never sent, held behind a claim", Part(TEXT("lease"), EState::HeldBehindAnnounce, TEXT(""), 99.0, 99.5), false,
			"lease unconfirmed (not sent: it waited 500 ms for the answer of a claim of it sent before, which may still land)", false},
		// What the uploads made and the plugin could not release.
		{"uploads not released", Uploads(3), true,
			"3 uploads unconfirmed (their release had no answer of the service's; the next run releases those still there that the service has not finished)", false},
		{"one upload not released", Uploads(1), true,
			"1 upload unconfirmed (its release had no answer of the service's; the next run releases it if it is still there and the service has not finished it)", false},
		{"one upload not released, no state folder", Uploads(1), false, "1 upload unconfirmed (its release had no answer of the service's)", false},
		// The service too busy for a clear: not done, and still there.
		{"a clear the service was too busy for", Part(TEXT("presence"), EState::Busy, TEXT("[rpc:resource_exhausted] shedding")), true,
			"presence not cleared (the service was too busy for it: [rpc:resource_exhausted] shedding; the next run clears it if it is still there)", false},
		{"a release the service was too busy for, no state folder", Part(TEXT("lease"), EState::Busy, TEXT("[rpc:unavailable] draining")), false,
			"lease not released (the service was too busy for it: [rpc:unavailable] draining)", false},
		{"uploads whose release the service was too busy for", Uploads(2, EState::NotReleasedBusy), true,
			"2 uploads not released (the service was too busy for their release; the next run releases those still there that the service has not finished)", false},
		{"one upload whose release the service was too busy for, no state folder", Uploads(1, EState::NotReleasedBusy), false,
			"1 upload not released (the service was too busy for its release)", false},
		// Unfinished while a finalisation of theirs may still land: neither deleted nor known finished.
		{"uploads a finalisation may still finish", Left(4), true,
			"4 uploads left (the service holds them unfinished, but a finalisation of theirs may land until 12:01:30 UTC and finish them; the next run looks them up again)", false},
		{"one upload a finalisation may still finish, no state folder", Left(1), false,
			"1 upload left (the service holds it unfinished, but a finalisation of it may land until 12:01:30 UTC and finish it)", false},
		// What a release found finished: nothing is left to withdraw, and no one deletes it.
		{"uploads kept", Uploads(4, EState::Kept), true,
			"4 uploads kept (the service finished them, and may hand them to another upload of the same picture)", true},
		{"one upload kept", Uploads(1, EState::Kept), false, "1 upload kept (the service finished it, and may hand it to another upload of the same picture)", true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		bool bClean = !Case.bClean;
		EXPECT_EQ(Str(FHostSignOffNote::Describe({Case.Part}, Case.bNextRunClears, 100.0, bClean)), Case.Text);
		EXPECT_EQ(bClean, Case.bClean);
	}
}

TEST(HostSignOff, TheNoteSaysThePartsInOrderAndCountsAWaitUntilItIsRead)
{
	FHostSignOffNote Note;
	bool bClean = false;
	EXPECT_EQ(Str(Note.Describe(true, 10.0, bClean)), "") << "nothing announced";
	EXPECT_TRUE(bClean);

	Note.Set({Part(TEXT("presence"), EState::Done), Part(TEXT("host session"), EState::InFlight, TEXT(""), 10.0), Part(TEXT("lease"), EState::NotHeld)});
	EXPECT_EQ(Str(Note.Describe(false, 10.25, bClean)), "presence cleared, host session unconfirmed (sent, no answer within 250 ms), no lease held");
	EXPECT_FALSE(bClean);
	EXPECT_EQ(Str(Note.Describe(false, 13.0, bClean)), "presence cleared, host session unconfirmed (sent, no answer within 3.0 s), no lease held");

	Note.Set({Part(TEXT("presence"), EState::Done), Part(TEXT("host session"), EState::Done), Part(TEXT("lease"), EState::Done)});
	EXPECT_EQ(Str(Note.Describe(false, 14.0, bClean)), "presence cleared, host session cleared, lease released");
	EXPECT_TRUE(bClean);
}

// The next run sends a release for each upload an earlier run left: those without the service's answer are said once,
// with their count, where the first stands, and so are those it found finished and kept; a refusal is said with its own
// words.
TEST(HostSignOff, TheReleasesOfAnEarlierRunsUploadsAreSaidOnceWithTheirCount)
{
	bool bClean = true;
	EXPECT_EQ(Str(FHostSignOffNote::Describe({Part(TEXT("presence"), EState::Done), Part(TEXT("upload"), EState::InFlight, TEXT(""), 99.0),
		Part(TEXT("upload"), EState::Refused, TEXT("[rpc:permission_denied] not yours")), Part(TEXT("upload"), EState::Unanswered, TEXT(""), 97.0, 99.0),
		Part(TEXT("upload"), EState::CouldNotConnect), Part(TEXT("upload"), EState::Done), Part(TEXT("lease"), EState::Done)}, false, 100.0, bClean)),
		"presence cleared, 3 uploads unconfirmed (their release had no answer of the service's), upload not cleared: [rpc:permission_denied] not yours, "
		"upload cleared, lease released");
	EXPECT_FALSE(bClean);
	EXPECT_EQ(Str(FHostSignOffNote::Describe({Part(TEXT("upload"), EState::Unclear, TEXT("[rpc:unknown] HTTP 500"))}, false, 100.0, bClean)),
		"1 upload unconfirmed (its release had no answer of the service's)");
	EXPECT_FALSE(bClean);
	// Those its lookup found finished are said apart, once, with their count.
	EXPECT_EQ(Str(FHostSignOffNote::Describe({Part(TEXT("upload"), EState::Kept), Part(TEXT("upload"), EState::InFlight, TEXT(""), 99.0),
		Part(TEXT("upload"), EState::Kept), Part(TEXT("upload"), EState::Done)}, false, 100.0, bClean)),
		"2 uploads kept (the service finished them, and may hand them to another upload of the same picture), "
		"1 upload unconfirmed (its release had no answer of the service's), upload cleared");
	EXPECT_FALSE(bClean);
	// Those the service was too busy for, and those a finalisation may still finish (said with the latest time), apart.
	FHostSignOffPart Later = Left(1, TEXT("upload"));
	Later.SettlesAt = FDateTime(2027, 1, 1, 12, 2, 0);
	EXPECT_EQ(Str(FHostSignOffNote::Describe({Part(TEXT("upload"), EState::Busy, TEXT("[rpc:resource_exhausted] shedding")), Left(1, TEXT("upload")),
		Part(TEXT("upload"), EState::Busy, TEXT("[rpc:resource_exhausted] shedding")), Later}, false, 100.0, bClean)),
		"2 uploads not released (the service was too busy for their release), "
		"2 uploads left (the service holds them unfinished, but a finalisation of theirs may land until 12:02:00 UTC and finish them)");
	EXPECT_FALSE(bClean);
}

TEST(HostSignOff, OnlyTheServicesOwnRefusalSaysAClearWasNotDone)
{
	struct FAnswer
	{
		const char* What;
		bool bOk;
		EZizevaConnectCode Code;
		const TCHAR* Message;
		const TCHAR* ContentType;
		/** The status the transport read the code from, for an answer that gave no code of the protocol's. */
		int32 HttpStatus;
		bool bRefusal;
	};
	// Each answer as the Connect transport words it.
	const FAnswer Answers[] = {
		{"the protocol's permission_denied", false, EZizevaConnectCode::PermissionDenied, TEXT("not your session"), TEXT("application/json"), 0, true},
		{"the protocol's failed_precondition", false, EZizevaConnectCode::FailedPrecondition, TEXT("not the holder"), TEXT("application/json; charset=utf-8"), 0, true},
		{"the protocol's not_found, no message", false, EZizevaConnectCode::NotFound, TEXT(""), TEXT("application/json"), 0, true},
		{"the protocol's invalid_argument", false, EZizevaConnectCode::InvalidArgument, TEXT("session_id: too long"), TEXT("application/json"), 0, true},
		{"the protocol's unauthenticated", false, EZizevaConnectCode::Unauthenticated, TEXT("token expired"), TEXT("application/json"), 0, true},
		// A front that forwarded the clear and then failed.
		{"HTTP 500, plain text", false, EZizevaConnectCode::Unknown, TEXT("HTTP 500"), TEXT("text/plain"), 500, false},
		{"HTTP 502, JSON without a code or message", false, EZizevaConnectCode::Unavailable, TEXT(""), TEXT("application/json"), 502, false},
		{"HTTP 502, JSON without a code", false, EZizevaConnectCode::Unavailable, TEXT("upstream reset"), TEXT("application/json"), 502, false},
		{"HTTP 504, JSON without a code", false, EZizevaConnectCode::Unavailable, TEXT(""), TEXT("application/json"), 504, false},
		{"HTTP 404, JSON that is not an object", false, EZizevaConnectCode::Unimplemented, TEXT("HTTP 404"), TEXT("application/json"), 404, false},
		{"HTTP 403, a page", false, EZizevaConnectCode::PermissionDenied, TEXT("HTTP 403"), TEXT("text/html"), 403, false},
		// A front's JSON page with a code of its own, or none: the code its status gave, with the front's words.
		{"HTTP 400, a gateway's JSON with a number code", false, EZizevaConnectCode::Internal, TEXT("bad request"), TEXT("application/json"), 400, false},
		{"HTTP 404, a gateway's JSON with a name of its own", false, EZizevaConnectCode::Unimplemented, TEXT("route not found"), TEXT("application/json"), 404, false},
		{"HTTP 403, JSON without a code", false, EZizevaConnectCode::PermissionDenied, TEXT("forbidden"), TEXT("application/json"), 403, false},
		{"a success status whose body does not decode", false, EZizevaConnectCode::Internal, TEXT("failed to decode response payload"), TEXT("application/json"), 0, false},
		// The service's own refusal is its code's, whatever its words.
		{"the protocol's aborted, in words like a status's", false, EZizevaConnectCode::Aborted, TEXT("HTTP 409"), TEXT("application/json"), 0, true},
		// Errors of the protocol that leave it open.
		{"the protocol's internal", false, EZizevaConnectCode::Internal, TEXT("Traceback ..."), TEXT("application/json"), 0, false},
		{"the protocol's unavailable", false, EZizevaConnectCode::Unavailable, TEXT("draining"), TEXT("application/json"), 0, false},
		{"the protocol's deadline_exceeded", false, EZizevaConnectCode::DeadlineExceeded, TEXT("took too long"), TEXT("application/json"), 0, false},
		{"the protocol's unknown", false, EZizevaConnectCode::Unknown, TEXT("?"), TEXT("application/json"), 0, false},
		{"the protocol's data_loss", false, EZizevaConnectCode::DataLoss, TEXT("lost"), TEXT("application/json"), 0, false},
		{"no answer", false, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), TEXT(""), 0, false},
		{"cleared", true, EZizevaConnectCode::Ok, TEXT(""), TEXT("application/proto"), 0, false},
	};
	for (const FAnswer& Answer : Answers)
	{
		FHostCallWatcher::FAttempt Attempt;
		Attempt.bOk = Answer.bOk;
		Attempt.Error.Domain = EZizevaProtoErrorDomain::Rpc;
		Attempt.Error.RawCode = Answer.bOk ? 0 : static_cast<int32>(Answer.Code);
		Attempt.Error.Message = Answer.Message;
		Attempt.ContentType = Answer.ContentType;
		Attempt.Error.HttpStatus = Answer.HttpStatus;
		EXPECT_EQ(FHostJob::IsServiceRefusal(Attempt), Answer.bRefusal) << Answer.What;
	}

	// The plugin's own errors are no answer of the service.
	FHostCallWatcher::FAttempt Local;
	Local.Error.Domain = EZizevaProtoErrorDomain::Local;
	Local.Error.RawCode = static_cast<int32>(EZizevaConnectCode::Canceled);
	Local.ContentType = TEXT("application/json");
	EXPECT_FALSE(FHostJob::IsServiceRefusal(Local));
}

TEST(HostSignOff, EachAnswerOfAClearIsSaidAsItStands)
{
	struct FAnswer
	{
		const char* What;
		bool bOk;
		bool bAnswered;
		EZizevaConnectCode Code;
		const TCHAR* Message;
		const TCHAR* ContentType;
		const char* Text;
		bool bNeverReached = false;
		int32 HttpStatus = 0;
	};
	// Each answer as the Connect transport words it; the clear was sent at 10 s and ended at 10.5 s.
	const FAnswer Answers[] = {
		{"cleared", true, true, EZizevaConnectCode::Ok, TEXT(""), TEXT("application/proto"), "presence cleared"},
		{"the service's refusal", false, true, EZizevaConnectCode::FailedPrecondition, TEXT("not yours"), TEXT("application/json"),
			"presence not cleared: [rpc:failed_precondition] not yours"},
		{"the service's refusal without words", false, true, EZizevaConnectCode::NotFound, TEXT(""), TEXT("application/json"), "presence not cleared: [rpc:not_found]"},
		{"a front's plain-text 500", false, true, EZizevaConnectCode::Unknown, TEXT("HTTP 500"), TEXT("text/plain"),
			"presence unconfirmed (sent; its answer, [rpc:unknown] HTTP 500, does not say whether it was done)", false, 500},
		// A gateway's 502 whose JSON carries neither the protocol's code nor a message: the code its status gave.
		{"a gateway's JSON without words", false, true, EZizevaConnectCode::Unavailable, TEXT(""), TEXT("application/json"),
			"presence unconfirmed (sent; its answer, [rpc:unavailable] with no message, does not say whether it was done)", false, 502},
		// The service too busy for it: not done for now, and still there.
		{"the service's own unavailable", false, true, EZizevaConnectCode::Unavailable, TEXT("draining"), TEXT("application/json"),
			"presence not cleared (the service was too busy for it: [rpc:unavailable] draining)"},
		{"the service's own resource exhausted", false, true, EZizevaConnectCode::ResourceExhausted, TEXT("shedding"), TEXT("application/json"),
			"presence not cleared (the service was too busy for it: [rpc:resource_exhausted] shedding)"},
		{"a front's 429", false, true, EZizevaConnectCode::Unavailable, TEXT("HTTP 429"), TEXT("text/plain"),
			"presence not cleared (the service was too busy for it: [rpc:unavailable] HTTP 429)", false, 429},
		{"no answer", false, false, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), TEXT(""),
			"presence unconfirmed (sent, no answer: [rpc:unavailable] HTTP request failed (no response))"},
		{"nothing of it went out", false, false, EZizevaConnectCode::Unavailable, TEXT("HTTP request failed (no response)"), TEXT(""),
			"presence not cleared (could not connect: [rpc:unavailable] HTTP request failed (no response))", true},
	};
	for (const FAnswer& Answer : Answers)
	{
		SCOPED_TRACE(Answer.What);
		FHostCallWatcher::FAttempt Attempt;
		Attempt.bOk = Answer.bOk;
		Attempt.bAnswered = Answer.bAnswered;
		Attempt.Error.RawCode = Answer.bOk ? 0 : static_cast<int32>(Answer.Code);
		Attempt.Error.Message = Answer.Message;
		Attempt.Error.bNeverReachedService = Answer.bNeverReached;
		Attempt.Error.HttpStatus = Answer.HttpStatus;
		Attempt.ContentType = Answer.ContentType;
		Attempt.SentSeconds = 10.0;
		Attempt.EndedSeconds = 10.5;
		bool bClean = false;
		EXPECT_EQ(Str(FHostSignOffNote::Describe({FHostJob::ClearPart(TEXT("presence"), Attempt)}, false, 20.0, bClean)), Answer.Text);
	}

	// A clear the editor's exit cancelled says how long it waited.
	FHostCallWatcher::FAttempt Cancelled;
	Cancelled.Error.Domain = EZizevaProtoErrorDomain::Local;
	Cancelled.Error.RawCode = static_cast<int32>(EZizevaConnectCode::Canceled);
	Cancelled.SentSeconds = 10.0;
	Cancelled.EndedSeconds = 12.0;
	bool bClean = true;
	EXPECT_EQ(Str(FHostSignOffNote::Describe({FHostJob::ClearPart(TEXT("lease"), Cancelled)}, true, 20.0, bClean)),
		"lease unconfirmed (sent, no answer within 2.0 s; the next run releases it if it is still held)");
	EXPECT_FALSE(bClean);

	// One the exit cancelled while its connection was still being made never reached the service.
	FHostCallWatcher::FAttempt Connecting = Cancelled;
	Connecting.Error.bNeverReachedService = true;
	EXPECT_EQ(Str(FHostSignOffNote::Describe({FHostJob::ClearPart(TEXT("lease"), Connecting)}, true, 20.0, bClean)),
		"lease not released (could not connect: nothing went out within 2.0 s; the next run releases it if it is still held)");
	EXPECT_FALSE(bClean);

	// One that the exit ended while it waited for the announce it goes after was never sent, and says so.
	FHostCallWatcher::FAttempt Held = Cancelled;
	Held.bHeldBehindEarlier = true;
	EXPECT_EQ(Str(FHostSignOffNote::Describe({FHostJob::ClearPart(TEXT("presence"), Held)}, true, 20.0, bClean)),
		"presence unconfirmed (not sent: it waited 2.0 s for the answer of an update of it sent before, which may still land; the next run clears it if it is still there)");
	EXPECT_FALSE(bClean);

	// One the service answered after an announce that may still land is not known to stay cleared.
	FHostCallWatcher::FAttempt Undoable;
	Undoable.bOk = true;
	Undoable.bAnswered = true;
	Undoable.bMayBeUndone = true;
	EXPECT_EQ(Str(FHostSignOffNote::Describe({FHostJob::ClearPart(TEXT("presence"), Undoable)}, false, 20.0, bClean)),
		"presence unconfirmed (cleared, but an update of it sent before had no answer of the service's and may still land after that)");
	EXPECT_FALSE(bClean);
}

// A clear the clean-up of an earlier run sends again (the service away or too busy for it) is said from all of its
// sends: one that had no word of the service's may have been carried out, whatever the service said of a later one, so
// the clear is unconfirmed, naming that answer; the service too busy for every send is not done; its refusal or its
// result, however late, is its word.
TEST(HostSignOff, AClearSentAgainIsSaidFromAllOfItsSends)
{
	enum class ESend { Busy, NoAnswer, CouldNotConnect, Gateway503, Refused, Ok };
	struct FCase
	{
		const char* Name;
		TArray<ESend> Sends;
		const char* Text;
	};
	const FCase Cases[] = {
		{"too busy for every send", {ESend::Busy, ESend::Busy}, "host session not cleared (the service was too busy for it: [rpc:resource_exhausted] shedding)"},
		{"no answer, then too busy to the end", {ESend::NoAnswer, ESend::Busy, ESend::Busy},
			"host session unconfirmed (sent, no answer: [rpc:unavailable] HTTP request failed (no response))"},
		{"a gateway's 503, then could not connect", {ESend::Gateway503, ESend::CouldNotConnect},
			"host session unconfirmed (sent; its answer, [rpc:unavailable] HTTP 503, does not say whether it was done)"},
		{"could not connect, then too busy", {ESend::CouldNotConnect, ESend::Busy}, "host session not cleared (the service was too busy for it: [rpc:resource_exhausted] shedding)"},
		{"no answer, then refused", {ESend::NoAnswer, ESend::Refused}, "host session not cleared: [rpc:failed_precondition] not yours"},
		{"no answer, then cleared", {ESend::NoAnswer, ESend::Ok}, "host session cleared"},
	};
	const auto Answer = [](ESend Send)
	{
		FHostCallWatcher::FAttempt Attempt;
		Attempt.bOk = Send == ESend::Ok;
		Attempt.bAnswered = Send != ESend::NoAnswer && Send != ESend::CouldNotConnect;
		Attempt.Error.Domain = EZizevaProtoErrorDomain::Rpc;
		Attempt.Error.RawCode = static_cast<int32>(EZizevaConnectCode::Unavailable);
		Attempt.Error.Message = TEXT("HTTP request failed (no response)");
		Attempt.ContentType = Attempt.bAnswered ? TEXT("application/json") : TEXT("");
		switch (Send)
		{
		case ESend::Busy:
			Attempt.Error.RawCode = static_cast<int32>(EZizevaConnectCode::ResourceExhausted);
			Attempt.Error.Message = TEXT("shedding");
			break;
		case ESend::CouldNotConnect:
			Attempt.Error.bNeverReachedService = true;
			break;
		case ESend::Gateway503:
			Attempt.Error.Message = TEXT("HTTP 503");
			Attempt.Error.HttpStatus = 503;
			break;
		case ESend::Refused:
			Attempt.Error.RawCode = static_cast<int32>(EZizevaConnectCode::FailedPrecondition);
			Attempt.Error.Message = TEXT("not yours");
			break;
		case ESend::Ok:
			Attempt.Error = FZizevaProtoError();
			break;
		case ESend::NoAnswer:
			break;
		}
		Attempt.Error.bAnswered = Attempt.bAnswered;
		return Attempt;
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FHostJob::FSendsAsOne Sends;
		FHostCallWatcher::FAttempt Last;
		for (const ESend Send : Case.Sends)
		{
			Last = Answer(Send);
			Sends.Take(Last);
		}
		bool bClean = false;
		EXPECT_EQ(Str(FHostSignOffNote::Describe({FHostJob::ClearPart(TEXT("host session"), Sends.End(Last))}, false, 20.0, bClean)), Case.Text);
	}
}
