// The WebSockets module against a real WebSocket server (Tests/Peers/websocket-echo-peer.mjs) on 127.0.0.1.
#include "CoreMinimal.h"
#include "IWebSocket.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInWebSockets.h"
#include "WebSocketsModule.h"
#include "WebSocketsTestCert.h"
#include "ZizevaNodePeer.h"
#include "ZizevaTestLoopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
	/** Runs game-thread frames until Condition holds or TimeoutSeconds of real time pass. */
	template <typename FCondition>
	bool PumpUntil(FCondition&& Condition, double TimeoutSeconds = 10.0)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
		for (;;)
		{
			FStandInGameThread::PumpOnce(0.0f);
			if (Condition())
			{
				return true;
			}
			const double Left = std::chrono::duration<double>(Deadline - std::chrono::steady_clock::now()).count();
			if (Left <= 0.0)
			{
				return false;
			}
			FStandInGameThread::WaitForQueued(FMath::Min(Left, 0.05));
		}
	}

	void PumpFor(double Seconds)
	{
		PumpUntil([] { return false; }, Seconds);
	}

	TArray<uint8> Pattern(int32 Size)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(Size);
		for (int32 Index = 0; Index < Size; ++Index)
		{
			Bytes[Index] = (uint8)(Index & 0xFF);
		}
		return Bytes;
	}

	FString ToText(const TArray<uint8>& Bytes)
	{
		return FString(UTF8_TO_TCHAR(std::string((const char*)Bytes.GetData(), (size_t)Bytes.Num()).c_str()));
	}

	/** Everything a socket reported, and whether every event came on the game thread. */
	struct FSocketLog
	{
		struct FClose
		{
			int32 Code = 0;
			FString Reason;
			bool bClean = false;
		};

		int32 Connected = 0;
		TArray<FString> Errors;
		TArray<FClose> Closes;
		/** Messages put together from the raw pieces (a message ends with a piece that has 0 bytes remaining). */
		TArray<TArray<uint8>> Messages;
		/** The bytes-remaining figure of every piece, in order. */
		TArray<SIZE_T> Remainders;
		TArray<uint8> Partial;
		bool bAllOnGameThread = true;

		void Bind(IWebSocket& Socket)
		{
			Socket.OnConnected().AddLambda([this]() { Note(); ++Connected; });
			Socket.OnConnectionError().AddLambda([this](const FString& Error) { Note(); Errors.Add(Error); });
			Socket.OnClosed().AddLambda([this](int32 Code, const FString& Reason, bool bClean) { Note(); Closes.Add({ Code, Reason, bClean }); });
			Socket.OnRawMessage().AddLambda([this](const void* Data, SIZE_T Size, SIZE_T Remaining)
			{
				Note();
				Partial.Append((const uint8*)Data, (int32)Size);
				Remainders.Add(Remaining);
				if (Remaining == 0)
				{
					Messages.Add(MoveTemp(Partial));
					Partial.Reset();
				}
			});
		}

		int32 Terminals() const { return Errors.Num() + Closes.Num(); }

	private:
		void Note() { bAllOnGameThread &= IsInGameThread(); }
	};

	class WebSocketsTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			FStandInGameThread::MarkCurrentThread();
			ASSERT_TRUE(Peer.Start("websocket-echo-peer.mjs")) << Peer.GetError();
			BaseUrl = FString::Printf(TEXT("ws://127.0.0.1:%d"), Peer.GetPort());
		}

		virtual void TearDown() override
		{
			Peer.Stop();
		}

		TSharedRef<IWebSocket> Open(const FString& Path, FSocketLog& Log, const TArray<FString>& Protocols = { TEXT("centrifuge-protobuf") }, const TMap<FString, FString>& Headers = {})
		{
			TSharedRef<IWebSocket> Socket = FWebSocketsModule::Get().CreateWebSocket(BaseUrl + Path, Protocols, Headers);
			Log.Bind(*Socket);
			Socket->Connect();
			return Socket;
		}

		void SendText(IWebSocket& Socket, const char* Text)
		{
			Socket.Send(Text, std::strlen(Text), false);
		}

		/** The close code and reason the peer saw last from a client, asked over a new connection. */
		FString AskLastClose()
		{
			FSocketLog Log;
			TSharedRef<IWebSocket> Socket = Open(TEXT("/"), Log);
			if (!PumpUntil([&] { return Log.Connected == 1; }))
			{
				return TEXT("not connected");
			}
			SendText(*Socket, "lastclose");
			if (!PumpUntil([&] { return Log.Messages.Num() == 1; }))
			{
				return TEXT("no answer");
			}
			return ToText(Log.Messages[0]);
		}

		ZizevaTest::FNodePeer Peer;
		FString BaseUrl;
	};

	TEST_F(WebSocketsTest, OpensWithTheSubprotocolAndUpgradeHeadersAndReportsOnTheGameThread)
	{
		FSocketLog Log;
		TMap<FString, FString> Headers;
		Headers.Add(TEXT("X-Test-Header"), TEXT("abc 123"));
		TSharedRef<IWebSocket> Socket = Open(TEXT("/info"), Log, { TEXT("other"), TEXT("centrifuge-protobuf") }, Headers);
		EXPECT_FALSE(Socket->IsConnected());

		ASSERT_TRUE(PumpUntil([&] { return Log.Messages.Num() == 1; }));
		EXPECT_EQ(Log.Connected, 1);
		EXPECT_TRUE(Socket->IsConnected());
		EXPECT_EQ(ToText(Log.Messages[0]), TEXT("{\"protocol\":\"centrifuge-protobuf\",\"header\":\"abc 123\"}"));
		EXPECT_TRUE(Log.bAllOnGameThread);
	}

	TEST_F(WebSocketsTest, BinaryMessagesComeBackWholeAndLargeOnesInPiecesCountingDown)
	{
		FSocketLog Log;
		TSharedRef<IWebSocket> Socket = Open(TEXT("/"), Log);
		ASSERT_TRUE(PumpUntil([&] { return Log.Connected == 1; }));

		const int32 Sizes[] = { 1, 4096, 70000, 1 << 20 };
		for (const int32 Size : Sizes)
		{
			SCOPED_TRACE(Size);
			Log.Messages.Reset();
			Log.Remainders.Reset();
			const TArray<uint8> Sent = Pattern(Size);
			Socket->Send(Sent.GetData(), Sent.Num(), true);
			ASSERT_TRUE(PumpUntil([&] { return Log.Messages.Num() == 1; }));
			EXPECT_TRUE(Log.Messages[0] == Sent);
			// Each piece reports what is left of the message after it, down to 0.
			SIZE_T Left = (SIZE_T)Size;
			for (const SIZE_T Remaining : Log.Remainders)
			{
				EXPECT_LT(Remaining, Left);
				Left = Remaining;
			}
			EXPECT_EQ(Left, 0u);
			if (Size > 64 * 1024)
			{
				EXPECT_GT(Log.Remainders.Num(), 1);
			}
		}
		EXPECT_TRUE(Log.bAllOnGameThread);
	}

	TEST_F(WebSocketsTest, AMessageSentAsSeveralFramesArrivesInOrder)
	{
		FSocketLog Log;
		TSharedRef<IWebSocket> Socket = Open(TEXT("/"), Log);
		ASSERT_TRUE(PumpUntil([&] { return Log.Connected == 1; }));
		SendText(*Socket, "fragments 3000 3");
		ASSERT_TRUE(PumpUntil([&] { return Log.Messages.Num() == 3; }));
		TArray<uint8> Joined;
		for (const TArray<uint8>& Piece : Log.Messages)
		{
			Joined.Append(Piece);
		}
		EXPECT_TRUE(Joined == Pattern(3000));
	}

	TEST_F(WebSocketsTest, ClosingReportsTheCodeTheReasonAndWhetherItWasClean)
	{
		struct FCase
		{
			const char* Name;
			const char* PeerCommand;
			int32 ClientCode;
			int32 Code;
			const TCHAR* Reason;
			bool bClean;
		};
		const FCase Cases[] = {
			{ "server closes", "close 4001 going away now", 0, 4001, TEXT("going away now"), true },
			{ "client closes", nullptr, 4002, 4002, TEXT("done here"), true },
			{ "connection dropped", "drop", 0, 1006, TEXT(""), false },
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			FSocketLog Log;
			TSharedRef<IWebSocket> Socket = Open(TEXT("/"), Log);
			ASSERT_TRUE(PumpUntil([&] { return Log.Connected == 1; }));
			if (Case.PeerCommand)
			{
				SendText(*Socket, Case.PeerCommand);
			}
			else
			{
				Socket->Close(Case.ClientCode, Case.Reason);
				EXPECT_FALSE(Socket->IsConnected());
			}
			ASSERT_TRUE(PumpUntil([&] { return Log.Terminals() == 1; }));
			ASSERT_EQ(Log.Closes.Num(), 1);
			EXPECT_EQ(Log.Closes[0].Code, Case.Code);
			EXPECT_EQ(Log.Closes[0].Reason, Case.Reason);
			EXPECT_EQ(Log.Closes[0].bClean, Case.bClean);
			EXPECT_FALSE(Socket->IsConnected());
			PumpFor(0.2);
			EXPECT_EQ(Log.Terminals(), 1);
			if (!Case.PeerCommand)
			{
				EXPECT_EQ(AskLastClose(), TEXT("lastclose 4002 done here"));
			}
		}
	}

	TEST_F(WebSocketsTest, ASocketThatCannotOpenReportsAConnectionError)
	{
		ZizevaTest::FNodePeer Stopped;
		ASSERT_TRUE(Stopped.Start("websocket-echo-peer.mjs")) << Stopped.GetError();
		const int32 ClosedPort = Stopped.GetPort();
		Stopped.Stop();

		const FString Urls[] = {
			FString::Printf(TEXT("ws://127.0.0.1:%d/"), ClosedPort),
			BaseUrl + TEXT("/reject"),
			TEXT("http://127.0.0.1/"),
			TEXT("ws://"),
			TEXT("ws://127.0.0.1:99999/"),
			TEXT("ws://user@127.0.0.1/"),
		};
		for (const FString& Url : Urls)
		{
			SCOPED_TRACE(TCHAR_TO_UTF8(*Url));
			FSocketLog Log;
			TSharedRef<IWebSocket> Socket = FWebSocketsModule::Get().CreateWebSocket(Url, TEXT("centrifuge-protobuf"));
			Log.Bind(*Socket);
			Socket->Connect();
			EXPECT_EQ(Log.Terminals(), 0) << "events are never raised inside Connect";
			ASSERT_TRUE(PumpUntil([&] { return Log.Terminals() == 1; }));
			EXPECT_EQ(Log.Errors.Num(), 1);
			EXPECT_EQ(Log.Connected, 0);
			EXPECT_FALSE(Socket->IsConnected());
			EXPECT_TRUE(Log.bAllOnGameThread);
		}
	}

	// The peer outlives a client that resets its line once the peer has refused its opening, as it outlives one that closes.
	TEST_F(WebSocketsTest, APeerThatRefusedAnOpeningOutlivesItsClientsReset)
	{
		for (int32 Round = 0; Round < 3; ++Round)
		{
			SCOPED_TRACE(Round);
			const std::string Head = ZizevaTest::LoopbackUpgradeThenReset(Peer.GetPort(), "/reject");
			EXPECT_EQ(Head.rfind("HTTP/1.1 404", 0), 0u) << Head;
		}
		FSocketLog Log;
		TSharedRef<IWebSocket> Socket = Open(TEXT("/"), Log);
		EXPECT_TRUE(PumpUntil([&] { return Log.Connected == 1; })) << "the peer no longer takes an opening";
		EXPECT_TRUE(Peer.IsRunning()) << Peer.GetError();
	}

	TEST_F(WebSocketsTest, ClosingASocketThatIsStillOpeningRaisesNoEvent)
	{
		// The engine promises OnClosed for a connection that was open and OnConnectionError for one that could
		// not be established; a socket closed before it opened gets neither. Closed on the spot, while the
		// service has not taken it up yet, and while its opening request hangs at the server.
		for (const bool bAtOnce : {true, false})
		{
			SCOPED_TRACE(bAtOnce ? "closed at once" : "closed while the server holds the opening request");
			FSocketLog Log;
			TSharedRef<IWebSocket> Socket = Open(bAtOnce ? TEXT("/") : TEXT("/hang"), Log);
			if (!bAtOnce)
			{
				PumpFor(0.2);
			}
			Socket->Close(1000, TEXT(""));
			EXPECT_FALSE(Socket->IsConnected());
			EXPECT_TRUE(PumpUntil([] { return FStandInWebSockets::GetLiveConnectionCount() == 0; }));
			PumpFor(0.2);
			EXPECT_EQ(Log.Terminals(), 0);
			EXPECT_EQ(Log.Connected, 0);
			EXPECT_TRUE(Log.Messages.IsEmpty());
		}
	}

	TEST_F(WebSocketsTest, ReleasingAnOpenSocketClosesItsConnectionWith1000)
	{
		{
			FSocketLog Log;
			TSharedRef<IWebSocket> Socket = Open(TEXT("/"), Log);
			ASSERT_TRUE(PumpUntil([&] { return Log.Connected == 1; }));
		}
		ASSERT_TRUE(PumpUntil([] { return FStandInWebSockets::GetLiveConnectionCount() == 0; }));
		EXPECT_EQ(AskLastClose(), TEXT("lastclose 1000 "));
	}

	TEST_F(WebSocketsTest, SendingOnASocketThatIsNotOpenSendsNothing)
	{
		FSocketLog Log;
		TSharedRef<IWebSocket> Socket = FWebSocketsModule::Get().CreateWebSocket(BaseUrl + TEXT("/"), TEXT("centrifuge-protobuf"));
		Log.Bind(*Socket);
		const uint8 Byte = 7;
		Socket->Send(&Byte, 1, true);
		Socket->Connect();
		Socket->Send(&Byte, 1, true);
		ASSERT_TRUE(PumpUntil([&] { return Log.Connected == 1; }));
		const uint8 Other = 9;
		Socket->Send(&Other, 1, true);
		ASSERT_TRUE(PumpUntil([&] { return Log.Messages.Num() == 1; }));
		PumpFor(0.2);
		ASSERT_EQ(Log.Messages.Num(), 1);
		EXPECT_EQ(Log.Messages[0][0], 9);
	}

	TEST(WebSocketsTlsTest, SecureSocketsVerifyTheServerAgainstTheTrustedAuthorities)
	{
		FStandInGameThread::MarkCurrentThread();
		::WebSocketsTest::FTestCertificate Certificate;
		ASSERT_TRUE(Certificate.Create());
		ZizevaTest::FNodePeer Peer;
		ASSERT_TRUE(Peer.Start("websocket-echo-peer.mjs", { "--tls-cert", Certificate.CertificatePath, "--tls-key", Certificate.KeyPath })) << Peer.GetError();
		const FString Url = FString::Printf(TEXT("wss://127.0.0.1:%d/"), Peer.GetPort());

		auto Echo = [&Url](FSocketLog& Log)
		{
			TSharedRef<IWebSocket> Socket = FWebSocketsModule::Get().CreateWebSocket(Url, TEXT("centrifuge-protobuf"));
			Log.Bind(*Socket);
			Socket->Connect();
			if (PumpUntil([&] { return Log.Connected == 1 || Log.Terminals() > 0; }) && Log.Connected == 1)
			{
				const uint8 Bytes[] = { 1, 2, 3 };
				Socket->Send(Bytes, sizeof(Bytes), true);
				PumpUntil([&] { return Log.Messages.Num() == 1; });
				Socket->Close();
				PumpUntil([&] { return Log.Terminals() > 0; });
			}
		};

		// Without the test authority the self-signed server is refused.
		ASSERT_TRUE(FStandInWebSockets::SetTrustedCertificatesFile(TEXT("")));
		FSocketLog Refused;
		Echo(Refused);
		EXPECT_EQ(Refused.Connected, 0);
		EXPECT_EQ(Refused.Errors.Num(), 1);

		ASSERT_TRUE(PumpUntil([] { return FStandInWebSockets::GetLiveConnectionCount() == 0; }));
		ASSERT_TRUE(FStandInWebSockets::SetTrustedCertificatesFile(FString(UTF8_TO_TCHAR(Certificate.CertificatePath.c_str()))));
		FSocketLog Trusted;
		Echo(Trusted);
		EXPECT_EQ(Trusted.Connected, 1);
		ASSERT_EQ(Trusted.Messages.Num(), 1);
		EXPECT_EQ(Trusted.Messages[0].Num(), 3);
		ASSERT_EQ(Trusted.Closes.Num(), 1);
		EXPECT_TRUE(Trusted.Closes[0].bClean);

		ASSERT_TRUE(PumpUntil([] { return FStandInWebSockets::GetLiveConnectionCount() == 0; }));
		FStandInWebSockets::SetTrustedCertificatesFile(TEXT(""));
		Peer.Stop();
		Certificate.Remove();
	}
}
