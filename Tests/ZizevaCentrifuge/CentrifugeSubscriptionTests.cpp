// Subscriptions: the registry, subscribe and unsubscribe, stream recovery across reconnects, publications,
// pushes, subscription tokens and the retry after temporary errors.
#include "CentrifugeClientFixture.h"

using namespace CentrifugeTest;

namespace
{
	/** What a subscription reported, in order. */
	struct FSubLog
	{
		std::vector<std::string> Events;

		// Publications and state events share one list, so tests can check their order against
		// each other. The handlers capture this, so the log must stay in place while the
		// subscription can still raise events.
		void Bind(FCentrifugeSubscription& Sub)
		{
			Sub.OnPublication.AddLambda([this](const FZizevaCentrifugePublication& Pub)
			{
				Events.push_back("pub " + Utf8(Pub.Channel) + " " + std::string((const char*)Pub.Data.GetData(), Pub.Data.Num()) + " @" + std::to_string(Pub.Offset));
			});
			Sub.OnSubscribed.AddLambda([this](const FCentrifugeSubscribedContext& Context)
			{
				Events.push_back(std::string("subscribed") + (Context.bWasRecovering ? " recovering" : "") + (Context.bRecovered ? " recovered" : ""));
			});
			Sub.OnUnsubscribed.AddLambda([this](FString Reason) { Events.push_back("unsubscribed " + Utf8(Reason)); });
			Sub.OnJoin.AddLambda([this](FZizevaCentrifugeClientInfo Info) { Events.push_back("join " + Utf8(Info.User) + "/" + Utf8(Info.Client)); });
			Sub.OnLeave.AddLambda([this](FZizevaCentrifugeClientInfo Info) { Events.push_back("leave " + Utf8(Info.User) + "/" + Utf8(Info.Client)); });
		}
	};

	// Text of a subscribe reply: Sub(2, "offset: 5") gives "id: 2 subscribe { offset: 5 }". The id
	// must be that of the command being answered.
	std::string Sub(uint32 Id, const std::string& Fields)
	{
		return "id: " + std::to_string(Id) + " subscribe { " + Fields + " }";
	}
}

TEST_F(FCentrifugeClientTest, OneSubscriptionPerChannelWhateverTheLetterCase)
{
	const TSharedRef<FCentrifugeSubscription> First = Client->NewSubscription(TEXT("News"));
	const TSharedRef<FCentrifugeSubscription> Second = Client->NewSubscription(TEXT("news"));
	// Compares addresses: the second call has to return the very same object, not an equal one.
	EXPECT_EQ(&First.Get(), &Second.Get());
	EXPECT_EQ(Client->GetSubscriptionCount(), 1);
	EXPECT_TRUE(Client->HasSubscription(TEXT("NEWS")));
	EXPECT_EQ(Client->GetSubscriptionState(TEXT("unknown")), ECentrifugeSubState::Unsubscribed);

	// Made while disconnected: wanted, but nothing is sent until the connect reply.
	EXPECT_EQ(First->GetState(), ECentrifugeSubState::Unsubscribed);
	EXPECT_EQ(Client->GetInFlightSubCount(), 0);
	ConnectFully();
	// The state changes as soon as the connect reply is handled, before the command is sent by the
	// Tick below.
	EXPECT_EQ(First->GetState(), ECentrifugeSubState::Subscribing);
	EXPECT_EQ(Client->GetInFlightSubCount(), 1);
	Tick();
	// The channel goes out as it was first spelled, and once. Id 1 belonged to the connect.
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 2 subscribe { channel: \"News\" }" }));
}

TEST_F(FCentrifugeClientTest, SubscriptionsAskForRecoveryAfterADropButNotAfterDisconnect)
{
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> News = Client->NewSubscription(TEXT("news"));
	const TSharedRef<FCentrifugeSubscription> Plain = Client->NewSubscription(TEXT("plain"));
	FSubLog Log;
	Log.Bind(*News);
	Tick();
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 2 subscribe { channel: \"news\" }", "id: 3 subscribe { channel: \"plain\" }" }));
	Reply(Sub(2, "recoverable: true epoch: \"e1\" offset: 5"));
	Reply(Sub(3, "recoverable: false offset: 9"));
	Reply("push { channel: \"news\" pub { data: \"six\" offset: 6 } }");
	// Offset 3 lies below the 6 already seen. The publication is still delivered, but the position
	// must not move back.
	Reply("push { channel: \"news\" pub { data: \"old\" offset: 3 } }");
	// Without an offset the publication is reported as offset 0 and leaves the position alone.
	Reply("push { channel: \"news\" pub { data: \"none\" } }");

	// A drop keeps the positions: the recoverable channel asks for recovery from its highest offset.
	Socket().ServerClose(1006, TEXT(""), false);
	EXPECT_EQ(News->GetState(), ECentrifugeSubState::Subscribed) << "states are kept until the reconnect starts";
	Tick(0.8f);
	EXPECT_EQ(News->GetState(), ECentrifugeSubState::Unsubscribed);
	ConnectFully();
	Tick();
	// Recovery starts at 6, the highest offset seen, not at the 5 of the subscribe reply or the 3
	// that came last. The plain channel had an offset as well, but its reply said it is not
	// recoverable. Id 4 went to the new connect.
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({
		"id: 5 subscribe { channel: \"news\" recover: true epoch: \"e1\" offset: 6 }",
		"id: 6 subscribe { channel: \"plain\" }",
	}));
	Reply(Sub(5, "recoverable: true epoch: \"e1\" offset: 8 was_recovering: true recovered: true publications { data: \"seven\" offset: 7 } publications { data: \"eight\" offset: 8 }"));
	// Recovered publications are raised before the subscribed event, so a handler of that event
	// already has the missed data.
	EXPECT_EQ(Log.Events, std::vector<std::string>({
		"subscribed",
		"pub news six @6",
		"pub news old @3",
		"pub news none @0",
		"pub news seven @7",
		"pub news eight @8",
		"subscribed recovering recovered",
	}));

	// After Disconnect and Connect nothing is recovered.
	Client->Disconnect();
	Socket().FinishClose();
	ConnectFully();
	Tick();
	// Disconnect forgets the positions but not the subscriptions: both are sent again, without
	// recover.
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 8 subscribe { channel: \"news\" }", "id: 9 subscribe { channel: \"plain\" }" }));
}

TEST_F(FCentrifugeClientTest, PublicationsReachOnlySubscribedSubscriptions)
{
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> News = Client->NewSubscription(TEXT("news"));
	FSubLog Log;
	Log.Bind(*News);
	// The subscribe is still unanswered, so this publication is dropped.
	Reply("push { channel: \"news\" pub { data: \"early\" offset: 4 } }");
	Reply("push { channel: \"other\" pub { data: \"stray\" offset: 1 } }");
	Reply(Sub(2, "recoverable: true epoch: \"e\" offset: 2"));
	// The channel is matched without regard to case, and the publication keeps the spelling of the
	// push.
	Reply("push { channel: \"NEWS\" pub { data: \"late\" offset: 3 } }");
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "subscribed", "pub NEWS late @3" }));

	// A handler may unsubscribe; later publications are then dropped.
	News->OnPublication.AddLambda([&News](const FZizevaCentrifugePublication&) { News->Unsubscribe(); });
	// Both frames arrive in one message. The first one's handler unsubscribes, so the second must
	// be dropped although it has already been received.
	TArray<uint8> Two = ReplyFrame("push { channel: \"news\" pub { data: \"a\" offset: 5 } }");
	Two.Append(ReplyFrame("push { channel: \"news\" pub { data: \"b\" offset: 6 } }"));
	Socket().ServerMessage(Two);
	// The handler added last runs first, as the engine's multicast delegates do.
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "subscribed", "pub NEWS late @3", "unsubscribed user", "pub news a @5" }));

	// A channel pushed to before it had a subscription is delivered once it has one, between pushes to others.
	const TSharedRef<FCentrifugeSubscription> Other = Client->NewSubscription(TEXT("other"));
	FSubLog OtherLog;
	OtherLog.Bind(*Other);
	// Id 3 was the unsubscribe sent by the handler above, so this subscribe has id 4.
	Reply(Sub(4, ""));
	Reply("push { channel: \"other\" pub { data: \"one\" offset: 2 } }");
	Reply("push { channel: \"news\" pub { data: \"c\" offset: 7 } }");
	Reply("push { channel: \"other\" pub { data: \"two\" offset: 3 } }");
	EXPECT_EQ(OtherLog.Events, std::vector<std::string>({ "subscribed", "pub other one @2", "pub other two @3" }));
	// "c" went to the unsubscribed channel and added nothing to the four entries above.
	EXPECT_EQ(Log.Events.size(), 4u);
}

TEST_F(FCentrifugeClientTest, UnsubscribeWhileTheSubscribeIsInFlightIgnoresItsReply)
{
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> News = Client->NewSubscription(TEXT("news"));
	FSubLog Log;
	Log.Bind(*News);
	News->Unsubscribe();
	// Raised inside Unsubscribe, without waiting for the server.
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "unsubscribed user" }));
	EXPECT_EQ(Client->GetInFlightSubCount(), 0);
	Tick();
	// The subscribe was already queued and still goes out first, so the server sees the two
	// commands in the order that leaves it unsubscribed.
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 2 subscribe { channel: \"news\" }", "id: 3 unsubscribe { channel: \"news\" }" }));
	// A late success must not bring the subscription back to Subscribed or raise an event.
	Reply(Sub(2, "recoverable: true epoch: \"e\""));
	EXPECT_EQ(News->GetState(), ECentrifugeSubState::Unsubscribed);
	EXPECT_EQ(Log.Events.size(), 1u);

	// Unsubscribing an unsubscribed channel sends nothing and raises nothing.
	News->Unsubscribe();
	Client->RequestUnsubscribe(TEXT("news"));
	Tick();
	EXPECT_TRUE(TakeSentTexts().empty());
	EXPECT_EQ(Log.Events.size(), 1u);

	// Subscribing again: a new command without recovery, the same object.
	EXPECT_EQ(&Client->NewSubscription(TEXT("news")).Get(), &News.Get());
	Tick();
	// No recover although the ignored reply had named an epoch: that reply left no position
	// behind.
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 4 subscribe { channel: \"news\" }" }));
}

TEST_F(FCentrifugeClientTest, UnsubscribePushesResubscribeFromCode2500)
{
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> News = Client->NewSubscription(TEXT("news"));
	FSubLog Log;
	Log.Bind(*News);
	Reply(Sub(2, "recoverable: true epoch: \"e\" offset: 4"));
	Tick();
	// Takes the first subscribe out of the list, so the checks below see only what the pushes
	// cause.
	TakeSent();

	Reply("push { channel: \"news\" unsubscribe { code: 2500 reason: \"resubscribe\" } }");
	Tick();
	// 2500 is the lowest code that resubscribes, and the position from the reply is kept for
	// recovery.
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 3 subscribe { channel: \"news\" recover: true epoch: \"e\" offset: 4 }" }));
	Reply(Sub(3, "recoverable: true epoch: \"e\" offset: 4 was_recovering: true recovered: true"));

	// One below the limit: the subscription ends and no command follows.
	Reply("push { channel: \"news\" unsubscribe { code: 2499 reason: \"server\" } }");
	Tick();
	EXPECT_TRUE(TakeSentTexts().empty());
	EXPECT_EQ(News->GetState(), ECentrifugeSubState::Unsubscribed);
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "subscribed", "unsubscribed resubscribe", "subscribed recovering recovered", "unsubscribed server" }));

	// Still wanted: the next connect reply subscribes it again.
	Socket().ServerClose(1006, TEXT(""), false);
	Tick(0.8f);
	ConnectFully();
	Tick();
	// The position outlasts both the unsubscribe push and the drop, so recovery still starts at
	// offset 4. Id 4 was the connect.
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 5 subscribe { channel: \"news\" recover: true epoch: \"e\" offset: 4 }" }));
}

TEST_F(FCentrifugeClientTest, JoinAndLeavePushesNeedACompleteClientInfo)
{
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> Room = Client->NewSubscription(TEXT("room"));
	FSubLog Log;
	Log.Bind(*Room);
	Reply("push { channel: \"room\" join { info { user: \"u1\" client: \"c1\" conn_info: \"\\001\\002\" } } }");
	Reply("push { channel: \"room\" leave { info { user: \"u2\" client: \"c2\" } } }");
	// A join without an info is dropped rather than reported with empty names.
	Reply("push { channel: \"room\" join { } }");
	Reply("push { channel: \"nobody\" join { info { user: \"u3\" } } }");
	// An info whose field 2 runs past its end.
	TArray<uint8> Broken = Encode("Reply", "push { channel: \"room\" }");
	Broken.Append({ 0x2A, 0x06, 0x0A, 0x04, 0x0A, 0x00, 0x12, 0x09 });
	Socket().ServerMessage(Frame(Broken));
	// The subscribe was never answered, so joins and leaves are delivered while the state is still
	// Subscribing, unlike publications.
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "join u1/c1", "leave u2/c2" })) << "whatever the subscription's state";
}

TEST_F(FCentrifugeClientTest, TemporarySubscribeErrorsAreRetriedWithGrowingBackoff)
{
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> News = Client->NewSubscription(TEXT("news"));
	FSubLog Log;
	Log.Bind(*News);
	// The base doubles with each failure up to 20 seconds: 16 is followed by 20, not 32. The last
	// entry checks that it stays there.
	const double Bases[] = { 0.5, 1, 2, 4, 8, 16, 20, 20 };
	uint32 Id = 2;
	for (const double Base : Bases)
	{
		SCOPED_TRACE(Base);
		Tick();
		const std::vector<FSentCommand> Sent = TakeSent();
		ASSERT_EQ(Sent.size(), 1u);
		EXPECT_EQ(Sent[0].Id, Id);
		// Leaves only what the next reply raises, so each round compares exactly one error.
		Events.clear();
		Reply("id: " + std::to_string(Id) + " error { code: 100 message: \"busy\" temporary: true }");
		EXPECT_EQ(Events, std::vector<std::string>({ "error subscribe_temporary: error 100: busy" }));
		// The state stays Subscribing during the wait although no command is in flight.
		EXPECT_EQ(News->GetState(), ECentrifugeSubState::Subscribing);
		EXPECT_EQ(Client->GetInFlightSubCount(), 0);
		// For base 0.5 this is 0.24 seconds, just short of the earliest retry at 0.25.
		Tick((float)(Base * 0.5 - 0.01));
		EXPECT_EQ(Client->GetInFlightSubCount(), 0) << "no retry before half the base";
		// Together with the step before, this makes 1.5 * base + 0.01: for base 0.5 that is 0.24 +
		// 0.52 = 0.76 seconds, just past the latest retry at 0.75.
		Tick((float)(Base + 0.02));
		EXPECT_EQ(Client->GetInFlightSubCount(), 1) << "the retry within one and a half times the base";
		// Each retry is a new command with the next id, so after eight failures the successful one
		// has id 10.
		++Id;
	}
	Tick();
	ASSERT_EQ(TakeSent().size(), 1u);
	Reply(Sub(Id, ""));
	EXPECT_EQ(News->GetState(), ECentrifugeSubState::Subscribed);

	// After a success the next temporary error waits the shortest time again; Unsubscribe cancels the retry.
	Reply("push { channel: \"news\" unsubscribe { code: 2500 } }");
	Tick();
	const std::vector<FSentCommand> Again = TakeSent();
	ASSERT_EQ(Again.size(), 1u);
	Reply("id: " + std::to_string(Again[0].Id) + " error { code: 100 message: \"busy\" temporary: true }");
	News->Unsubscribe();
	// The shortest retry would come within 0.75 seconds, so one that had not been cancelled would
	// have been sent by now.
	Tick(1.0f);
	Tick();
	const std::vector<FSentCommand> AfterCancel = TakeSent();
	ASSERT_EQ(AfterCancel.size(), 1u);
	// The server is told even though the last subscribe had failed.
	EXPECT_EQ(AfterCancel[0].Method, "unsubscribe");
	EXPECT_EQ(News->GetState(), ECentrifugeSubState::Unsubscribed);
	EXPECT_TRUE(Log.Events.back() == "unsubscribed user");
}

TEST_F(FCentrifugeClientTest, AFinalSubscribeErrorEndsTheSubscription)
{
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> Secret = Client->NewSubscription(TEXT("$secret"));
	FSubLog Log;
	Log.Bind(*Secret);
	Events.clear();
	// Without the temporary flag the error is final: no retry, and the error goes to the client's
	// handlers as well as to the subscription's.
	Reply("id: 2 error { code: 103 message: \"permission denied\" }");
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "unsubscribed error 103: permission denied" }));
	EXPECT_EQ(Events, std::vector<std::string>({ "error server_error: id=2 code=103 msg=permission denied" }));
	EXPECT_EQ(Secret->GetState(), ECentrifugeSubState::Unsubscribed);
}

TEST_F(FCentrifugeClientTest, SubscriptionTokensComeFromTheSupplierAndAreRefreshedAtTheirTtl)
{
	ConnectFully();
	int32 Asked = 0;
	const TSharedRef<FCentrifugeSubscription> Secret = Client->NewSubscription(TEXT("$secret"), [&Asked](TFunction<void(const FString&)> Done)
	{
		// The number shows which call a token came from, so the commands below prove that the
		// supplier is asked anew each time.
		Done(FString::Printf(TEXT("sub%d"), ++Asked));
	});
	Tick();
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 2 subscribe { channel: \"$secret\" token: \"sub1\" }" }));
	Reply(Sub(2, "expires: true ttl: 10"));
	Tick(9.9f);
	EXPECT_TRUE(TakeSent().empty());
	// 9.9 + 0.2 passes the ttl of 10 seconds. This tick reaches the refresh and the next one sends
	// it.
	Tick(0.2f);
	Tick();
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 3 sub_refresh { channel: \"$secret\" token: \"sub2\" }" }));
	// The ttl of this reply replaces the first one, so the next refresh is due after 20 seconds,
	// not 10.
	Reply("id: 3 sub_refresh { expires: true ttl: 20 }");
	Tick(20.1f);
	Tick();
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 4 sub_refresh { channel: \"$secret\" token: \"sub3\" }" }));

	// A rejected refresh ends the subscription but keeps it wanted: the next connect subscribes it again.
	FSubLog Log;
	Log.Bind(*Secret);
	Events.clear();
	Reply("id: 4 error { code: 109 message: \"token expired\" }");
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "unsubscribed sub refresh rejected: error 109: token expired" }));
	// A rejected refresh concerns this one subscription and raises no error on the client.
	EXPECT_TRUE(Events.empty());
	Socket().ServerClose(1006, TEXT(""), false);
	Tick(0.8f);
	ConnectFully();
	Tick();
	const std::vector<FSentCommand> Resubscribe = TakeSent();
	ASSERT_EQ(Resubscribe.size(), 1u);
	EXPECT_EQ(Resubscribe[0].Method, "subscribe");

	// A channel that expires but has no token source is never refreshed.
	const TSharedRef<FCentrifugeSubscription> Open = Client->NewSubscription(TEXT("open"));
	Tick();
	const std::vector<FSentCommand> OpenSub = TakeSent();
	ASSERT_EQ(OpenSub.size(), 1u);
	Reply(Sub(OpenSub[0].Id, "expires: true ttl: 10"));
	// Ten times the ttl passes and nothing is sent.
	Tick(100.0f);
	Tick();
	EXPECT_TRUE(TakeSent().empty());
}

TEST_F(FCentrifugeClientTest, ASubscribeWaitingForItsTokenCountsAsInFlight)
{
	ConnectFully();
	// The supplier only stores its callback, so the test decides when each token arrives.
	TArray<TFunction<void(const FString&)>> Waiting;
	const TSharedRef<FCentrifugeSubscription> Secret = Client->NewSubscription(TEXT("$secret"), [&Waiting](TFunction<void(const FString&)> Done) { Waiting.Add(MoveTemp(Done)); });
	EXPECT_EQ(Secret->GetState(), ECentrifugeSubState::Subscribing);
	EXPECT_EQ(Client->GetInFlightSubCount(), 1);
	Tick();
	EXPECT_TRUE(TakeSent().empty());
	ASSERT_EQ(Waiting.Num(), 1);

	// The connection drops before the token comes: the late token is dropped.
	Socket().ServerClose(1006, TEXT(""), false);
	Tick(0.8f);
	EXPECT_EQ(Client->GetInFlightSubCount(), 0);
	// Answers the request of the connection that was lost. It must not lead to a subscribe on the
	// next one.
	Waiting[0](TEXT("late"));
	ConnectFully();
	// The new connection asks the supplier again instead of waiting for the first answer.
	ASSERT_EQ(Waiting.Num(), 2);
	Waiting[1](TEXT("fresh"));
	Tick();
	// A single command with the fresh token: "late" was not kept for later.
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 4 subscribe { channel: \"$secret\" token: \"fresh\" }" }));
}

TEST_F(FCentrifugeClientTest, SubscriptionsWithoutTheirClientEndLocally)
{
	TSharedRef<FCentrifugeSubscription> Orphan = Client->NewSubscription(TEXT("news"));
	ConnectFully();
	FSubLog Log;
	Log.Bind(*Orphan);
	// Drops the fixture's reference to the client while the test still holds the subscription.
	Client.Reset();
	FString Failure;
	Orphan->Publish(Bytes("x"), [&Failure](bool, FString Error) { Failure = Error; });
	// The callback has run before Publish returns, so a caller is never left waiting for an
	// answer.
	EXPECT_EQ(Utf8(Failure), "client gone");
	Orphan->Subscribe();
	Orphan->Unsubscribe();
	// One event in all: neither the end of the client nor Subscribe raised one, and Unsubscribe
	// still reports although there is no client to send a command.
	EXPECT_EQ(Log.Events, std::vector<std::string>({ "unsubscribed user" }));
	EXPECT_EQ(Orphan->GetState(), ECentrifugeSubState::Unsubscribed);
}
