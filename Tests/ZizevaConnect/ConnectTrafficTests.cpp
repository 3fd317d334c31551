// The transport's traffic records: what each record carries, where it goes, and that the transport's own
// observers never see a credential in the clear.
#include "Connect/ZizevaConnectInternal.h"
#include "ConnectTestSupport.h"

#include <gtest/gtest.h>

using namespace ConnectTest;

namespace
{
	TArray<FTrafficRecord> HubRecordsSince(uint64 Since)
	{
		return FProtoTrafficHub::Get().Recorder().CopyRecordsSince(Since);
	}
}

TEST(ConnectTrafficTest, RecordsReachTheHubAndTheSinkWithTheirFields)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
	Transport->SetDebugName(TEXT("primary"));
	Transport->SetProtocol(EConnectProtocol::GrpcWeb);

	const uint64 Before = FProtoTrafficHub::Get().Recorder().LastRecordId();
	FConnectTransportTestAccess::EmitOutgoing(*Transport, TEXT("/s.S/M"), TEXT("s.Req"), EConnectWireFormat::Proto, 12, TEXT("id1"), true, TEXT("{\"a\":1}"));
	TArray<FTrafficRecord> Hub = HubRecordsSince(Before);
	ASSERT_EQ(Hub.Num(), 1) << "no sink is needed for the hub";

	TArray<FTrafficRecord> Sunk;
	Transport->SetTrafficSink(FConnectTrafficSink::CreateLambda([&Sunk](FTrafficRecord Record) { Sunk.Add(MoveTemp(Record)); }));
	FConnectTransportTestAccess::EmitOutgoing(*Transport, TEXT("/s.S/M"), TEXT("s.Req"), EConnectWireFormat::Proto, 12, TEXT("id1"), true, TEXT("{\"a\":1}"));
	FConnectTransportTestAccess::EmitIncoming(Transport->GetTrafficSink(), TEXT("primary"), TEXT("grpc-web"), TEXT("/s.S/M"), TEXT("s.Resp"), TEXT("id1"), 42, 5, TEXT("gone"), 0, FString());
	ASSERT_EQ(Sunk.Num(), 2);
	const FTrafficRecord& Out = Sunk[0];
	EXPECT_FALSE(Out.bIncoming);
	EXPECT_EQ(Out.Kind, ETrafficKind::ConnectUnary);
	EXPECT_EQ(Out.Target, TEXT("/s.S/M"));
	EXPECT_EQ(Out.MessageType, TEXT("s.Req"));
	EXPECT_EQ(Out.SizeBytes, 12);
	EXPECT_EQ(Out.Status, 0);
	EXPECT_EQ(Out.LatencyMs, -1);
	EXPECT_TRUE(Out.bCompressed);
	EXPECT_EQ(Out.DebugName, TEXT("primary"));
	EXPECT_EQ(Out.ProtocolTag, FName(TEXT("grpc-web")));
	const FTrafficRecord& In = Sunk[1];
	EXPECT_TRUE(In.bIncoming);
	EXPECT_EQ(In.MessageType, TEXT("s.Resp"));
	EXPECT_EQ(In.CorrelationId, Out.CorrelationId);
	EXPECT_EQ(In.LatencyMs, 42);
	EXPECT_EQ(In.Status, 5);
	EXPECT_EQ(In.ErrorMessage, TEXT("gone"));
	EXPECT_FALSE(In.bCompressed);
	EXPECT_EQ(HubRecordsSince(Before).Num(), 3);
}

TEST(ConnectTrafficTest, TheTransportsOwnObserversSeeCredentialsMasked)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
	TArray<FTrafficRecord> Sunk;
	Transport->SetTrafficSink(FConnectTrafficSink::CreateLambda([&Sunk](FTrafficRecord Record) { Sunk.Add(MoveTemp(Record)); }));
	const FString Secret = TEXT("{\"email\":\"a@b.c\",\"password\":\"hunter2\",\"tokens\":{\"accessToken\":\"tok-123\"}}");
	FConnectTransportTestAccess::EmitOutgoing(*Transport, TEXT("/s.S/M"), TEXT("s.Req"), EConnectWireFormat::Json, 10, TEXT("id"), false, Secret);
	ASSERT_EQ(Sunk.Num(), 1);
	EXPECT_FALSE(Sunk[0].Payload.Contains(TEXT("hunter2")));
	EXPECT_FALSE(Sunk[0].Payload.Contains(TEXT("tok-123")));
	EXPECT_TRUE(Sunk[0].Payload.Contains(TEXT("a@b.c")));

	TArray<FString> Logged;
	Transport->SetMessageLogger(FConnectMessageLogger::CreateLambda([&Logged](EConnectMessageDirection::Type, FString Path, FString Type, FString Json) { Logged.Add(Path + TEXT(" ") + Type + TEXT(" ") + Json); }));
	ASSERT_TRUE(Transport->GetMessageLogger().IsBound());
	// Whoever runs the logger, and from a copy, gets the masked text.
	const FConnectMessageLogger Copy = Transport->GetMessageLogger();
	Copy.ExecuteIfBound(EConnectMessageDirection::Outgoing, TEXT("/s.S/M"), TEXT("s.Req"), Secret);
	ASSERT_EQ(Logged.Num(), 1);
	EXPECT_TRUE(Logged[0].StartsWith(TEXT("/s.S/M s.Req ")));
	EXPECT_FALSE(Logged[0].Contains(TEXT("hunter2")));
	EXPECT_FALSE(Logged[0].Contains(TEXT("tok-123")));

	Transport->SetMessageLogger(FConnectMessageLogger());
	Transport->SetTrafficSink(FConnectTrafficSink());
	EXPECT_FALSE(Transport->GetMessageLogger().IsBound());
	EXPECT_FALSE(Transport->GetTrafficSink().IsBound());
}

TEST(ConnectTrafficTest, PayloadText)
{
	RegisterSchemaOnce();
	const TArray<uint8> Login = StdToBytes(LoginRequestBytes("a@b.c", "pw"));
	EXPECT_EQ(ConnectInternal::PayloadToTrafficText(TEXT("zizeva.auth.v1.LoginRequest"), View(Login), EConnectWireFormat::Proto), TEXT("{\"email\":\"a@b.c\",\"password\":\"pw\"}"));
	EXPECT_EQ(ConnectInternal::PayloadToTrafficText(TEXT(""), View(Login), EConnectWireFormat::Proto), TEXT(""));
	EXPECT_EQ(ConnectInternal::PayloadToTrafficText(TEXT("no.such.Type"), View(Login), EConnectWireFormat::Proto), TEXT(""));
	EXPECT_EQ(ConnectInternal::PayloadToTrafficText(TEXT("zizeva.auth.v1.LoginRequest"), View(StdToBytes("\xff\xff")), EConnectWireFormat::Proto), TEXT(""));
	EXPECT_EQ(ConnectInternal::PayloadToTrafficText(TEXT("x"), View(StdToBytes("{not json")), EConnectWireFormat::Json), TEXT("{not json"));
	EXPECT_EQ(ConnectInternal::PayloadToTrafficText(TEXT("zizeva.auth.v1.LoginRequest"), TArrayView<const uint8>(), EConnectWireFormat::Proto), TEXT(""));
}
