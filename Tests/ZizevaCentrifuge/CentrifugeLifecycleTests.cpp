// The connection lifecycle: states, close codes, backoff, the ping watchdog, the connect timeout, token
// refresh, the unauthorized state, explicit disconnect and destruction.
#include "CentrifugeClientFixture.h"
#include "StandIn/StandInClock.h"
#include "ZizevaTestPump.h"

#include <algorithm>

using namespace CentrifugeTest;

TEST_F(FCentrifugeClientTest, ANewClientIsDisconnectedAndIdle)
{
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Disconnected);
	EXPECT_FALSE(Client->IsReconnectPending());
	EXPECT_FALSE(Client->IsUnauthorized());
	EXPECT_FALSE(Client->HasTokenSupplier());
	EXPECT_EQ(Client->GetRefreshRequestCount(), 0);
	EXPECT_EQ(Client->GetPendingTxCommandCount(), 0);
	EXPECT_EQ(Sockets.Num(), 0);

	Client->Connect();
	Client->Connect();
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connecting);
	ConnectAndOpen();
	EXPECT_EQ(Sockets.Num(), 1);
	EXPECT_EQ(Socket().ConnectCalls, 1);
	Reply("id: 1 connect {}");
	Client->Connect();
	EXPECT_EQ(Sockets.Num(), 1);
	EXPECT_EQ(Events, std::vector<std::string>({ "connected" }));
}

TEST_F(FCentrifugeClientTest, ReconnectDelaysDoubleFromHalfASecondToTwentyWithHalfOfItAsJitter)
{
	struct FCase
	{
		int32 Attempt;
		float Jitter;
		double Seconds;
	};
	const FCase Cases[] = {
		{ 0, 0.0f, 0.5 }, { 1, 0.0f, 1.0 }, { 2, 0.0f, 2.0 }, { 3, 0.0f, 4.0 }, { 4, 0.0f, 8.0 }, { 5, 0.0f, 16.0 },
		{ 6, 0.0f, 20.0 }, { 100, 0.0f, 20.0 }, { -3, 0.0f, 0.5 },
		{ 0, 1.0f, 0.75 }, { 0, -1.0f, 0.25 }, { 6, 1.0f, 30.0 }, { 6, -1.0f, 10.0 },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_DOUBLE_EQ(Client->ComputeReconnectDelay(Case.Attempt, Case.Jitter), Case.Seconds) << Case.Attempt << " " << Case.Jitter;
	}
	const double Bases[] = { 0.5, 1, 2, 4, 8, 16, 20, 20 };
	for (int32 Attempt = 0; Attempt < 8; ++Attempt)
	{
		for (int32 Sample = 0; Sample < 200; ++Sample)
		{
			const double Delay = Client->ComputeReconnectDelay(Attempt);
			ASSERT_GE(Delay, Bases[Attempt] * 0.5);
			ASSERT_LE(Delay, Bases[Attempt] * 1.5);
		}
	}
}

TEST_F(FCentrifugeClientTest, TheJitterComesFromTheEnginesRandomFunctions)
{
	// Seeded alike, two clients wait alike; seeded apart, they do not come back at one instant.
	const auto Delays = [this](int32 Seed)
	{
		FMath::RandInit(Seed);
		std::vector<double> Drawn;
		for (int32 Attempt = 0; Attempt < 6; ++Attempt)
		{
			Drawn.push_back(Client->ComputeReconnectDelay(Attempt));
		}
		return Drawn;
	};
	EXPECT_EQ(Delays(2024), Delays(2024));
	EXPECT_NE(Delays(2024), Delays(2025));
}

TEST_F(FCentrifugeClientTest, AReconnectWaitingForItsBackoffIsMadeAtOnceWhenAsked)
{
	// Nothing waits before the first connect, nor while connected.
	Client->ReconnectNowIfPending();
	EXPECT_EQ(Sockets.Num(), 0);
	ConnectFully();
	Client->ReconnectNowIfPending();
	EXPECT_EQ(Sockets.Num(), 1);
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);

	// Each lost attempt waits for its backoff; asked, the client connects now, and drops what the old socket had.
	for (int32 Drop = 0; Drop < 5; ++Drop)
	{
		SCOPED_TRACE(Drop);
		Socket().ServerError(TEXT("connection refused"));
		ASSERT_TRUE(Client->IsReconnectPending());
		const int32 Made = Sockets.Num();
		Client->ReconnectNowIfPending();
		ASSERT_EQ(Sockets.Num(), Made + 1);
		EXPECT_FALSE(Client->IsReconnectPending());
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Connecting);
		EXPECT_FALSE(Sockets[Made - 1]->HasBindings());
	}
	// The backoff went on counting: the sixth wait is 16 s give or take half, not the first's half second.
	Socket().ServerError(TEXT("connection refused"));
	const int32 Made = Sockets.Num();
	Tick(0.8f);
	EXPECT_EQ(Sockets.Num(), Made);
	Client->ReconnectNowIfPending();
	EXPECT_EQ(Sockets.Num(), Made + 1);

	// Closed for good, or refused for good: nothing waits, and nothing is made.
	Client->Disconnect();
	Client->ReconnectNowIfPending();
	EXPECT_EQ(Sockets.Num(), Made + 1);
	Client->Connect();
	Socket().ServerOpen();
	Socket().ServerClose(3500, TEXT("invalid token"));
	EXPECT_FALSE(Client->IsReconnectPending());
	const int32 Refused = Sockets.Num();
	Client->ReconnectNowIfPending();
	EXPECT_EQ(Sockets.Num(), Refused);
}

// Told that the network is back, a client whose reconnect waits for its backoff comes back after a backoff drawn as the
// first attempt's is, not at that instant: clients seeded apart come back at different instants. Asked again meanwhile it
// keeps the moment it drew, a wait of its own that ends sooner stands, and the backoff goes on from where it was.
TEST_F(FCentrifugeClientTest, AReconnectHastenedWhenTheNetworkIsBackComesAfterTheFirstAttemptsJitteredBackoff)
{
	const ZizevaTest::FScopedVirtualClock VirtualClock;
	// The seconds after which the client makes its next socket, stepped 5 ms at a time (asked again at every step with
	// bAskEachStep); -1 when none comes within 30 s.
	const auto NextSocketAfter = [this](bool bAskEachStep)
	{
		const int32 Made = Sockets.Num();
		for (int32 Step = 1; Step <= 6000; ++Step)
		{
			if (bAskEachStep)
			{
				Client->ReconnectSoonIfPending();
			}
			FStandInClock::Advance(0.005);
			Tick(0.005f);
			if (Sockets.Num() > Made)
			{
				return Step * 0.005;
			}
		}
		return -1.0;
	};
	// Nothing waits before the first connect, nor while connected.
	Client->ReconnectSoonIfPending();
	EXPECT_EQ(NextSocketAfter(false), -1.0);
	ConnectFully();
	Client->ReconnectSoonIfPending();
	EXPECT_EQ(Sockets.Num(), 1);
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);

	// Three attempts lost in a row: the next waits 4 s give or take half.
	Socket().ServerError(TEXT("connection refused"));
	for (int32 Drop = 0; Drop < 3; ++Drop)
	{
		Client->ReconnectNowIfPending();
		Socket().ServerError(TEXT("connection refused"));
	}
	struct FCase
	{
		int32 Seed;
		bool bAskEachStep;
	};
	const FCase Cases[] = { { 11, false }, { 12, false }, { 13, false }, { 14, false }, { 15, true }, { 16, true } };
	std::vector<double> Backs;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Seed);
		ASSERT_TRUE(Client->IsReconnectPending());
		FMath::RandInit(Case.Seed);
		const double Drawn = Client->ComputeReconnectDelay(0);
		FMath::RandInit(Case.Seed);
		Client->ReconnectSoonIfPending();
		const double Back = NextSocketAfter(Case.bAskEachStep);
		EXPECT_NEAR(Back, Drawn, 0.006) << "asked again at each step: " << Case.bAskEachStep;
		EXPECT_GE(Back, 0.25);
		EXPECT_LE(Back, 0.755);
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Connecting);
		Backs.push_back(Back);
		// Lost again: its backoff went on counting, a second or more (not the first's at most 0.75 s).
		Socket().ServerError(TEXT("connection refused"));
		ASSERT_TRUE(Client->IsReconnectPending());
	}
	EXPECT_GT(*std::max_element(Backs.begin(), Backs.end()) - *std::min_element(Backs.begin(), Backs.end()), 0.05);
	EXPECT_GT(NextSocketAfter(false), 1.0);

	// A wait of its own that ends before a drawn one would stands: 0.1 s are left of the first attempt's wait (the
	// connection had the server's ping, which starts the backoff over).
	ConnectFully();
	Socket().ServerMessage(ReplyFrame(""));
	FMath::RandInit(17);
	const double Own = Client->ComputeReconnectDelay(0);
	FMath::RandInit(17);
	Socket().ServerClose(1006, TEXT(""), false);
	ASSERT_TRUE(Client->IsReconnectPending());
	for (int32 Step = (int32)FMath::RoundToDouble((Own - 0.1) / 0.005); Step > 0; --Step)
	{
		FStandInClock::Advance(0.005);
		Tick(0.005f);
	}
	ASSERT_TRUE(Client->IsReconnectPending());
	Client->ReconnectSoonIfPending();
	EXPECT_NEAR(NextSocketAfter(false), 0.1, 0.006);
}

TEST_F(FCentrifugeClientTest, SuccessiveDropsBackOffUntilAConnectionStaysUp)
{
	// The server answers the connect of every other attempt and drops the connection before it has stayed up (no ping,
	// a moment short of the stable time): an accepted connection that ends so soon is a failed attempt as a refused one.
	const auto Accept = [this]()
	{
		Socket().ServerOpen();
		Tick();
		const std::vector<FSentCommand> Sent = TakeSent();
		ASSERT_EQ(Sent.size(), 1u);
		Reply("id: " + std::to_string(Sent[0].Id) + " connect {}");
		ASSERT_EQ(Client->GetState(), ECentrifugeState::Connected);
	};
	ConnectFully();
	const double Bases[] = { 0.5, 1, 2, 4, 8, 16, 20, 20 };
	for (int32 Drop = 0; Drop < 8; ++Drop)
	{
		SCOPED_TRACE(Drop);
		const double Base = Bases[Drop];
		const int32 Made = Sockets.Num();
		Socket().ServerClose(Drop % 2 == 0 ? 3001 : 1006, TEXT(""), false);
		ASSERT_TRUE(Client->IsReconnectPending());
		Tick((float)(Base * 0.5 - 0.01));
		EXPECT_EQ(Sockets.Num(), Made);
		Tick((float)(Base + 0.02));
		ASSERT_EQ(Sockets.Num(), Made + 1) << "reconnected within 1.5 times the base";
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Connecting);
		if (Drop % 2 == 0)
		{
			Accept();
			Tick((float)(Client->StableConnectionSeconds - 0.1));
		}
	}

	// A connection that stayed up for the stable time, or had the server's first ping, starts the backoff over.
	for (const bool bPing : { false, true })
	{
		SCOPED_TRACE(bPing);
		Accept();
		if (bPing)
		{
			Tick(0.1f);
			Socket().ServerMessage(ReplyFrame(""));
		}
		else
		{
			Tick((float)(Client->StableConnectionSeconds + 0.01));
		}
		const int32 Made = Sockets.Num();
		Socket().ServerClose(3001, TEXT(""), false);
		Tick(0.76f);
		ASSERT_EQ(Sockets.Num(), Made + 1) << "the first attempt's backoff";
		// The next connection ends before either: the one after waits for the second attempt's backoff.
		Accept();
		Socket().ServerClose(3001, TEXT(""), false);
		Tick(0.49f);
		EXPECT_EQ(Sockets.Num(), Made + 1);
		Tick(1.02f);
		ASSERT_EQ(Sockets.Num(), Made + 2);
	}
}

TEST_F(FCentrifugeClientTest, CloseCodesDecideWhetherTheClientReconnects)
{
	struct FCase
	{
		int32 Code;
		bool bReconnect;
		bool bUnauthorized;
	};
	const FCase Cases[] = {
		{ 3500, false, true }, { 3501, false, true }, { 3502, false, false }, { 3999, false, false }, { 4500, false, false },
		{ 4999, false, false }, { 1000, true, false }, { 3000, true, false }, { 3499, true, false }, { 4000, true, false },
		{ 4499, true, false }, { 5000, true, false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Code);
		TearDown();
		SetUp();
		ConnectFully();
		FString Failure;
		Client->Publish(TEXT("a"), Bytes("x"), [&Failure](bool, FString Error) { Failure = Error; });
		Tick();
		Events.clear();
		Socket().ServerClose(Case.Code, TEXT("bye"));
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Disconnected);
		EXPECT_EQ(Client->IsReconnectPending(), Case.bReconnect);
		EXPECT_EQ(Client->IsUnauthorized(), Case.bUnauthorized);
		std::vector<std::string> Expected;
		if (Case.bUnauthorized)
		{
			const std::string Reason = "connection rejected (code=" + std::to_string(Case.Code) + " bye)";
			Expected = { "unauthorized " + Reason, "error unauthorized: " + Reason };
		}
		Expected.push_back("disconnected " + std::to_string(Case.Code) + " bye");
		EXPECT_EQ(Events, Expected);
		// Without a reconnect the waiting requests fail now; with one, when the reconnect starts.
		EXPECT_EQ(Utf8(Failure), Case.bReconnect ? "" : "disconnected");
		if (Case.bReconnect)
		{
			Tick(0.8f);
			EXPECT_EQ(Utf8(Failure), "disconnected");
			EXPECT_EQ(Sockets.Num(), 2);
		}
	}
}

TEST_F(FCentrifugeClientTest, ADisconnectPushDecidesAboutTheCloseThatFollows)
{
	struct FCase
	{
		const char* Push;
		bool bReconnect;
	};
	const FCase Cases[] = {
		{ "push { disconnect { code: 4501 reason: \"gone\" reconnect: true } }", false },
		{ "push { disconnect { code: 3500 reason: \"invalid\" } }", false },
		{ "push { disconnect { code: 3000 reason: \"restart\" reconnect: false } }", true },
		{ "push { disconnect { } }", true },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Push);
		TearDown();
		SetUp();
		ConnectFully();
		Reply(Case.Push);
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected) << "the push closes nothing itself";
		Socket().ServerClose(1000, TEXT(""));
		EXPECT_EQ(Client->IsReconnectPending(), Case.bReconnect);
		EXPECT_FALSE(Client->IsUnauthorized());
	}
}

TEST_F(FCentrifugeClientTest, ConnectRightAfterDisconnectConnectsAgainWhenTheCloseArrives)
{
	ConnectFully();
	Client->Disconnect();
	ASSERT_EQ(Socket().CloseCalls.Num(), 1);
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected) << "disconnected only at the close event";
	Client->Connect();
	EXPECT_EQ(Sockets.Num(), 1);
	Socket().FinishClose();
	EXPECT_EQ(Events, std::vector<std::string>({ "connected", "disconnected 1000 " }));
	ASSERT_EQ(Sockets.Num(), 2);
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connecting);
	EXPECT_EQ(Socket().ConnectCalls, 1);

	// A plain Disconnect ends without reconnecting, also while the socket is still opening.
	Client->Disconnect();
	Socket().FinishClose();
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Disconnected);
	EXPECT_FALSE(Client->IsReconnectPending());
	Tick(60.0f);
	EXPECT_EQ(Sockets.Num(), 2);
}

TEST_F(FCentrifugeClientTest, DisconnectWhileTheSocketOpensEndsTheAttemptWithoutACloseEvent)
{
	// A socket closed before it opened raises no event. Disconnect ends such an attempt itself; a Connect
	// after it (at once, or once the connect timeout would have passed) opens a new socket and connects.
	struct FCase
	{
		const char* Name;
		bool bConnectAgainAtOnce;
	};
	const FCase Cases[] = {
		{"connect again at once", true},
		{"connect again later", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Client->Connect();
		ASSERT_FALSE(Socket().bWasOpened);
		const int32 Before = Sockets.Num();
		Events.clear();

		Client->Disconnect();
		ASSERT_EQ(Socket().CloseCalls.Num(), 1) << "the opening socket is still closed";
		EXPECT_FALSE(Socket().HasBindings()) << "nothing of the abandoned socket reaches the client";
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Disconnected);
		EXPECT_EQ(Events, std::vector<std::string>({ "disconnected 1000 " }));
		EXPECT_FALSE(Client->IsReconnectPending());
		if (!Case.bConnectAgainAtOnce)
		{
			Tick((float)Client->ConnectTimeoutSeconds + 1.0f);
			EXPECT_EQ(Sockets.Num(), Before) << "no timer of the abandoned attempt is left";
			EXPECT_EQ(Events.size(), 1u);
		}

		const uint32 Id = ConnectAndOpen();
		EXPECT_EQ(Sockets.Num(), Before + 1);
		Reply("id: " + std::to_string(Id) + " connect { client: \"c2\" }");
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);
		EXPECT_EQ(Events, std::vector<std::string>({ "disconnected 1000 ", "connected" }));

		// Once open, the socket's own close event ends a Disconnect, as before.
		Client->Disconnect();
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);
		Socket().FinishClose();
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Disconnected);
	}
}

TEST_F(FCentrifugeClientTest, ThePingWatchdogDropsAConnectionThatStopsPinging)
{
	ConnectFully("ping: 25");
	Tick(29.9f);
	EXPECT_EQ(Socket().CloseCalls.Num(), 0);
	Socket().ServerMessage(ReplyFrame(""));
	Tick(29.9f);
	EXPECT_EQ(Socket().CloseCalls.Num(), 0) << "every ping re-arms the watchdog";
	Tick(0.2f);
	ASSERT_EQ(Socket().CloseCalls.Num(), 1);
	EXPECT_EQ(Socket().CloseCalls[0].Key, 1000);
	Socket().FinishClose();
	EXPECT_TRUE(Client->IsReconnectPending());

	// When the socket is no longer open, the watchdog closes the connection itself.
	TearDown();
	SetUp();
	ConnectFully("ping: 1");
	Socket().bOpen = false;
	Tick(6.1f);
	EXPECT_EQ(Events, std::vector<std::string>({ "connected", "disconnected 0 no server ping" }));

	// Without a ping interval nothing watches.
	TearDown();
	SetUp();
	ConnectFully("ping: 0");
	Tick(1000.0f);
	EXPECT_EQ(Socket().CloseCalls.Num(), 0);
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);
}

TEST_F(FCentrifugeClientTest, AConnectThatIsNeverAnsweredTimesOutAndReconnects)
{
	struct FCase
	{
		const char* Name;
		bool bOpen;
		bool bSupplierAnswers;
	};
	const FCase Cases[] = {
		{ "the socket never opens", false, true },
		{ "the token never comes", true, false },
		{ "the server never answers", true, true },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		SetUp();
		TArray<TFunction<void(const FString&)>> Waiting;
		const bool bAnswers = Case.bSupplierAnswers;
		Client->SetTokenSupplier([&Waiting, bAnswers](TFunction<void(const FString&)> Done)
		{
			if (bAnswers)
			{
				Done(TEXT("tok"));
			}
			else
			{
				Waiting.Add(MoveTemp(Done));
			}
		});
		Client->Connect();
		if (Case.bOpen)
		{
			Socket().ServerOpen();
		}
		Tick(9.9f);
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Connecting);
		Tick(0.2f);
		EXPECT_EQ(Client->GetState(), ECentrifugeState::Disconnected);
		EXPECT_EQ(Events, std::vector<std::string>({ "disconnected 0 connect timeout" }));
		EXPECT_FALSE(Socket().HasBindings()) << "the abandoned socket is let go";
		EXPECT_EQ(Socket().CloseCalls.Num(), Case.bOpen ? 1 : 0);
		EXPECT_TRUE(Client->IsReconnectPending());
		Tick(0.8f);
		EXPECT_EQ(Sockets.Num(), 2);
		for (TFunction<void(const FString&)>& Done : Waiting)
		{
			Done(TEXT("late"));
		}
		EXPECT_EQ(Sockets[0]->Sent.Num(), Case.bOpen && Case.bSupplierAnswers ? 1 : 0);
	}

	// A connect reply in time disarms it.
	TearDown();
	SetUp();
	ConnectFully();
	Tick(60.0f);
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);
}

TEST_F(FCentrifugeClientTest, TheConnectionTokenIsRefreshedAtItsTtl)
{
	int32 Asked = 0;
	TArray<FString> Tokens = { TEXT("t0"), TEXT("t1"), TEXT("t2") };
	Client->SetTokenSupplier([&Asked, &Tokens](TFunction<void(const FString&)> Done) { Done(Tokens[FMath::Min(Asked++, Tokens.Num() - 1)]); });
	ConnectFully("expires: true ttl: 600");
	EXPECT_EQ(Asked, 1);
	Tick(599.0f);
	EXPECT_EQ(Client->GetRefreshRequestCount(), 0);
	Tick(1.1f);
	EXPECT_EQ(Client->GetRefreshRequestCount(), 1);
	Tick();
	const std::vector<FSentCommand> Sent = TakeSent();
	ASSERT_EQ(Sent.size(), 1u);
	EXPECT_EQ(Sent[0].Text, "id: " + std::to_string(Sent[0].Id) + " refresh { token: \"t1\" }");

	// A reply to another id changes nothing; the right one schedules the next refresh at its ttl.
	Reply("id: " + std::to_string(Sent[0].Id + 50) + " refresh { expires: true ttl: 5 }");
	Tick(10.0f);
	EXPECT_EQ(Client->GetRefreshRequestCount(), 1);
	Reply("id: " + std::to_string(Sent[0].Id) + " refresh { expires: true ttl: 300 }");
	Tick(299.0f);
	EXPECT_EQ(Client->GetRefreshRequestCount(), 1);
	Tick(1.1f);
	EXPECT_EQ(Client->GetRefreshRequestCount(), 2);

	// A refresh the server rejects makes the client unauthorized; the connection stays.
	Tick();
	const std::vector<FSentCommand> Second = TakeSent();
	ASSERT_EQ(Second.size(), 1u);
	Reply("id: " + std::to_string(Second[0].Id) + " error { code: 109 message: \"token expired\" }");
	EXPECT_TRUE(Client->IsUnauthorized());
	EXPECT_EQ(Events, std::vector<std::string>({
		"connected",
		"unauthorized connection refresh rejected: error 109: token expired",
		"error unauthorized: connection refresh rejected: error 109: token expired",
	}));
	EXPECT_EQ(Socket().CloseCalls.Num(), 0);
}

TEST_F(FCentrifugeClientTest, ARefreshWithoutATokenMakesTheClientUnauthorizedAndKeepsTheConnection)
{
	bool bFirst = true;
	Client->SetTokenSupplier([&bFirst](TFunction<void(const FString&)> Done) { Done(bFirst ? TEXT("t0") : TEXT("")); bFirst = false; });
	ConnectFully("expires: true ttl: 600");
	Tick(600.1f);
	EXPECT_TRUE(Client->IsUnauthorized());
	EXPECT_EQ(Events, std::vector<std::string>({
		"connected",
		"unauthorized connection refresh: no token available",
		"error unauthorized: connection refresh: no token available",
	}));
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);
	EXPECT_EQ(Socket().CloseCalls.Num(), 0);

	// The next connect reply leaves the unauthorized state.
	Socket().ServerClose(3005, TEXT("expired"));
	Tick(0.8f);
	ConnectFully();
	EXPECT_FALSE(Client->IsUnauthorized());

	// Without a supplier, an expiring connection is never refreshed.
	TearDown();
	SetUp();
	ConnectFully("expires: true ttl: 10");
	Tick(100.0f);
	EXPECT_EQ(Client->GetRefreshRequestCount(), 0);
}

TEST_F(FCentrifugeClientTest, ConnectErrorsReconnectWhenTemporaryAndStopOtherwise)
{
	uint32 Id = ConnectAndOpen();
	Reply("id: " + std::to_string(Id) + " error { code: 100 message: \"internal\" temporary: true }");
	EXPECT_EQ(Events, std::vector<std::string>({ "error connect_error: error 100: internal" }));
	ASSERT_EQ(Socket().CloseCalls.Num(), 1);
	Socket().FinishClose();
	EXPECT_TRUE(Client->IsReconnectPending());
	EXPECT_FALSE(Client->IsUnauthorized());

	Tick(0.8f);
	ASSERT_EQ(Sockets.Num(), 2);
	Socket().ServerOpen();
	Tick();
	const std::vector<FSentCommand> Sent = TakeSent();
	ASSERT_EQ(Sent.size(), 1u);
	Events.clear();
	Reply("id: " + std::to_string(Sent[0].Id) + " error { code: 109 message: \"token expired\" }");
	EXPECT_EQ(Events, std::vector<std::string>({
		"unauthorized connect rejected: error 109: token expired",
		"error unauthorized: connect rejected: error 109: token expired",
	}));
	Socket().FinishClose();
	EXPECT_FALSE(Client->IsReconnectPending());
	EXPECT_TRUE(Client->IsUnauthorized());
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Disconnected);
}

TEST_F(FCentrifugeClientTest, SocketErrorsAreReportedAndTheClientReconnects)
{
	ConnectFully();
	Socket().ServerError(TEXT("connection reset"));
	EXPECT_EQ(Events, std::vector<std::string>({ "connected", "error connection_error: connection reset", "disconnected 4 connection reset" }));
	EXPECT_TRUE(Client->IsReconnectPending());
	Tick(0.8f);
	ASSERT_EQ(Sockets.Num(), 2);
	EXPECT_FALSE(Sockets[0]->HasBindings());

	Events.clear();
	Socket().ServerError(TEXT(""));
	EXPECT_EQ(Events, std::vector<std::string>({ "error connection_error: ", "disconnected 4 connection error" }));
	Events.clear();
	Socket().ServerError(TEXT("again"));
	EXPECT_EQ(Events, std::vector<std::string>({ "error connection_error: again" })) << "already disconnected";
}

TEST_F(FCentrifugeClientTest, TokensThatArriveTooLateAreDropped)
{
	TArray<TFunction<void(const FString&)>> Waiting;
	Client->SetTokenSupplier([&Waiting](TFunction<void(const FString&)> Done) { Waiting.Add(MoveTemp(Done)); });
	Client->Connect();
	Socket().ServerOpen();
	Socket().ServerClose(1006, TEXT(""), false);
	ASSERT_EQ(Waiting.Num(), 1);
	Waiting[0](TEXT("tok"));
	Tick();
	EXPECT_EQ(Socket().Sent.Num(), 0);

	Client->Connect();
	Socket().ServerOpen();
	ASSERT_EQ(Waiting.Num(), 2);
	Client.Reset();
	Waiting[1](TEXT("tok"));
	Tick();
	EXPECT_EQ(Socket().Sent.Num(), 0);
}

TEST_F(FCentrifugeClientTest, DestroyingTheClientFailsWhatWaitsAndBroadcastsNothing)
{
	ConnectFully();
	std::vector<std::string> Done;
	Client->Publish(TEXT("a"), Bytes("x"), [&Done](bool bOk, FString Error) { Done.push_back("publish " + Utf8(Error)); });
	Client->History(TEXT("a"), 1, [&Done](bool, const TArray<FZizevaCentrifugePublication>&, FString, int64, FString Error) { Done.push_back("history " + Utf8(Error)); });
	Tick();
	Socket().ServerClose(1006, TEXT(""), false);
	Client->PublishBuffered(TEXT("a"), Bytes("y"), true, [&Done](bool bOk, FString Error) { Done.push_back("buffered " + Utf8(Error)); });
	Events.clear();
	TWeakPtr<FCentrifugeClient> Weak = Client;
	Client.Reset();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(Done, std::vector<std::string>({ "publish client destroyed", "history client destroyed", "buffered client destroyed" }));
	EXPECT_TRUE(Events.empty());
	Tick(100.0f);
	EXPECT_EQ(Sockets.Num(), 1) << "its timers are gone with it";
}
