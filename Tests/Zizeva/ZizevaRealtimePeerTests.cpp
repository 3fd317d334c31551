// The realtime channel against the Centrifuge peer (Tests/Peers/centrifuge-peer.mjs): JSON publications on
// "project:", "presence:" and "user:" channels arrive as typed events, each exactly once, also after the
// channels were subscribed again (sign-out and sign-in, a switch of projects and back).
#include "CoreMinimal.h"
#include "StandIn/StandInLog.h"
#include "Centrifuge/CentrifugeClient.h"
#include "Centrifuge/CentrifugeSubscription.h"
#include "ZizevaNodePeer.h"
#include "ZizevaRealtime.h"
#include "ZizevaRealtimeTestAccess.h"
#include "ZizevaTestPump.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>


using ZizevaTest::PumpFor;
using ZizevaTest::PumpUntil;
using FJson = nlohmann::json;

namespace
{
	// libcurl hands over the body in pieces, so each one is appended. Any return value other than
	// Size * Count would make libcurl end the transfer with a write error.
	size_t AppendBody(char* Data, size_t Size, size_t Count, void* Out)
	{
		static_cast<std::string*>(Out)->append(Data, Size * Count);
		return Size * Count;
	}

	/** Publishes Text as it stands (it need not be JSON). */
	bool PublishText(int Port, const std::string& Channel, const std::string& Text)
	{
		// Text travels as a JSON string value, so its quotes and brackets are escaped and the
		// request body stays valid JSON even when Text is not.
		const std::string Payload = FJson{ { "channel", Channel }, { "text", Text } }.dump();
		CURL* Curl = curl_easy_init();
		std::string Response;
		curl_slist* Headers = curl_slist_append(nullptr, "content-type: application/json");
		const std::string Url = "http://127.0.0.1:" + std::to_string(Port) + "/api/publish";
		curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
		curl_easy_setopt(Curl, CURLOPT_HTTPHEADER, Headers);
		// libcurl keeps only the pointer, so Payload has to live until curl_easy_perform returns.
		// Setting it also turns the request into a POST.
		curl_easy_setopt(Curl, CURLOPT_POSTFIELDS, Payload.c_str());
		// The option is read as a long from a variable argument list, hence the L.
		curl_easy_setopt(Curl, CURLOPT_TIMEOUT, 10L);
		curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, AppendBody);
		curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Response);
		const CURLcode Result = curl_easy_perform(Curl);
		long Status = 0;
		curl_easy_getinfo(Curl, CURLINFO_RESPONSE_CODE, &Status);
		// The header list is used by the transfer without being copied, so it can be freed only
		// once the transfer is over.
		curl_slist_free_all(Headers);
		curl_easy_cleanup(Curl);
		// CURLE_OK alone would also cover an answer of 404 or 500, because the transfer itself
		// worked. Status stays 0 when no answer came.
		return Result == CURLE_OK && Status == 200;
	}

	bool Publish(int Port, const std::string& Channel, const FJson& Data)
	{
		return PublishText(Port, Channel, Data.dump());
	}

	// Gives each test its own peer and a channel without a session, and records what the channel
	// raises in the order of arrival. One identifying member stands for each event: the transition
	// for a lease, the user id for a presence.
	class FZizevaRealtimePeerTest : public ::testing::Test
	{
	protected:
		ZizevaTest::FNodePeer Peer;
		TSharedPtr<FZizevaRealtime> Realtime;
		std::vector<std::string> Scenes;
		std::vector<std::string> Commands;
		std::vector<std::string> Leases;
		std::vector<std::string> Presences;
		std::vector<bool> Connection;

		void SetUp() override
		{
			// A failed assertion here skips the test body but not TearDown, which is why TearDown
			// checks Realtime before using it.
			ASSERT_TRUE(Peer.Start("centrifuge-peer.mjs", { "--ping", "0" })) << Peer.GetError();
			const FString Url = FString::Printf(TEXT("ws://127.0.0.1:%d/connection/websocket"), Peer.GetPort());
			Realtime = FZizevaRealtimeTestAccess::MakeWithoutSession(Url);
			// The handlers are bound before any test subscribes, so the first connection change is
			// recorded too.
			Realtime->OnSceneEvent.AddLambda([this](const FZizevaSceneEvent& Event) { Scenes.push_back(TCHAR_TO_UTF8(*Event.SceneId)); });
			Realtime->OnHostCommand.AddLambda([this](const FZizevaHostCommand& Command) { Commands.push_back(TCHAR_TO_UTF8(*Command.CommandId)); });
			Realtime->OnSequenceLeaseEvent.AddLambda([this](const FZizevaSequenceLeaseEvent& Event) { Leases.push_back(TCHAR_TO_UTF8(*Event.Transition)); });
			Realtime->OnPresenceEvent.AddLambda([this](const FZizevaPresenceEvent& Event) { Presences.push_back(TCHAR_TO_UTF8(*Event.UserId)); });
			Realtime->OnConnectionChanged.AddLambda([this](bool bConnected) { Connection.push_back(bConnected); });
		}

		void TearDown() override
		{
			if (Realtime)
			{
				// The channel is closed before the peer stops, so the end of the peer does not
				// reach it as a lost connection.
				Realtime->Disconnect();
				Realtime.Reset();
			}
			Peer.Stop();
		}

		// Pumps for up to 10 seconds and gives false if the state is not reached. The client is
		// looked up anew in each round, since the channel can replace it.
		bool Subscribed(const TCHAR* Channel)
		{
			return PumpUntil([&] { return FZizevaRealtimeTestAccess::Client(*Realtime)->GetSubscriptionState(Channel) == ECentrifugeSubState::Subscribed; }, 10.0);
		}
	};
}

TEST_F(FZizevaRealtimePeerTest, PublicationsOfEveryChannelArriveAsTypedEventsOnce)
{
	Realtime->SubscribeUser(TEXT("u1"));
	Realtime->SubscribeProject(TEXT("p1"));
	ASSERT_TRUE(Subscribed(TEXT("user:u1")));
	ASSERT_TRUE(Subscribed(TEXT("project:p1")));
	ASSERT_TRUE(Subscribed(TEXT("presence:p1")));
	EXPECT_TRUE(Realtime->IsConnected());
	EXPECT_TRUE(Realtime->HasConnected());
	// Exactly one change to connected: the three channels share one connection, and it did not
	// drop in between.
	EXPECT_EQ(Connection, std::vector<bool>({ true }));

	// The doubled braces make "fields" the object {"name":"N"}; with one pair fewer it would be
	// the array ["name","N"].
	ASSERT_TRUE(Publish(Peer.GetPort(), "project:p1", { { "type", "scene:patched" }, { "scene_id", "s1" }, { "fields", { { "name", "N" } } } }));
	ASSERT_TRUE(Publish(Peer.GetPort(), "project:p1", { { "type", "sequence_lease" }, { "sequence_guid", "g" }, { "transition", "release" }, { "lease", nullptr } }));
	ASSERT_TRUE(Publish(Peer.GetPort(), "presence:p1", { { "type", "presence:left" }, { "user_id", "u2" } }));
	ASSERT_TRUE(Publish(Peer.GetPort(), "user:u1", { { "type", "host:command" }, { "command_id", "c1" }, { "name", "sequence.capture" } }));
	ASSERT_TRUE(PumpUntil([&] { return Scenes.size() + Leases.size() + Presences.size() + Commands.size() >= 4; }, 10.0));
	// The wait above ends at four events, so a second copy could still be on its way. Pumping a
	// little longer lets it show up in the exact comparisons below.
	PumpFor(0.3);
	EXPECT_EQ(Scenes, std::vector<std::string>({ "s1" }));
	EXPECT_EQ(Leases, std::vector<std::string>({ "release" }));
	EXPECT_EQ(Presences, std::vector<std::string>({ "u2" }));
	EXPECT_EQ(Commands, std::vector<std::string>({ "c1" }));
}

TEST_F(FZizevaRealtimePeerTest, APublicationNestedTooDeeplyIsDroppedWithAWarning)
{
	Realtime->SubscribeUser(TEXT("u1"));
	Realtime->SubscribeProject(TEXT("p1"));
	ASSERT_TRUE(Subscribed(TEXT("project:p1")));

	FStandInLogCapture Log;
	constexpr int Depth = 200000;
	// About 400000 bytes, well below the 1048576 a publication may have, so it is the nesting that
	// gets it dropped and not its size.
	const std::string Hostile = "{\"type\":\"scene:created\",\"scene_id\":\"deep\",\"fields\":" + std::string(Depth, '[') + std::string(Depth, ']') + "}";
	ASSERT_TRUE(PublishText(Peer.GetPort(), "project:p1", Hostile));
	// An ordinary publication on the same channel marks the end of the wait: once "after" is
	// there, the deep one sent before it has had its turn.
	ASSERT_TRUE(Publish(Peer.GetPort(), "project:p1", { { "type", "scene:created" }, { "scene_id", "after" } }));
	ASSERT_TRUE(PumpUntil([&] { return !Scenes.empty(); }, 10.0));
	EXPECT_EQ(Scenes, std::vector<std::string>({ "after" }));
	EXPECT_TRUE(Log.Contains(TEXT("realtime publication on project:p1 dropped: not a JSON object (Nested more than 512 levels deep.")));
	EXPECT_TRUE(Realtime->IsConnected());
}

TEST_F(FZizevaRealtimePeerTest, ChannelsSubscribedAgainHandleEachPublicationOnce)
{
	Realtime->SubscribeUser(TEXT("u1"));
	Realtime->SubscribeProject(TEXT("A"));
	ASSERT_TRUE(Subscribed(TEXT("project:A")));

	// A switch to project B and back to A, and a sign-out and sign-in of the same user.
	Realtime->SubscribeProject(TEXT("B"));
	// Waiting for B makes the switch a real one; otherwise the return to A could come before B was
	// ever subscribed.
	ASSERT_TRUE(Subscribed(TEXT("project:B")));
	Realtime->SubscribeProject(TEXT("A"));
	// Subscribing the same user again changes nothing, so only this call makes the next line a new
	// subscription.
	Realtime->UnsubscribeUser();
	Realtime->SubscribeUser(TEXT("u1"));
	ASSERT_TRUE(Subscribed(TEXT("project:A")));
	ASSERT_TRUE(Subscribed(TEXT("user:u1")));

	ASSERT_TRUE(Publish(Peer.GetPort(), "project:A", { { "type", "scene:deleted" }, { "scene_id", "a1" } }));
	ASSERT_TRUE(Publish(Peer.GetPort(), "project:B", { { "type", "scene:deleted" }, { "scene_id", "b1" } }));
	ASSERT_TRUE(Publish(Peer.GetPort(), "user:u1", { { "type", "host:command" }, { "command_id", "c1" }, { "name", "x" } }));
	ASSERT_TRUE(PumpUntil([&] { return !Scenes.empty() && !Commands.empty(); }, 10.0));
	// Leaves time for a second copy, or for b1 from the project left behind, to arrive before the
	// lists are compared.
	PumpFor(0.5);
	EXPECT_EQ(Scenes, std::vector<std::string>({ "a1" })) << "once, and nothing of the dropped project";
	EXPECT_EQ(Commands, std::vector<std::string>({ "c1" }));
}

TEST_F(FZizevaRealtimePeerTest, RebaseMovesTheSubscriptionsToTheNewEndpoint)
{
	Realtime->SubscribeUser(TEXT("u1"));
	Realtime->SubscribeProject(TEXT("p1"));
	ASSERT_TRUE(Subscribed(TEXT("project:p1")));

	ZizevaTest::FNodePeer Second;
	ASSERT_TRUE(Second.Start("centrifuge-peer.mjs", { "--ping", "0" })) << Second.GetError();
	Realtime->Rebase(FString::Printf(TEXT("WS://127.0.0.1:%d/connection/websocket"), Peer.GetPort()));
	// Checked without pumping in between: a connection that had been set up anew could not be
	// subscribed yet at this point.
	EXPECT_TRUE(FZizevaRealtimeTestAccess::Client(*Realtime)->GetSubscriptionState(TEXT("project:p1")) == ECentrifugeSubState::Subscribed) << "the same URL in other letters changes nothing";

	Realtime->Rebase(FString::Printf(TEXT("ws://127.0.0.1:%d/connection/websocket"), Second.GetPort()));
	ASSERT_TRUE(Subscribed(TEXT("user:u1")));
	ASSERT_TRUE(Subscribed(TEXT("project:p1")));
	// Published on the second peer only, so the event can arrive only if the subscription really
	// moved there.
	ASSERT_TRUE(Publish(Second.GetPort(), "project:p1", { { "type", "scene:created" }, { "scene_id", "new" } }));
	ASSERT_TRUE(PumpUntil([&] { return !Scenes.empty(); }, 10.0));
	EXPECT_EQ(Scenes, std::vector<std::string>({ "new" }));
	// Second is a local and would be gone before TearDown runs, so the channel is disconnected
	// from it here first.
	Realtime->Disconnect();
	Second.Stop();
}
