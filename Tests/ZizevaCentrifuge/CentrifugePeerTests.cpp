// The client end to end against the Centrifuge test peer (Tests/Peers/centrifuge-peer.mjs) over real
// WebSockets on 127.0.0.1: the lifecycle, subscriptions and requests, the peer killed and restarted, token
// expiry and refresh, and the peer's scripted faults.
#include "CoreMinimal.h"
#include "Centrifuge/CentrifugeClient.h"
#include "CentrifugeTestSupport.h"
#include "Containers/Ticker.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"
#include "ZizevaNodePeer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <unistd.h>

using namespace CentrifugeTest;
using FJson = nlohmann::json;

namespace
{
	// libcurl may hand over one response in several pieces, so each is appended to the string
	// given as CURLOPT_WRITEDATA. The return value must equal the number of bytes offered; any
	// other number makes libcurl abort the transfer.
	size_t AppendBody(char* Data, size_t Size, size_t Count, void* Out)
	{
		static_cast<std::string*>(Out)->append(Data, Size * Count);
		return Size * Count;
	}

	/** A call of the peer's control API; the parsed JSON answer (null when the call failed). */
	FJson PeerApi(int Port, const std::string& Path, const FJson& Body = FJson())
	{
		CURL* Curl = curl_easy_init();
		std::string Response;
		const std::string Url = "http://127.0.0.1:" + std::to_string(Port) + Path;
		// CURLOPT_POSTFIELDS keeps only the pointer it is given, so the dumped body needs a
		// variable that lives until curl_easy_perform has returned.
		const std::string Payload = Body.is_null() ? std::string() : Body.dump();
		curl_slist* Headers = curl_slist_append(nullptr, "content-type: application/json");
		curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
		curl_easy_setopt(Curl, CURLOPT_HTTPHEADER, Headers);
		// The call blocks the calling thread, and this bounds the wait to 10 seconds.
		curl_easy_setopt(Curl, CURLOPT_TIMEOUT, 10L);
		curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, AppendBody);
		curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Response);
		// Setting POSTFIELDS turns the request into a POST; a null Body leaves it a GET, which is
		// how the stats and the log are read.
		if (!Body.is_null())
		{
			curl_easy_setopt(Curl, CURLOPT_POSTFIELDS, Payload.c_str());
		}
		const CURLcode Result = curl_easy_perform(Curl);
		// Stays 0 when no HTTP answer arrived, so the failure message tells a refused connection
		// from an answer other than 200.
		long Status = 0;
		curl_easy_getinfo(Curl, CURLINFO_RESPONSE_CODE, &Status);
		curl_slist_free_all(Headers);
		curl_easy_cleanup(Curl);
		if (Result != CURLE_OK || Status != 200)
		{
			// ADD_FAILURE marks the test as failed but does not leave it, so a caller that ignores
			// the answer runs on.
			ADD_FAILURE() << "peer API " << Path << " failed: " << curl_easy_strerror(Result) << " " << Status << " " << Response;
			return FJson();
		}
		return FJson::parse(Response);
	}

	/** One client and what it reported. */
	struct FPeerClient
	{
		TSharedRef<FCentrifugeClient> Client;
		std::vector<std::string> Events;

		// The handlers capture this, so an FPeerClient must stay at the address where it was
		// built. Every test keeps it as a local and none copies or moves it.
		explicit FPeerClient(const FString& Url)
			: Client(FCentrifugeClient::Create(Url))
		{
			Client->OnConnected.AddLambda([this]() { Events.push_back("connected"); });
			// An empty reason still leaves the space after the code, which is why tests compare
			// with "disconnected 1000 ".
			Client->OnDisconnected.AddLambda([this](int32 Code, const FString& Reason) { Events.push_back("disconnected " + std::to_string(Code) + " " + Utf8(Reason)); });
			Client->OnError.AddLambda([this](const FString& Type, const FString& Message) { Events.push_back("error " + Utf8(Type) + ": " + Utf8(Message)); });
		}

		void SetToken(const FString& Token)
		{
			// The token is captured by value and handed over before the supplier returns. Each
			// later request, for a reconnect or a refresh, gets the same one.
			Client->SetTokenSupplier([Token](TFunction<void(const FString&)> Done) { Done(Token); });
		}

		int32 Count(const std::string& Prefix) const
		{
			int32 Found = 0;
			for (const std::string& Event : Events)
			{
				// rfind with position 0 can match only at the start, so this is a prefix test:
				// "connected" does not count "disconnected 1000 ".
				Found += Event.rfind(Prefix, 0) == 0 ? 1 : 0;
			}
			return Found;
		}

		// Waits on the state, so it suits connections that stay up. Tests whose peer drops the
		// connection right away count events instead, because a short Connected state could pass
		// between two checks.
		bool ConnectAndWait()
		{
			Client->Connect();
			return PumpUntil([this]() { return Client->GetState() == ECentrifugeState::Connected; });
		}
	};

	/** A subscription's publications ("data@offset") and events. */
	struct FPeerSubLog
	{
		std::vector<std::string> Events;
		std::vector<std::string> Publications;

		// Records only what is raised after the call, so it has to follow NewSubscription before
		// anything is pumped. The handlers capture this, so the log must not move.
		void Bind(FCentrifugeSubscription& Sub)
		{
			Sub.OnPublication.AddLambda([this](const FZizevaCentrifugePublication& Pub)
			{
				// The data carries no terminating zero, so its length is passed along. The bytes
				// of hello at offset 1 become "hello@1".
				Publications.push_back(std::string((const char*)Pub.Data.GetData(), Pub.Data.Num()) + "@" + std::to_string(Pub.Offset));
			});
			Sub.OnSubscribed.AddLambda([this](const FCentrifugeSubscribedContext& Context)
			{
				// "subscribed recovering" without "recovered" means that recovery was asked for
				// but the server could not replay the stream from that position.
				Events.push_back(std::string("subscribed") + (Context.bWasRecovering ? " recovering" : "") + (Context.bRecovered ? " recovered" : ""));
			});
			Sub.OnUnsubscribed.AddLambda([this](FString Reason) { Events.push_back("unsubscribed " + Utf8(Reason)); });
			Sub.OnJoin.AddLambda([this](FZizevaCentrifugeClientInfo Info) { Events.push_back("join " + Utf8(Info.User)); });
			Sub.OnLeave.AddLambda([this](FZizevaCentrifugeClientInfo Info) { Events.push_back("leave " + Utf8(Info.User)); });
		}
	};

	// Each test gets a peer process of its own. A test may stop it and start another with
	// different arguments; Port then changes with it, so URLs have to be built after the start
	// they are meant for.
	class FCentrifugePeerTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			FStandInGameThread::MarkCurrentThread();
			// The ASSERT inside StartPeer leaves only StartPeer. Called from SetUp, its fatal
			// failure makes gtest skip the test body; called from a test, the test itself goes on.
			StartPeer();
		}

		virtual void TearDown() override
		{
			Peer.Stop();
			// Clears whatever is still registered with the core ticker, which is global, so that
			// it cannot run during the next test.
			FTSTicker::GetCoreTicker().Reset();
			// Set only by the test that restarts its peer with saved streams. The file has to
			// outlive the first peer process, so it is removed here, after the last one has
			// stopped.
			if (!StatePath.empty())
			{
				unlink(StatePath.c_str());
			}
		}

		void StartPeer(const std::vector<std::string>& Extra = {})
		{
			std::vector<std::string> Args = { "--ping", "25" };
			Args.insert(Args.end(), Extra.begin(), Extra.end());
			ASSERT_TRUE(Peer.Start("centrifuge-peer.mjs", Args)) << Peer.GetError();
			// Read back from the running peer, so a start without --port works too.
			Port = Peer.GetPort();
		}

		// The query travels with the one connection, so two clients of the same peer can meet
		// different behaviour: below, Bob asks for ping=1 and Alice does not.
		FString Url(const char* Query = "") const
		{
			return FString::Printf(TEXT("ws://127.0.0.1:%d/connection/websocket%s"), Port, UTF8_TO_TCHAR(Query));
		}

		ZizevaTest::FNodePeer Peer;
		int Port = 0;
		std::string StatePath;
	};
}

TEST_F(FCentrifugePeerTest, SubscribesPublishesAndAsksTheServerLikeAnyClient)
{
	FPeerClient Alice(Url());
	FPeerClient Bob(Url("?ping=1"));
	Alice.SetToken(TEXT("ok:alice"));
	Bob.SetToken(TEXT("ok:bob"));
	ASSERT_TRUE(Alice.ConnectAndWait());
	ASSERT_TRUE(Bob.ConnectAndWait());

	FPeerSubLog AliceRoom;
	const TSharedRef<FCentrifugeSubscription> Room = Alice.Client->NewSubscription(TEXT("room:e2e"));
	AliceRoom.Bind(*Room);
	// Alice must be subscribed before Bob starts, otherwise she could miss his join or see it
	// before her own.
	ASSERT_TRUE(PumpUntil([&] { return Room->GetState() == ECentrifugeSubState::Subscribed; }));
	const TSharedRef<FCentrifugeSubscription> BobRoom = Bob.Client->NewSubscription(TEXT("room:e2e"));
	ASSERT_TRUE(PumpUntil([&] { return BobRoom->GetState() == ECentrifugeSubState::Subscribed; }));

	bool bPublished = false;
	BobRoom->Publish(Bytes("hello"), [&bPublished](bool bOk, FString Error) { bPublished = bOk; });
	// The reply to Bob and the push to Alice travel on different connections and may arrive in
	// either order, so both are awaited.
	ASSERT_TRUE(PumpUntil([&] { return bPublished && AliceRoom.Publications.size() == 1; }));
	EXPECT_EQ(AliceRoom.Publications[0], "hello@1");
	// A subscriber is also told of its own join, which gives three events rather than two.
	EXPECT_EQ(AliceRoom.Events, std::vector<std::string>({ "subscribed", "join alice", "join bob" }));

	std::string History;
	Room->History(10, [&History](bool bOk, const TArray<FZizevaCentrifugePublication>& Pubs, FString Epoch, int64 Offset, FString Error)
	{
		// Always starts with "ok " or "failed ", so a non-empty string below means that the
		// callback has run, whatever its result.
		History = std::string(bOk ? "ok " : "failed ") + std::to_string(Pubs.Num()) + " " + std::to_string(Offset) + (Epoch.IsEmpty() ? " no epoch" : "");
	});
	TMap<FString, FZizevaCentrifugeClientInfo> Presence;
	Room->Presence([&Presence](bool bOk, const TMap<FString, FZizevaCentrifugeClientInfo>& Clients, FString) { Presence = Clients; });
	int32 NumClients = 0;
	int32 NumUsers = 0;
	Room->PresenceStats([&](bool bOk, int32 Clients, int32 Users, FString) { NumClients = Clients; NumUsers = Users; });
	ASSERT_TRUE(PumpUntil([&] { return !History.empty() && Presence.Num() == 2 && NumClients == 2; }));
	// One publication and a stream offset of 1. A missing epoch would have added " no epoch".
	EXPECT_EQ(History, "ok 1 1");
	EXPECT_EQ(NumUsers, 2);
	TArray<FString> Users;
	for (const TPair<FString, FZizevaCentrifugeClientInfo>& Entry : Presence)
	{
		Users.Add(Entry.Value.User);
		// The presence map is keyed by client id, not by user, so one user with two connections
		// would have two entries.
		EXPECT_EQ(Entry.Key, Entry.Value.Client);
		EXPECT_EQ(std::string((const char*)Entry.Value.ConnInfo.GetData(), Entry.Value.ConnInfo.Num()), "{\"user\":\"" + Utf8(Entry.Value.User) + "\"}");
	}
	// The map gives no useful order, so the names are sorted before the comparison.
	Users.Sort();
	EXPECT_EQ(Users, TArray<FString>({ TEXT("alice"), TEXT("bob") }));

	// Bob's connection is pinged every second and answers with pongs; it stays up.
	PumpFor(2.5);
	EXPECT_EQ(Bob.Client->GetState(), ECentrifugeState::Connected);
	// One ping a second leaves room for two pongs within 2.5 seconds. Only a lower bound can hold,
	// because the time spent earlier in the test adds more.
	EXPECT_GE(PeerApi(Port, "/api/stats")["pongs"].get<int>(), 2);

	BobRoom->Unsubscribe();
	ASSERT_TRUE(PumpUntil([&] { return AliceRoom.Events.back() == "leave bob"; }));

	// A private channel: the supplier's token goes with the very first subscribe.
	const TSharedRef<FCentrifugeSubscription> Secret = Alice.Client->NewSubscription(TEXT("$secret"), [](TFunction<void(const FString&)> Done) { Done(TEXT("sub:$secret")); });
	ASSERT_TRUE(PumpUntil([&] { return Secret->GetState() == ECentrifugeSubState::Subscribed; }));
	EXPECT_EQ(Alice.Count("error"), 0);
	EXPECT_EQ(Bob.Count("error"), 0);

	Alice.Client->Disconnect();
	ASSERT_TRUE(PumpUntil([&] { return Alice.Client->GetState() == ECentrifugeState::Disconnected; }));
	// A close asked for by this side is reported with code 1000 and no reason.
	EXPECT_EQ(Alice.Events.back(), "disconnected 1000 ");
	// Gives an unwanted reconnect a second in which to show itself; the count of "connected" must
	// still be 1 afterwards.
	PumpFor(1.0);
	EXPECT_EQ(Alice.Count("connected"), 1) << "no reconnect after Disconnect";
}

TEST_F(FCentrifugePeerTest, ADisconnectWhileTheSocketOpensIsFollowedByAConnectThatConnects)
{
	// The WebSockets module raises no event for a socket closed before it opened; the client ends that attempt
	// itself, and the next Connect opens a new socket to the server.
	FPeerClient Alice(Url());
	Alice.SetToken(TEXT("ok:alice"));
	Alice.Client->Connect();
	// Nothing has been pumped since Connect, so the client is still waiting for the socket when
	// Disconnect comes.
	ASSERT_EQ(Alice.Client->GetState(), ECentrifugeState::Connecting);
	Alice.Client->Disconnect();
	// Checked without pumping: both the state change and the event have to happen inside
	// Disconnect itself.
	EXPECT_EQ(Alice.Client->GetState(), ECentrifugeState::Disconnected);
	EXPECT_EQ(Alice.Events, std::vector<std::string>({ "disconnected 1000 " }));

	ASSERT_TRUE(Alice.ConnectAndWait());
	EXPECT_EQ(Alice.Events, std::vector<std::string>({ "disconnected 1000 ", "connected" }));
	// Leaves time for a late close of the first socket. If it were taken for the new connection, a
	// second "disconnected" would appear.
	PumpFor(0.5);
	EXPECT_EQ(Alice.Client->GetState(), ECentrifugeState::Connected);
	EXPECT_EQ(Alice.Count("disconnected"), 1) << "nothing of the abandoned socket arrives later";
}

TEST_F(FCentrifugePeerTest, AKilledAndRestartedServerIsReconnectedAndTheStreamRecovered)
{
	// SetUp has already started a peer without a state file; it makes way for one that saves its
	// streams.
	Peer.Stop();
	char Template[] = "/tmp/zizeva-centrifuge-state-XXXXXX";
	// mkstemp fills in the X characters and creates the file. Only the unique name is wanted, so
	// the file is closed and removed again and the first peer starts without saved state.
	const int Fd = mkstemp(Template);
	ASSERT_GE(Fd, 0);
	close(Fd);
	unlink(Template);
	StatePath = Template;
	StartPeer({ "--state", StatePath });

	FPeerClient Reader(Url());
	Reader.SetToken(TEXT("ok:reader"));
	ASSERT_TRUE(Reader.ConnectAndWait());
	FPeerSubLog Log;
	const TSharedRef<FCentrifugeSubscription> News = Reader.Client->NewSubscription(TEXT("news"));
	Log.Bind(*News);
	ASSERT_TRUE(PumpUntil([&] { return News->GetState() == ECentrifugeSubState::Subscribed; }));
	PeerApi(Port, "/api/publish", { { "channel", "news" }, { "text", "one" } });
	// The publication has to arrive before the peer is stopped, because its offset 1 is the
	// position the client later recovers from.
	ASSERT_TRUE(PumpUntil([&] { return Log.Publications.size() == 1; }));

	// The server dies. The client notices and waits for its reconnect timer, which only runs when ticked.
	const int OldPort = Port;
	Peer.Stop();
	ASSERT_TRUE(PumpUntil([&] { return Reader.Client->GetState() == ECentrifugeState::Disconnected && Reader.Client->IsReconnectPending(); }));
	// 1006 is the WebSocket code for a connection that ended without a close frame. The reason
	// text behind it is left open, hence the prefix comparison.
	EXPECT_EQ(Reader.Events.back().rfind("disconnected 1006", 0), 0u) << Reader.Events.back();

	// It comes back on the same port with its streams; two publications happen while the client is away.
	StartPeer({ "--port", std::to_string(OldPort), "--state", StatePath });
	// Reader keeps the URL it was created with, so a peer on another port would never be reached.
	ASSERT_EQ(Port, OldPort);
	// These API calls do not tick the client, so both publications land before it can reconnect
	// and can reach it only through recovery.
	PeerApi(Port, "/api/publish", { { "channel", "news" }, { "text", "two" } });
	PeerApi(Port, "/api/publish", { { "channel", "news" }, { "text", "three" } });
	ASSERT_TRUE(PumpUntil([&] { return Log.Events.size() == 2; }, 20.0));
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "subscribed", "subscribed recovering recovered" }));
	// Offsets 1 to 3, each once: recovery neither repeats "one" nor leaves a gap.
	EXPECT_EQ(Log.Publications, std::vector<std::string>({ "one@1", "two@2", "three@3" }));
	EXPECT_EQ(Reader.Count("connected"), 2);

	// The subscribe asked for recovery from where the stream was.
	const FJson Commands = PeerApi(Port, "/api/log")["commands"];
	// Without this flag the loop would also pass when the log held no subscribe to news at all.
	bool bFound = false;
	for (const FJson& Command : Commands)
	{
		if (Command["method"] == "subscribe" && Command["channel"] == "news")
		{
			bFound = true;
			EXPECT_EQ(Command.value("recover", false), true);
			// 1 is the offset of "one", the last publication seen before the drop. The defaults
			// passed to value turn a missing field into a failed check instead of an exception.
			EXPECT_EQ(Command.value("offset", 0), 1);
			EXPECT_FALSE(Command.value("epoch", std::string()).empty());
		}
	}
	EXPECT_TRUE(bFound);

	// A server that restarts without its streams: a new epoch, nothing to recover.
	Peer.Stop();
	ASSERT_TRUE(PumpUntil([&] { return Reader.Client->GetState() == ECentrifugeState::Disconnected && Reader.Client->IsReconnectPending(); }));
	StartPeer({ "--port", std::to_string(OldPort) });
	PeerApi(Port, "/api/publish", { { "channel", "news" }, { "text", "four" } });
	ASSERT_TRUE(PumpUntil([&] { return Log.Events.size() == 3; }, 20.0));
	EXPECT_EQ(Log.Events.back(), "subscribed recovering");
	// "four" was published while the client was away, in a stream it could not recover, so it is
	// not delivered and the count stays at 3.
	EXPECT_EQ(Log.Publications.size(), 3u);
}

TEST_F(FCentrifugePeerTest, ConnectionTokensAreRefreshedBeforeTheServerExpiresThem)
{
	int32 Asked = 0;
	FPeerClient Tess(Url());
	Tess.Client->SetTokenSupplier([&Asked](TFunction<void(const FString&)> Done) { ++Asked; Done(TEXT("ok:tess:1")); });
	ASSERT_TRUE(Tess.ConnectAndWait());
	ASSERT_TRUE(PumpUntil([&] { return Tess.Client->GetRefreshRequestCount() >= 4; }));
	EXPECT_EQ(Tess.Count("disconnected"), 0);
	// The supplier is asked once for the connect and once for each refresh, so 4 refreshes mean 5
	// calls.
	EXPECT_EQ(Asked, Tess.Client->GetRefreshRequestCount() + 1);
	EXPECT_GE(PeerApi(Port, "/api/stats")["refreshes"].get<int>(), 3) << "the last one may still be on its way";

	// Without a token for the refresh the client turns unauthorized; the server then expires the connection.
	FPeerClient Una(Url());
	bool bFirst = true;
	// The first call, for the connect, gets a usable token; every later one gets an empty string,
	// which is how a supplier says it has none.
	Una.Client->SetTokenSupplier([&bFirst](TFunction<void(const FString&)> Done) { Done(bFirst ? TEXT("ok:una:1") : TEXT("")); bFirst = false; });
	ASSERT_TRUE(Una.ConnectAndWait());
	// The client knows that it is unauthorized before the server acts, so the connection is still
	// up here and the disconnect is awaited separately.
	ASSERT_TRUE(PumpUntil([&] { return Una.Client->IsUnauthorized(); }));
	ASSERT_TRUE(PumpUntil([&] { return Una.Count("disconnected") == 1; }));
	EXPECT_EQ(Una.Events.back(), "disconnected 3005 expired");

	// Tokens the server refuses.
	struct FCase
	{
		const TCHAR* Token;
		std::vector<std::string> Events;
	};
	// The two refusals take different paths. An error reply to the connect makes the client close
	// the socket itself, hence 1000; a close by the server keeps the server's own code and reason.
	const FCase Cases[] = {
		{ TEXT("expired:old"), { "error unauthorized: connect rejected: error 109: token expired", "disconnected 1000 " } },
		{ TEXT("garbage"), { "error unauthorized: connection rejected (code=3500 invalid token)", "disconnected 3500 invalid token" } },
	};
	for (const FCase& Case : Cases)
	{
		// A new client for each case, so its events start empty and can be compared as a whole.
		FPeerClient Refused(Url());
		Refused.SetToken(Case.Token);
		Refused.Client->Connect();
		ASSERT_TRUE(PumpUntil([&] { return Refused.Count("disconnected") == 1; }));
		EXPECT_EQ(Refused.Events, Case.Events);
		EXPECT_TRUE(Refused.Client->IsUnauthorized());
		// A refused token is final: no reconnect timer may be left running.
		EXPECT_FALSE(Refused.Client->IsReconnectPending());
	}
}

TEST_F(FCentrifugePeerTest, FramesSplitAcrossMessagesMakeNoDifference)
{
	FPeerClient Split(Url("?split=1"));
	Split.SetToken(TEXT("ok:sam"));
	ASSERT_TRUE(Split.ConnectAndWait());
	FPeerSubLog Log;
	const TSharedRef<FCentrifugeSubscription> Room = Split.Client->NewSubscription(TEXT("room:split"));
	Log.Bind(*Room);
	ASSERT_TRUE(PumpUntil([&] { return Room->GetState() == ECentrifugeSubState::Subscribed; }));
	for (int32 Index = 0; Index < 5; ++Index)
	{
		// The five publishes go out without pumping in between, and a null callback is accepted
		// where the result does not matter. The subscription receives its own publications, so
		// replies and pushes both pass through the split frames.
		Room->Publish(Bytes("m" + std::to_string(Index)), nullptr);
	}
	ASSERT_TRUE(PumpUntil([&] { return Log.Publications.size() == 5; }));
	EXPECT_EQ(Log.Publications, std::vector<std::string>({ "m0@1", "m1@2", "m2@3", "m3@4", "m4@5" }));
	EXPECT_EQ(Split.Count("error"), 0);
}

TEST_F(FCentrifugePeerTest, AnOversizedFrameDropsTheConnectionAndTheClientComesBack)
{
	FPeerClient Client(Url("?oversize=1"));
	Client.SetToken(TEXT("ok:olga"));
	// ConnectAndWait would not do here, since the connection is dropped soon after it is made; the
	// event log keeps what the state no longer shows.
	Client.Client->Connect();
	ASSERT_TRUE(PumpUntil([&] { return Client.Count("connected") >= 2; }, 15.0));
	ASSERT_GE(Client.Events.size(), 3u);
	EXPECT_EQ(Client.Events[0], "connected");
	// 67108865 is 64 * 1024 * 1024 + 1, one byte over the cap.
	EXPECT_EQ(Client.Events[1], "error protocol_error: malformed frame length (len=67108865 cap=67108864)");
	// Only the first three events are compared. What follows depends on how many rounds have run
	// by the time the wait ends.
	EXPECT_EQ(Client.Events[2], "disconnected 1000 ");
}

TEST_F(FCentrifugePeerTest, AServerThatDropsEachConnectionItAcceptsIsReconnectedToOnTheBackoff)
{
	// Closed with a code that asks for a reconnect right after the connect reply, or by a frame over the limit: each
	// connection ends before it has stayed up, so each reconnect waits at least half of the next backoff step.
	for (const char* Query : { "?drop=3001", "?oversize=1" })
	{
		SCOPED_TRACE(Query);
		// Both queries use the same peer and its counter keeps running, so each round compares the
		// difference.
		const int ConnectsBefore = PeerApi(Port, "/api/stats")["connects"].get<int>();
		FPeerClient Client(Url(Query));
		Client.SetToken(TEXT("ok:dora"));
		// A small base keeps the test short: the least waits between six connects are 0.05, 0.1,
		// 0.2, 0.4 and 0.8 seconds.
		Client.Client->ReconnectBaseDelay = 0.1;
		std::vector<double> DroppedAt;
		std::vector<double> ConnectedAt;
		Client.Client->OnDisconnected.AddLambda([&DroppedAt](int32, const FString&) { DroppedAt.push_back(FPlatformTime::Seconds()); });
		Client.Client->OnConnected.AddLambda([&ConnectedAt]() { ConnectedAt.push_back(FPlatformTime::Seconds()); });
		Client.Client->Connect();
		ASSERT_TRUE(PumpUntil([&] { return ConnectedAt.size() >= 6; }, 30.0));
		Client.Client->Disconnect();
		// Drop n lies between connect n and connect n + 1, so six connects give five waits to
		// check. The second condition keeps the index inside DroppedAt.
		for (size_t Drop = 0; Drop + 1 < ConnectedAt.size() && Drop < DroppedAt.size(); ++Drop)
		{
			// The step doubles with each drop and at least half of it must pass: for Drop 3 that
			// is 0.1 * 8 * 0.5 = 0.4 seconds.
			const double LeastWait = Client.Client->ReconnectBaseDelay * double(1u << Drop) * 0.5;
			EXPECT_GE(ConnectedAt[Drop + 1] - DroppedAt[Drop], LeastWait) << "reconnect " << Drop + 1 << " came before its backoff";
		}
		// The peer took as many connects as the client saw answered: none went between the drops and the backoff.
		EXPECT_EQ(PeerApi(Port, "/api/stats")["connects"].get<int>() - ConnectsBefore, int(ConnectedAt.size()));
	}
}

TEST_F(FCentrifugePeerTest, APublicationOverTheFrameLimitIsSkippedOnceAndTheChannelGoesOn)
{
	FPeerClient Client(Url());
	Client.SetToken(TEXT("ok:otto"));
	ASSERT_TRUE(Client.ConnectAndWait());
	FPeerSubLog News;
	FPeerSubLog Other;
	const TSharedRef<FCentrifugeSubscription> NewsSub = Client.Client->NewSubscription(TEXT("news"));
	const TSharedRef<FCentrifugeSubscription> OtherSub = Client.Client->NewSubscription(TEXT("other"));
	News.Bind(*NewsSub);
	Other.Bind(*OtherSub);
	ASSERT_TRUE(PumpUntil([&] { return NewsSub->GetState() == ECentrifugeSubState::Subscribed && OtherSub->GetState() == ECentrifugeSubState::Subscribed; }));
	PeerApi(Port, "/api/publish", { { "channel", "news" }, { "text", "one" } });
	PeerApi(Port, "/api/publish", { { "channel", "other" }, { "text", "o1" } });
	// Both channels need a known position before the drop, otherwise there would be nothing to
	// recover from.
	ASSERT_TRUE(PumpUntil([&] { return News.Publications.size() == 1 && Other.Publications.size() == 1; }));

	// A publication of 64 MiB makes a frame over the limit. The client drops the connection once; the other
	// channel's publication while it is away is recovered, the large one is not fetched again.
	FStandInLogCapture Log;
	// The data alone already fills the limit of 67108864 bytes, so whatever the frame adds around
	// it puts it over.
	PeerApi(Port, "/api/publish", { { "channel", "news" }, { "size", 64 * 1024 * 1024 } });
	ASSERT_TRUE(PumpUntil([&] { return Client.Count("error") > 0; }, 30.0));
	// Sent as soon as the error is seen and before any more pumping, so it falls into the time
	// without a connection.
	PeerApi(Port, "/api/publish", { { "channel", "other" }, { "text", "o2" } });
	ASSERT_TRUE(PumpUntil([&] { return Client.Count("connected") == 2 && NewsSub->GetState() == ECentrifugeSubState::Subscribed
		&& OtherSub->GetState() == ECentrifugeSubState::Subscribed; }, 30.0));
	PeerApi(Port, "/api/publish", { { "channel", "news" }, { "text", "two" } });
	ASSERT_TRUE(PumpUntil([&] { return News.Publications.size() == 2; }, 10.0));

	ASSERT_EQ(Client.Count("error"), 1) << Client.Events.back();
	const std::string Error = Client.Events[1];
	const std::string Prefix = "error protocol_error: malformed frame length (len=";
	ASSERT_EQ(Error.rfind(Prefix, 0), 0u) << Error;
	// The exact frame length is not fixed here, so it is cut out of the message: "(len=67108865
	// cap=" gives "67108865", the text up to the next space.
	const std::string FrameLength = Error.substr(Prefix.size(), Error.find(' ', Prefix.size()) - Prefix.size());
	EXPECT_GT(std::stoull(FrameLength), 64ull * 1024 * 1024);
	EXPECT_EQ(Client.Events, std::vector<std::string>({ "connected", Error, "disconnected 1000 ", "connected" }));
	// The skipped publication still took offset 2 in the stream, so "two" arrives as offset 3.
	EXPECT_EQ(News.Publications, std::vector<std::string>({ "one@1", "two@3" }));
	// The second subscribe of news goes without recovery. With it, the server would replay the
	// large publication and the connection would drop again.
	EXPECT_EQ(News.Events, std::vector<std::string>({ "subscribed", "subscribed" }));
	EXPECT_EQ(Other.Publications, std::vector<std::string>({ "o1@1", "o2@2" }));
	EXPECT_EQ(Other.Events, std::vector<std::string>({ "subscribed", "subscribed recovering recovered" }));

	const TArray<FStandInLogLine> Warnings = Log.GetLines(FName(TEXT("LogZizevaCentrifuge")), ELogVerbosity::Warning);
	// One warning for the whole episode, and it names the same frame length as the error event.
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_EQ(Utf8(Warnings[0].Text), "Skipped publications on channel news: a frame of " + FrameLength
		+ " bytes is over the limit of 67108864; the client reconnects and subscribes the channel again without recovering what it missed");
}

TEST_F(FCentrifugePeerTest, AServerThatNeverAnswersTheConnectIsDroppedAndRetried)
{
	FPeerClient Client(Url("?silent=1"));
	// Shortened so that two timeouts and the reconnect between them fit into the 15 seconds below.
	Client.Client->ConnectTimeoutSeconds = 1.0;
	Client.Client->Connect();
	ASSERT_TRUE(PumpUntil([&] { return Client.Count("disconnected") >= 2; }, 15.0));
	// The client gives up by itself here, and reports code 0 with its own reason.
	EXPECT_EQ(Client.Events[0], "disconnected 0 connect timeout");
	EXPECT_EQ(Client.Events[1], "disconnected 0 connect timeout");
	EXPECT_GE(PeerApi(Port, "/api/stats")["connects"].get<int>(), 2) << "each attempt sent its connect command";
	// Ends the cycle of timeout and retry, which would otherwise go on.
	Client.Client->Disconnect();
}

TEST_F(FCentrifugePeerTest, TemporaryErrorsAreRetriedUntilTheyPass)
{
	// Each number is how many attempts fail before one passes, and shows up below as that many
	// error events.
	PeerApi(Port, "/api/faults", { { "connectTemporary", 1 }, { "subscribeTemporary", 2 } });
	FPeerClient Client(Url());
	Client.SetToken(TEXT("ok:tim"));
	Client.Client->Connect();
	ASSERT_TRUE(PumpUntil([&] { return Client.Client->GetState() == ECentrifugeState::Connected; }));
	const TSharedRef<FCentrifugeSubscription> News = Client.Client->NewSubscription(TEXT("plain:news"));
	ASSERT_TRUE(PumpUntil([&] { return News->GetState() == ECentrifugeSubState::Subscribed; }));
	// A temporary connect error costs the connection, hence the "disconnected" after it. A
	// temporary subscribe error is retried on the same connection, so nothing stands between the
	// last two errors.
	EXPECT_EQ(Client.Events, std::vector<std::string>({
		"error connect_error: error 100: internal server error",
		"disconnected 1000 ",
		"connected",
		"error subscribe_temporary: error 100: internal server error",
		"error subscribe_temporary: error 100: internal server error",
	}));
}

TEST_F(FCentrifugePeerTest, ServerPushesEndSubscriptionsAndConnections)
{
	FPeerClient Client(Url());
	Client.SetToken(TEXT("ok:pat"));
	ASSERT_TRUE(Client.ConnectAndWait());
	FPeerSubLog Log;
	const TSharedRef<FCentrifugeSubscription> News = Client.Client->NewSubscription(TEXT("news"));
	Log.Bind(*News);
	ASSERT_TRUE(PumpUntil([&] { return News->GetState() == ECentrifugeSubState::Subscribed; }));

	PeerApi(Port, "/api/unsubscribe", { { "channel", "news" }, { "code", 2500 }, { "reason", "resubscribe" } });
	// Code 2500 makes the client subscribe again by itself, so the third event comes without any
	// call from the test.
	ASSERT_TRUE(PumpUntil([&] { return Log.Events.size() == 3; }));
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "subscribed", "unsubscribed resubscribe", "subscribed recovering recovered" }));

	PeerApi(Port, "/api/disconnect", { { "code", 4501 }, { "reason", "banned" }, { "push", true } });
	ASSERT_TRUE(PumpUntil([&] { return Client.Count("disconnected") == 1; }));
	EXPECT_EQ(Client.Events.back(), "disconnected 4501 banned");
	// A second in which a reconnect could show itself; code 4501 must lead to none.
	PumpFor(1.0);
	EXPECT_FALSE(Client.Client->IsReconnectPending());
	EXPECT_EQ(Client.Client->GetState(), ECentrifugeState::Disconnected);
}
