// Two editors' leases of one sequence against the dev service (Tests/Peers/dev-service.mjs with its lease
// module): claim, request, hand-over, release, and the send gate each lease pushes into its sync service.
#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "ZizevaRealtime.h"
#include "ZizevaRealtimeTestAccess.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"
#include "ZizevaProtoModules.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using ZizevaTest::PumpUntil;
using FJson = nlohmann::json;

namespace
{
	size_t AppendBody(char* Data, size_t Size, size_t Count, void* Out)
	{
		static_cast<std::string*>(Out)->append(Data, Size * Count);
		return Size * Count;
	}

	FJson Control(int Port, const std::string& Path, const FJson& Body)
	{
		CURL* Curl = curl_easy_init();
		std::string Response;
		const std::string Url = "http://127.0.0.1:" + std::to_string(Port) + Path;
		const std::string Payload = Body.dump();
		curl_slist* Headers = curl_slist_append(nullptr, "content-type: application/json");
		curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
		curl_easy_setopt(Curl, CURLOPT_HTTPHEADER, Headers);
		curl_easy_setopt(Curl, CURLOPT_TIMEOUT, 10L);
		curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, AppendBody);
		curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Response);
		if (!Body.is_null())
		{
			curl_easy_setopt(Curl, CURLOPT_POSTFIELDS, Payload.c_str());
		}
		curl_easy_perform(Curl);
		curl_slist_free_all(Headers);
		curl_easy_cleanup(Curl);
		return FJson::parse(Response, nullptr, false);
	}

	/** How many calls of the lease's Method the dev service received. */
	int32 CountCalls(int Port, const std::string& Method)
	{
		int32 Count = 0;
		for (const FJson& Call : Control(Port, "/__dev/calls", nullptr))
		{
			Count += Call.value("method", "") == "zizeva.unreal.v1.SequencerSyncService/" + Method ? 1 : 0;
		}
		return Count;
	}

	/** How many ClaimSequence calls the dev service received. */
	int32 CountClaims(int Port)
	{
		return CountCalls(Port, "ClaimSequence");
	}

	FString Text(const FJson& Value)
	{
		return FString(UTF8_TO_TCHAR(Value.get<std::string>().c_str()));
	}

	/** One editor: its session with a token pair of its user, API holder, sync service and lease. */
	struct FEditor
	{
		TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
		TSharedPtr<FZizevaApi> Api;
		TSharedPtr<FZizevaSyncService> Sync;
		TSharedPtr<FZizevaSequenceLease> Lease;

		FEditor(int Port, const char* UserId, const TCHAR* SessionId)
		{
			const FJson Pair = Control(Port, "/__auth/pair", { { "userId", UserId } });
			Session->SetTokens(Text(Pair["accessToken"]), Text(Pair["refreshToken"]));
			Api = FZizevaApi::Create(Session);
			Api->Rebase(FString::Printf(TEXT("http://127.0.0.1:%d"), Port));
			Sync = FZizevaSyncService::CreateForTest(Api, MakeShared<FZizevaLink>(), false);
			Lease = FZizevaSequenceLease::Create(Api.ToSharedRef(), Sync.ToSharedRef());
			Lease->SetSessionId(SessionId);
			Lease->SetUserId(UTF8_TO_TCHAR(UserId));
			Lease->BindSession(Session);
		}

		~FEditor()
		{
			Lease->Shutdown();
			Lease.Reset();
			Sync->Shutdown();
			Sync.Reset();
			Api->Shutdown();
		}

		bool Reaches(EZizevaLeaseState State) { return PumpUntil([&] { return Lease->GetState() == State; }, 15.0); }
	};

	FZizevaLeaseTarget Target()
	{
		FZizevaLeaseTarget Result;
		Result.ProjectId = TEXT("proj-e2e");
		Result.SequenceGuid = TEXT("9D3A1C2E-0000-4000-8000-00000000A11B");
		Result.SequencePath = TEXT("/Game/Shots/Seq");
		Result.SequenceName = TEXT("Seq");
		Result.bServerPathKnown = true;
		return Result;
	}
}

TEST(ZizevaSequenceLeasePeer, TwoEditorsHandOneSequenceOver)
{
	ZizevaTest::FNodePeer DevService;
	ASSERT_TRUE(DevService.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET })) << DevService.GetError();
	const int Port = DevService.GetPort();
	const FString Guid = Target().SequenceGuid;
	{
		FEditor Ada(Port, "ada", TEXT("sess-ada"));
		FEditor Grace(Port, "grace", TEXT("sess-grace"));

		Ada.Lease->SetTarget(Target());
		ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));
		EXPECT_FALSE(Ada.Sync->IsSendBlocked(Guid));

		Grace.Lease->SetTarget(Target());
		ASSERT_TRUE(Grace.Reaches(EZizevaLeaseState::Held));
		EXPECT_TRUE(Grace.Sync->IsSendBlocked(Guid)) << "a held sequence blocks the sends";
		EXPECT_EQ(Grace.Lease->GetLease().HolderName, TEXT("ada"));
		EXPECT_EQ(Grace.Lease->Action(), EZizevaLeaseAction::Request);

		Grace.Lease->RequestEdit();
		ASSERT_TRUE(Grace.Reaches(EZizevaLeaseState::Requested));
		EXPECT_GT(Grace.Lease->GetLease().Request.GrantAt.GetTicks(), 0);

		// The holder learns of the request with its next claim.
		Ada.Lease->ClaimNow();
		ASSERT_TRUE(PumpUntil([&] { return Ada.Lease->IncomingRequest() != nullptr; }, 15.0));
		EXPECT_EQ(Ada.Lease->IncomingRequest()->SessionId, TEXT("sess-grace"));
		Ada.Lease->Answer(true);
		ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Held)) << "handed over, not lost";
		EXPECT_TRUE(Ada.Sync->IsSendBlocked(Guid));

		// The requester claims every 2 s and finds the grant.
		ASSERT_TRUE(Grace.Reaches(EZizevaLeaseState::Holder));
		EXPECT_FALSE(Grace.Sync->IsSendBlocked(Guid));

		Grace.Lease->Release();
		EXPECT_EQ(Grace.Lease->GetState(), EZizevaLeaseState::None);
		ASSERT_TRUE(PumpUntil([&] { return Control(Port, "/__dev/state", nullptr)["lease"]["leases"].empty(); }, 15.0));
		Ada.Lease->ClaimNow();
		ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));

		// Signing out releases the lease while the session still has its tokens.
		Ada.Session->SignOut();
		EXPECT_EQ(Ada.Lease->GetState(), EZizevaLeaseState::None);
		EXPECT_FALSE(Ada.Sync->IsSendBlocked(Guid));
		ASSERT_TRUE(PumpUntil([&] { return Control(Port, "/__dev/state", nullptr)["lease"]["leases"].empty(); }, 15.0)) << "the release was accepted";
		Grace.Lease->SetTarget(Target());
		ASSERT_TRUE(Grace.Reaches(EZizevaLeaseState::Holder));
	}
	DevService.Stop();
}

TEST(ZizevaSequenceLeasePeer, RealtimeEventsOfTheDevServiceReachTheLeaseAndTheSceneMirror)
{
	ZizevaTest::FNodePeer Centrifuge;
	ASSERT_TRUE(Centrifuge.Start("centrifuge-peer.mjs", { "--ping", "0" })) << Centrifuge.GetError();
	ZizevaTest::FNodePeer DevService;
	const std::string CentrifugeUrl = "http://127.0.0.1:" + std::to_string(Centrifuge.GetPort());
	ASSERT_TRUE(DevService.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET, "--centrifuge-url", CentrifugeUrl })) << DevService.GetError();
	const int Port = DevService.GetPort();
	{
		FEditor Ada(Port, "ada", TEXT("sess-ada"));
		FEditor Grace(Port, "grace", TEXT("sess-grace"));
		const TSharedRef<FZizevaSceneMirror> Mirror = FZizevaSceneMirror::Create();
		const TSharedRef<FZizevaRealtime> Realtime = FZizevaRealtime::Create(Ada.Session, FString::Printf(TEXT("ws://127.0.0.1:%d/connection/websocket"), Port));
		int32 Reloads = 0;
		Realtime->OnSequenceLeaseEvent.AddLambda([&](const FZizevaSequenceLeaseEvent& Event) { Ada.Lease->HandleEvent(Event); });
		Realtime->OnSceneEvent.AddLambda([&](const FZizevaSceneEvent& Event)
		{
			if (Event.Type == TEXT("scene:created"))
			{
				Reloads += Mirror->ApplySceneJson(Event.Scene) ? 1 : 0;
			}
			else if (Event.Type == TEXT("scene:patched"))
			{
				Reloads += Mirror->ApplyScenePatch(Event.SceneId, Event.Fields) ? 1 : 0;
			}
			else if (Event.Type == TEXT("scene:deleted"))
			{
				Mirror->RemoveScene(Event.SceneId);
			}
		});
		Realtime->SubscribeProject(Target().ProjectId);
		ASSERT_TRUE(PumpUntil([&] { return FZizevaRealtimeTestAccess::Client(*Realtime)->GetSubscriptionState(TEXT("project:proj-e2e")) == ECentrifugeSubState::Subscribed; }, 15.0));

		Ada.Lease->SetTarget(Target());
		ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));
		Grace.Lease->SetTarget(Target());
		ASSERT_TRUE(Grace.Reaches(EZizevaLeaseState::Held));
		Grace.Lease->RequestEdit();
		ASSERT_TRUE(PumpUntil([&] { return Ada.Lease->IncomingRequest() != nullptr; }, 15.0)) << "the request arrives as a realtime event";
		EXPECT_EQ(Ada.Lease->IncomingRequest()->Name, TEXT("grace"));

		// Scene edits of the web app reach the mirror.
		FZizevaProjectsV1CreateSceneRequest Create;
		Create.ProjectId = Target().ProjectId;
		Create.Name = TEXT("Opening");
		Create.ResourceId = TEXT("res-1");
		FString SceneId;
		const auto CreateCall = Ada.Api->Scenes()->CreateScene(Create);
		CreateCall->OnComplete.AddLambda([&](const TProtoResult<FZizevaProjectsV1CreateSceneResponse>& Result) { SceneId = Result.bOk ? Result.Value().SceneId : TEXT("failed"); });
		CreateCall->Start();
		ASSERT_TRUE(PumpUntil([&] { return !SceneId.IsEmpty() && Mirror->FindScene(SceneId) != nullptr; }, 15.0)) << TCHAR_TO_UTF8(*SceneId);
		EXPECT_EQ(Reloads, 1) << "a scene naming its resource only by id asks for a reload";

		FZizevaProjectsV1UpdateSceneRequest Update;
		Update.ProjectId = Target().ProjectId;
		Update.SceneId = SceneId;
		Update.Name = TEXT("Renamed");
		Update.bHasName = true;
		Ada.Api->Scenes()->UpdateScene(Update)->Start();
		ASSERT_TRUE(PumpUntil([&] { return Mirror->FindScene(SceneId)->Name == TEXT("Renamed"); }, 15.0));
		EXPECT_EQ(Reloads, 1);

		FZizevaProjectsV1DeleteSceneRequest Delete;
		Delete.ProjectId = Target().ProjectId;
		Delete.SceneId = SceneId;
		Ada.Api->Scenes()->DeleteScene(Delete)->Start();
		ASSERT_TRUE(PumpUntil([&] { return Mirror->FindScene(SceneId) == nullptr; }, 15.0));
		Realtime->Disconnect();
	}
	DevService.Stop();
	Centrifuge.Stop();
}

// A release goes after the claims of the same lease still on their way, which the service holds before it carries them
// out: the lease let go as the editor shuts down, as the user signs out and as Sequencer turns to another sequence, with
// a first claim on its way and with a holder's claim again. Sent at once, the release would reach the service first and
// the claim would then take the lease again; the service holds no lease of the sequence afterwards.
TEST(ZizevaSequenceLeasePeer, AReleaseGoesAfterTheClaimsOnTheirWay)
{
	enum class ELetGo { Shutdown, SignOut, OtherSequence };
	struct FRow
	{
		const char* Name;
		ELetGo LetGo;
		bool bHolder;
	};
	const FRow Rows[] = {
		{"shut down while the first claim is on its way", ELetGo::Shutdown, false},
		{"shut down while the holder claims again", ELetGo::Shutdown, true},
		{"signed out while the holder claims again", ELetGo::SignOut, true},
		{"another sequence while the first claim is on its way", ELetGo::OtherSequence, false},
	};
	ZizevaTest::FNodePeer DevService;
	ASSERT_TRUE(DevService.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET })) << DevService.GetError();
	const int Port = DevService.GetPort();
	const auto Claims = [Port]() { return CountClaims(Port); };
	const std::string LeaseKey = "proj-e2e/" + std::string(TCHAR_TO_UTF8(*Target().SequenceGuid.ToLower()));
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		Control(Port, "/__dev/reset", FJson::object());
		FEditor Ada(Port, "ada", TEXT("sess-ada"));
		if (Row.bHolder)
		{
			Ada.Lease->SetTarget(Target());
			ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));
		}
		Control(Port, "/__dev/script", { { "method", "zizeva.unreal.v1.SequencerSyncService/ClaimSequence" }, { "holdMs", 400 } });
		const int32 ClaimsBefore = Claims();
		if (Row.bHolder)
		{
			Ada.Lease->ClaimNow();
		}
		else
		{
			Ada.Lease->SetTarget(Target());
		}
		ASSERT_TRUE(PumpUntil([&] { return Claims() > ClaimsBefore; }, 15.0));

		switch (Row.LetGo)
		{
		case ELetGo::Shutdown:
			Ada.Lease->Shutdown();
			break;
		case ELetGo::SignOut:
			Ada.Session->SignOut();
			break;
		case ELetGo::OtherSequence:
		{
			FZizevaLeaseTarget Other = Target();
			Other.SequenceGuid = TEXT("9D3A1C2E-0000-4000-8000-00000000B22C");
			Other.SequencePath = TEXT("/Game/Shots/Other");
			Ada.Lease->SetTarget(Other);
			break;
		}
		}
		// Past the time the service held the claim, and the release's answer.
		ZizevaTest::PumpFor(1.0);
		const FJson Leases = Control(Port, "/__dev/state", nullptr)["lease"]["leases"];
		EXPECT_FALSE(Leases.is_object() && Leases.contains(LeaseKey)) << Leases.dump();
	}
	DevService.Stop();
}

// The release at the sign-out, which the service is too busy for a few times, goes again after the sign-out with the sign-in
// it was for, also once another user signed in: the service frees the sequence, and no release goes with no sign-in or as
// the other user.
TEST(ZizevaSequenceLeasePeer, AReleaseAtTheSignOutGoesAgainWithTheSignInItWasFor)
{
	ZizevaTest::FNodePeer DevService;
	ASSERT_TRUE(DevService.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET })) << DevService.GetError();
	const int Port = DevService.GetPort();
	const std::string LeaseKey = "proj-e2e/" + std::string(TCHAR_TO_UTF8(*Target().SequenceGuid.ToLower()));
	// Who sent each release, in order ("" for no sign-in).
	const auto ReleasedBy = [Port]()
	{
		std::vector<std::string> Users;
		for (const FJson& Call : Control(Port, "/__dev/calls", nullptr))
		{
			if (Call.value("method", "") == "zizeva.unreal.v1.SequencerSyncService/ReleaseSequence")
			{
				Users.push_back(Call.value("userId", ""));
			}
		}
		return Users;
	};
	for (const bool bOtherUser : {false, true})
	{
		SCOPED_TRACE(bOtherUser ? "another user signed in after the sign-out" : "signed out");
		Control(Port, "/__dev/reset", FJson::object());
		FEditor Ada(Port, "user_dev", TEXT("sess-ada"));
		Ada.Api->GetOwed()->NameUser(TEXT("user_dev"));
		Ada.Lease->SetTarget(Target());
		ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));
		Control(Port, "/__dev/script", { { "method", "zizeva.unreal.v1.SequencerSyncService/ReleaseSequence" }, { "fail", { { "code", "unavailable" } } }, { "times", 3 } });
		const ZizevaTest::FScopedVirtualClock Clock;
		Ada.Session->SignOut();
		if (bOtherUser)
		{
			const FJson Pair = Control(Port, "/__auth/pair", { { "userId", "user_other" } });
			Ada.Session->SetTokens(Text(Pair["accessToken"]), Text(Pair["refreshToken"]));
			Ada.Api->GetOwed()->NameUser(TEXT("user_other"));
		}
		EXPECT_TRUE(ZizevaTest::StepVirtualUntil([&]()
			{
				const FJson Leases = Control(Port, "/__dev/state", nullptr)["lease"]["leases"];
				return !(Leases.is_object() && Leases.contains(LeaseKey));
			}, 60.0, 0.5)) << "the service still holds the lease of the user who signed out";
		const std::vector<std::string> Users = ReleasedBy();
		EXPECT_EQ(Users.size(), 4u);
		for (const std::string& User : Users)
		{
			EXPECT_EQ(User, "user_dev") << "a release went with no sign-in or as another user";
		}
	}
	DevService.Stop();
}

// A lease turned to another sequence and back at once while its claim is on its way, which the service holds: the
// release of that claim goes after it, and the claim asked after the release goes after the release, so that the service
// takes them in the order they were asked and holds the lease the editor believes it holds, for a first claim and for
// a holder's claim again. Sent at once, the last claim would be answered first and the release would then take the lease
// away: the editor would be holder of a lease nobody holds.
TEST(ZizevaSequenceLeasePeer, ALeaseTurnedAwayAndBackWhileItsClaimIsOnItsWayIsHeldAsTheEditorBelieves)
{
	ZizevaTest::FNodePeer DevService;
	ASSERT_TRUE(DevService.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET })) << DevService.GetError();
	const int Port = DevService.GetPort();
	const auto Claims = [Port]() { return CountClaims(Port); };
	const std::string LeaseKey = "proj-e2e/" + std::string(TCHAR_TO_UTF8(*Target().SequenceGuid.ToLower()));
	for (const bool bHolder : {false, true})
	{
		SCOPED_TRACE(bHolder ? "the holder claims again" : "the first claim");
		Control(Port, "/__dev/reset", FJson::object());
		FEditor Ada(Port, "ada", TEXT("sess-ada"));
		if (bHolder)
		{
			Ada.Lease->SetTarget(Target());
			ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));
		}
		Control(Port, "/__dev/script", { { "method", "zizeva.unreal.v1.SequencerSyncService/ClaimSequence" }, { "holdMs", 400 } });
		const int32 ClaimsBefore = Claims();
		if (bHolder)
		{
			Ada.Lease->ClaimNow();
		}
		else
		{
			Ada.Lease->SetTarget(Target());
		}
		ASSERT_TRUE(PumpUntil([&] { return Claims() > ClaimsBefore; }, 15.0));

		FZizevaLeaseTarget Other = Target();
		Other.SequenceGuid = TEXT("9D3A1C2E-0000-4000-8000-00000000B22C");
		Other.SequencePath = TEXT("/Game/Shots/Other");
		Ada.Lease->SetTarget(Other);
		Ada.Lease->SetTarget(Target());
		// The held claim, its release and the claim after it answered, in that order.
		const auto Held = [&]()
		{
			const FJson Leases = Control(Port, "/__dev/state", nullptr)["lease"]["leases"];
			return Leases.is_object() && Leases.contains(LeaseKey) ? Leases[LeaseKey].value("holderSessionId", "") : std::string();
		};
		ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));
		EXPECT_TRUE(PumpUntil([&] { return Claims() >= ClaimsBefore + 3 && Held() == "sess-ada"; }, 15.0)) << "the service holds it for \"" << Held() << "\"";
		// Once everything asked is answered, it stays so.
		ZizevaTest::PumpFor(1.0);
		EXPECT_EQ(Ada.Lease->GetState(), EZizevaLeaseState::Holder);
		EXPECT_EQ(Held(), "sess-ada");
	}
	DevService.Stop();
}

// A lease let go is released on the service, whatever the service answers first: a release it answered unavailable
// goes again, and one asked while a holder's claim again is held past the claim's deadline goes once that claim has
// ended, and once more after that claim, carried out late, took the lease again. Judged by the service's record: its
// release calls, and no lease of the sequence once it has carried out everything it held.
TEST(ZizevaSequenceLeasePeer, AReleaseReachesTheServiceThroughABusyAnswerAndAClaimHeldPastItsDeadline)
{
	struct FRow
	{
		const char* Name;
		const char* Method;
		FJson Script;
		int32 Releases;
		/** What the editor's log says of the releases, in order. */
		std::vector<const TCHAR*> Said;
	};
	const FRow Rows[] = {
		{"the release answered unavailable once", "ReleaseSequence", { { "fail", { { "code", "unavailable" } } } }, 2, { TEXT("lease released") }},
		{"a claim again held past its deadline", "ClaimSequence", { { "holdMs", 2500 } }, 2,
			{ TEXT("lease unconfirmed (released, but a claim of it sent before had no answer of the service's and may still land after that)"), TEXT("lease released") }},
	};
	ZizevaTest::FNodePeer DevService;
	ASSERT_TRUE(DevService.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET })) << DevService.GetError();
	const int Port = DevService.GetPort();
	const std::string LeaseKey = "proj-e2e/" + std::string(TCHAR_TO_UTF8(*Target().SequenceGuid.ToLower()));
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		Control(Port, "/__dev/reset", FJson::object());
		// Turned on once the release must wait out a claim's time to land; it outlives the editor's parts.
		TOptional<ZizevaTest::FScopedVirtualClock> Clock;
		FEditor Ada(Port, "ada", TEXT("sess-ada"));
		Ada.Lease->SetClaimDeadline(FTimespan::FromSeconds(1.0));
		Ada.Lease->SetTarget(Target());
		ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));
		FJson Script = Row.Script;
		Script["method"] = std::string("zizeva.unreal.v1.SequencerSyncService/") + Row.Method;
		Control(Port, "/__dev/script", Script);
		if (std::string(Row.Method) == "ClaimSequence")
		{
			const int32 ClaimsBefore = CountClaims(Port);
			Ada.Lease->ClaimNow();
			ASSERT_TRUE(PumpUntil([&] { return CountClaims(Port) > ClaimsBefore; }, 15.0));
		}
		FStandInLogCapture Log;
		// What the editor's log says of the releases' ends.
		const auto Said = [&Log]()
		{
			std::vector<std::string> Lines;
			for (const FStandInLogLine& Line : Log.GetLines(TEXT("LogZizevaLease")))
			{
				if (Line.Text.StartsWith(TEXT("lease ")) && !Line.Text.StartsWith(TEXT("lease of ")))
				{
					Lines.push_back(TCHAR_TO_UTF8(*Line.Text));
				}
			}
			return Lines;
		};
		Ada.Lease->Release();
		if (Row.Said.size() > 1)
		{
			// The first release answered and the held claim carried out after it, the lease the service's again; the
			// release goes once more when that claim could no longer land.
			ASSERT_TRUE(PumpUntil([&]()
				{
					const FJson Busy = Control(Port, "/__dev/busy", nullptr);
					const FJson Leases = Control(Port, "/__dev/state", nullptr)["lease"]["leases"];
					return Said().size() == 1 && Busy.is_object() && Busy["calls"].empty() && Leases.is_object() && Leases.contains(LeaseKey);
				}, 30.0)) << "the held claim never took the lease again";
			Clock.Emplace();
			ZizevaTest::StepVirtual(FConnectCallCore::MayLandWithinSeconds - 15.0, 0.5);
			EXPECT_EQ(CountCalls(Port, "ReleaseSequence"), 1) << "not while the claim could still land";
			ZizevaTest::StepVirtual(16.0, 0.5);
		}
		const auto Settled = [&]()
		{
			const FJson Busy = Control(Port, "/__dev/busy", nullptr);
			const FJson Leases = Control(Port, "/__dev/state", nullptr)["lease"]["leases"];
			return Busy.is_object() && Busy["calls"].empty() && !(Leases.is_object() && Leases.contains(LeaseKey))
				&& CountCalls(Port, "ReleaseSequence") >= Row.Releases && Said().size() >= Row.Said.size();
		};
		EXPECT_TRUE(PumpUntil(Settled, 30.0)) << "releases: " << CountCalls(Port, "ReleaseSequence") << "; leases: " << Control(Port, "/__dev/state", nullptr)["lease"]["leases"].dump();
		EXPECT_EQ(CountCalls(Port, "ReleaseSequence"), Row.Releases);
		// "released" only once the service said so, of a release no claim may undo.
		std::vector<std::string> Expected;
		for (const TCHAR* Text : Row.Said)
		{
			Expected.push_back(TCHAR_TO_UTF8(Text));
		}
		EXPECT_EQ(Said(), Expected);
	}
	DevService.Stop();
}

// The service's clock stands 45 s behind the editor's: the expiry its answer gives, 60 s after the claim on its clock,
// is 15 s after it on the editor's. Counted from the answer, the lease the holder renews every 20 s never runs out here,
// and the service takes one claim every 20 s, not one every 2 s of a lease that keeps running out and being taken back.
TEST(ZizevaSequenceLeasePeer, AHolderRenewsOnItsCadenceWhateverTheServicesClock)
{
	ZizevaTest::FNodePeer DevService;
	ASSERT_TRUE(DevService.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET })) << DevService.GetError();
	const int Port = DevService.GetPort();
	{
		FEditor Ada(Port, "ada", TEXT("sess-ada"));
		const ZizevaTest::FScopedVirtualClock Clock;
		FStandInClock::SetUtcNow(FDateTime::UtcNow() + FTimespan::FromSeconds(45.0));
		int32 RanOut = 0;
		Ada.Lease->OnChanged.AddLambda([&]() { RanOut += Ada.Lease->GetState() == EZizevaLeaseState::Expired ? 1 : 0; });
		// The first claim's answer comes in real time, the editor's clock standing still.
		Ada.Lease->SetTarget(Target());
		ASSERT_TRUE(Ada.Reaches(EZizevaLeaseState::Holder));
		const int32 ClaimsBefore = CountClaims(Port);
		// Renewals at 20, 40 and 60 s; the next would be at 80. The editor's time waits for each claim's answer.
		for (int32 Step = 0; Step < 700; ++Step)
		{
			ZizevaTest::StepVirtual(0.1, 0.1);
			ASSERT_TRUE(PumpUntil([]() { return FConnectPendingRequests::NumPendingCalls() == 0; }, 10.0));
		}
		EXPECT_EQ(RanOut, 0);
		EXPECT_EQ(Ada.Lease->GetState(), EZizevaLeaseState::Holder);
		EXPECT_EQ(CountClaims(Port) - ClaimsBefore, 3) << "one renewal every 20 s";
	}
	DevService.Stop();
}

namespace
{
	int64 UtcMs()
	{
		return (FDateTime::UtcNow() - FDateTime(1970, 1, 1)).GetTicks() / ETimespan::TicksPerMillisecond;
	}

	/** A timestamp of the service's JSON ("2026-10-09T14:03:30.123Z") in ms; -1 when it is none. */
	int64 MsOf(const FJson& Value)
	{
		FDateTime Parsed;
		if (!Value.is_string() || !FDateTime::ParseIso8601(UTF8_TO_TCHAR(Value.get<std::string>().c_str()), Parsed))
		{
			return -1;
		}
		return (Parsed - FDateTime(1970, 1, 1)).GetTicks() / ETimespan::TicksPerMillisecond;
	}
}

// The lease runs out here no later than the service's own expiry, and at most the Date's second before it, however its
// answers say the service's time: a whole-second Date is the end of its second, and a Date the answer's own times
// contradict (stamped hours apart, as a front with a clock of its own may), or none, leaves the service's time to them.
// The lease runs 3 s, far less than the 20 s between renewals, so that each grant runs out: the run-outs the editor sees
// are set against the expiry of the service's last grant before each (its record of the claims it answered), with both
// clocks stepped together and the service's set apart from the editor's.
TEST(ZizevaSequenceLeasePeer, TheLeaseRunsOutNoLaterThanTheServicesExpiry)
{
	struct FRow
	{
		const char* Name;
		/** The service's clock less the editor's. */
		int64 AheadMs;
		/** What the answers' Date is: "service", "none" or "garbled". */
		const char* Date;
		/** How far the Date stands from the service's own times. */
		int64 DateApartMs;
	};
	constexpr int64 Hours3 = 3 * 3600 * 1000;
	const FRow Rows[] = {
		{"the service's clock 45 s behind", -45000, "service", 0},
		{"the service's clock 45 s ahead", 45000, "service", 0},
		{"a Date 3 h ahead of the service's times", 0, "service", Hours3},
		{"a Date 3 h behind the service's times", 0, "service", -Hours3},
		{"no Date, the service's clock 45 s behind", -45000, "none", 0},
		{"a Date that is no date, the service's clock 45 s behind", -45000, "garbled", 0},
	};
	constexpr double StepSeconds = 0.04;
	const int64 StepMs = int64(StepSeconds * 1000.0) + 1;
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		ZizevaTest::FNodePeer DevService;
		ASSERT_TRUE(DevService.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET })) << DevService.GetError();
		const int Port = DevService.GetPort();
		const ZizevaTest::FScopedVirtualClock Clock;
		ASSERT_TRUE(Control(Port, "/__dev/clock", { { "nowMs", UtcMs() }, { "offsetMs", Row.AheadMs }, { "date", Row.Date }, { "dateOffsetMs", Row.DateApartMs } }).contains("nowMs"));
		Control(Port, "/__dev/lease", { { "ttlSeconds", 3 } });
		{
			FEditor Ada(Port, "ada", TEXT("sess-ada"));
			// Each run-out, at the service's time.
			std::vector<int64> RanOutAt;
			int64 ServiceNowMs = UtcMs() + Row.AheadMs;
			Ada.Lease->OnChanged.AddLambda([&]()
				{
					if (Ada.Lease->GetState() == EZizevaLeaseState::Expired && (RanOutAt.empty() || RanOutAt.back() != ServiceNowMs))
					{
						RanOutAt.push_back(ServiceNowMs);
					}
				});
			Ada.Lease->SetTarget(Target());
			for (int32 Step = 0; Step < 750; ++Step)
			{
				FStandInClock::Advance(StepSeconds);
				ServiceNowMs = UtcMs() + Row.AheadMs;
				Control(Port, "/__dev/clock", { { "nowMs", UtcMs() } });
				FStandInGameThread::PumpOnce(float(StepSeconds));
				ASSERT_TRUE(PumpUntil([]() { return FConnectPendingRequests::NumPendingCalls() == 0; }, 10.0));
			}

			// The service's own expiry of each lease it granted, by when it answered the claim.
			std::vector<std::pair<int64, int64>> Grants;
			for (const FJson& Call : Control(Port, "/__dev/calls", nullptr))
			{
				if (Call.value("method", "") == "zizeva.unreal.v1.SequencerSyncService/ClaimSequence" && Call.value("answer", "") == "ok"
					&& Call["answered"].value("state", "") == "granted")
				{
					Grants.emplace_back(Call.value("answeredMs", int64(0)), MsOf(Call["answered"]["lease"]["expiresAt"]));
				}
			}
			ASSERT_FALSE(Grants.empty());
			EXPECT_GE(RanOutAt.size(), 8u) << "a lease of 3 s renewed every 20 s runs out every few seconds";
			for (const int64 At : RanOutAt)
			{
				int64 ExpiresAt = -1;
				for (const auto& [AnsweredMs, Expiry] : Grants)
				{
					ExpiresAt = AnsweredMs < At ? Expiry : ExpiresAt;
				}
				ASSERT_GE(ExpiresAt, 0) << "a run-out before any grant";
				EXPECT_LE(At - ExpiresAt, StepMs) << "ran out " << At - ExpiresAt << " ms after the service's expiry";
				EXPECT_LE(ExpiresAt - At, 1000 + StepMs) << "ran out " << ExpiresAt - At << " ms before the service's expiry";
			}
		}
		DevService.Stop();
	}
}
