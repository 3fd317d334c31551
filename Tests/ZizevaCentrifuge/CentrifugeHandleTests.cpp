// The Blueprint handles: the realtime client handle and the typed channel subscription, on a scripted socket.
#include "CentrifugeClientFixture.h"
#include "CentrifugeHandleTestTypes.h"

#include "Centrifuge/ZizevaCentrifugeChannelSubscription.h"
#include "Centrifuge/ZizevaCentrifugeClientHandle.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInObjects.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "ZizevaProtoStructRegistry.h"
#include "ZizevaProtoWire.h"

using namespace CentrifugeTest;

// The handlers write each event as one line of text, so a test can compare content and order in a
// single list. The tests below spell out these formats, so changing one here means changing the
// expected lists too.
void UCentrifugeTestListener::HandleConnected() { Events.push_back("connected"); }
void UCentrifugeTestListener::HandleDisconnected(int32 Code, const FString& Reason) { Events.push_back("disconnected " + std::to_string(Code) + " " + Utf8(Reason)); }
void UCentrifugeTestListener::HandleError(const FString& Type, const FString& Detail) { Events.push_back("error " + Utf8(Type) + ": " + Utf8(Detail)); }
void UCentrifugeTestListener::HandleSubscribed(const FString& Detail) { Events.push_back("subscribed " + Utf8(Detail)); }
void UCentrifugeTestListener::HandleUnsubscribed(const FString& Detail) { Events.push_back("unsubscribed " + Utf8(Detail)); }
void UCentrifugeTestListener::HandleChannelError(const FString& Detail) { Events.push_back("channel error " + Utf8(Detail)); }
void UCentrifugeTestListener::HandleMessage(const FInstancedStruct& Message)
{
	// GetPtr gives null when the instance holds another struct or none, and that case gets a line
	// of its own instead of a dereference.
	const FCentrifugeTestNote* Note = Message.GetPtr<FCentrifugeTestNote>();
	Events.push_back(Note ? "message " + Utf8(Note->Text) + " " + std::to_string(Note->Number) : "message of another type");
}

namespace CentrifugeTest
{
	// Writes the protobuf bytes by hand: field 1 with wire type 2 (length-delimited), then field 2
	// with wire type 0 (varint). Both fields are written even when empty or zero.
	TArray<uint8> EncodeNote(const FString& Text, int32 Number)
	{
		FProtoWriter Writer;
		Writer.WriteTag(1, 2);
		Writer.WriteString(Text);
		Writer.WriteTag(2, 0);
		// Widening through int64 keeps the sign, as protobuf does for a negative int32: -2 becomes
		// 0xFFFFFFFFFFFFFFFE and takes ten bytes, FE, eight times FF, then 01. A direct cast from
		// a 32-bit unsigned value would give a shorter, different encoding.
		Writer.WriteVarint((uint64)(int64)Number);
		return Writer.Bytes();
	}

	void RegisterTestNote()
	{
		// The registry works on untyped pointers, so these functions cast them back to the note.
		// That holds only as long as Entry.Struct names the same struct as the casts.
		FProtoStructEntry Entry;
		Entry.Struct = FCentrifugeTestNote::StaticStruct();
		Entry.ToProtoBytes = [](const void* Message, TArray<uint8>& OutBytes)
		{
			const FCentrifugeTestNote& Note = *static_cast<const FCentrifugeTestNote*>(Message);
			OutBytes = EncodeNote(Note.Text, Note.Number);
			return true;
		};
		Entry.FromProtoBytes = [](TArrayView<const uint8> Bytes, void* Message)
		{
			FCentrifugeTestNote& Note = *static_cast<FCentrifugeTestNote*>(Message);
			// Starting from a default note means that a field missing from the bytes reads as
			// empty or zero, not as whatever the target held before.
			Note = FCentrifugeTestNote();
			FProtoReader Reader(Bytes);
			while (!Reader.AtEnd())
			{
				uint32 Field = 0;
				uint8 WireType = 0;
				uint64 Value = 0;
				if (!Reader.ReadTag(Field, WireType))
				{
					return false;
				}
				// The field number and wire type are tested before the read, so a value is
				// consumed only when it has the expected form. Anything else reaches the return
				// false below. An unknown field is thus a decode failure and is not skipped, and
				// the malformed publication test depends on that.
				if (Field == 1 && WireType == 2 && Reader.ReadString(Note.Text))
				{
					continue;
				}
				if (Field == 2 && WireType == 0 && Reader.ReadVarint(Value))
				{
					// Keeping the low 32 bits undoes the sign extension of EncodeNote, so -2 comes
					// back as -2.
					Note.Number = (int32)Value;
					continue;
				}
				return false;
			}
			return true;
		};
		Entry.ToJson = [](const void* Message)
		{
			const FCentrifugeTestNote& Note = *static_cast<const FCentrifugeTestNote*>(Message);
			return FString::Printf(TEXT("{\"text\":\"%s\",\"number\":%d}"), *Note.Text, Note.Number);
		};
		FProtoStructRegistry::Register(TEXT("zizeva.test.Note"), Entry);
	}
}

namespace
{
	// Puts a handle and a listener on top of the scripted socket. The listener is bound to the
	// handle, so these tests read Listener->Events; the inherited Events belongs to the client
	// that SetUp replaces and stays empty.
	class FCentrifugeHandleTest : public FCentrifugeClientTest
	{
	protected:
		virtual void SetUp() override
		{
			// The base goes first because it installs the socket factory that the handle's client
			// will connect through.
			FCentrifugeClientTest::SetUp();
			RegisterTestNote();
			Listener = NewObject<UCentrifugeTestListener>();
			Handle = UZizevaCentrifugeClientHandle::CreateRealtimeClient(TEXT("ws://peer.test/connection/websocket"));
			Handle->OnConnected.AddDynamic(Listener, &UCentrifugeTestListener::HandleConnected);
			Handle->OnDisconnected.AddDynamic(Listener, &UCentrifugeTestListener::HandleDisconnected);
			Handle->OnError.AddDynamic(Listener, &UCentrifugeTestListener::HandleError);
			// The fixture's own client stays unused; the handle's client is the one under test.
			Client = Handle->GetClient();
		}

		virtual void TearDown() override
		{
			// The registry outlives a single test, so the name is taken out again. The fixture's
			// reference to the client is dropped before that.
			Client.Reset();
			FProtoStructRegistry::Unregister(TEXT("zizeva.test.Note"));
			FCentrifugeClientTest::TearDown();
		}

		// Subscribes with the note type and binds the listener to the four events. A refused
		// subscription comes back as null and is passed on unbound, so callers check the result
		// where it matters.
		UZizevaCentrifugeChannelSubscription* Subscribe(const TCHAR* Channel, bool bPrivate = false)
		{
			UZizevaCentrifugeChannelSubscription* Sub = UZizevaCentrifugeChannelSubscription::SubscribeToProtoChannel(Handle, Channel, FCentrifugeTestNote::StaticStruct(), bPrivate);
			if (Sub)
			{
				Sub->OnMessage.AddDynamic(Listener, &UCentrifugeTestListener::HandleMessage);
				Sub->OnSubscribed.AddDynamic(Listener, &UCentrifugeTestListener::HandleSubscribed);
				Sub->OnUnsubscribed.AddDynamic(Listener, &UCentrifugeTestListener::HandleUnsubscribed);
				Sub->OnError.AddDynamic(Listener, &UCentrifugeTestListener::HandleChannelError);
			}
			return Sub;
		}

		UCentrifugeTestListener* Listener = nullptr;
		UZizevaCentrifugeClientHandle* Handle = nullptr;
	};

	// Builds the text form of a server push. The payload is binary, so each byte becomes an octal
	// escape: 7 turns into \007 and 255 into \377. Always using three digits keeps a following
	// byte from being read as part of the escape.
	std::string PublicationPush(const std::string& Channel, const TArray<uint8>& Data, int Offset)
	{
		std::string Escaped;
		for (const uint8 Byte : Data)
		{
			char Octal[8];
			std::snprintf(Octal, sizeof(Octal), "\\%03o", Byte);
			Escaped += Octal;
		}
		return "push { channel: \"" + Channel + "\" pub { data: \"" + Escaped + "\" offset: " + std::to_string(Offset) + " } }";
	}
}

TEST_F(FCentrifugeHandleTest, AHandleWithoutAClientDoesNothing)
{
	// NewObject bypasses CreateRealtimeClient, so this handle has no client inside. Its calls have
	// to be harmless, its state reads as Disconnected, and subscribing through it gives null, just
	// as with a null handle.
	UZizevaCentrifugeClientHandle* Empty = NewObject<UZizevaCentrifugeClientHandle>();
	Empty->Connect();
	Empty->SetToken(TEXT("tok"));
	Empty->Disconnect();
	EXPECT_EQ(Empty->GetState(), EZizevaCentrifugeConnectionState::Disconnected);
	EXPECT_FALSE(Empty->GetClient().IsValid());
	EXPECT_EQ(UZizevaCentrifugeChannelSubscription::SubscribeToProtoChannel(Empty, TEXT("notes"), FCentrifugeTestNote::StaticStruct()), nullptr);
	EXPECT_EQ(UZizevaCentrifugeChannelSubscription::SubscribeToProtoChannel(nullptr, TEXT("notes"), FCentrifugeTestNote::StaticStruct()), nullptr);
	EXPECT_EQ(Sockets.Num(), 0);
}

TEST_F(FCentrifugeHandleTest, TheHandleForwardsCallsAndReBroadcastsTheClientsEvents)
{
	EXPECT_EQ(Handle->GetState(), EZizevaCentrifugeConnectionState::Disconnected);
	EXPECT_EQ(Sockets.Num(), 0) << "made disconnected";
	// The token is set before Connect, so that it is in the connect command checked below.
	Handle->SetToken(TEXT("fixed"));
	Handle->Connect();
	EXPECT_EQ(Handle->GetState(), EZizevaCentrifugeConnectionState::Connecting);
	Socket().ServerOpen();
	Tick();
	const std::vector<FSentCommand> Sent = TakeSent();
	ASSERT_EQ(Sent.size(), 1u);
	EXPECT_EQ(Sent[0].Text, "id: 1 connect { token: \"fixed\" name: \"ue-test\" version: \"0.1\" }");
	// An open socket is not yet a connection: the connected event waits for the server's reply to
	// the connect command.
	EXPECT_TRUE(Listener->Events.empty());
	Reply("id: 1 connect {}");
	EXPECT_EQ(Handle->GetState(), EZizevaCentrifugeConnectionState::Connected);
	// Closing with code 3500 gives two events in a fixed order, the unauthorized error first and
	// the disconnect after it, so a listener knows the cause by the time it hears of the end.
	Socket().ServerClose(3500, TEXT("invalid token"));
	EXPECT_EQ(Listener->Events, std::vector<std::string>({
		"connected",
		"error unauthorized: connection rejected (code=3500 invalid token)",
		"disconnected 3500 invalid token",
	}));

	// SetToken with an empty text clears what SetToken or SetTokenSupplier installed.
	Handle->SetTokenSupplier([](TFunction<void(const FString&)> Done) { Done(TEXT("supplied")); });
	EXPECT_TRUE(Handle->GetClient()->HasTokenSupplier());
	Handle->SetToken(TEXT(""));
	EXPECT_FALSE(Handle->GetClient()->HasTokenSupplier());

	// The handle's reference does not keep the events alive once the handle is gone.
	FStandInObjects::DestroyObject(Handle);
	// The pointer is cleared because its object is gone. The client itself lives on through the
	// fixture's Client, which is why it can still be connected below to show that the listener
	// hears nothing.
	Handle = nullptr;
	Listener->Events.clear();
	Client->Connect();
	EXPECT_TRUE(Listener->Events.empty());
}

TEST_F(FCentrifugeHandleTest, OnlyRegisteredMessageStructsCanBeSubscribed)
{
	FStandInLogCapture Log;
	EXPECT_EQ(UZizevaCentrifugeChannelSubscription::SubscribeToProtoChannel(Handle, TEXT(""), FCentrifugeTestNote::StaticStruct()), nullptr);
	EXPECT_EQ(UZizevaCentrifugeChannelSubscription::SubscribeToProtoChannel(Handle, TEXT("notes"), nullptr), nullptr);
	// Checked before the third call on purpose: an empty channel name and a null struct are
	// refused silently, while an unregistered struct is refused with a warning that names it.
	EXPECT_EQ(Log.GetLines().Num(), 0);
	EXPECT_EQ(UZizevaCentrifugeChannelSubscription::SubscribeToProtoChannel(Handle, TEXT("notes"), FCentrifugeTestOther::StaticStruct()), nullptr);
	const TArray<FStandInLogLine> Lines = Log.GetLines(FName(TEXT("LogTemp")), ELogVerbosity::Warning);
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Text, TEXT("SubscribeToProtoChannel: CentrifugeTestOther is not a registered proto message struct"));
	// Being refused also has to leave the client as it was, without a subscription that nobody
	// holds.
	EXPECT_EQ(Client->GetSubscriptionCount(), 0);
}

TEST_F(FCentrifugeHandleTest, PublicationsAreDecodedIntoTheMessageTypeAndPublishesEncoded)
{
	std::vector<std::string> Logged;
	// The logger has to be set before Subscribe, since the subscription goes on using the one it
	// found when it was made. In the logged lines, direction 1 is a received message and 0 a
	// published one.
	Handle->SetMessageLogger(UZizevaCentrifugeClientHandle::FMessageLogger::CreateLambda([&Logged](EConnectMessageDirection::Type Direction, FString Channel, FString Type, FString Json)
	{
		Logged.push_back(std::to_string((int)Direction) + " " + Utf8(Channel) + " " + Utf8(Type) + " " + Utf8(Json));
	}));
	ConnectFully();
	Listener->Events.clear();
	UZizevaCentrifugeChannelSubscription* Notes = Subscribe(TEXT("notes"));
	ASSERT_NE(Notes, nullptr);
	EXPECT_EQ(Notes->GetChannel(), TEXT("notes"));
	Tick();
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 2 subscribe { channel: \"notes\" }" }));
	Reply("id: 2 subscribe { recoverable: true epoch: \"e\" }");
	Reply(PublicationPush("notes", EncodeNote(TEXT("hello"), 7), 1));
	// The bytes 08 01 are field 1 with wire type 0, a number where the note has its text. The
	// decoder refuses them, and the listener gets a channel error naming the type and channel in
	// place of a message.
	Reply(PublicationPush("notes", TArray<uint8>({ 0x08, 0x01 }), 2));
	EXPECT_EQ(Listener->Events, std::vector<std::string>({
		"subscribed notes",
		"message hello 7",
		"channel error decode failed (zizeva.test.Note on notes)",
	}));

	Listener->Events.clear();
	FCentrifugeTestNote Note;
	Note.Text = TEXT("out");
	// A negative number also checks the ten-byte varint on the way out.
	Note.Number = -2;
	Notes->Publish(FInstancedStruct::Make(Note));
	// An empty instance and a struct of another type are refused locally: each gives a channel
	// error, and neither reaches the socket. Three publishes therefore leave one command.
	Notes->Publish(FInstancedStruct());
	FCentrifugeTestOther Other;
	Notes->Publish(FInstancedStruct::Make(Other));
	Tick();
	const std::vector<FSentCommand> Sent = TakeSent();
	ASSERT_EQ(Sent.size(), 1u);
	// Read byte by byte: \n (0x0A) is the tag of field 1, \003 the length of "out", \020 (0x10)
	// the tag of field 2, and the remaining ten bytes are -2.
	EXPECT_EQ(Sent[0].Text, "id: 3 publish { channel: \"notes\" data: \"\\n\\003out\\020\\376\\377\\377\\377\\377\\377\\377\\377\\377\\001\" }");
	EXPECT_EQ(Listener->Events, std::vector<std::string>({
		"channel error Publish: expected CentrifugeTestNote, got None",
		"channel error Publish: expected CentrifugeTestNote, got CentrifugeTestOther",
	}));
	// The server's refusal of a publish is matched by its id, 3, and arrives as an error event of
	// the channel object that published.
	Reply("id: 3 error { code: 102 message: \"unknown channel\" }");
	EXPECT_EQ(Listener->Events.back(), "channel error error 102: unknown channel");
	// Neither the publication that failed to decode nor the refused publishes were logged.
	EXPECT_EQ(Logged, std::vector<std::string>({
		"1 notes zizeva.test.Note {\"text\":\"hello\",\"number\":7}",
		"0 notes zizeva.test.Note {\"text\":\"out\",\"number\":-2}",
	}));

	// A logger set on the handle later is not used by this subscription.
	Handle->SetMessageLogger(UZizevaCentrifugeClientHandle::FMessageLogger());
	Reply(PublicationPush("notes", EncodeNote(TEXT("again"), 1), 3));
	// The count goes from 2 to 3 although the handle's logger is now unbound, so the subscription
	// still calls the old one. The captured Logged has to live as long as the subscription can
	// receive.
	EXPECT_EQ(Logged.size(), 3u);

	// An object not made by SubscribeToProtoChannel holds no subscription.
	UZizevaCentrifugeChannelSubscription* Bare = NewObject<UZizevaCentrifugeChannelSubscription>();
	Bare->OnError.AddDynamic(Listener, &UCentrifugeTestListener::HandleChannelError);
	Bare->Publish(FInstancedStruct::Make(Note));
	EXPECT_EQ(Listener->Events.back(), "channel error Publish: not subscribed");
	EXPECT_EQ(Bare->GetChannel(), TEXT(""));
}

TEST_F(FCentrifugeHandleTest, ChannelObjectsOfOneChannelShareTheClientsSubscription)
{
	ConnectFully();
	Listener->Events.clear();
	UZizevaCentrifugeChannelSubscription* First = Subscribe(TEXT("notes"));
	// The other spelling is deliberate: channel names that differ only in case share one
	// subscription, so the client counts one and sends one subscribe command.
	UZizevaCentrifugeChannelSubscription* Second = Subscribe(TEXT("NOTES"));
	ASSERT_TRUE(First && Second);
	EXPECT_EQ(Client->GetSubscriptionCount(), 1);
	Tick();
	EXPECT_EQ(TakeSent().size(), 1u);
	Reply("id: 2 subscribe {}");
	Reply(PublicationPush("notes", EncodeNote(TEXT("both"), 1), 1));
	// Both objects hear of the single reply and the single publication, so each line appears
	// twice.
	EXPECT_EQ(Listener->Events, std::vector<std::string>({ "subscribed notes", "subscribed notes", "message both 1", "message both 1" }));

	// Unsubscribing one ends the channel for the other too; the object keeps its subscription.
	Listener->Events.clear();
	First->Unsubscribe();
	EXPECT_EQ(Listener->Events, std::vector<std::string>({ "unsubscribed user", "unsubscribed user" }));
	// Publishing after Unsubscribe still works through the kept subscription. The methods read
	// below show it leaving after the unsubscribe command.
	First->Publish(FInstancedStruct::Make(FCentrifugeTestNote()));
	Tick();
	std::vector<std::string> Methods;
	for (const FSentCommand& Command : TakeSent())
	{
		Methods.push_back(Command.Method);
	}
	EXPECT_EQ(Methods, std::vector<std::string>({ "unsubscribe", "publish" }));

	// Destroying an object unsubscribes the channel.
	Second->Publish(FInstancedStruct::Make(FCentrifugeTestNote()));
	// Subscribing again after the unsubscribe needs a new command. Its id is 6: connect took 1,
	// the first subscribe 2, the unsubscribe 3 and the two publishes 4 and 5.
	UZizevaCentrifugeChannelSubscription* Third = Subscribe(TEXT("notes"));
	Tick();
	// Drops the commands sent so far; only the state matters from here on.
	TakeSent();
	Reply("id: 6 subscribe {}");
	EXPECT_EQ(Client->GetSubscriptionState(TEXT("notes")), ECentrifugeSubState::Subscribed);
	// Destroying Third is enough to end the channel in the client, even though First and Second
	// still exist.
	FStandInObjects::DestroyObject(Third);
	EXPECT_EQ(Client->GetSubscriptionState(TEXT("notes")), ECentrifugeSubState::Unsubscribed);
}

TEST_F(FCentrifugeHandleTest, APrivateChannelsFirstSubscribeCarriesTheSuppliersToken)
{
	// Counts the supplier's calls. Two channels are subscribed below, but only the private one may
	// ask for a token, so the count has to end at 1.
	int32 Asked = 0;
	Handle->SetSubscriptionTokenSupplier([&Asked](TFunction<void(const FString&)> Done) { ++Asked; Done(TEXT("sub-token")); });
	ConnectFully();
	UZizevaCentrifugeChannelSubscription* Secret = Subscribe(TEXT("$secret"), true);
	ASSERT_NE(Secret, nullptr);
	UZizevaCentrifugeChannelSubscription* Open = Subscribe(TEXT("open"), false);
	ASSERT_NE(Open, nullptr);
	Tick();
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({
		"id: 2 subscribe { channel: \"$secret\" token: \"sub-token\" }",
		"id: 3 subscribe { channel: \"open\" }",
	}));
	EXPECT_EQ(Asked, 1);

	// On a client that connects later, the same.
	TearDown();
	// Running TearDown and SetUp by hand gives a new handle, client and listener within the same
	// test. Command ids start again at 1, the supplier has to be set anew, and the earlier
	// subscription pointers must not be used any more.
	SetUp();
	Handle->SetSubscriptionTokenSupplier([](TFunction<void(const FString&)> Done) { Done(TEXT("later-token")); });
	// This time the subscription comes before the connection. It waits for the connect reply:
	// ConnectFully expects the connect command to be the only one sent, and the subscribe follows
	// as id 2 with its token.
	Subscribe(TEXT("$secret"), true);
	ConnectFully();
	Tick();
	EXPECT_EQ(TakeSentTexts(), std::vector<std::string>({ "id: 2 subscribe { channel: \"$secret\" token: \"later-token\" }" }));
}

TEST(ZizevaCentrifugeEnumTest, ConnectionStateValuesMirrorTheClients)
{
	// Names are looked up by number, so reordering the enum or inserting a value before Connected
	// fails here.
	UEnum* Enum = StaticEnum<EZizevaCentrifugeConnectionState>();
	ASSERT_NE(Enum, nullptr);
	EXPECT_EQ(Enum->GetNameStringByValue(0), TEXT("Disconnected"));
	EXPECT_EQ(Enum->GetNameStringByValue(1), TEXT("Connecting"));
	EXPECT_EQ(Enum->GetNameStringByValue(2), TEXT("Connected"));
}
