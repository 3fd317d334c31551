// The sequence lease's state machine on the virtual clock, over a scripted transport: claims and their
// timing, refusals by code and reason, requests, answers, events, releases, and the texts it shows.
#include "CoreMinimal.h"
#include "StandIn/StandInLog.h"
#include "ZizevaApi.h"
#include "ZizevaFrontPagesTestSupport.h"
#include "ZizevaLink.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"
#include "ZizevaProtoModules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ZizevaTest::FScopedVirtualClock;
using ZizevaTest::StepVirtual;

namespace
{
	std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }
	std::string Utf8(const FText& Text) { return Utf8(Text.ToString()); }

	/** The service side of the lease's RPCs: what was sent, and completions the test answers. */
	struct FScriptedService
	{
		std::vector<FZizevaUnrealV1ClaimSequenceRequest> Claims;
		std::vector<FZizevaSequenceLease::FClaimDone> ClaimDone;
		std::vector<FZizevaUnrealV1RequestSequenceRequest> Requests;
		std::vector<FZizevaSequenceLease::FLeaseDone> RequestDone;
		std::vector<FZizevaUnrealV1AnswerSequenceRequest> Answers;
		std::vector<FZizevaSequenceLease::FLeaseDone> AnswerDone;
		std::vector<FZizevaUnrealV1ReleaseSequenceRequest> Releases;
		/** The user each release was asked as (empty: the session's current sign-in's). */
		std::vector<std::string> ReleasedAs;
		/** When the claim being answered went (FPlatformTime::Seconds); 0: as it was asked. */
		double ClaimSent = 0.0;

		FZizevaSequenceLease::FTransport Transport()
		{
			FZizevaSequenceLease::FTransport Result;
			Result.ClaimSequence = [this](const FZizevaUnrealV1ClaimSequenceRequest& Request, const FTimespan&, FZizevaSequenceLease::FClaimDone Done)
			{
				Claims.push_back(Request);
				ClaimDone.push_back(MoveTemp(Done));
			};
			Result.RequestSequence = [this](const FZizevaUnrealV1RequestSequenceRequest& Request, FZizevaSequenceLease::FLeaseDone Done)
			{
				Requests.push_back(Request);
				RequestDone.push_back(MoveTemp(Done));
			};
			Result.AnswerSequence = [this](const FZizevaUnrealV1AnswerSequenceRequest& Request, FZizevaSequenceLease::FLeaseDone Done)
			{
				Answers.push_back(Request);
				AnswerDone.push_back(MoveTemp(Done));
			};
			Result.ReleaseSequence = [this](const FZizevaUnrealV1ReleaseSequenceRequest& Request, const FString& AsUser)
			{
				Releases.push_back(Request);
				ReleasedAs.push_back(TCHAR_TO_UTF8(*AsUser));
			};
			Result.ClaimSentSeconds = [this]() { return ClaimSent; };
			return Result;
		}
	};

	FZizevaUnrealV1SequenceLease LeaseOf(const TCHAR* UserId, const TCHAR* SessionId, const TCHAR* Name = TEXT("Ada"))
	{
		FZizevaUnrealV1SequenceLease Lease;
		Lease.SequenceGuid = TEXT("GUID-1");
		Lease.HolderUserId = UserId;
		Lease.HolderSessionId = SessionId;
		Lease.HolderName = Name;
		return Lease;
	}

	FZizevaUnrealV1SequenceLease WithRequest(FZizevaUnrealV1SequenceLease Lease, const TCHAR* SessionId, int64 GrantAtUnix = 0)
	{
		FZizevaUnrealV1SequenceLeaseRequest Request;
		Request.UserId = TEXT("asker");
		Request.Name = TEXT("Grace");
		Request.SessionId = SessionId;
		if (GrantAtUnix > 0)
		{
			FZizevaGoogleProtobufTimestamp GrantAt;
			GrantAt.Seconds = GrantAtUnix;
			Request.SetGrantAt(GrantAt);
		}
		Lease.SetRequest(Request);
		return Lease;
	}

	FZizevaUnrealV1ClaimSequenceResponse Answer(const TCHAR* State, const FZizevaUnrealV1SequenceLease* Lease = nullptr)
	{
		FZizevaUnrealV1ClaimSequenceResponse Response;
		Response.State = State;
		if (Lease)
		{
			Response.SetLease(*Lease);
		}
		return Response;
	}

	FZizevaProtoError Failure(int32 Code, const TCHAR* Reason = nullptr)
	{
		FZizevaProtoError Error;
		Error.Domain = EZizevaProtoErrorDomain::Rpc;
		Error.RawCode = Code;
		Error.Message = TEXT("refused");
		if (Reason)
		{
			FZizevaCommonV1ErrorDetails Details;
			Details.Code = Reason;
			FZizevaConnectErrorDetail Detail;
			Detail.TypeUrl = TEXT("type.googleapis.com/") + FZizevaCommonV1ErrorDetails::ProtoFullName();
			EXPECT_TRUE(Details.ToProtoBytes(Detail.Value));
			Error.Details.Add(Detail);
		}
		return Error;
	}

	/** Steps the virtual clock Seconds, a second at a time, failing each claim sent meanwhile as a line that is down does;
	 *  Failed counts the claims the test has answered. */
	void StepWithTheLineDown(FScriptedService& Service, size_t& Failed, int32 Seconds)
	{
		for (int32 Second = 0; Second < Seconds; ++Second)
		{
			StepVirtual(1.0, 0.5);
			for (; Failed < Service.ClaimDone.size(); ++Failed)
			{
				Service.ClaimDone[Failed](false, FZizevaUnrealV1ClaimSequenceResponse(), Failure(14), FDateTime(), true);
			}
		}
	}

	FZizevaLeaseTarget Claimable(const TCHAR* Guid = TEXT("GUID-1"), const TCHAR* Path = TEXT("/Game/Seq"))
	{
		FZizevaLeaseTarget Target;
		Target.ProjectId = TEXT("proj");
		Target.SequenceGuid = Guid;
		Target.SequencePath = Path;
		Target.SequenceName = TEXT("Seq");
		Target.bServerPathKnown = true;
		return Target;
	}

	class FZizevaSequenceLeaseTest : public ::testing::Test
	{
	protected:
		FScopedVirtualClock Clock;
		FScriptedService Service;
		TSharedPtr<FZizevaSequenceLease> Lease;
		int32 Changes = 0;
		int32 HostSessionNeeded = 0;
		std::vector<std::string> Errors;

		void SetUp() override
		{
			Lease = FZizevaSequenceLease::CreateWithTransport(Service.Transport(), nullptr);
			Lease->SetSessionId(TEXT("sess-me"));
			Lease->SetUserId(TEXT("me"));
			Lease->SetIdleSource([] { return -5; });
			Lease->OnChanged.AddLambda([this] { ++Changes; });
			Lease->OnHostSessionNeeded.AddLambda([this] { ++HostSessionNeeded; });
			Lease->OnError.AddLambda([this](const FText& Text) { Errors.push_back(Utf8(Text)); });
		}

		void TearDown() override
		{
			Lease.Reset();
		}

		void CompleteClaim(const FZizevaUnrealV1ClaimSequenceResponse& Response)
		{
			ASSERT_FALSE(Service.ClaimDone.empty());
			Service.ClaimDone.back()(true, Response, FZizevaProtoError(), FDateTime(), false);
		}

		/** Fails the latest claim; bMayHaveBeenCarriedOut: as its call says of its sends (a refusal's or busy answer's was not). */
		void FailClaim(const FZizevaProtoError& Error, bool bMayHaveBeenCarriedOut = false)
		{
			ASSERT_FALSE(Service.ClaimDone.empty());
			Service.ClaimDone.back()(false, FZizevaUnrealV1ClaimSequenceResponse(), Error, FDateTime(), bMayHaveBeenCarriedOut);
		}

		void BecomeHolder()
		{
			Lease->SetTarget(Claimable());
			CompleteClaim(Answer(TEXT("granted")));
			ASSERT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
		}

		void Event(const TCHAR* Transition, const FZizevaUnrealV1SequenceLease* WithLease)
		{
			FZizevaSequenceLeaseEvent Event;
			Event.ProjectId = TEXT("PROJ");
			Event.SequenceGuid = TEXT("guid-1");
			Event.Transition = Transition;
			Event.bHasLease = WithLease != nullptr;
			if (WithLease)
			{
				Event.Lease = FZizevaSequenceLease::FromProto(*WithLease);
			}
			Lease->HandleEvent(Event);
		}
	};
}

TEST_F(FZizevaSequenceLeaseTest, AHolderRenewsEvery20SecondsAndARequestIsRecheckedEvery2)
{
	Lease->SetTarget(Claimable());
	ASSERT_EQ(Service.Claims.size(), 1u);
	EXPECT_EQ(Utf8(Service.Claims[0].ProjectId), "proj");
	EXPECT_EQ(Utf8(Service.Claims[0].SequenceGuid), "GUID-1");
	EXPECT_EQ(Utf8(Service.Claims[0].SessionId), "sess-me");
	EXPECT_EQ(Service.Claims[0].IdleSeconds, 0) << "a negative idle time is sent as 0";
	EXPECT_FALSE(Service.Claims[0].TakeOverOwn);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Claiming);
	EXPECT_FALSE(Lease->CanSend());
	EXPECT_EQ(Utf8(Lease->BlockReason()), "Zizeva is checking who edits this sequence.");

	StepVirtual(5.0, 0.5);
	EXPECT_EQ(Service.Claims.size(), 1u) << "nothing more while the first claim waits";
	CompleteClaim(Answer(TEXT("GRANTED")));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
	EXPECT_TRUE(Lease->CanSend());
	EXPECT_TRUE(Lease->BlockReason().IsEmpty());
	EXPECT_TRUE(Lease->StatusLine(FDateTime::UtcNow()).IsEmpty());
	EXPECT_EQ(Lease->Action(), EZizevaLeaseAction::None);

	StepVirtual(13.5, 0.5);
	EXPECT_EQ(Service.Claims.size(), 1u) << "19 s after the first claim";
	StepVirtual(2.0, 0.5);
	EXPECT_EQ(Service.Claims.size(), 2u) << "21 s after it";
	CompleteClaim(Answer(TEXT("granted")));

	// Another session asks; once a claim has seen the pending request, claims follow every 2 s.
	const FZizevaUnrealV1SequenceLease Asked = WithRequest(LeaseOf(TEXT("me"), TEXT("sess-me")), TEXT("sess-other"));
	Event(TEXT("request"), &Asked);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
	ASSERT_NE(Lease->IncomingRequest(), nullptr);
	EXPECT_EQ(Utf8(Lease->IncomingRequest()->Name), "Grace");
	StepVirtual(20.0, 0.5);
	ASSERT_EQ(Service.Claims.size(), 3u);
	CompleteClaim(Answer(TEXT("granted"), &Asked));
	StepVirtual(2.1, 0.1);
	EXPECT_EQ(Service.Claims.size(), 4u);
}

// A claim that went later than it was asked (it waited for a release asked before it) is renewed 20 s after it went.
TEST_F(FZizevaSequenceLeaseTest, AClaimThatWentLateRenewsTwentySecondsAfterItWent)
{
	Lease->SetTarget(Claimable());
	ASSERT_EQ(Service.Claims.size(), 1u);
	StepVirtual(10.0, 0.5);
	Service.ClaimSent = FPlatformTime::Seconds();
	CompleteClaim(Answer(TEXT("granted")));
	ASSERT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
	StepVirtual(15.0, 0.5);
	EXPECT_EQ(Service.Claims.size(), 1u) << "renewed 20 s after it was asked, 10 s before it went";
	StepVirtual(6.0, 0.5);
	EXPECT_EQ(Service.Claims.size(), 2u) << "not renewed 20 s after it went";
}

// A grant that names another user than this one as the holder is this editor session's lease held in the name of a user
// signed in here before: it is not taken as this user's. It is released as that user, and claimed again after it.
TEST_F(FZizevaSequenceLeaseTest, AGrantInTheNameOfAnotherUserOfThisEditorIsReleasedAsThatUser)
{
	Lease->SetTarget(Claimable());
	const FZizevaUnrealV1SequenceLease Theirs = LeaseOf(TEXT("earlier-user"), TEXT("sess-me"), TEXT("Earlier"));
	CompleteClaim(Answer(TEXT("granted"), &Theirs));
	EXPECT_NE(Lease->GetState(), EZizevaLeaseState::Holder);
	ASSERT_EQ(Service.Releases.size(), 1u);
	EXPECT_EQ(Service.ReleasedAs[0], "earlier-user");
	EXPECT_EQ(Utf8(Service.Releases[0].SessionId), "sess-me");
	StepVirtual(2.5, 0.5);
	ASSERT_EQ(Service.Claims.size(), 2u) << "not claimed again after the release";
	const FZizevaUnrealV1SequenceLease Mine = LeaseOf(TEXT("me"), TEXT("sess-me"), TEXT("Me"));
	CompleteClaim(Answer(TEXT("granted"), &Mine));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
	EXPECT_EQ(Service.Releases.size(), 1u);
}

TEST_F(FZizevaSequenceLeaseTest, ClaimRefusalsByCodeAndReason)
{
	struct FCase
	{
		const char* Name;
		int32 Code;
		const TCHAR* Reason;
		EZizevaLeaseState State;
		bool bClaimsAfter;
	};
	const FCase Cases[] = {
		{ "permission denied: view only", 7, nullptr, EZizevaLeaseState::FollowOnly, false },
		{ "unimplemented: a service without leases", 12, nullptr, EZizevaLeaseState::Unknown, false },
		{ "unauthenticated", 16, nullptr, EZizevaLeaseState::Unknown, false },
		{ "plugin outdated", 9, TEXT("PLUGIN_OUTDATED"), EZizevaLeaseState::Unknown, false },
		{ "project not linked", 9, TEXT("project_not_linked"), EZizevaLeaseState::Unknown, false },
		{ "feature disabled", 9, TEXT("FEATURE_DISABLED"), EZizevaLeaseState::Unknown, false },
		{ "unavailable while claiming", 14, nullptr, EZizevaLeaseState::Unknown, true },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Lease->SetTarget(FZizevaLeaseTarget());
		Lease->SetTarget(Claimable());
		const size_t Before = Service.Claims.size();
		// No answer of the service's to the unavailable: it may have been granted.
		FailClaim(Failure(Case.Code, Case.Reason), Case.Code == 14);
		EXPECT_EQ(Lease->GetState(), Case.State);
		EXPECT_EQ(Lease->CanSend(), Case.State == EZizevaLeaseState::Unknown);
		StepVirtual(120.0, 1.0);
		EXPECT_EQ(Service.Claims.size() > Before, Case.bClaimsAfter);
		if (Case.bClaimsAfter)
		{
			CompleteClaim(Answer(TEXT("granted")));
			EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
		}
	}
	EXPECT_TRUE(Errors.empty());
	EXPECT_EQ(HostSessionNeeded, 0);
}

// A front's page in the service's place (a gateway's 401, 403 or 404, plain or as JSON that looks like the protocol's
// error) says nothing of this session's rights: the lease is neither view only nor stopped, the sync may send, and the
// lease claims again on its cadence.
TEST_F(FZizevaSequenceLeaseTest, AFrontsPageToAClaimSettlesNothing)
{
	for (const ZizevaFrontPages::FPage& Page : ZizevaFrontPages::All())
	{
		SCOPED_TRACE(Page.Name());
		Lease->SetTarget(FZizevaLeaseTarget());
		Lease->SetTarget(Claimable());
		const size_t Before = Service.Claims.size();
		FailClaim(ZizevaFrontPages::ErrorOf(Page));
		EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Unknown);
		EXPECT_TRUE(Lease->CanSend());
		StepVirtual(60.0, 1.0);
		ASSERT_GT(Service.Claims.size(), Before) << "claimed again";
		CompleteClaim(Answer(TEXT("granted")));
		EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
	}
	EXPECT_TRUE(Errors.empty());
}

TEST_F(FZizevaSequenceLeaseTest, AStoppedClaimResumesWithClaimNow)
{
	Lease->SetTarget(Claimable());
	FailClaim(Failure(9, TEXT("PLUGIN_OUTDATED")));
	StepVirtual(120.0, 1.0);
	ASSERT_EQ(Service.Claims.size(), 1u);
	Lease->ClaimNow();
	EXPECT_EQ(Service.Claims.size(), 2u);
	Lease->ClaimNow();
	EXPECT_EQ(Service.Claims.size(), 2u) << "one claim at a time";
}

TEST_F(FZizevaSequenceLeaseTest, AnUnknownHostSessionIsRetriedThreeTimesThenStops)
{
	Lease->SetTarget(Claimable());
	for (int32 Retry = 1; Retry <= 3; ++Retry)
	{
		FailClaim(Failure(9, TEXT("HOST_SESSION_NOT_FOUND")));
		EXPECT_EQ(HostSessionNeeded, Retry);
		EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Claiming);
		StepVirtual(1.5, 0.5);
		EXPECT_EQ(Service.Claims.size(), (size_t)Retry) << "not before 2 s";
		StepVirtual(1.0, 0.5);
		ASSERT_EQ(Service.Claims.size(), (size_t)Retry + 1);
	}
	FailClaim(Failure(9, TEXT("HOST_SESSION_NOT_FOUND")));
	EXPECT_EQ(HostSessionNeeded, 3);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Unknown);
	StepVirtual(60.0, 1.0);
	EXPECT_EQ(Service.Claims.size(), 4u);

	// A grant in between resets the count.
	Lease->ClaimNow();
	FailClaim(Failure(9, TEXT("HOST_SESSION_NOT_FOUND")));
	StepVirtual(2.5, 0.5);
	CompleteClaim(Answer(TEXT("granted")));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
}

TEST_F(FZizevaSequenceLeaseTest, ALaterClaimFailureKeepsTheState)
{
	BecomeHolder();
	StepVirtual(21.0, 1.0);
	ASSERT_EQ(Service.Claims.size(), 2u);
	FailClaim(Failure(14), true);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
	StepVirtual(21.0, 1.0);
	EXPECT_EQ(Service.Claims.size(), 3u);
}

TEST_F(FZizevaSequenceLeaseTest, AnotherUserTakingTheSequenceMakesTheHolderLost)
{
	BecomeHolder();
	StepVirtual(21.0, 1.0);
	const FZizevaUnrealV1SequenceLease Theirs = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
	CompleteClaim(Answer(TEXT("held"), &Theirs));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Lost);
	EXPECT_FALSE(Lease->CanSend());
	EXPECT_EQ(Utf8(Lease->BlockReason()), "Ada is editing Seq. Read-only here.");
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Ada took over Seq \u00B7 Read-only here. 0 unsynced changes.");
	EXPECT_EQ(Lease->Action(), EZizevaLeaseAction::Request);
	EXPECT_EQ(Utf8(FZizevaSequenceLease::ActionLabel(Lease->Action())), "Request edit");

	// Asking: one request, and its answer carries this session's request.
	Lease->RequestEdit();
	ASSERT_EQ(Service.Requests.size(), 1u);
	EXPECT_EQ(Utf8(Service.Requests[0].Origin), "unreal");
	const FDateTime Now = FDateTime::UtcNow();
	const FZizevaUnrealV1SequenceLease Asked = WithRequest(Theirs, TEXT("SESS-ME"), (Now + FTimespan::FromSeconds(60)).ToUnixTimestamp());
	Service.RequestDone[0](true, &Asked, FZizevaProtoError(), false);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Requested);
	EXPECT_EQ(Lease->Action(), EZizevaLeaseAction::None);
	EXPECT_FALSE(Lease->CanSend());
	EXPECT_EQ(Utf8(Lease->StatusLine(Now)).rfind("Requested \u00B7 hands over in ", 0), 0u) << Utf8(Lease->StatusLine(Now));
	const size_t Claims = Service.Claims.size();
	StepVirtual(2.1, 0.1);
	EXPECT_EQ(Service.Claims.size(), Claims + 1);
	CompleteClaim(Answer(TEXT("granted")));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
	EXPECT_TRUE(Lease->CanSend());
}

TEST_F(FZizevaSequenceLeaseTest, TheSameUsersOtherSessionCanBeTakenOver)
{
	Lease->SetTarget(Claimable());
	const FZizevaUnrealV1SequenceLease Mine = LeaseOf(TEXT("ME"), TEXT("sess-elsewhere"), TEXT("Me"));
	CompleteClaim(Answer(TEXT("held"), &Mine));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Held);
	EXPECT_TRUE(Lease->IsOwnOtherSession());
	EXPECT_EQ(Lease->Action(), EZizevaLeaseAction::TakeOver);
	EXPECT_EQ(Utf8(FZizevaSequenceLease::ActionLabel(Lease->Action())), "Take over");
	EXPECT_EQ(Utf8(Lease->BlockReason()), "This sequence is open in your other Unreal. Read-only here.");
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Open in your other Unreal \u00B7 Read-only here.");

	Lease->TakeOver();
	ASSERT_EQ(Service.Claims.size(), 2u);
	EXPECT_TRUE(Service.Claims[1].TakeOverOwn);
	CompleteClaim(Answer(TEXT("held"), &Mine));
	EXPECT_EQ(Errors, std::vector<std::string>({ "Could not take over Seq." }));

	Lease->TakeOver();
	FailClaim(Failure(14), true);
	EXPECT_EQ(Errors.back(), "Could not take over Seq: refused");
	Lease->TakeOver();
	CompleteClaim(Answer(TEXT("granted")));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
	EXPECT_EQ(Errors.size(), 2u);
}

TEST_F(FZizevaSequenceLeaseTest, AnsweringARequestHandsOverOrKeeps)
{
	BecomeHolder();
	const FZizevaUnrealV1SequenceLease Asked = WithRequest(LeaseOf(TEXT("me"), TEXT("sess-me")), TEXT("sess-grace"));
	Event(TEXT("request"), &Asked);
	ASSERT_NE(Lease->IncomingRequest(), nullptr);

	Lease->Answer(true);
	ASSERT_EQ(Service.Answers.size(), 1u);
	EXPECT_TRUE(Service.Answers[0].HandOver);
	const FZizevaUnrealV1SequenceLease Grace = LeaseOf(TEXT("asker"), TEXT("sess-grace"), TEXT("Grace"));
	Event(TEXT("hand_over"), &Grace);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Held) << "a hand-over is not a loss";
	EXPECT_EQ(Lease->IncomingRequest(), nullptr);
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Grace is editing Seq \u00B7 Read-only here.");
	// The answer's completion arrives after the event and leaves the same state.
	Service.AnswerDone[0](true, &Grace, FZizevaProtoError(), false);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Held);

	// An answer without an incoming request sends nothing.
	Lease->Answer(false);
	EXPECT_EQ(Service.Answers.size(), 1u);
}

// A hand-over whose answer never came from the service (out of time: it may have been carried out) says that it was not
// confirmed and checks with a claim; a lease the asker then holds reads as handed over, not taken. One the service
// refused says that it could not answer.
TEST_F(FZizevaSequenceLeaseTest, AHandOverWithoutTheServicesAnswerIsNotConfirmedAndReadsAsHandedOver)
{
	BecomeHolder();
	const FZizevaUnrealV1SequenceLease Asked = WithRequest(LeaseOf(TEXT("me"), TEXT("sess-me")), TEXT("sess-grace"));
	Event(TEXT("request"), &Asked);
	Lease->Answer(false);
	ASSERT_EQ(Service.Answers.size(), 1u);
	Service.AnswerDone[0](false, nullptr, Failure(3), false);
	EXPECT_EQ(Errors, std::vector<std::string>({ "Could not answer the request for Seq: refused" }));
	Errors.clear();

	Lease->Answer(true);
	ASSERT_EQ(Service.Answers.size(), 2u);
	const size_t Claims = Service.Claims.size();
	FZizevaProtoError Late;
	Late.Domain = EZizevaProtoErrorDomain::Local;
	Late.RawCode = (int32)EZizevaConnectCode::DeadlineExceeded;
	Late.Message = TEXT("client deadline exceeded");
	Service.AnswerDone[1](false, nullptr, Late, true);
	ASSERT_EQ(Errors.size(), 1u);
	EXPECT_EQ(Errors[0].rfind("The hand-over of Seq was not confirmed (", 0), 0u) << Errors[0];
	EXPECT_NE(Errors[0].find("Zizeva is checking who edits it now."), std::string::npos) << Errors[0];
	ASSERT_EQ(Service.Claims.size(), Claims + 1) << "no claim checked who holds it";

	const FZizevaUnrealV1SequenceLease Grace = LeaseOf(TEXT("asker"), TEXT("sess-grace"), TEXT("Grace"));
	CompleteClaim(Answer(TEXT("held"), &Grace));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Held) << "a hand-over is not a loss";
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Grace is editing Seq \u00B7 Read-only here.");
	EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(FZizevaSequenceLeaseTest, AKeptSequenceSaysSoAndFailuresBecomeTexts)
{
	Lease->SetTarget(Claimable());
	const FZizevaUnrealV1SequenceLease Ada = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
	CompleteClaim(Answer(TEXT("held"), &Ada));
	Lease->RequestEdit();
	Service.RequestDone.back()(false, nullptr, Failure(6, TEXT("CONFLICT")), false);
	Lease->RequestEdit();
	Service.RequestDone.back()(false, nullptr, Failure(8), false);
	// A front's 429, which the protocol reads as unavailable, is a rate limit all the same.
	FZizevaProtoError TooMany = Failure(14);
	TooMany.HttpStatus = 429;
	Lease->RequestEdit();
	Service.RequestDone.back()(false, nullptr, TooMany, false);
	Lease->RequestEdit();
	Service.RequestDone.back()(false, nullptr, Failure(13), false);
	EXPECT_EQ(Errors, std::vector<std::string>({ "Someone else already asked for Seq.", "Try again in a minute.", "Try again in a minute.", "Could not request Seq: refused" }));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Held);

	const FZizevaUnrealV1SequenceLease Asked = WithRequest(Ada, TEXT("sess-me"));
	Lease->RequestEdit();
	Service.RequestDone.back()(true, &Asked, FZizevaProtoError(), false);
	ASSERT_EQ(Lease->GetState(), EZizevaLeaseState::Requested);
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Requested \u00B7 waiting for Ada");
	Event(TEXT("keep"), &Ada);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Held);
	EXPECT_TRUE(Lease->WasKept());
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Ada kept Seq \u00B7 Read-only here.");
}

TEST_F(FZizevaSequenceLeaseTest, AFreedSequenceIsClaimedAtOnce)
{
	Lease->SetTarget(Claimable());
	const FZizevaUnrealV1SequenceLease Ada = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
	CompleteClaim(Answer(TEXT("held"), &Ada));
	ASSERT_EQ(Lease->GetState(), EZizevaLeaseState::Held);
	Event(TEXT("expire"), nullptr);
	ASSERT_EQ(Service.Claims.size(), 2u);
	Event(TEXT("release"), nullptr);
	EXPECT_EQ(Service.Claims.size(), 2u) << "not while a claim waits";
	CompleteClaim(Answer(TEXT("granted")));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);

	// Events of another sequence or project are ignored.
	FZizevaSequenceLeaseEvent Other;
	Other.SequenceGuid = TEXT("GUID-2");
	Lease->HandleEvent(Other);
	Other.SequenceGuid = TEXT("GUID-1");
	Other.ProjectId = TEXT("elsewhere");
	Lease->HandleEvent(Other);
	EXPECT_EQ(Service.Claims.size(), 2u);
}

TEST_F(FZizevaSequenceLeaseTest, RetargetingReleasesWhatIsHeldAndDropsLateAnswers)
{
	BecomeHolder();
	StepVirtual(21.0, 1.0);
	ASSERT_EQ(Service.Claims.size(), 2u);
	FZizevaLeaseTarget Unconfirmed = Claimable(TEXT("GUID-2"), TEXT("/Game/Other"));
	Unconfirmed.bServerPathKnown = false;
	Lease->SetTarget(Unconfirmed);
	ASSERT_EQ(Service.Releases.size(), 1u);
	EXPECT_EQ(Utf8(Service.Releases[0].SequenceGuid), "GUID-1");
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Checking);

	// The renewal of the old sequence answers late: nothing changes.
	const FZizevaUnrealV1SequenceLease Ada = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
	CompleteClaim(Answer(TEXT("held"), &Ada));
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Checking);
	EXPECT_FALSE(Lease->HasLease());
	StepVirtual(30.0, 1.0);
	EXPECT_EQ(Service.Claims.size(), 2u);

	Lease->SetTarget(FZizevaLeaseTarget());
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::None);
	EXPECT_EQ(Service.Releases.size(), 1u);
}

TEST_F(FZizevaSequenceLeaseTest, ACopyNeverClaimsAndIgnoresEvents)
{
	FZizevaLeaseTarget Copy = Claimable();
	Copy.bIsCopy = true;
	Copy.LinkedName = TEXT("Original");
	Lease->SetTarget(Copy);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Copy);
	EXPECT_FALSE(Lease->CanSend());
	EXPECT_EQ(Lease->Action(), EZizevaLeaseAction::LinkAsNew);
	EXPECT_EQ(Utf8(FZizevaSequenceLease::ActionLabel(Lease->Action())), "Link as a new sequence");
	EXPECT_EQ(Utf8(Lease->BlockReason()), "This sequence is a copy of Original. Link it as a new sequence first.");
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "This sequence is a copy of Original.");
	Event(TEXT("release"), nullptr);
	StepVirtual(30.0, 1.0);
	EXPECT_TRUE(Service.Claims.empty());

	// The same target again changes nothing and says nothing.
	const int32 Before = Changes;
	Lease->SetTarget(Copy);
	EXPECT_EQ(Changes, Before);
	Copy.LinkedName.Empty();
	Lease->SetTarget(Copy);
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "This sequence is a copy of another sequence.");
}

TEST_F(FZizevaSequenceLeaseTest, ReleaseSendsOnceAndClaimsNothingAfter)
{
	BecomeHolder();
	Lease->Release();
	ASSERT_EQ(Service.Releases.size(), 1u);
	EXPECT_EQ(Utf8(Service.Releases[0].SessionId), "sess-me");
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::None);
	EXPECT_TRUE(Lease->CanSend());
	StepVirtual(60.0, 1.0);
	EXPECT_EQ(Service.Claims.size(), 1u);
	Lease->Shutdown();
	EXPECT_EQ(Service.Releases.size(), 1u);
}

TEST_F(FZizevaSequenceLeaseTest, ShutdownReleasesOnlyWhatIsHeld)
{
	Lease->SetTarget(Claimable());
	const FZizevaUnrealV1SequenceLease Ada = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
	CompleteClaim(Answer(TEXT("held"), &Ada));
	Lease->Shutdown();
	EXPECT_TRUE(Service.Releases.empty());
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::None);

	// Released by its last reference while holding: the destructor releases.
	FScriptedService Other;
	{
		TSharedRef<FZizevaSequenceLease> Holder = FZizevaSequenceLease::CreateWithTransport(Other.Transport(), nullptr);
		Holder->SetSessionId(TEXT("s"));
		Holder->SetTarget(Claimable());
		Other.ClaimDone.back()(true, Answer(TEXT("granted")), FZizevaProtoError(), FDateTime(), false);
	}
	EXPECT_EQ(Other.Releases.size(), 1u);
	// A completion that outlives the lease does nothing.
	Other.ClaimDone.back()(true, Answer(TEXT("granted")), FZizevaProtoError(), FDateTime(), false);
}

// A claim on its way may yet be granted: letting the lease go then sends the release (which the transport sends after
// the claim's answer), whether the first claim or a holder's claim again is on its way, and the claim's late answer
// changes nothing.
TEST_F(FZizevaSequenceLeaseTest, LettingGoWhileAClaimIsOnItsWayReleasesAndDropsTheClaimsAnswer)
{
	enum class ELetGo { Shutdown, OtherSequence, Release };
	struct FRow
	{
		const char* Name;
		bool bHolder;
		ELetGo LetGo;
		EZizevaLeaseState After;
	};
	const FRow Rows[] = {
		{"shut down while the first claim is on its way", false, ELetGo::Shutdown, EZizevaLeaseState::None},
		{"another sequence while the first claim is on its way", false, ELetGo::OtherSequence, EZizevaLeaseState::Claiming},
		{"released while the holder claims again", true, ELetGo::Release, EZizevaLeaseState::None},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FScriptedService Fresh;
		const TSharedRef<FZizevaSequenceLease> Subject = FZizevaSequenceLease::CreateWithTransport(Fresh.Transport(), nullptr);
		Subject->SetSessionId(TEXT("sess-mine"));
		Subject->SetTarget(Claimable());
		if (Row.bHolder)
		{
			Fresh.ClaimDone.back()(true, Answer(TEXT("granted")), FZizevaProtoError(), FDateTime(), false);
			ASSERT_EQ(Subject->GetState(), EZizevaLeaseState::Holder);
			Subject->ClaimNow();
		}
		ASSERT_EQ(Fresh.Claims.size(), Row.bHolder ? 2u : 1u);
		switch (Row.LetGo)
		{
		case ELetGo::Shutdown:
			Subject->Shutdown();
			break;
		case ELetGo::OtherSequence:
			Subject->SetTarget(Claimable(TEXT("GUID-2"), TEXT("/Game/Other")));
			break;
		case ELetGo::Release:
			Subject->Release();
			break;
		}
		ASSERT_EQ(Fresh.Releases.size(), 1u);
		EXPECT_EQ(Utf8(Fresh.Releases[0].SequenceGuid), "GUID-1");
		const size_t Claims = Fresh.Claims.size();
		const FZizevaUnrealV1ClaimSequenceResponse Granted = Answer(TEXT("granted"));
		Fresh.ClaimDone[Row.bHolder ? 1 : 0](true, Granted, FZizevaProtoError(), FDateTime(), false);
		EXPECT_EQ(Subject->GetState(), Row.After);
		EXPECT_EQ(Fresh.Claims.size(), Claims);
		Subject->Shutdown();
		EXPECT_EQ(Fresh.Releases.size(), Row.LetGo == ELetGo::OtherSequence ? 2u : 1u);
	}
}

// A claim one of whose sends may have been carried out, as its call says (a front's 504 while the service carried it out,
// the line lost after the request went, the client's deadline with a send on its way, an error that leaves it open), may
// have been granted all the same: letting the lease go then releases it, whatever its last answer was. One each of whose
// sends the service refused or was too busy for, that could not connect, or the plugin's own end of a claim that never
// went, says the lease is not held: nothing is released. A claim the service answers after it says again what it holds.
TEST_F(FZizevaSequenceLeaseTest, LettingGoAfterAClaimThatMayHaveBeenGrantedReleasesIt)
{
	struct FRow
	{
		const char* Name;
		EZizevaProtoErrorDomain Domain;
		int32 Code;
		int32 HttpStatus;
		/** What the claim's call says of its sends, and so whether letting go releases. */
		bool bMayHaveBeenCarriedOut;
		bool bNeverReached = false;
	};
	const FRow Rows[] = {
		{"a gateway's 504 page", EZizevaProtoErrorDomain::Rpc, 14, 504, true},
		{"a gateway's 502 page", EZizevaProtoErrorDomain::Rpc, 14, 502, true},
		{"no answer", EZizevaProtoErrorDomain::Rpc, 14, 0, true},
		{"no connection made", EZizevaProtoErrorDomain::Rpc, 14, 0, false, true},
		{"the service's internal error", EZizevaProtoErrorDomain::Rpc, 13, 0, true},
		{"the client's deadline with a send on its way", EZizevaProtoErrorDomain::Local, 4, 0, true},
		{"the client's deadline as it waited for a new sign-in after its token was refused", EZizevaProtoErrorDomain::Local, 4, 0, false},
		{"the service too busy for a send after one that had no answer", EZizevaProtoErrorDomain::Rpc, 8, 0, true},
		{"the service's failed_precondition", EZizevaProtoErrorDomain::Rpc, 9, 0, false},
		{"the service's permission_denied", EZizevaProtoErrorDomain::Rpc, 7, 0, false},
		{"a gateway's 403 page", EZizevaProtoErrorDomain::Rpc, 7, 403, true},
		{"the plugin's own end, unsent", EZizevaProtoErrorDomain::Local, 14, 0, false},
	};
	for (const FRow& Row : Rows)
	{
		for (const bool bAnsweredAfter : {false, true})
		{
			if (bAnsweredAfter && Row.Code == 7)
			{
				// View only: the lease claims no more.
				continue;
			}
			SCOPED_TRACE(std::string(Row.Name) + (bAnsweredAfter ? ", then a claim the service answered: held by another" : ""));
			FScriptedService Fresh;
			const TSharedRef<FZizevaSequenceLease> Subject = FZizevaSequenceLease::CreateWithTransport(Fresh.Transport(), nullptr);
			Subject->SetSessionId(TEXT("sess-mine"));
			Subject->SetTarget(Claimable());
			ASSERT_EQ(Fresh.Claims.size(), 1u);
			FZizevaProtoError Error;
			Error.Domain = Row.Domain;
			Error.RawCode = Row.Code;
			Error.HttpStatus = Row.HttpStatus;
			Error.bNeverReachedService = Row.bNeverReached;
			Error.Message = TEXT("failed");
			Fresh.ClaimDone.back()(false, FZizevaUnrealV1ClaimSequenceResponse(), Error, FDateTime(), Row.bMayHaveBeenCarriedOut);
			EXPECT_NE(Subject->GetState(), EZizevaLeaseState::Holder);
			if (bAnsweredAfter)
			{
				// Held by another editor: the service's word on what it holds now.
				Subject->ClaimNow();
				ASSERT_EQ(Fresh.Claims.size(), 2u);
				const FZizevaUnrealV1SequenceLease Other = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
				Fresh.ClaimDone.back()(true, Answer(TEXT("held"), &Other), FZizevaProtoError(), FDateTime(), false);
				ASSERT_EQ(Subject->GetState(), EZizevaLeaseState::Held);
			}
			Subject->Release();
			EXPECT_EQ(Fresh.Releases.size(), Row.bMayHaveBeenCarriedOut && !bAnsweredAfter ? 1u : 0u);
			Subject->Shutdown();
			EXPECT_EQ(Fresh.Releases.size(), Row.bMayHaveBeenCarriedOut && !bAnsweredAfter ? 1u : 0u) << "released twice";
		}
	}
}

TEST_F(FZizevaSequenceLeaseTest, FollowOnlyKeepsItsStateWhateverTheLeaseSays)
{
	Lease->SetTarget(Claimable());
	FailClaim(Failure(7));
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "View only: you cannot edit this Zizeva project.");
	EXPECT_EQ(Utf8(Lease->BlockReason()), "You can view this Zizeva project but not edit it.");
	const FZizevaUnrealV1SequenceLease Ada = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
	Event(TEXT("grant"), &Ada);
	EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::FollowOnly);
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "View only \u00B7 Ada is editing Seq.");
	Event(TEXT("release"), nullptr);
	EXPECT_EQ(Service.Claims.size(), 1u);
}

TEST_F(FZizevaSequenceLeaseTest, CallsAskedOfAHolderThatIsGoneOrShutDownFailAtOnce)
{
	for (const bool bGone : {false, true})
	{
		SCOPED_TRACE(bGone ? "holder gone" : "holder shut down");
		TSharedPtr<FZizevaApi> Api = FZizevaApi::Create(FZizevaSession::Create());
		Lease = FZizevaSequenceLease::Create(Api.ToSharedRef(), FZizevaSyncService::CreateForTest(nullptr, MakeShared<FZizevaLink>(), false));
		Lease->SetSessionId(TEXT("sess-me"));
		Lease->SetUserId(TEXT("me"));
		Lease->OnError.AddLambda([this](const FText& Text) { Errors.push_back(Utf8(Text)); });
		Errors.clear();
		Api->Shutdown();
		if (bGone)
		{
			Api.Reset();
		}
		FStandInLogCapture Capture;

		// The claim is answered: the lease no longer waits for it, and claims again at its cadence.
		Lease->SetTarget(Claimable());
		EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Unknown);
		int32 Warnings = 0;
		for (const FStandInLogLine& Line : Capture.GetLines())
		{
			Warnings += Line.Text.Contains(TEXT("claim of GUID-1 failed: ")) && Line.Text.Contains(TEXT("The Zizeva API was shut down")) ? 1 : 0;
		}
		EXPECT_EQ(Warnings, 1);

		const FZizevaUnrealV1SequenceLease Ada = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
		Event(TEXT("claim"), &Ada);
		ASSERT_EQ(Lease->GetState(), EZizevaLeaseState::Held);
		Lease->RequestEdit();
		EXPECT_EQ(Errors, std::vector<std::string>({"Could not request Seq: The Zizeva API was shut down"}));

		const FZizevaUnrealV1SequenceLease Asked = WithRequest(LeaseOf(TEXT("me"), TEXT("sess-me")), TEXT("sess-grace"));
		Event(TEXT("request"), &Asked);
		ASSERT_NE(Lease->IncomingRequest(), nullptr);
		Lease->Answer(true);
		EXPECT_EQ(Errors, std::vector<std::string>({"Could not request Seq: The Zizeva API was shut down",
			"Could not answer the request for Seq: The Zizeva API was shut down"}));
		Lease->Shutdown();
	}
}

TEST(ZizevaSequenceLeaseTexts, CountdownAsTable)
{
	const std::pair<double, const char*> Cases[] = {
		{ 42.2, "0:43" }, { 65.0, "1:05" }, { 5.0, "0:05" }, { 59.5, "1:00" }, { 60.0, "1:00" },
		{ 0.0, "0:00" }, { -3.0, "0:00" }, { 0.2, "0:01" }, { 3600.0, "60:00" }, { 60000.0, "1,000:00" },
	};
	for (const auto& [Seconds, Expected] : Cases)
	{
		EXPECT_EQ(Utf8(FZizevaSequenceLease::Countdown(FTimespan::FromSeconds(Seconds))), Expected) << Seconds;
	}
	EXPECT_TRUE(FZizevaSequenceLease::ActionLabel(EZizevaLeaseAction::None).IsEmpty());
	EXPECT_TRUE(FZizevaSequenceLease::ActionLabel((EZizevaLeaseAction)42).IsEmpty());
}

TEST(ZizevaSequenceLeaseTexts, LeasesFromTheServiceKeepWholeSecondsAndOnlyNamedRequests)
{
	FZizevaUnrealV1SequenceLease Message = LeaseOf(TEXT("u"), TEXT("s"));
	FZizevaGoogleProtobufTimestamp Since;
	Since.Seconds = FDateTime(2026, 10, 9, 14, 2, 0).ToUnixTimestamp();
	Since.Nanos = 999999999;
	Message.SetSince(Since);
	Message.IdleSeconds = 12;
	FZizevaLeaseInfo Info = FZizevaSequenceLease::FromProto(Message);
	EXPECT_EQ(Info.Since, FDateTime(2026, 10, 9, 14, 2, 0));
	EXPECT_EQ(Info.ExpiresAt.GetTicks(), 0);
	EXPECT_EQ(Info.IdleSeconds, 12);
	EXPECT_FALSE(Info.bHasRequest);

	FZizevaUnrealV1SequenceLeaseRequest Nameless;
	Nameless.Name = TEXT("nobody");
	Message.SetRequest(Nameless);
	Info = FZizevaSequenceLease::FromProto(Message);
	EXPECT_FALSE(Info.bHasRequest);
	EXPECT_TRUE(Info.Request.Name.IsEmpty()) << "an unnamed request stays empty";
}

TEST_F(FZizevaSequenceLeaseTest, TheHeldBannerNamesTheStartTime)
{
	Lease->SetTarget(Claimable());
	FZizevaUnrealV1SequenceLease Ada = LeaseOf(TEXT("ada"), TEXT(""), TEXT(""));
	FZizevaGoogleProtobufTimestamp Since;
	Since.Seconds = FDateTime(2026, 10, 9, 14, 2, 0).ToUnixTimestamp();
	Ada.SetSince(Since);
	CompleteClaim(Answer(TEXT("held"), &Ada));
	EXPECT_EQ(Utf8(FText::AsTime(FDateTime(2026, 10, 9, 14, 2, 0), EDateTimeStyle::Short, TEXT("UTC"))), "2:02 PM");
	const FText Time = FText::AsTime(FDateTime(2026, 10, 9, 14, 2, 0), EDateTimeStyle::Short, FString());
	EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Someone is editing Seq \u00B7 since " + Utf8(Time) + " \u00B7 Read-only here.");
}


// A holder whose renewals find no service holds the lease only until it runs out: then sends are blocked, the banner and
// the block reason say why, and claims go on every 2 s; the service's answer once reached decides again (granted: the
// holder again; held by another: taken).
TEST(ZizevaSequenceLeaseGate, AHeldLeaseThatRunsOutUnrenewedIsNoLongerHeld)
{
	for (const bool bGrantedAgain : {true, false})
	{
		SCOPED_TRACE(bGrantedAgain ? "granted again" : "held by another");
		FScopedVirtualClock Clock;
		FScriptedService Service;
		const TSharedRef<FZizevaSyncService> Sync = FZizevaSyncService::CreateForTest(nullptr, MakeShared<FZizevaLink>(), false);
		const FString Guid = TEXT("guid-1");
		{
			const TSharedRef<FZizevaSequenceLease> Lease = FZizevaSequenceLease::CreateWithTransport(Service.Transport(), Sync);
			Lease->SetSessionId(TEXT("sess-me"));
			Lease->SetTarget(Claimable());
			FZizevaUnrealV1SequenceLease Mine = LeaseOf(TEXT("me"), TEXT("sess-me"), TEXT("Me"));
			FZizevaGoogleProtobufTimestamp ExpiresAt;
			ExpiresAt.Seconds = (FDateTime::UtcNow() + FTimespan::FromSeconds(60.0)).ToUnixTimestamp();
			Mine.SetExpiresAt(ExpiresAt);
			Service.ClaimDone.back()(true, Answer(TEXT("granted"), &Mine), FZizevaProtoError(), FDateTime(), false);
			ASSERT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);

			// The renewals find the line down.
			size_t Failed = 1;
			StepWithTheLineDown(Service, Failed, 58);
			EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
			EXPECT_TRUE(Lease->CanSend()) << "before it runs out";
			StepWithTheLineDown(Service, Failed, 3);
			EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Expired);
			EXPECT_FALSE(Lease->CanSend());
			EXPECT_TRUE(Sync->IsSendBlocked(Guid));
			EXPECT_EQ(Utf8(Lease->BlockReason()), "Your hold on Seq ran out while Zizeva could not reach the service. Read-only here until it is yours again.");
			EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Your hold on Seq ran out \u00B7 Read-only here until it is yours again.");
			EXPECT_EQ(Lease->Action(), EZizevaLeaseAction::None);

			const size_t Claims = Service.Claims.size();
			StepVirtual(2.1, 0.1);
			ASSERT_EQ(Service.Claims.size(), Claims + 1) << "no claim within 2 s of the last";
			const FZizevaUnrealV1SequenceLease Grace = LeaseOf(TEXT("grace"), TEXT("sess-grace"), TEXT("Grace"));
			Service.ClaimDone.back()(true, bGrantedAgain ? Answer(TEXT("granted")) : Answer(TEXT("held"), &Grace), FZizevaProtoError(), FDateTime(), false);
			if (bGrantedAgain)
			{
				EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
				EXPECT_TRUE(Lease->CanSend());
				EXPECT_FALSE(Sync->IsSendBlocked(Guid));
				// Held again, it is renewed as the holder's: 20 s after the claim that got it back, not 2 s.
				StepVirtual(17.5, 0.5);
				EXPECT_EQ(Service.Claims.size(), Claims + 1) << "renewed sooner than every 20 s";
				StepVirtual(3.0, 0.5);
				EXPECT_EQ(Service.Claims.size(), Claims + 2);
			}
			else
			{
				EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Lost);
				EXPECT_FALSE(Lease->CanSend());
				EXPECT_EQ(Utf8(Lease->StatusLine(FDateTime::UtcNow())), "Grace took over Seq \u00B7 Read-only here. 0 unsynced changes.");
			}
			Lease->Shutdown();
		}
		Sync->Shutdown();
	}
}

// The service's clock may stand apart from the editor's. What the service's answer gives (its lease's expiry, a request's
// grant) counts from that answer, as its Date says the service's time was: the lease runs out 60 s after the answer that
// gave it 60 s, and the countdown of a request 60 s off says a minute, however far apart the two clocks stand. The Date
// names a whole second, which is taken as ending when the answer comes (so that what counts from it ends no later than it
// does on the service). An answer that says no time of the service's leaves them read on the editor's clock.
TEST(ZizevaSequenceLeaseGate, TheServicesTimesCountFromItsAnswerWhateverItsClock)
{
	struct FRow
	{
		const char* Name;
		/** The service's clock less the editor's. */
		double AheadSeconds;
		bool bSaysItsTime;
	};
	const FRow Rows[] = {
		{"the service's clock 45 s behind", -45.0, true},
		{"the same clocks", 0.0, true},
		{"the service's clock 45 s ahead", 45.0, true},
		{"no time in the answer, the same clocks", 0.0, false},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FScopedVirtualClock Clock;
		FScriptedService Service;
		const TSharedRef<FZizevaSequenceLease> Lease = FZizevaSequenceLease::CreateWithTransport(Service.Transport(), nullptr);
		Lease->SetSessionId(TEXT("sess-me"));
		Lease->SetTarget(Claimable());
		const FDateTime ServiceNow = FDateTime::UtcNow() + FTimespan::FromSeconds(Row.AheadSeconds);
		FZizevaUnrealV1SequenceLease Mine = WithRequest(LeaseOf(TEXT("me"), TEXT("sess-me"), TEXT("Me")), TEXT("sess-grace"),
			(ServiceNow + FTimespan::FromSeconds(60.0)).ToUnixTimestamp());
		FZizevaGoogleProtobufTimestamp ExpiresAt;
		ExpiresAt.Seconds = (ServiceNow + FTimespan::FromSeconds(60.0)).ToUnixTimestamp();
		Mine.SetExpiresAt(ExpiresAt);
		// An answer's Date, to its whole second.
		const FDateTime Date = FDateTime::FromUnixTimestamp(ServiceNow.ToUnixTimestamp());
		Service.ClaimDone.back()(true, Answer(TEXT("granted"), &Mine), FZizevaProtoError(), Row.bSaysItsTime ? Date : FDateTime(), false);
		ASSERT_EQ(Lease->GetState(), EZizevaLeaseState::Holder);
		EXPECT_EQ(Lease->ToEditorClock(Row.bSaysItsTime ? Date + FTimespan::FromSeconds(1.0) : ServiceNow), Row.bSaysItsTime ? FDateTime::UtcNow() : ServiceNow);
		// The grant a minute after the answer, to the whole second the service gave it in.
		EXPECT_NEAR((Lease->ToEditorClock(Lease->GetLease().Request.GrantAt) - FDateTime::UtcNow()).GetTotalSeconds(), 60.0, 1.0);

		// The renewals find the line down (every 2 s, with a request on the lease).
		size_t Failed = 1;
		StepWithTheLineDown(Service, Failed, 58);
		EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Holder) << "ran out early";
		StepWithTheLineDown(Service, Failed, 3);
		EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Expired) << "did not run out";
		Lease->Shutdown();
	}
}

TEST(ZizevaSequenceLeaseGate, TheStatePushesTheSendBlockIntoTheSyncService)
{
	FScopedVirtualClock Clock;
	FScriptedService Service;
	const TSharedRef<FZizevaSyncService> Sync = FZizevaSyncService::CreateForTest(nullptr, MakeShared<FZizevaLink>(), false);
	int32 Invalidations = 0;
	Sync->OnLinkGenerationChanged.AddLambda([&](uint32) { ++Invalidations; });
	const FString Guid = TEXT("guid-1");
	{
		const TSharedRef<FZizevaSequenceLease> Lease = FZizevaSequenceLease::CreateWithTransport(Service.Transport(), Sync);
		Lease->SetSessionId(TEXT("sess-me"));
		Lease->SetTarget(Claimable());
		EXPECT_TRUE(Sync->IsSendBlocked(Guid)) << "soft while the first claim waits";
		EXPECT_EQ(Invalidations, 0);

		Service.ClaimDone.back()(true, Answer(TEXT("granted")), FZizevaProtoError(), FDateTime(), false);
		EXPECT_FALSE(Sync->IsSendBlocked(Guid));

		// A refused send: the holder has lost the sequence, re-checks with a claim, and the running work is dropped.
		Sync->OnSequenceHeld.Broadcast(TEXT("GUID-1"), TEXT("held by Ada"));
		EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Lost);
		EXPECT_TRUE(Sync->IsSendBlocked(Guid));
		EXPECT_EQ(Invalidations, 1);
		ASSERT_EQ(Service.Claims.size(), 2u);

		// Another hard state keeps the block without a second invalidation.
		const FZizevaUnrealV1SequenceLease Ada = LeaseOf(TEXT("ada"), TEXT("sess-ada"));
		Service.ClaimDone.back()(true, Answer(TEXT("held"), &Ada), FZizevaProtoError(), FDateTime(), false);
		EXPECT_EQ(Lease->GetState(), EZizevaLeaseState::Lost);
		Sync->OnSequenceHeld.Broadcast(TEXT("other-guid"), TEXT("not ours"));
		EXPECT_EQ(Service.Claims.size(), 2u);
		EXPECT_EQ(Invalidations, 1);

		// Gone: the block is lifted and the notice no longer reaches the lease.
		Lease->Shutdown();
		EXPECT_FALSE(Sync->IsSendBlocked(Guid));
		Sync->OnSequenceHeld.Broadcast(Guid, TEXT("late"));
		EXPECT_EQ(Service.Claims.size(), 2u);
	}
	Sync->Shutdown();
}
