/*
 * Runs a Centrifuge client against fake sockets, with the test in the server's place. SetUp
 * installs a socket factory that records the sockets it makes, then turns the client's events into
 * lines of text in Events. Outgoing traffic is read from the newest socket through the SentRead
 * cursor, and replies are fed back in on that same socket. Commands leave on a tick, so a test has
 * to call Tick between an action and TakeSent.
 */
#include "CentrifugeClientFixture.h"

#include "Containers/Ticker.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInWebSockets.h"

using namespace CentrifugeTest;

void FCentrifugeClientTest::SetUp()
{
	FStandInGameThread::MarkCurrentThread();
	Events.clear();
	Sockets.Reset();
	SentRead = 0;
	FStandInWebSockets::SetSocketFactory([this](const FString& Url, const TArray<FString>& Protocols, const TMap<FString, FString>&) -> TSharedRef<IWebSocket>
	{
		TSharedRef<FFakeWebSocket> Made = MakeShared<FFakeWebSocket>(Url, Protocols);
		Sockets.Add(Made);
		// The cursor counts messages of the newest socket, so a reconnect has to start it at zero
		// again or the first commands would be skipped.
		SentRead = 0;
		return Made;
	});
	Client = FCentrifugeClient::Create(TEXT("ws://peer.test/connection/websocket"));
	Client->OnConnected.AddLambda([this]() { Events.push_back("connected"); });
	Client->OnDisconnected.AddLambda([this](int32 Code, const FString& Reason) { Events.push_back("disconnected " + std::to_string(Code) + " " + Utf8(Reason)); });
	Client->OnError.AddLambda([this](const FString& Type, const FString& Message) { Events.push_back("error " + Utf8(Type) + ": " + Utf8(Message)); });
	Client->OnUnauthorized.AddLambda([this](const FString& Reason) { Events.push_back("unauthorized " + Utf8(Reason)); });
}

void FCentrifugeClientTest::TearDown()
{
	// The client goes first, while the factory is still in place. The factory captures this
	// fixture and must not outlive it.
	Client.Reset();
	FStandInWebSockets::SetSocketFactory(nullptr);
	FTSTicker::GetCoreTicker().Reset();
}

void FCentrifugeClientTest::Tick(float Seconds)
{
	FTSTicker::GetCoreTicker().Tick(Seconds);
}

FFakeWebSocket& FCentrifugeClientTest::Socket()
{
	check(Sockets.Num() > 0);
	return *Sockets.Last();
}

std::vector<FSentCommand> FCentrifugeClientTest::TakeSent()
{
	std::vector<FSentCommand> All;
	// Asking before any connect is allowed and gives an empty list; Socket() would fail its check
	// here.
	if (Sockets.Num() == 0)
	{
		return All;
	}
	FFakeWebSocket& Current = Socket();
	for (; SentRead < Current.Sent.Num(); ++SentRead)
	{
		for (FSentCommand& Command : DecodeCommands(Current.Sent[SentRead]))
		{
			All.push_back(Command);
		}
	}
	return All;
}

std::vector<std::string> FCentrifugeClientTest::TakeSentTexts()
{
	std::vector<std::string> Texts;
	for (const FSentCommand& Command : TakeSent())
	{
		Texts.push_back(Command.Text);
	}
	return Texts;
}

void FCentrifugeClientTest::Reply(const std::string& ReplyText)
{
	Socket().ServerMessage(ReplyFrame(ReplyText));
}

uint32 FCentrifugeClientTest::ConnectAndOpen()
{
	Client->Connect();
	Socket().ServerOpen();
	Tick();
	const std::vector<FSentCommand> Sent = TakeSent();
	// EXPECT and an early return are used because ASSERT needs a function returning void. Id 0
	// then marks the failure.
	EXPECT_EQ(Sent.size(), 1u);
	if (Sent.empty())
	{
		return 0;
	}
	EXPECT_EQ(Sent[0].Method, "connect");
	return Sent[0].Id;
}

void FCentrifugeClientTest::ConnectFully(const std::string& ResultFields)
{
	const uint32 Id = ConnectAndOpen();
	// The reply has to repeat the id of the connect command, which is how the client matches the
	// two.
	Reply("id: " + std::to_string(Id) + " connect { client: \"c1\" " + ResultFields + " }");
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);
}
