// The host's realtime observer reads a publication's text and type as the plugin's channel does (UTF-8, a
// trailing zero byte dropped, "type" only when it is a string of a JSON object, nothing past the channel's
// bound) and hands the host commands it receives to the plugin's realtime channel; against the Centrifuge peer
// (Tests/Peers/centrifuge-peer.mjs), it says how each of its subscriptions stands as the service answers them; on a
// scripted socket and a virtual clock, hosts that a cut of the line takes at one instant try their connection again apart.
#include <gtest/gtest.h>

#include "Centrifuge/ZizevaCentrifugeTypes.h"
#include "CentrifugeTestSupport.h"
#include "Containers/StringConv.h"
#include "Containers/Ticker.h"
#include "Dom/JsonObject.h"
#include "HostRealtimeObserver.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInWebSockets.h"
#include "ZizevaRealtime.h"
#include "ZizevaNodePeer.h"
#include "ZizevaRealtimeTestAccess.h"
#include "ZizevaTestPump.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

TEST(HostRealtimeObserver, ReadsTextAndTypeOfPublications)
{
	const auto Bytes = [](const char* Text, bool bZero)
	{
		TArray<uint8> Data(reinterpret_cast<const uint8*>(Text), int32(std::strlen(Text)));
		if (bZero)
		{
			Data.Add(0);
		}
		return Data;
	};
	EXPECT_EQ(FHostRealtimeObserver::TextOf(Bytes("{\"type\":\"x\"}", true)), TEXT("{\"type\":\"x\"}"));
	EXPECT_EQ(FHostRealtimeObserver::TextOf(Bytes("\xc3\xa9t\xc3\xa9", false)), FString(TEXT("\u00e9t\u00e9")));
	EXPECT_EQ(FHostRealtimeObserver::TextOf(TArray<uint8>()), TEXT(""));

	struct FCase
	{
		const TCHAR* Json;
		const TCHAR* Type;
	};
	const FCase Cases[] = {
		{TEXT("{\"type\": \"presence:updated\", \"user_id\": \"u\"}"), TEXT("presence:updated")},
		{TEXT("{\"type\": 3}"), TEXT("3")},
		{TEXT("{\"name\": \"no type\"}"), TEXT("")},
		{TEXT("[\"type\"]"), TEXT("")},
		{TEXT("not json"), TEXT("")},
		{TEXT(""), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FHostRealtimeObserver::TypeOf(Case.Json), Case.Type) << TCHAR_TO_UTF8(Case.Json);
	}

	// A hostile publication nested 200,000 levels deep reads as one without a type.
	FString Deep = TEXT("{\"type\":\"x\",\"a\":");
	for (int32 Index = 0; Index < 200000; ++Index)
	{
		Deep += TEXT("[");
	}
	for (int32 Index = 0; Index < 200000; ++Index)
	{
		Deep += TEXT("]");
	}
	EXPECT_EQ(FHostRealtimeObserver::TypeOf(Deep + TEXT("}")), TEXT(""));
}

namespace
{
	struct FCommandFields
	{
		std::string CommandId, ProjectId, Host, SessionId, Name, Args;
		int32 TimeoutSeconds = 0;

		explicit FCommandFields(const FZizevaHostCommand& Command)
			: CommandId(TCHAR_TO_UTF8(*Command.CommandId))
			, ProjectId(TCHAR_TO_UTF8(*Command.ProjectId))
			, Host(TCHAR_TO_UTF8(*Command.Host))
			, SessionId(TCHAR_TO_UTF8(*Command.SessionId))
			, Name(TCHAR_TO_UTF8(*Command.Name))
			, TimeoutSeconds(Command.TimeoutSeconds)
		{
			if (Command.Args.IsValid())
			{
				FString Text;
				FJsonSerializer::Serialize(Command.Args.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
				Args = TCHAR_TO_UTF8(*Text);
			}
		}

		bool operator==(const FCommandFields& Other) const
		{
			return CommandId == Other.CommandId && ProjectId == Other.ProjectId && Host == Other.Host && SessionId == Other.SessionId && Name == Other.Name
				&& Args == Other.Args && TimeoutSeconds == Other.TimeoutSeconds;
		}
	};

	FZizevaCentrifugePublication PublicationOf(const std::string& Channel, const std::string& Text, bool bZero)
	{
		FZizevaCentrifugePublication Publication;
		Publication.Channel = UTF8_TO_TCHAR(Channel.c_str());
		Publication.Data.Append(reinterpret_cast<const uint8*>(Text.data()), int32(Text.size()));
		if (bZero)
		{
			Publication.Data.Add(0);
		}
		return Publication;
	}
}

// The observer's connection stands in for the plugin's own in an API-key session: a host command it receives
// reaches the realtime channel's OnHostCommand exactly as the channel would have raised it, and nothing else
// does.
TEST(HostRealtimeObserver, HandsHostCommandsToTheRealtimeChannelAsItsOwnConnectionWould)
{
	struct FCase
	{
		const char* What;
		const char* Channel;
		const char* Json;
		bool bZero;
		const char* CommandId;
	};
	const FCase Cases[] = {
		{"a full command on the project channel", "project:p1",
			R"({"type": "host:command", "command_id": "c1", "project_id": "p1", "host": "unreal", "session_id": "S-1", "name": "sequence.seek", "args": {"marker_id": "m1"}, "timeout_seconds": 30})",
			false, "c1"},
		{"a command on the user channel, type in capitals, trailing zero byte", "user:u1",
			R"({"type": "HOST:COMMAND", "command_id": "c2", "name": "scene.render"})", true, "c2"},
		{"arguments that are no object", "project:p1", R"({"type": "host:command", "command_id": "c3", "name": "marker.add", "args": [1]})", false, "c3"},
		{"no name", "project:p1", R"({"type": "host:command", "command_id": "c4"})", false, nullptr},
		{"no command id", "user:u1", R"({"type": "host:command", "name": "sequence.seek"})", false, nullptr},
		{"a result, not a command", "project:p1", R"({"type": "host:command_result", "command_id": "c5", "name": "x"})", false, nullptr},
		{"a command on the presence channel", "presence:p1", R"({"type": "host:command", "command_id": "c6", "name": "x"})", false, nullptr},
		{"not JSON", "project:p1", "host:command", false, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		// One channel gets the publication through the observer, the other on its own connection.
		TSharedRef<FZizevaRealtime> HandedTo = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
		TSharedRef<FZizevaRealtime> Own = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
		std::vector<FCommandFields> Handed;
		std::vector<FCommandFields> Raised;
		HandedTo->OnHostCommand.AddLambda([&Handed](const FZizevaHostCommand& Command) { Handed.emplace_back(Command); });
		Own->OnHostCommand.AddLambda([&Raised](const FZizevaHostCommand& Command) { Raised.emplace_back(Command); });

		TSharedRef<FHostRealtimeObserver> Observer = FHostRealtimeObserver::Create(TEXT("ws://127.0.0.1:9/connection/websocket"), [](TFunction<void(const FString&)> OnToken) { OnToken(FString()); });
		Observer->HandCommandsTo(HandedTo);
		int32 Events = 0;
		Observer->OnEvent = [&Events](const FString&, const FString&, const FString&) { ++Events; };
		const FZizevaCentrifugePublication Publication = PublicationOf(Case.Channel, Case.Json, Case.bZero);
		Observer->HandlePublication(Publication.Channel, Publication.Data);

		const std::string Channel = Case.Channel;
		if (Channel.rfind("project:", 0) == 0)
		{
			FZizevaRealtimeTestAccess::Project(*Own, Publication);
		}
		else if (Channel.rfind("user:", 0) == 0)
		{
			FZizevaRealtimeTestAccess::User(*Own, Publication);
		}
		else
		{
			FZizevaRealtimeTestAccess::Presence(*Own, Publication);
		}

		EXPECT_EQ(Events, 1) << "every publication is reported";
		ASSERT_EQ(Handed.size(), Case.CommandId ? 1u : 0u);
		ASSERT_EQ(Raised.size(), Handed.size());
		if (Case.CommandId)
		{
			EXPECT_EQ(Handed[0].CommandId, Case.CommandId);
			EXPECT_TRUE(Handed[0] == Raised[0]) << Handed[0].Args << " / " << Raised[0].Args;
		}
	}

	// The full command keeps every member it carried.
	TSharedRef<FZizevaRealtime> Realtime = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
	std::vector<FCommandFields> Handed;
	Realtime->OnHostCommand.AddLambda([&Handed](const FZizevaHostCommand& Command) { Handed.emplace_back(Command); });
	TSharedRef<FHostRealtimeObserver> Observer = FHostRealtimeObserver::Create(TEXT("ws://127.0.0.1:9/connection/websocket"), [](TFunction<void(const FString&)> OnToken) { OnToken(FString()); });
	Observer->HandCommandsTo(Realtime);
	const FZizevaCentrifugePublication Full = PublicationOf("project:p1", Cases[0].Json, false);
	Observer->HandlePublication(Full.Channel, Full.Data);
	ASSERT_EQ(Handed.size(), 1u);
	EXPECT_EQ(Handed[0].ProjectId, "p1");
	EXPECT_EQ(Handed[0].Host, "unreal");
	EXPECT_EQ(Handed[0].SessionId, "S-1");
	EXPECT_EQ(Handed[0].Name, "sequence.seek");
	EXPECT_EQ(Handed[0].Args, R"({"marker_id":"m1"})");
	EXPECT_EQ(Handed[0].TimeoutSeconds, 30);

	// Once the channel is gone a command breaks nothing.
	Handed.clear();
	Realtime = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
	Observer->HandlePublication(Full.Channel, Full.Data);
	EXPECT_TRUE(Handed.empty());
}

// A publication larger than the plugin's channel reads is neither reported nor handed on: one warning, and the
// next publication is served as before.
TEST(HostRealtimeObserver, DropsAPublicationPastTheBoundWithOneWarning)
{
	TSharedRef<FZizevaRealtime> Realtime = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
	std::vector<FCommandFields> Handed;
	Realtime->OnHostCommand.AddLambda([&Handed](const FZizevaHostCommand& Command) { Handed.emplace_back(Command); });
	TSharedRef<FHostRealtimeObserver> Observer = FHostRealtimeObserver::Create(TEXT("ws://127.0.0.1:9/connection/websocket"), [](TFunction<void(const FString&)> OnToken) { OnToken(FString()); });
	Observer->HandCommandsTo(Realtime);
	int32 Events = 0;
	Observer->OnEvent = [&Events](const FString&, const FString&, const FString&) { ++Events; };

	const std::string Head = R"({"type": "host:command", "command_id": "big", "name": "sequence.seek", "pad": ")";
	std::string Big = Head + std::string(size_t(FZizevaRealtime::MaxPublicationBytes) + 1 - Head.size() - 2, 'x') + "\"}";
	FStandInLogCapture Log;
	const FZizevaCentrifugePublication Past = PublicationOf("project:p1", Big, false);
	ASSERT_EQ(Past.Data.Num(), FZizevaRealtime::MaxPublicationBytes + 1);
	Observer->HandlePublication(Past.Channel, Past.Data);
	EXPECT_EQ(Events, 0);
	EXPECT_TRUE(Handed.empty());
	const TArray<FStandInLogLine> Warnings = Log.GetLines(NAME_None, ELogVerbosity::Warning);
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Warnings[0].Text)), "realtime publication on project:p1 dropped: 1048577 bytes, more than the 1048576 read");

	Big.erase(Head.size(), 1);
	const FZizevaCentrifugePublication AtBound = PublicationOf("project:p1", Big, false);
	Observer->HandlePublication(AtBound.Channel, AtBound.Data);
	EXPECT_EQ(Events, 1);
	ASSERT_EQ(Handed.size(), 1u);
	EXPECT_EQ(Handed[0].CommandId, "big");
}

namespace
{
	/** A call of the Centrifuge peer's control API with a JSON body; whether it answered 200. */
	bool PeerApi(int32 Port, const TCHAR* Path, const FString& Json)
	{
		const FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(FString::Printf(TEXT("http://127.0.0.1:%d%s"), Port, Path));
		Request->SetVerb(TEXT("POST"));
		Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
		Request->SetContentAsString(Json);
		bool bDone = false;
		bool bOk = false;
		Request->OnProcessRequestComplete().BindLambda([&bDone, &bOk](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
			{
				bDone = true;
				bOk = bConnected && Response.IsValid() && Response->GetResponseCode() == 200;
			});
		Request->ProcessRequest();
		ZizevaTest::PumpUntil([&bDone]() { return bDone; });
		return bOk;
	}

	/** A change as the test compares it: "<channel> subscribed[ missed]" or "<channel> refused|ended: <why>". */
	std::string Describe(const FHostSubscriptionChange& Change)
	{
		const std::string Channel = TCHAR_TO_UTF8(*Change.Channel);
		if (Change.bSubscribed)
		{
			return Channel + (Change.bMissedPublications ? " subscribed missed" : " subscribed");
		}
		return Channel + (Change.bEnded ? " ended: " : " refused: ") + TCHAR_TO_UTF8(*Change.Why);
	}
}

// Each answer of the service about a subscription is said, and where each channel stands follows it: a subscription the
// service ends or refuses is down on a connection that is up, one on its way back (a reconnect, a subscribe waiting for its
// answer) is pending, and one that comes back without what it missed says so.
TEST(HostRealtimeObserver, SaysHowEachSubscriptionStandsAsTheServiceAnswers)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("centrifuge-peer.mjs", { "--ping", "0" })) << Peer.GetError();
	const int32 Port = Peer.GetPort();
	TSharedRef<FHostRealtimeObserver> Observer = FHostRealtimeObserver::Create(FString::Printf(TEXT("ws://127.0.0.1:%d/connection/websocket"), Port),
		[](TFunction<void(const FString&)> OnToken) { OnToken(FString()); });
	std::vector<std::string> Changes;
	std::vector<bool> Connection;
	Observer->OnSubscriptionChanged = [&Changes](const FHostSubscriptionChange& Change) { Changes.push_back(Describe(Change)); };
	Observer->OnConnectionChanged = [&Connection](bool bConnected, const FString&) { Connection.push_back(bConnected); };
	const auto Standings = [&Observer]()
	{
		std::string Text;
		for (const FString& Channel : Observer->GetChannels())
		{
			const FHostRealtimeObserver::EStanding Standing = Observer->GetStanding(Channel);
			Text += std::string(Text.empty() ? "" : " ") + (Standing == FHostRealtimeObserver::EStanding::Subscribed ? "subscribed"
				: Standing == FHostRealtimeObserver::EStanding::Pending ? "pending" : "down");
		}
		return Text;
	};
	const auto Await = [&Changes](size_t Count) { return ZizevaTest::PumpUntil([&Changes, Count]() { return Changes.size() >= Count; }, 20.0); };

	Observer->Start(TEXT("p1"), TEXT("u1"));
	EXPECT_EQ(Standings(), "pending pending pending");
	ASSERT_TRUE(Await(3));
	EXPECT_EQ(Changes, std::vector<std::string>({ "project:p1 subscribed", "presence:p1 subscribed", "user:u1 subscribed" }));
	EXPECT_EQ(Standings(), "subscribed subscribed subscribed");

	// Ended with a code that asks for no resubscribe: down until the next connection. Ended with one that asks for it: back at
	// once, with what it missed recovered.
	ASSERT_TRUE(PeerApi(Port, TEXT("/api/unsubscribe"), TEXT("{\"channel\": \"user:u1\", \"code\": 2000, \"reason\": \"kicked\"}")));
	ASSERT_TRUE(Await(4));
	EXPECT_EQ(Changes.back(), "user:u1 ended: kicked");
	EXPECT_EQ(Standings(), "subscribed subscribed down");
	ASSERT_TRUE(PeerApi(Port, TEXT("/api/unsubscribe"), TEXT("{\"channel\": \"project:p1\", \"code\": 2500, \"reason\": \"\"}")));
	ASSERT_TRUE(Await(6));
	EXPECT_EQ(std::vector<std::string>(Changes.begin() + 4, Changes.end()), std::vector<std::string>({ "project:p1 ended: no reason given", "project:p1 subscribed" }));
	EXPECT_EQ(Standings(), "subscribed subscribed down");

	// A drop, then every subscribe refused: pending while the client reconnects and the service has not answered, then down
	// on a connection that is up.
	ASSERT_TRUE(PeerApi(Port, TEXT("/api/faults"), TEXT("{\"subscribeRefused\": 3}")));
	ASSERT_TRUE(PeerApi(Port, TEXT("/api/disconnect"), TEXT("{\"code\": 3001, \"reason\": \"shutdown\"}")));
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Connection]() { return Connection.size() == 2; }));
	EXPECT_FALSE(Connection.back());
	EXPECT_EQ(Standings(), "pending pending pending");
	ASSERT_TRUE(Await(9));
	EXPECT_EQ(Connection, std::vector<bool>({ true, false, true }));
	EXPECT_EQ(std::vector<std::string>(Changes.begin() + 6, Changes.end()),
		std::vector<std::string>({ "project:p1 refused: error 103: permission denied", "presence:p1 refused: error 103: permission denied", "user:u1 refused: error 103: permission denied" }));
	EXPECT_TRUE(Observer->IsConnected());
	EXPECT_EQ(Standings(), "down down down");

	// The service restarts without its streams: every channel comes back, none with what it missed.
	Peer.Stop();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Connection]() { return Connection.size() == 4; }));
	EXPECT_EQ(Standings(), "pending pending pending");
	ASSERT_TRUE(Peer.Start("centrifuge-peer.mjs", { "--ping", "0", "--port", std::to_string(Port) })) << Peer.GetError();
	ASSERT_TRUE(Await(12));
	EXPECT_EQ(std::vector<std::string>(Changes.begin() + 9, Changes.end()),
		std::vector<std::string>({ "project:p1 subscribed missed", "presence:p1 subscribed missed", "user:u1 subscribed missed" }));
	EXPECT_EQ(Standings(), "subscribed subscribed subscribed");

	// Stopped: down, and nothing more is said.
	Observer->Stop();
	EXPECT_EQ(Standings(), "down down down");
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(Changes.size(), 12u);
	EXPECT_EQ(Connection.size(), 5u);
}

// Three hosts whose realtime connections one cut of the line takes at one instant, while each waits on its connection
// (asking its observer at every tick to connect again about 1 s after each failed attempt, as the host's waits do), do
// not come back to the service on one beat: each of their waits is drawn apart. That holds also for connections that
// the cut took before the service answered their connect, whose backoff goes on counting from the attempts before
// (seconds long, far above the host's 1 s). Each wait after a failed attempt stays within 0.5 to 1.5 s.
TEST(HostRealtimeObserver, HostsCutAtOneInstantTryTheirConnectionAgainApart)
{
	const ZizevaTest::FScopedVirtualClock VirtualClock;
	FMath::RandInit(7);
	constexpr double StepSeconds = 0.005;
	constexpr double CutSeconds = 3.0;
	constexpr int32 Cuts = 6;
	struct FHost
	{
		FString Url;
		TSharedPtr<FHostRealtimeObserver> Observer;
		TArray<TSharedPtr<CentrifugeTest::FFakeWebSocket>> Sockets;
		/** When each socket was made. */
		TArray<double> MadeAt;
		/** The sockets the service has answered (refused, or opened). */
		int32 Answered = 0;
		/** When the last attempt or connection ended. */
		double EndedAt = 0.0;
		/** When the first socket after the cut's end opened. */
		double BackAt = 0.0;
	};
	FHost Hosts[3];
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Hosts[Index].Url = FString::Printf(TEXT("ws://host-%d.test/connection/websocket"), Index);
	}
	FStandInWebSockets::SetSocketFactory([&Hosts](const FString& Url, const TArray<FString>& Protocols, const TMap<FString, FString>&) -> TSharedRef<IWebSocket>
		{
			TSharedRef<CentrifugeTest::FFakeWebSocket> Made = MakeShared<CentrifugeTest::FFakeWebSocket>(Url, Protocols);
			for (FHost& Host : Hosts)
			{
				if (Host.Url == Url)
				{
					Host.Sockets.Add(Made);
					Host.MadeAt.Add(FPlatformTime::Seconds());
				}
			}
			return Made;
		});
	double CutUntil = 0.0;
	std::vector<std::string> LongWaits;
	// The service answers each socket a step after it was made: refused during the cut, opened after it (the connect
	// command it then sends stays unanswered, so the cut after it comes before the service's answer).
	const auto Answer = [&Hosts, &CutUntil, &LongWaits]()
	{
		for (int32 Index = 0; Index < 3; ++Index)
		{
			FHost& Host = Hosts[Index];
			for (; Host.Answered < Host.Sockets.Num() && Host.Sockets[Host.Answered]->ConnectCalls > 0; ++Host.Answered)
			{
				const double Wait = Host.MadeAt[Host.Answered] - Host.EndedAt;
				if (Host.EndedAt > 0.0 && Wait > 1.5 + 2.0 * StepSeconds)
				{
					LongWaits.push_back("host " + std::to_string(Index) + " waited " + std::to_string(Wait) + " s");
				}
				if (FPlatformTime::Seconds() < CutUntil)
				{
					Host.Sockets[Host.Answered]->ServerError(TEXT("connection refused"));
					Host.EndedAt = FPlatformTime::Seconds();
				}
				else
				{
					Host.Sockets[Host.Answered]->ServerOpen();
					Host.BackAt = FPlatformTime::Seconds();
				}
			}
		}
	};
	// Steps the virtual clock until all three hosts came back since Since, at most MaxSeconds.
	const auto StepUntilAllBackSince = [&Hosts, &Answer](double Since, double MaxSeconds)
	{
		for (double Elapsed = 0.0; Elapsed <= MaxSeconds; Elapsed += StepSeconds)
		{
			Answer();
			if (std::all_of(std::begin(Hosts), std::end(Hosts), [Since](const FHost& Host) { return Host.BackAt >= Since; }))
			{
				return true;
			}
			ZizevaTest::StepVirtual(StepSeconds, StepSeconds);
		}
		return false;
	};

	for (FHost& Host : Hosts)
	{
		Host.Observer = FHostRealtimeObserver::Create(Host.Url, [](TFunction<void(const FString&)> OnToken) { OnToken(FString()); });
		Host.Observer->Start(TEXT("p1"), TEXT("u1"));
	}
	const FTSTicker::FDelegateHandle HostTicks = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([&Hosts](float)
		{
			for (FHost& Host : Hosts)
			{
				Host.Observer->ReconnectIfWaiting(1.0);
			}
			return true;
		}));
	ASSERT_TRUE(StepUntilAllBackSince(0.0, 1.0));

	// Each cut as soon as all three are back; when each came back, in seconds after the cut.
	std::vector<std::string> Backs;
	int32 Apart = 0;
	for (int32 Cut = 0; Cut < Cuts; ++Cut)
	{
		const double CutAt = FPlatformTime::Seconds();
		CutUntil = CutAt + CutSeconds;
		for (FHost& Host : Hosts)
		{
			Host.Sockets.Last()->ServerClose(1006, FString(), false);
			Host.EndedAt = CutAt;
		}
		ASSERT_TRUE(StepUntilAllBackSince(CutUntil, CutSeconds + 2.0)) << Cut;
		double First = Hosts[0].BackAt;
		double Last = Hosts[0].BackAt;
		std::string Back;
		for (const FHost& Host : Hosts)
		{
			First = FMath::Min(First, Host.BackAt);
			Last = FMath::Max(Last, Host.BackAt);
			Back += (Back.empty() ? "" : ", ") + std::to_string(Host.BackAt - CutAt);
		}
		Backs.push_back(Back);
		Apart += Last - First >= 0.05 ? 1 : 0;
	}
	FTSTicker::GetCoreTicker().RemoveTicker(HostTicks);
	for (FHost& Host : Hosts)
	{
		Host.Observer->Stop();
		Host.Observer.Reset();
	}
	FStandInWebSockets::SetSocketFactory(nullptr);

	// Drawn apart, three hosts seldom come back within 50 ms of one another: seeded so, after at most one of the cuts.
	EXPECT_GE(Apart, Cuts - 1) << ::testing::PrintToString(Backs);
	EXPECT_EQ(LongWaits, std::vector<std::string>());
}
