// Traffic records of the client, the module's schema registration and the value types.
#include "CentrifugeClientFixture.h"

#include "Centrifuge/ZizevaCentrifugeTypes.h"
#include "HAL/PlatformTime.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInClock.h"
#include "UObject/Class.h"
#include "ZizevaProtoTraffic.h"
#include "ZizevaUpbProtocolRegistry.h"

using namespace CentrifugeTest;

namespace
{
	std::string Describe(const FTrafficRecord& Record)
	{
		return std::string(Record.bIncoming ? "in " : "out ") + Utf8(LexToString(Record.Kind)) + " [" + Utf8(Record.Target) + "] " + Utf8(Record.MessageType)
			+ " size=" + std::to_string(Record.SizeBytes) + " " + Utf8(Record.CorrelationId) + " latency=" + std::to_string(Record.LatencyMs)
			+ " status=" + std::to_string(Record.Status) + (Record.ErrorMessage.IsEmpty() ? "" : " detail=" + Utf8(Record.ErrorMessage));
	}
}

TEST_F(FCentrifugeClientTest, EveryCommandReplyAndPushIsRecordedWithItsCorrelation)
{
	FStandInClock::EnableVirtual();
	TArray<FTrafficRecord> Sink;
	Client->SetDebugName(TEXT("realtime"));
	const uint64 HubBefore = FProtoTrafficHub::Get().Recorder().LastRecordId();
	ConnectFully();
	EXPECT_EQ(FProtoTrafficHub::Get().Recorder().LastRecordId(), HubBefore) << "the connect command and its reply are not recorded";

	Client->NewSubscription(TEXT("a"));
	Client->SetTrafficSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&Sink](FTrafficRecord Record) { Sink.Add(Record); }));
	Client->NewSubscription(TEXT("b"));
	Client->Publish(TEXT("a"), Bytes("hello"), [](bool, FString) {});
	FStandInClock::Advance(0.25);
	Reply("id: 3 subscribe { recoverable: true epoch: \"e\" }");
	Reply("id: 4 publish {}");
	Reply("push { channel: \"a\" pub { data: \"early\" offset: 1 } }");
	Reply("push { channel: \"b\" pub { data: \"12345\" offset: 42 } }");
	Reply("push { channel: \"a\" join { info { user: \"u\" client: \"c\" } } }");
	Reply("push { channel: \"a\" leave { info { user: \"u\" client: \"c\" } } }");
	Reply("id: 99 error { code: 100 message: \"boom\" }");
	Client->RequestUnsubscribe(TEXT("a"));
	Reply("id: 5 error { code: 102 message: \"unknown\" }");

	const std::vector<std::string> Expected = {
		"out CentrifugeSubscribe [b] centrifugal.centrifuge.protocol.SubscribeRequest size=0 c:3 latency=-1 status=0",
		"out CentrifugePublishCmd [a] centrifugal.centrifuge.protocol.PublishRequest size=5 c:4 latency=-1 status=0",
		"in CentrifugeSubscribe [b] centrifugal.centrifuge.protocol.SubscribeResult size=5 c:3 latency=250 status=0",
		"in CentrifugePublishCmd [a] centrifugal.centrifuge.protocol.PublishResult size=0 c:4 latency=250 status=0",
		"in CentrifugePublication [b] centrifugal.centrifuge.protocol.Publication size=5 chan:b@42 latency=-1 status=0",
		"in CentrifugeJoin [a] centrifugal.centrifuge.protocol.Join size=0 chan:a@0 latency=-1 status=0",
		"in CentrifugeLeave [a] centrifugal.centrifuge.protocol.Leave size=0 chan:a@0 latency=-1 status=0",
		"in CentrifugeReply [] centrifugal.centrifuge.protocol.Error size=0 c:99 latency=-1 status=100 detail=boom",
		"out CentrifugeUnsubscribe [a] centrifugal.centrifuge.protocol.UnsubscribeRequest size=0 c:5 latency=-1 status=0",
		"in CentrifugeReply [] centrifugal.centrifuge.protocol.Error size=0 c:5 latency=-1 status=102 detail=unknown",
	};
	std::vector<std::string> Got;
	for (const FTrafficRecord& Record : Sink)
	{
		Got.push_back(Describe(Record));
		EXPECT_EQ(Record.DebugName, TEXT("realtime"));
		EXPECT_EQ(Record.ProtocolTag, FName(TEXT("centrifuge")));
		EXPECT_TRUE(Record.Payload.IsEmpty());
	}
	EXPECT_EQ(Got, Expected);

	// The hub saw the same records, and the one made before the sink was set.
	const TArray<FTrafficRecord> Hub = FProtoTrafficHub::Get().Recorder().CopyRecordsSince(HubBefore);
	ASSERT_EQ(Hub.Num(), (int32)Expected.size() + 1);
	EXPECT_EQ(Describe(Hub[0]), "out CentrifugeSubscribe [a] centrifugal.centrifuge.protocol.SubscribeRequest size=0 c:2 latency=-1 status=0");
	FStandInClock::DisableVirtual();
}

TEST_F(FCentrifugeClientTest, RefreshCommandsAreRecordedAsReplies)
{
	TArray<FTrafficRecord> Sink;
	Client->SetTrafficSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&Sink](FTrafficRecord Record) { Sink.Add(Record); }));
	Client->SetTokenSupplier([](TFunction<void(const FString&)> Done) { Done(TEXT("t")); });
	ConnectFully("expires: true ttl: 5");
	Tick(5.1f);
	const TSharedRef<FCentrifugeSubscription> Secret = Client->NewSubscription(TEXT("$s"), [](TFunction<void(const FString&)> Done) { Done(TEXT("s")); });
	Reply("id: 3 subscribe { expires: true ttl: 5 }");
	Tick(5.1f);
	Reply("id: 2 refresh { }");
	Reply("id: 4 sub_refresh { }");
	std::vector<std::string> Got;
	for (const FTrafficRecord& Record : Sink)
	{
		Got.push_back(Describe(Record).substr(0, Describe(Record).find(" latency")));
	}
	EXPECT_EQ(Got, std::vector<std::string>({
		"out CentrifugeReply [] centrifugal.centrifuge.protocol.RefreshRequest size=0 c:2",
		"out CentrifugeSubscribe [$s] centrifugal.centrifuge.protocol.SubscribeRequest size=0 c:3",
		"in CentrifugeSubscribe [$s] centrifugal.centrifuge.protocol.SubscribeResult size=4 c:3",
		"out CentrifugeReply [$s] centrifugal.centrifuge.protocol.SubRefreshRequest size=0 c:4",
		"in CentrifugeReply [] centrifugal.centrifuge.protocol.RefreshResult size=0 c:2",
		"in CentrifugeReply [$s] centrifugal.centrifuge.protocol.SubRefreshResult size=0 c:4",
	}));
}

TEST(ZizevaCentrifugeModuleTest, StartingTheModuleRegistersTheProtocolSchemaOnce)
{
	FModuleManager::Get().LoadModule(TEXT("ZizevaProtobuf"));
	IModuleInterface* Module = FModuleManager::Get().LoadModule(TEXT("ZizevaCentrifuge"));
	ASSERT_NE(Module, nullptr);
	const char* Names[] = {
		"centrifugal.centrifuge.protocol.Command", "centrifugal.centrifuge.protocol.Reply",
		"centrifugal.centrifuge.protocol.Publication", "centrifugal.centrifuge.protocol.SubscribeRequest",
		"centrifugal.centrifuge.protocol.ClientInfo", "centrifugal.centrifuge.protocol.PresenceResult.PresenceEntry",
	};
	for (const char* Name : Names)
	{
		EXPECT_NE(ZizevaProtobuf_FindMessageDef(Name), nullptr) << Name;
	}
	// A second start registers nothing new (the pool keys the schema by its registration name).
	Module->StartupModule();
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("centrifugal.centrifuge.protocol.Reply"), nullptr);
}

TEST(ZizevaCentrifugeTypesTest, ValueTypesAreReflectedWithTheirFields)
{
	UScriptStruct* Publication = FZizevaCentrifugePublication::StaticStruct();
	ASSERT_NE(Publication, nullptr);
	EXPECT_EQ(Publication->GetName(), TEXT("ZizevaCentrifugePublication"));
	UScriptStruct* Info = FZizevaCentrifugeClientInfo::StaticStruct();
	ASSERT_NE(Info, nullptr);
	EXPECT_EQ(Info->GetName(), TEXT("ZizevaCentrifugeClientInfo"));

	FZizevaCentrifugePublication Moved;
	Moved.Channel = TEXT("c");
	Moved.Data = Bytes("xyz");
	Moved.Offset = 7;
	FZizevaCentrifugePublication Target = MoveTemp(Moved);
	EXPECT_EQ(Target.Channel, TEXT("c"));
	EXPECT_EQ(Target.Data.Num(), 3);
	EXPECT_TRUE(Moved.Channel.IsEmpty());
	EXPECT_EQ(Moved.Data.Num(), 0);
}
