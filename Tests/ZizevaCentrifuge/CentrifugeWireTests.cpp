// The client's wire: command bytes as libprotobuf reads them, one message per tick, the frame parser and
// its limits, reply dispatch and error routing.
#include "CentrifugeClientFixture.h"
#include "StandIn/StandInLog.h"
#include "ZizevaProtoWire.h"

using namespace CentrifugeTest;

namespace
{
	/** The start of a message that is Size bytes long, of which only Head arrived. */
	struct FCutMessage
	{
		// Always a prefix of the message; it can be empty, as when only a frame's length has
		// arrived.
		TArray<uint8> Head;
		// The length the whole message claims, not the bytes in Head. Enclosing messages and the
		// frame's length are computed from it, so a test can announce 64 MiB while holding a few
		// bytes.
		uint64 Size = 0;
	};

	/** A message of whole fields (Before), then the length-delimited field Number holding Inner, cut off. */
	FCutMessage CutMessage(const TArray<uint8>& Before, uint32 Number, const FCutMessage& Inner)
	{
		// Wraps from the inside out: each call adds one enclosing level, and the result can be the
		// Inner of the next call. The length written is Inner.Size, so the reader sees a field
		// that runs past the bytes it has.
		FCutMessage Out;
		Out.Head = Before;
		WriteVarintTo(Out.Head, (uint64)(Number << 3 | 2));
		WriteVarintTo(Out.Head, Inner.Size);
		// Must come before Inner.Head is appended: here Head holds just Before, the tag and the
		// length, and Inner.Size already counts the bytes of Inner.Head.
		Out.Size = (uint64)Out.Head.Num() + Inner.Size;
		Out.Head.Append(Inner.Head);
		return Out;
	}

	/** The first 16 bytes of a publication of 64 MiB. */
	FCutMessage LargePublication()
	{
		// The field's tag takes one byte and its length four, so the message claims 67,108,869
		// bytes and is over the limit even before anything is wrapped around it. 21 bytes of it
		// are present.
		FCutMessage Data;
		Data.Head.Init('x', 16);
		Data.Size = 64ull * 1024 * 1024;
		return CutMessage(TArray<uint8>(), 4, Data);
	}

	/** A frame of exactly Total bytes after its length: a Reply carrying a publication push on Channel. */
	TArray<uint8> PublicationPushOfFrameSize(const std::string& Channel, uint64 Total)
	{
		// Seven bits of the value go into each byte: 127 takes one byte, 128 takes two.
		auto VarintSize = [](uint64 Value) { int Size = 1; while (Value >= 0x80) { Value >>= 7; ++Size; } return (uint64)Size; };
		// Reply{push(4){channel(2), pub(4){data(4)}}}: find the data size that makes the reply Total bytes.
		for (uint64 Data = Total; Data > 0; --Data)
		{
			// Sizes are built from the innermost message outwards, because each length prefix
			// depends on the size of what it encloses. For channel "big" and a Total of 67,108,864
			// the three levels cost 20 bytes, so the search stops at Data = 67,108,844 after 21
			// tries.
			const uint64 Pub = 1 + VarintSize(Data) + Data;
			// The 2 is the channel's tag and a length of one byte, which holds for names of up to
			// 127 bytes.
			const uint64 Push = 2 + Channel.size() + 1 + VarintSize(Pub) + Pub;
			const uint64 Reply = 1 + VarintSize(Push) + Push;
			if (Reply == Total)
			{
				TArray<uint8> Body;
				// Sized once up front, so that a body of 64 MiB is not moved repeatedly while it
				// grows.
				Body.Reserve((int32)Total);
				// A do-while, so that zero still writes its one byte. The high bit is set as long
				// as more bits follow.
				auto Varint = [&Body](uint64 Value) { do { uint8 B = Value & 0x7F; Value >>= 7; Body.Add(B | (Value ? 0x80 : 0)); } while (Value); };
				// From here the bytes go outermost first, in the order the sizes above were
				// summed. A tag is the field number times eight plus wire type 2: 0x22 is field 4
				// and 0x12 is field 2.
				Body.Add(0x22);
				Varint(Push);
				Body.Add(0x12);
				Varint(Channel.size());
				Body.Append((const uint8*)Channel.data(), (int32)Channel.size());
				Body.Add(0x22);
				Varint(Pub);
				Body.Add(0x22);
				Varint(Data);
				Body.AddZeroed((int32)Data);
				return Frame(Body);
			}
		}
		// Some totals cannot be met: where a length prefix grows by a byte, the reply size jumps
		// by two. The empty array then shows up in the caller's check of the size.
		return {};
	}
}

TEST_F(FCentrifugeClientTest, TheConnectCommandIsTheDocumentedBytesAndPutsTheTokenFirst)
{
	ConnectAndOpen();
	ASSERT_EQ(Socket().Sent.Num(), 1);
	// The first byte is the frame's length: 0x12 announces the 18 bytes after it.
	EXPECT_EQ(Hex(Socket().Sent[0]), "12 08 01 22 0E 22 07 75 65 2D 74 65 73 74 2A 03 30 2E 31");
	EXPECT_TRUE(Socket().bAllBinary);
	EXPECT_EQ(Socket().Protocols, TArray<FString>({ TEXT("centrifuge-protobuf") }));
	EXPECT_EQ(Socket().Url, TEXT("ws://peer.test/connection/websocket"));

	// Runs the fixture's own steps by hand to get a fresh client and socket within one test. The
	// fixture's final TearDown then ends the second client.
	TearDown();
	SetUp();
	// Set before connecting, and it answers at once, so the token is there when the connect
	// command is built.
	Client->SetTokenSupplier([](TFunction<void(const FString&)> Done) { Done(TEXT("tok")); });
	ConnectAndOpen();
	ASSERT_EQ(Socket().Sent.Num(), 1);
	// Five bytes longer than without a token (0x17 is 23): a tag, a length and the three letters,
	// placed ahead of the fields that were there before.
	EXPECT_EQ(Hex(Socket().Sent[0]), "17 08 01 22 13 0A 03 74 6F 6B 22 07 75 65 2D 74 65 73 74 2A 03 30 2E 31");
}

TEST_F(FCentrifugeClientTest, CommandsCarryExactlyTheFieldsTheServerNeeds)
{
	// The connect command has used id 1, so the commands below count from 2.
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> Sub = Client->NewSubscription(TEXT("news"));
	Client->Publish(TEXT("news"), Bytes("hi"), nullptr);
	Client->Publish(TEXT("news"), TArray<uint8>(), nullptr);
	// A limit of 0 is left out of the command, while 10 and -1 are written; the expected texts for
	// ids 5 to 7 show the difference.
	Client->History(TEXT("news"), 0, nullptr);
	Client->History(TEXT("news"), 10, nullptr);
	Client->History(TEXT("news"), -1, nullptr);
	Client->Presence(TEXT("news"), nullptr);
	Client->PresenceStats(TEXT("news"), nullptr);
	Tick();
	const std::vector<std::string> Expected = {
		"id: 2 subscribe { channel: \"news\" }",
		"id: 3 publish { channel: \"news\" data: \"hi\" }",
		"id: 4 publish { channel: \"news\" }",
		"id: 5 history { channel: \"news\" }",
		"id: 6 history { channel: \"news\" limit: 10 }",
		"id: 7 history { channel: \"news\" limit: -1 }",
		"id: 8 presence { channel: \"news\" }",
		"id: 9 presence_stats { channel: \"news\" }",
	};
	EXPECT_EQ(TakeSentTexts(), Expected);

	// Byte level: an empty publish still carries data (field 2, length 0); a negative limit takes ten bytes.
	const TArray<uint8>& Message = Socket().Sent.Last();
	const std::string All = Hex(Message);
	// The text form of command 4 shows no data at all, so only the bytes can tell an empty data
	// field from a missing one.
	EXPECT_NE(All.find("08 04 3A 08 0A 04 6E 65 77 73 12 00"), std::string::npos) << All;
	// A negative number is sign-extended to 64 bits before it is written. Nine bytes carry 63 of
	// them and the tenth carries the last one, hence the final 01.
	EXPECT_NE(All.find("38 FF FF FF FF FF FF FF FF FF 01"), std::string::npos) << All;

	// Confirms the subscription before it is given up, so that the unsubscribe goes out as a
	// command of its own, with the next free id.
	Reply("id: 2 subscribe { recoverable: true epoch: \"e1\" offset: 5 }");
	Client->RequestUnsubscribe(TEXT("news"));
	Tick();
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 10 unsubscribe { channel: \"news\" }" }));
}

TEST_F(FCentrifugeClientTest, EverythingQueuedInOneTickLeavesAsOneMessageOnceTheSocketIsOpen)
{
	ConnectFully();
	// Connecting has already sent something, so the test counts messages from here.
	const int32 Before = Socket().Sent.Num();
	Client->Publish(TEXT("a"), Bytes("1"), nullptr);
	Client->Publish(TEXT("b"), Bytes("2"), nullptr);
	Client->Presence(TEXT("c"), nullptr);
	// Counts commands, not messages or bytes: the three are still queued because nothing has
	// ticked yet.
	EXPECT_EQ(Client->GetPendingTxCommandCount(), 3);
	Tick();
	ASSERT_EQ(Socket().Sent.Num(), Before + 1);
	EXPECT_EQ(DecodeCommands(Socket().Sent.Last()).size(), 3u);
	EXPECT_EQ(Client->GetPendingTxCommandCount(), 0);

	// While the socket says it is not open, frames stay queued and nothing is sent.
	Socket().bOpen = false;
	Client->Publish(TEXT("a"), Bytes("3"), nullptr);
	Tick();
	EXPECT_EQ(Socket().Sent.Num(), Before + 1);
	EXPECT_EQ(Client->GetPendingTxCommandCount(), 1);
	Socket().bOpen = true;
	Client->Publish(TEXT("a"), Bytes("4"), nullptr);
	// Sends without waiting for a tick. The frame held back while the socket was closed leaves
	// together with the new one, so the message holds two commands.
	Client->FlushNow();
	ASSERT_EQ(Socket().Sent.Num(), Before + 2);
	EXPECT_EQ(DecodeCommands(Socket().Sent.Last()).size(), 2u);
}

TEST_F(FCentrifugeClientTest, RepliesAreDispatchedInOrderWhateverTheMessageBoundaries)
{
	ConnectFully();
	std::vector<std::string> Done;
	// Makes a callback that records its name and outcome. The names carry the command ids (p2 is
	// command 2), so the order in Done can be read against the ids in the replies. Done is
	// captured by reference and must outlive the client's use of the callbacks.
	auto Note = [&Done](const char* Name) { return [&Done, Name](bool bOk, FString Error) { Done.push_back(std::string(Name) + (bOk ? " ok" : " failed")); }; };
	Client->Publish(TEXT("a"), Bytes("1"), Note("p2"));
	Client->Publish(TEXT("a"), Bytes("2"), Note("p3"));
	Client->Publish(TEXT("a"), Bytes("3"), Note("p4"));
	Client->Publish(TEXT("a"), Bytes("4"), Note("p5"));
	Client->Publish(TEXT("a"), Bytes("5"), Note("p6"));
	Client->Publish(TEXT("a"), Bytes("6"), Note("p7"));
	Tick();

	// Two replies in one message, in the order of the message.
	TArray<uint8> Both = ReplyFrame("id: 3 publish {}");
	Both.Append(ReplyFrame("id: 2 publish {}"));
	Socket().ServerMessage(Both);
	// The later command is answered first and its own callback runs first: replies are matched by
	// id, not by the order of sending.
	EXPECT_EQ(Done, std::vector<std::string>({ "p3 ok", "p2 ok" }));

	// A frame split across two messages is dispatched with the second.
	const TArray<uint8> Split = ReplyFrame("id: 4 publish {}");
	// Two bytes hold the frame's length and the first byte of its body, so the cut falls inside
	// the body and the parser has to keep both for the next message.
	Socket().ServerMessage(TArray<uint8>(Split.GetData(), 2));
	EXPECT_EQ(Done.size(), 2u);
	Socket().ServerMessage(TArray<uint8>(Split.GetData() + 2, Split.Num() - 2));
	EXPECT_EQ(Done.size(), 3u);

	// A message arriving in pieces is parsed only after the last piece, even when earlier pieces hold whole frames.
	TArray<uint8> Pieces = ReplyFrame("id: 5 publish {}");
	const int32 FirstPiece = Pieces.Num();
	Pieces.Append(ReplyFrame("id: 77 publish {}"));
	// The second argument is how many bytes of the same WebSocket message are still to come. This
	// piece is exactly one whole frame, yet nothing may be dispatched while that number is above
	// zero.
	Socket().ServerMessage(TArray<uint8>(Pieces.GetData(), FirstPiece), Pieces.Num() - FirstPiece);
	EXPECT_EQ(Done.size(), 3u);
	Socket().ServerMessage(TArray<uint8>(Pieces.GetData() + FirstPiece, Pieces.Num() - FirstPiece), 0);
	EXPECT_EQ(Done, std::vector<std::string>({ "p3 ok", "p2 ok", "p4 ok", "p5 ok" }));

	// A whole frame and the start of the next in one message: the first is dispatched at once, the other
	// with the message that ends it.
	TArray<uint8> FrameAndStart = ReplyFrame("id: 6 publish {}");
	const TArray<uint8> Next = ReplyFrame("id: 7 publish {}");
	FrameAndStart.Append(Next.GetData(), 2);
	Socket().ServerMessage(FrameAndStart);
	EXPECT_EQ(Done.size(), 5u);
	Socket().ServerMessage(TArray<uint8>(Next.GetData() + 2, Next.Num() - 2));
	EXPECT_EQ(Done, std::vector<std::string>({ "p3 ok", "p2 ok", "p4 ok", "p5 ok", "p6 ok", "p7 ok" }));
	// The reply to id 77, which no request used, was a success and raised no event. An error reply
	// to an unknown id does raise one, as the error routing test shows.
	EXPECT_TRUE(Events == std::vector<std::string>({ "connected" }));
}

TEST_F(FCentrifugeClientTest, FrameLengthsUpTo64MiBAreAcceptedAndLongerOnesDropTheConnection)
{
	struct FCase
	{
		const char* Name;
		TArray<uint8> Message;
		std::string Error;
	};
	// A 64-bit varint takes at most ten bytes. Here the tenth still says that another follows, so
	// no length can be read, and the error reports the largest 64-bit number instead.
	TArray<uint8> ElevenBytes;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		ElevenBytes.Add(0xFF);
	}
	ElevenBytes.Add(0x01);
	TArray<uint8> TooLong;
	// The low seven bits of each byte count: 1 from the first, nothing from the middle two, and 32
	// times 2^21 from the last. No body follows, so the length alone must cause the refusal.
	TooLong.Append({ 0x81, 0x80, 0x80, 0x20 }); // 67,108,865
	const FCase Cases[] = {
		{ "one byte over", TooLong, "error protocol_error: malformed frame length (len=67108865 cap=67108864)" },
		{ "eleven-byte varint", ElevenBytes, "error protocol_error: malformed frame length (len=18446744073709551615 cap=67108864)" },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		SetUp();
		ConnectFully();
		Events.clear();
		Socket().ServerMessage(Case.Message);
		EXPECT_EQ(Events, std::vector<std::string>({ Case.Error }));
		ASSERT_EQ(Socket().CloseCalls.Num(), 1);
		EXPECT_EQ(Socket().CloseCalls[0].Key, 1000);
		// The client has only asked for the close so far; the reconnect is checked once the socket
		// reports that it is closed.
		Socket().FinishClose();
		EXPECT_TRUE(Client->IsReconnectPending());
	}

	// Exactly the limit is a frame like any other.
	TearDown();
	SetUp();
	ConnectFully();
	const TSharedRef<FCentrifugeSubscription> Sub = Client->NewSubscription(TEXT("big"));
	Reply("id: 2 subscribe {}");
	// Starts at -1, so that "never delivered" differs from a publication without data.
	int32 Delivered = -1;
	Sub->OnPublication.AddLambda([&Delivered](const FZizevaCentrifugePublication& Publication) { Delivered = Publication.Data.Num(); });
	TArray<uint8> Largest = PublicationPushOfFrameSize("big", 64ull * 1024 * 1024);
	// 64 MiB is 2^26, a number of 27 bits, so its length prefix takes four bytes.
	ASSERT_EQ(Largest.Num(), 64 * 1024 * 1024 + 4);

	// Delivered in pieces: once the message holds more than one frame of the largest size could need,
	// it is parsed before its last piece arrives, so that the buffer stays bounded.
	Largest.Append({ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 });
	// With the seven zeros the buffer holds 64 MiB + 11 bytes, one more than a full frame behind a
	// ten-byte length. Each zero is itself an empty frame, so what follows the publication is well
	// formed.
	Socket().ServerMessage(Largest, 1000);
	// The 20 bytes are the tags, lengths and channel name around the data. This is checked while
	// 1000 bytes are still announced, which proves the early parse.
	EXPECT_GE(Delivered, 64 * 1024 * 1024 - 20);
	// An empty last piece ends the message although the announced bytes never came; the connection
	// must survive that.
	Socket().ServerMessage(TArray<uint8>(), 0);
	EXPECT_EQ(Socket().CloseCalls.Num(), 0);
	EXPECT_EQ(Events, std::vector<std::string>({ "connected" }));
}

TEST_F(FCentrifugeClientTest, AFrameOverTheLimitIsNotFetchedAgainByTheRecoveryOfItsChannel)
{
	// Channels "a" and "b" have stream positions; "a" is being subscribed again with recovery (command 4) and a
	// history request on "b" waits (command 5) when the start of a frame over the limit arrives. The channel the
	// frame belongs to is subscribed again without recovery after the reconnect; the others recover.
	struct FCase
	{
		const char* Name;
		// What arrives of the refused frame. Its Size is sent as the frame's length and reappears
		// in the error and the warning.
		FCutMessage Reply;
		// Whether the subscribe command for "a" after the reconnect carries its old position;
		// bRecoverB says the same for "b".
		bool bRecoverA;
		bool bRecoverB;
		std::string Warning;
	};
	FCutMessage Unknown;
	// Head stays empty, so the client gets a length and nothing to tell a channel from.
	Unknown.Size = 64ull * 1024 * 1024 + 1;
	FCutMessage ChannelCutOff;
	ChannelCutOff.Head = Bytes(std::string("\x12\x04" "ne"));
	// The enclosing push field adds five bytes, which takes the frame over the limit. The channel
	// field claims four letters and has two, so the name must not be used as if it were whole.
	ChannelCutOff.Size = 64ull * 1024 * 1024;
	// Longer than the 200 characters the warning shows of a name.
	const std::string LongName(300, 'c');
	// The channel field stands ahead of the large publication, so it has arrived whole. The sizes
	// add up from the inside: 67,108,869 for the publication, 67,108,877 for the push and
	// 67,108,882 for the frame.
	const FCutMessage PushOnB = CutMessage(TArray<uint8>(), 4, CutMessage(Encode("Push", "channel: \"b\""), 4, LargePublication()));
	// A subscribe reply names no channel; the client has to find "a" through command 4. The offset
	// 7 in the cut result must not become the position of "a".
	const FCutMessage RecoveryOfA = CutMessage(Encode("Reply", "id: 4"), 6, CutMessage(Encode("SubscribeResult", "recoverable: true epoch: \"e\" offset: 7"), 7, LargePublication()));
	const FCutMessage PushOnLongName = CutMessage(TArray<uint8>(), 4, CutMessage(Encode("Push", "channel: \"" + LongName + "\""), 4, LargePublication()));
	// This loses an answer, not publications of a subscription, so both channels keep their
	// positions and only the request fails.
	const FCutMessage HistoryOfB = CutMessage(Encode("Reply", "id: 5"), 11, CutMessage(TArray<uint8>(), 1, LargePublication()));
	const FCutMessage PushCutInItsChannel = CutMessage(TArray<uint8>(), 4, ChannelCutOff);
	const auto SkippedOn = [](const std::string& Channel, const FCutMessage& Reply)
	{
		return "Skipped publications on channel " + Channel + ": a frame of " + std::to_string(Reply.Size)
			+ " bytes is over the limit of 67108864; the client reconnects and subscribes the channel again without recovering what it missed";
	};
	// Without a channel the client cannot tell whose publications were lost, so neither "a" nor
	// "b" may recover: recovering the affected one could fetch the same oversized frame again.
	const auto SkippedOnUnknown = [](const FCutMessage& Reply)
	{
		return "Skipped publications: a frame of " + std::to_string(Reply.Size) + " bytes is over the limit of 67108864 and its channel is"
			" unknown; the client reconnects and subscribes every channel again without recovering what it missed";
	};
	const FCase Cases[] = {
		{ "a publication push names its channel", PushOnB, true, false, SkippedOn("b", PushOnB) },
		{ "a subscribe reply is known by its command id", RecoveryOfA, false, true, SkippedOn("a", RecoveryOfA) },
		{ "a push on a channel without subscription, its long name cut short", PushOnLongName, true, true,
			SkippedOn(LongName.substr(0, 200) + "...", PushOnLongName) },
		{ "the reply to another request", HistoryOfB, true, true,
			"Dropped the reply to command 5: a frame of " + std::to_string(HistoryOfB.Size) + " bytes is over the limit of 67108864; the client reconnects and the request fails" },
		{ "nothing but the length arrived", Unknown, false, false, SkippedOnUnknown(Unknown) },
		{ "a push whose channel is cut off", PushCutInItsChannel, false, false, SkippedOnUnknown(PushCutInItsChannel) },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		SetUp();
		ConnectFully();
		// The order matters: "a" subscribes as command 2 and "b" as command 3, and the replies
		// below rely on it.
		const TSharedRef<FCentrifugeSubscription> A = Client->NewSubscription(TEXT("a"));
		const TSharedRef<FCentrifugeSubscription> B = Client->NewSubscription(TEXT("b"));
		std::vector<std::string> Delivered;
		B->OnPublication.AddLambda([&Delivered](const FZizevaCentrifugePublication& Pub) { Delivered.push_back(std::string((const char*)Pub.Data.GetData(), Pub.Data.Num())); });
		Reply("id: 2 subscribe { recoverable: true epoch: \"e\" offset: 5 }");
		Reply("id: 3 subscribe { recoverable: true epoch: \"e\" offset: 5 }");
		Reply("push { channel: \"a\" unsubscribe { code: 2500 reason: \"again\" } }");
		std::string History;
		Client->History(TEXT("b"), 10, [&History](bool, const TArray<FZizevaCentrifugePublication>&, FString, int64, FString Error) { History = Utf8(Error); });
		Tick();
		// The prepared frames name commands 4 and 5, so the case means nothing if the ids differ;
		// hence an assertion that stops the test.
		ASSERT_EQ(TakeSentTexts(), std::vector<std::string>({
			"id: 2 subscribe { channel: \"a\" }",
			"id: 3 subscribe { channel: \"b\" }",
			"id: 4 subscribe { channel: \"a\" recover: true epoch: \"e\" offset: 5 }",
			"id: 5 history { channel: \"b\" limit: 10 }",
		}));
		Events.clear();

		// The start of the frame ends a message; what follows on the socket (the rest of the refused frame, here
		// bytes that read as a publication on "b") is not read.
		FStandInLogCapture Log;
		TArray<uint8> Start;
		// The claimed size goes out as the frame's length, followed by just the few bytes of Head.
		WriteVarintTo(Start, Case.Reply.Size);
		Start.Append(Case.Reply.Head);
		Socket().ServerMessage(Start);
		Socket().ServerMessage(ReplyFrame("push { channel: \"b\" pub { data: \"rest\" offset: 6 } }"));
		EXPECT_EQ(Events, std::vector<std::string>({ "error protocol_error: malformed frame length (len=" + std::to_string(Case.Reply.Size) + " cap=67108864)" }));
		ASSERT_EQ(Socket().CloseCalls.Num(), 1);
		const TArray<FStandInLogLine> Warnings = Log.GetLines(FName(TEXT("LogZizevaCentrifuge")), ELogVerbosity::Warning);
		ASSERT_EQ(Warnings.Num(), 1);
		EXPECT_EQ(Utf8(Warnings[0].Text), Case.Warning);

		Socket().FinishClose();
		Tick(0.8f);
		// The waiting history request fails in every case, also where the refused frame had
		// nothing to do with it.
		EXPECT_EQ(History, "disconnected");
		ConnectFully();
		Tick();
		const std::string RecoverFields = " recover: true epoch: \"e\" offset: 5";
		// Ids go on counting across the reconnect: the new connect command takes 6. A recovering
		// channel asks from offset 5, the last position it confirmed, and not from the 6 or 7 seen
		// in unread bytes.
		EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({
			"id: 7 subscribe { channel: \"a\"" + std::string(Case.bRecoverA ? RecoverFields : "") + " }",
			"id: 8 subscribe { channel: \"b\"" + std::string(Case.bRecoverB ? RecoverFields : "") + " }",
		}));
		// Nothing from the message after the refused length was delivered, neither before the
		// reconnect nor after it.
		EXPECT_TRUE(Delivered.empty());
		EXPECT_EQ(Log.GetLines(FName(TEXT("LogZizevaCentrifuge")), ELogVerbosity::Warning).Num(), 1);
	}
}

TEST_F(FCentrifugeClientTest, AFrameThatIsNotAReplyIsReportedAndSkipped)
{
	ConnectFully();
	bool bPublished = false;
	Client->Publish(TEXT("a"), Bytes("x"), [&bPublished](bool bOk, FString) { bPublished = bOk; });
	Tick();
	const TArray<uint8> Garbage[] = {
		Frame(TArray<uint8>({ 0x0F })),             // wire type 7
		Frame(TArray<uint8>({ 0x22, 0x05, 0x01 })), // push field running past the frame
		Frame(TArray<uint8>({ 0x08 })),             // id without its value
		Frame(TArray<uint8>({ 0x0A, 0x00 })),       // id as a length-delimited field
	};
	// The bad frames share one message with a good reply at the end. Each has a correct length, so
	// the parser can step over its body and still find the next frame.
	TArray<uint8> Message;
	for (const TArray<uint8>& Bad : Garbage)
	{
		Message.Append(Bad);
	}
	Message.Append(ReplyFrame("id: 2 publish {}"));
	Events.clear();
	Socket().ServerMessage(Message);
	EXPECT_EQ(Events, std::vector<std::string>(4, "error decode_error: failed to decode Reply"));
	EXPECT_TRUE(bPublished);
	// A body that cannot be decoded costs only its own frame; a bad length closes the connection,
	// because the start of the next frame is then unknown.
	EXPECT_EQ(Socket().CloseCalls.Num(), 0);

	// Unknown fields, also inside results, are skipped.
	bool bStats = false;
	// Checks both counts as well as success, so a decoder that lost its place at the unknown field
	// would not pass.
	Client->PresenceStats(TEXT("a"), [&bStats](bool bOk, int32 Clients, int32 Users, FString) { bStats = bOk && Clients == 3 && Users == 2; });
	Tick();
	TArray<uint8> Stats = Encode("Reply", "id: 3 presence_stats { num_clients: 3 num_users: 2 }");
	Stats.Append({ 0xA2, 0x06, 0x02, 0x01, 0x02 }); // field 100, length-delimited
	// Framed only after the extra field is appended, so that the frame's length covers it. The tag
	// is 100 times 8 plus 2, or 802, which as a varint is A2 06.
	Socket().ServerMessage(Frame(Stats));
	EXPECT_TRUE(bStats);
}

TEST_F(FCentrifugeClientTest, ServerPingsAreAnsweredOnlyWhenTheServerAskedForPongs)
{
	struct FCase
	{
		const char* ConnectFields;
		bool bPong;
	};
	// A missing pong field must act like an explicit false.
	const FCase Cases[] = { { "ping: 25 pong: true", true }, { "ping: 25", false }, { "ping: 25 pong: false", false } };
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.ConnectFields);
		TearDown();
		SetUp();
		ConnectFully(Case.ConnectFields);
		Tick();
		// Drops what connecting sent, so that only answers to the pings are compared.
		TakeSent();
		// A ping is a reply without content: once as a frame of length zero, once as a reply with
		// id 0. Each is owed its own pong.
		Socket().ServerMessage(ReplyFrame(""));
		Reply("id: 0");
		Tick();
		const std::vector<std::string> Expected = Case.bPong ? std::vector<std::string>({ "pong", "pong" }) : std::vector<std::string>();
		EXPECT_EQ(TakeSentTexts(), Expected);
		if (Case.bPong)
		{
			// A pong is an empty frame, a single zero length byte; the two leave in one message.
			EXPECT_EQ(Hex(Socket().Sent.Last()), "00 00");
		}
	}
}

TEST_F(FCentrifugeClientTest, ErrorRepliesReachTheirRequestOrTheErrorEvent)
{
	ConnectFully();
	std::vector<std::string> Done;
	Client->Publish(TEXT("a"), Bytes("x"), [&Done](bool bOk, FString Error) { Done.push_back("publish " + Utf8(Error)); });
	Client->History(TEXT("a"), 5, [&Done](bool bOk, const TArray<FZizevaCentrifugePublication>& Pubs, FString Epoch, int64 Offset, FString Error)
	{
		Done.push_back("history " + Utf8(Error) + " " + std::to_string(Pubs.Num()) + " " + std::to_string(Offset));
	});
	Client->Presence(TEXT("a"), [&Done](bool bOk, const TMap<FString, FZizevaCentrifugeClientInfo>& Clients, FString Error) { Done.push_back("presence " + Utf8(Error)); });
	Client->PresenceStats(TEXT("a"), [&Done](bool bOk, int32, int32, FString Error) { Done.push_back("stats " + Utf8(Error)); });
	// Takes id 6 with no callback, for the error below that has nobody to go to.
	Client->Publish(TEXT("a"), Bytes("unbound"), nullptr);
	Tick();
	Events.clear();

	Reply("id: 2 error { code: 102 message: \"unknown channel\" }");
	Reply("id: 3 error { code: 103 message: \"permission denied\" temporary: true }");
	Reply("id: 4 error { code: 108 message: \"not available\" }");
	Reply("id: 5 error { code: 100 message: \"internal\" }");
	// Besides the error text, a failed history request hands its callback no publications and an
	// offset of 0.
	EXPECT_EQ(Done, std::vector<std::string>({
		"publish error 102: unknown channel",
		"history error 103: permission denied 0 0",
		"presence error 108: not available",
		"stats error 100: internal",
	}));
	EXPECT_TRUE(Events.empty()) << "a request's error goes only to its callback";

	// Nothing waits for these: a request without callback, and an id that was never used.
	Reply("id: 6 error { code: 102 message: \"nobody\" }");
	Reply("id: 77 error { code: 100 message: \"boom\" }");
	EXPECT_EQ(Events, std::vector<std::string>({ "error server_error: id=6 code=102 msg=nobody", "error server_error: id=77 code=100 msg=boom" }));

	// The reply to an unsubscribe command is ignored.
	Events.clear();
	Client->NewSubscription(TEXT("b"));
	Reply("id: 7 subscribe {}");
	Client->RequestUnsubscribe(TEXT("b"));
	Tick();
	Reply("id: 8 unsubscribe {}");
	// A connect reply that no command waits for must not make the client report "connected" again
	// or change its state.
	Reply("id: 9 connect { client: \"late\" }");
	EXPECT_TRUE(Events.empty());
	EXPECT_EQ(Client->GetState(), ECentrifugeState::Connected);
}

TEST_F(FCentrifugeClientTest, RequestsMadeWhileWaitingRequestsAreFailedFailAtOnce)
{
	ConnectFully();
	std::vector<std::string> Done;
	// Makes new requests from inside a failure callback, while the client is working through its
	// waiting requests. They must neither disturb that pass nor stay behind without an answer.
	Client->Publish(TEXT("a"), Bytes("x"), [this, &Done](bool bOk, FString Error)
	{
		Done.push_back("first " + Utf8(Error));
		Client->Publish(TEXT("a"), Bytes("again"), [&Done](bool, FString Again) { Done.push_back("publish again " + Utf8(Again)); });
		Client->History(TEXT("a"), 1, [&Done](bool, const TArray<FZizevaCentrifugePublication>&, FString, int64, FString Again) { Done.push_back("history again " + Utf8(Again)); });
	});
	Tick();
	Client->Disconnect();
	// Checked without another tick: all three callbacks have run by the time Disconnect returns.
	// The repeated publish and the repeated history fail with different texts, and each callback
	// runs exactly once.
	EXPECT_EQ(Done, std::vector<std::string>({ "first disconnected", "publish again disconnected", "history again not connected" }));
}
