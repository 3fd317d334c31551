// Channel requests: publish with the offline buffer, history, presence and presence statistics, and how
// they end when the connection goes away.
#include "CentrifugeClientFixture.h"

using namespace CentrifugeTest;

TEST_F(FCentrifugeClientTest, PublishingWhileOfflineFailsOrWaitsInTheBuffer)
{
	std::vector<std::string> Done;
	// Builds a callback that records its number and outcome, such as "3 ok" or "0 not connected".
	// Done is captured by reference, so each callback has to run while this test's vector still
	// exists.
	auto Note = [&Done](int32 Index) { return [&Done, Index](bool bOk, FString Error) { Done.push_back(std::to_string(Index) + (bOk ? " ok" : " " + Utf8(Error))); }; };

	// Without a connection a plain publish fails inside the call and leaves nothing in the buffer.
	Client->Publish(TEXT("a"), Bytes("x"), Note(0));
	EXPECT_EQ(Done, std::vector<std::string>({ "0 not connected" }));
	EXPECT_EQ(Client->GetOfflineBufferNum(), 0);

	Done.clear();
	for (int32 Index = 1; Index <= 130; ++Index)
	{
		Client->PublishBuffered(TEXT("a"), Bytes(std::to_string(Index)), true, Note(Index));
	}
	// The buffer holds 128, so the 129th and 130th publish each push out the oldest entry, numbers
	// 1 and 2. Their callbacks run at once.
	EXPECT_EQ(Done, std::vector<std::string>({ "1 offline buffer overflow (dropped)", "2 offline buffer overflow (dropped)" }));
	EXPECT_EQ(Client->GetOfflineBufferNum(), 128);

	// Sent after the connect reply, behind the subscribes, in order.
	Client->NewSubscription(TEXT("a"));
	ConnectFully();
	// The connect reply moves the buffer into the outgoing commands; the Tick below sends them.
	EXPECT_EQ(Client->GetOfflineBufferNum(), 0);
	Tick();
	const std::vector<FSentCommand> Sent = TakeSent();
	// One subscribe and the 128 publishes that were kept.
	ASSERT_EQ(Sent.size(), 129u);
	EXPECT_EQ(Sent[0].Method, "subscribe");
	// The connect took id 1 and the subscribe id 2, so the publishes start at 3. Id and data agree
	// only because entries 1 and 2 were dropped.
	EXPECT_EQ(Sent[1].Text, "id: 3 publish { channel: \"a\" data: \"3\" }");
	EXPECT_EQ(Sent[128].Text, "id: 130 publish { channel: \"a\" data: \"130\" }");
	Reply("id: 3 publish {}");
	EXPECT_EQ(Done.back(), "3 ok");
	// Fails the publishes that are still unanswered, 4 to 130, while Done exists to record them.
	Client.Reset();
	EXPECT_EQ(Done.back(), "130 client destroyed");
}

TEST_F(FCentrifugeClientTest, TheOfflineBufferSurvivesADropButNotADisconnect)
{
	std::vector<std::string> Done;
	// Makes the plain Publish use the buffer too; by default it fails without a connection, as the
	// test above shows.
	Client->bPublishBufferedByDefault = true;
	ConnectFully();
	Socket().ServerClose(1006, TEXT(""), false);
	Client->Publish(TEXT("a"), Bytes("kept"), [&Done](bool bOk, FString Error) { Done.push_back(bOk ? "kept ok" : "kept " + Utf8(Error)); });
	// Long enough for the reconnect to start. The entry stays in the buffer, because it leaves
	// only after a connect reply.
	Tick(0.8f);
	EXPECT_EQ(Client->GetOfflineBufferNum(), 1);
	ConnectFully();
	Tick();
	const std::vector<FSentCommand> Sent = TakeSent();
	ASSERT_EQ(Sent.size(), 1u);
	Reply("id: " + std::to_string(Sent[0].Id) + " publish {}");
	EXPECT_EQ(Done, std::vector<std::string>({ "kept ok" }));

	Socket().ServerClose(1006, TEXT(""), false);
	Client->Publish(TEXT("a"), Bytes("lost"), [&Done](bool bOk, FString Error) { Done.push_back("lost " + Utf8(Error)); });
	// A drop keeps the buffer for the next connection, while Disconnect fails its entries at once.
	Client->Disconnect();
	EXPECT_EQ(Done.back(), "lost disconnected");
	EXPECT_EQ(Client->GetOfflineBufferNum(), 0);

	// A capacity of 0 drops what is held and refuses the new one.
	TearDown();
	// Running the fixture's two steps by hand gives a new client, so the flag set above no longer
	// applies.
	SetUp();
	Done.clear();
	Client->PublishBuffered(TEXT("a"), Bytes("1"), true, [&Done](bool, FString Error) { Done.push_back("1 " + Utf8(Error)); });
	// Lowered while one entry is held. The next publish first drops that entry and then fails
	// itself, and the order in Done shows it.
	Client->OfflineBufferCapacity = 0;
	Client->PublishBuffered(TEXT("a"), Bytes("2"), true, [&Done](bool, FString Error) { Done.push_back("2 " + Utf8(Error)); });
	EXPECT_EQ(Done, std::vector<std::string>({ "1 offline buffer overflow (dropped)", "2 not connected" }));
	EXPECT_EQ(Client->GetOfflineBufferNum(), 0);
}

TEST_F(FCentrifugeClientTest, TheUnauthorizedStateFailsBufferedPublishesAndRefusesNewOnes)
{
	// Writes into the same list as the client's own events, so the order between the two can be
	// checked.
	Client->PublishBuffered(TEXT("a"), Bytes("1"), true, [this](bool, FString Error) { Events.push_back("publish " + Utf8(Error)); });
	const uint32 Id = ConnectAndOpen();
	Reply("id: " + std::to_string(Id) + " error { code: 109 message: \"token expired\" }");
	// The buffered publish fails before the client reports its error, so a handler of that error
	// finds the buffer already emptied.
	EXPECT_EQ(Events.front(), "publish unauthorized");
	Client->PublishBuffered(TEXT("a"), Bytes("2"), true, [this](bool, FString Error) { Events.push_back("again " + Utf8(Error)); });
	// Even a publish that allows buffering is refused in this state, since nothing would send it.
	EXPECT_EQ(Events.back(), "again not connected");
}

TEST_F(FCentrifugeClientTest, AnswersAreDecodedIntoTheCallbacks)
{
	ConnectFully();
	std::string History;
	Client->History(TEXT("news"), 2, [&History](bool bOk, const TArray<FZizevaCentrifugePublication>& Pubs, FString Epoch, int64 Offset, FString Error)
	{
		History = (bOk ? "ok " : "failed ") + Utf8(Epoch) + " " + std::to_string(Offset);
		for (const FZizevaCentrifugePublication& Pub : Pubs)
		{
			History += " [" + Utf8(Pub.Channel) + "|" + std::string((const char*)Pub.Data.GetData(), Pub.Data.Num()) + "@" + std::to_string(Pub.Offset) + "]";
		}
	});
	TMap<FString, FZizevaCentrifugeClientInfo> Presence;
	Client->Presence(TEXT("news"), [&Presence](bool bOk, const TMap<FString, FZizevaCentrifugeClientInfo>& Clients, FString) { Presence = Clients; });
	Tick();
	Reply("id: 2 history { epoch: \"ep\" offset: 18446744073709551615 publications { data: \"a\" offset: 9223372036854775808 } publications { data: \"b\" } }");
	// Offsets are unsigned 64-bit numbers on the wire and int64 in the callback: 2^64 - 1 comes
	// out as -1 and 2^63 as the lowest int64. A missing offset is 0. The channel is empty because
	// the reply names none.
	EXPECT_EQ(History, "ok ep -1 [|a@-9223372036854775808] [|b@0]");

	Reply("id: 3 presence { presence { key: \"c1\" value { user: \"u1\" client: \"c1\" conn_info: \"\\000\\377\" chan_info: \"x\" } }"
		" presence { key: \"C1\" value { user: \"u2\" client: \"C1\" } } presence { key: \"c3\" value { user: \"u3\" client: \"c3\" } } }");
	ASSERT_EQ(Presence.Num(), 2) << "keys compare without regard to case; the later entry wins";
	const FZizevaCentrifugeClientInfo* First = Presence.Find(TEXT("c1"));
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->User, TEXT("u2"));
	EXPECT_EQ(Presence.Find(TEXT("c3"))->User, TEXT("u3"));

	// conn_info and chan_info keep their bytes; unknown fields inside ClientInfo are skipped.
	Presence.Reset();
	Client->Presence(TEXT("news"), [&Presence](bool bOk, const TMap<FString, FZizevaCentrifugeClientInfo>& Clients, FString) { Presence = Clients; });
	Tick();
	// This reply is put together by hand, so that it can hold a field the message does not define.
	TArray<uint8> Info = Encode("ClientInfo", "user: \"u1\" client: \"c1\" conn_info: \"\\000\\377\" chan_info: \"x\"");
	Info.Append({ 0x28, 0x07 }); // field 5, varint
	FString Unused;
	TArray<uint8> Entry;
	// Lengths are written as one byte here, which is a valid varint only below 128. Longer test
	// values would need a second length byte.
	Entry.Append({ 0x0A, 0x02, 'c', '1', 0x12, (uint8)Info.Num() });
	Entry.Append(Info);
	TArray<uint8> Result;
	Result.Append({ 0x0A, (uint8)Entry.Num() });
	Result.Append(Entry);
	// The id has to be that of the request sent just above, otherwise the reply would find no
	// callback.
	TArray<uint8> ReplyBytes = Encode("Reply", "id: 4");
	ReplyBytes.Append({ 0x4A, (uint8)Result.Num() });
	ReplyBytes.Append(Result);
	Socket().ServerMessage(Frame(ReplyBytes));
	ASSERT_EQ(Presence.Num(), 1);
	const FZizevaCentrifugeClientInfo& Only = Presence.FindChecked(TEXT("c1"));
	EXPECT_EQ(Only.User, TEXT("u1"));
	EXPECT_EQ(Only.Client, TEXT("c1"));
	// A zero byte and 0xFF come through unchanged, so the field is never treated as text.
	EXPECT_EQ(Hex(Only.ConnInfo), "00 FF");
	EXPECT_EQ(Hex(Only.ChanInfo), "78");
}

TEST_F(FCentrifugeClientTest, WaitingRequestsFailWhenTheReconnectStarts)
{
	ConnectFully();
	std::vector<std::string> Done;
	Client->Publish(TEXT("a"), Bytes("x"), [&Done](bool, FString Error) { Done.push_back("waiting " + Utf8(Error)); });
	Client->PresenceStats(TEXT("a"), [&Done](bool, int32, int32, FString Error) { Done.push_back("stats " + Utf8(Error)); });
	// Sends both requests, so they are waiting for replies when the connection closes.
	Tick();
	Socket().ServerClose(1006, TEXT(""), false);
	EXPECT_TRUE(Done.empty()) << "they survive the close";
	Client->History(TEXT("a"), 1, [&Done](bool, const TArray<FZizevaCentrifugePublication>&, FString, int64, FString Error) { Done.push_back("during " + Utf8(Error)); });
	Client->Publish(TEXT("a"), Bytes("y"), [&Done](bool, FString Error) { Done.push_back("publish during " + Utf8(Error)); });
	// Requests made during the gap fail at once instead of joining those that wait.
	EXPECT_EQ(Done, std::vector<std::string>({ "during not connected", "publish during not connected" }));
	Tick(0.8f);
	// The start of the reconnect fails the old requests, in the order in which they were made.
	EXPECT_EQ(Done, std::vector<std::string>({ "during not connected", "publish during not connected", "waiting disconnected", "stats disconnected" }));
}
