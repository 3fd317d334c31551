// The transport object: its defaults and settings, default headers, request building, the offline gate
// and queue, call tracking.
#include "ConnectTestSupport.h"
#include "StandIn/StandInLog.h"

#include <gtest/gtest.h>

using namespace ConnectTest;

namespace
{
	class FNamedCall final : public IConnectActiveCall
	{
	public:
		virtual void Cancel() override {}
		virtual bool IsFinished() const override { return false; }
	};

	int32 CountWarnings(const FStandInLogCapture& Capture, const FString& Fragment)
	{
		int32 Count = 0;
		for (const FStandInLogLine& Line : Capture.GetLines())
		{
			Count += (Line.Category == FName(TEXT("LogTemp")) && Line.Verbosity == ELogVerbosity::Warning && Line.Text.Contains(Fragment)) ? 1 : 0;
		}
		return Count;
	}
}

TEST(ConnectTransportTest, BaseUrlLosesTrailingSlashesOnly)
{
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("http://h:1/api//"), TEXT("http://h:1/api")},
		{TEXT("/"), TEXT("")},
		{TEXT("http://h"), TEXT("http://h")},
		{TEXT(" http://h/ "), TEXT(" http://h/ ")},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FConnectTransport::Create(Case.Key)->GetBaseUrl(), Case.Value);
	}
}

TEST(ConnectTransportTest, NewTransportHasTheDefaults)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
	EXPECT_EQ(Transport->GetWireFormat(), EConnectWireFormat::Proto);
	EXPECT_EQ(Transport->GetProtocol(), EConnectProtocol::Connect);
	EXPECT_FALSE(Transport->GetRequestCompression());
	EXPECT_FALSE(Transport->GetUseGetForNoSideEffects());
	EXPECT_EQ(Transport->GetGetUrlLengthCap(), 8192);
	EXPECT_TRUE(Transport->GetAllowHttp2());
	EXPECT_EQ(Transport->GetDefaultHeaders().Num(), 0);
	EXPECT_EQ(Transport->GetInterceptors().Num(), 0);
	EXPECT_FALSE(Transport->IsOffline());
	EXPECT_EQ(Transport->GetOfflineQueue().Num(), 0);
	EXPECT_EQ(Transport->GetOfflineQueue().GetMaxSize(), 64);
	EXPECT_EQ(Transport->GetOfflineQueue().GetDropPolicy(), EZizevaOfflineDropPolicy::DropOldest);
	EXPECT_STREQ((const char*)TCHAR_TO_UTF8(FConnectTransportTestAccess::ProtocolTag(*Transport)), "connect");
	EXPECT_FALSE(Transport->GetMessageLogger().IsBound());
	EXPECT_FALSE(Transport->GetTrafficSink().IsBound());
}

TEST(ConnectTransportTest, DefaultHeadersCompareNamesIgnoringCase)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
	Transport->SetDefaultHeader(TEXT("x-api"), TEXT("one"));
	Transport->SetDefaultHeader(TEXT("X-API"), TEXT("two"));
	ASSERT_EQ(Transport->GetDefaultHeaders().Num(), 1);
	for (const TPair<FString, FString>& Header : Transport->GetDefaultHeaders())
	{
		EXPECT_EQ(Header.Key.Compare(TEXT("X-API"), ESearchCase::CaseSensitive), 0);
		EXPECT_EQ(Header.Value, TEXT("two"));
	}
	Transport->ClearDefaultHeader(TEXT("x-Api"));
	EXPECT_EQ(Transport->GetDefaultHeaders().Num(), 0);
	Transport->ClearDefaultHeader(TEXT("absent"));

	Transport->SetDefaultHeader(TEXT("Third"), TEXT("3"));
	TMap<FString, FString> Two;
	Two.Add(TEXT("A"), TEXT("1"));
	Two.Add(TEXT("third"), TEXT("three"));
	Transport->SetDefaultHeaders(Two);
	EXPECT_EQ(Transport->GetDefaultHeaders().Num(), 2);
	EXPECT_EQ(Transport->GetDefaultHeaders().FindRef(TEXT("THIRD")), TEXT("three"));
	Transport->ClearDefaultHeaders();
	EXPECT_EQ(Transport->GetDefaultHeaders().Num(), 0);
}

TEST(ConnectTransportTest, JsonOnGrpcWebIsSentAsProtoWithOneWarning)
{
	FStandInLogCapture Capture;
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
	Transport->SetWireFormat(EConnectWireFormat::Json);
	EXPECT_EQ(FConnectTransportTestAccess::EffectiveWireFormat(*Transport), EConnectWireFormat::Json);
	Transport->SetProtocol(EConnectProtocol::GrpcWeb);
	for (int32 Round = 0; Round < 3; ++Round)
	{
		EXPECT_EQ(FConnectTransportTestAccess::EffectiveWireFormat(*Transport), EConnectWireFormat::Proto);
	}
	EXPECT_EQ(Transport->GetWireFormat(), EConnectWireFormat::Json);
	EXPECT_STREQ((const char*)TCHAR_TO_UTF8(FConnectTransportTestAccess::ProtocolTag(*Transport)), "grpc-web");
	EXPECT_EQ(CountWarnings(Capture, TEXT("[Connect] gRPC-Web is binary-proto-only; ignoring JSON wire format and sending Proto")), 1);
}

TEST(ConnectTransportTest, CopiesShareInterceptorsButNotTheSelfReference)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h/"));
	TSharedRef<IConnectInterceptor> Interceptor = MakeShared<IConnectInterceptor>();
	Transport->AddInterceptor(Interceptor);
	Transport->AddInterceptor(Interceptor);
	Transport->SetDefaultHeader(TEXT("A"), TEXT("1"));
	int32 Replays = 0;
	Transport->EnqueueOffline({[&Replays] { ++Replays; }, nullptr, nullptr});

	FConnectTransport Copy(*Transport);
	EXPECT_EQ(Copy.GetInterceptors().Num(), 2);
	EXPECT_EQ(&Copy.GetInterceptors()[0].Get(), &Interceptor.Get());
	EXPECT_EQ(Copy.GetDefaultHeaders().FindRef(TEXT("a")), TEXT("1"));
	EXPECT_EQ(Copy.GetOfflineQueue().Num(), 1);
	EXPECT_FALSE(Copy.DoesSharedInstanceExist());
	Copy.FlushOfflineQueue();
	EXPECT_EQ(Replays, 1);
	EXPECT_EQ(Transport->GetOfflineQueue().Num(), 1);
}

TEST(ConnectTransportTest, TracksCallsOnlyWithATracker)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
	TSharedRef<IConnectActiveCall> Call = MakeShared<FNamedCall>();
	Transport->TrackCall(Call);

	TArray<IConnectActiveCall*> Seen;
	Transport->SetCallTracker([&Seen](TSharedRef<IConnectActiveCall> Tracked) { Seen.Add(&Tracked.Get()); });
	Transport->TrackCall(Call);
	ASSERT_EQ(Seen.Num(), 1);
	EXPECT_EQ(Seen[0], &Call.Get());

	Transport->SetCallTracker(nullptr);
	Transport->TrackCall(Call);
	EXPECT_EQ(Seen.Num(), 1);
}

TEST(ConnectTransportTest, OfflineGate)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
	EXPECT_FALSE(Transport->IsOffline());
	bool bOffline = true;
	Transport->SetOfflineGate([&bOffline] { return bOffline; });
	EXPECT_TRUE(Transport->IsOffline());
	bOffline = false;
	EXPECT_FALSE(Transport->IsOffline());
	bOffline = true;
	Transport->SetOfflineGate(nullptr);
	EXPECT_FALSE(Transport->IsOffline());
}

TEST(ConnectTransportTest, BuildsTheThreeRequestShapes)
{
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9/base/"));
	EXPECT_EQ(FConnectTransportTestAccess::AssembleUrl(*Transport, TEXT("s.S/M")), TEXT("http://127.0.0.1:9/base/s.S/M"));
	EXPECT_EQ(FConnectTransportTestAccess::AssembleUrl(*Transport, TEXT("/s.S/M")), TEXT("http://127.0.0.1:9/base/s.S/M"));
	EXPECT_EQ(FConnectTransportTestAccess::AssembleUrl(*Transport, TEXT("")), TEXT("http://127.0.0.1:9/base/"));

	FHttpRequestRef Post = FConnectTransportTestAccess::BuildRequest(*Transport, TEXT("/s.S/M"), TEXT("application/proto"));
	EXPECT_EQ(Post->GetVerb(), TEXT("POST"));
	EXPECT_EQ(Post->GetURL(), TEXT("http://127.0.0.1:9/base/s.S/M"));
	EXPECT_EQ(Post->GetAllHeaders(), TArray<FString>({TEXT("Content-Type: application/proto"), TEXT("Connect-Protocol-Version: 1"), TEXT("Accept: application/proto"), TEXT("Accept-Encoding: gzip")}));
	EXPECT_EQ(Post->GetOption(TEXT("HttpVersion")), TEXT("2TLS"));

	Transport->SetAllowHttp2(false);
	FHttpRequestRef Get = FConnectTransportTestAccess::BuildGetRequest(*Transport, TEXT("/s.S/M"), TEXT("?connect=v1"), TEXT("application/json"));
	EXPECT_EQ(Get->GetVerb(), TEXT("GET"));
	EXPECT_EQ(Get->GetURL(), TEXT("http://127.0.0.1:9/base/s.S/M?connect=v1"));
	EXPECT_EQ(Get->GetAllHeaders(), TArray<FString>({TEXT("Accept: application/json"), TEXT("Accept-Encoding: gzip")}));
	EXPECT_EQ(Get->GetContentLength(), 0u);
	EXPECT_EQ(Get->GetOption(TEXT("HttpVersion")), TEXT("1.1"));

	FHttpRequestRef Web = FConnectTransportTestAccess::BuildGrpcWebRequest(*Transport, TEXT("/s.S/M"), TEXT("application/grpc-web+proto"));
	EXPECT_EQ(Web->GetVerb(), TEXT("POST"));
	EXPECT_EQ(Web->GetAllHeaders(), TArray<FString>({TEXT("Content-Type: application/grpc-web+proto"), TEXT("Accept: application/grpc-web+proto"), TEXT("Accept-Encoding: gzip"), TEXT("grpc-accept-encoding: gzip")}));
	EXPECT_EQ(Web->GetOption(TEXT("HttpVersion")), TEXT("1.1"));
}

TEST(ConnectTransportTest, ExtraHeadersSkipReservedNamesAndOverrideDefaults)
{
	FStandInLogCapture Capture;
	TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
	Transport->SetDefaultHeader(TEXT("grpc-timeout"), TEXT("1S"));
	Transport->SetDefaultHeader(TEXT("X-Shared"), TEXT("default"));
	Transport->SetDefaultHeader(TEXT("X-Default-Only"), TEXT("d"));
	TMap<FString, FString> Extra;
	Extra.Add(TEXT("content-type"), TEXT("text/evil"));
	Extra.Add(TEXT("ACCEPT"), TEXT("*/*"));
	Extra.Add(TEXT("Accept-Encoding"), TEXT("identity"));
	Extra.Add(TEXT("x-shared"), TEXT("call"));
	Extra.Add(TEXT("Connect-Timeout-Ms "), TEXT("not reserved: the name is not trimmed"));

	for (int32 Round = 0; Round < 2; ++Round)
	{
		FHttpRequestRef Request = FConnectTransportTestAccess::BuildRequest(*Transport, TEXT("/s.S/M"), TEXT("application/proto"));
		FConnectTransportTestAccess::ApplyExtraHeaders(*Transport, Request, Extra);
		EXPECT_EQ(Request->GetHeader(TEXT("Content-Type")), TEXT("application/proto"));
		EXPECT_EQ(Request->GetHeader(TEXT("Accept")), TEXT("application/proto"));
		EXPECT_EQ(Request->GetHeader(TEXT("Accept-Encoding")), TEXT("identity"));
		EXPECT_EQ(Request->GetHeader(TEXT("X-Shared")), TEXT("call"));
		EXPECT_EQ(Request->GetHeader(TEXT("X-Default-Only")), TEXT("d"));
		EXPECT_EQ(Request->GetHeader(TEXT("grpc-timeout")), TEXT(""));
	}
	EXPECT_EQ(CountWarnings(Capture, TEXT("[Connect] ignoring caller-supplied reserved header grpc-timeout")), 2);
	EXPECT_EQ(CountWarnings(Capture, TEXT("[Connect] ignoring caller-supplied reserved header content-type")), 2);
	EXPECT_EQ(CountWarnings(Capture, TEXT("[Connect] ignoring caller-supplied reserved header ACCEPT")), 2);
	EXPECT_EQ(CountWarnings(Capture, TEXT("reserved header")), 6);
}

TEST(ConnectOfflineQueueTest, PoliciesPruningFlushAndDrop)
{
	struct FLog
	{
		TArray<FString> Events;
	};
	FLog Log;
	TMap<FString, bool> Alive;
	auto Entry = [&Log, &Alive](const TCHAR* Name) -> FOfflineQueueEntry
	{
		const FString Key(Name);
		Alive.Add(Key, true);
		return {
			[&Log, Key] { Log.Events.Add(TEXT("replay ") + Key); },
			[&Log, Key] { Log.Events.Add(TEXT("dropped ") + Key); },
			[&Alive, Key] { return Alive.FindRef(Key); },
		};
	};

	{
		SCOPED_TRACE("drop oldest");
		FConnectOfflineQueue Queue;
		Queue.SetMaxSize(2);
		EXPECT_TRUE(Queue.Enqueue(Entry(TEXT("A"))));
		EXPECT_TRUE(Queue.Enqueue(Entry(TEXT("B"))));
		EXPECT_TRUE(Queue.Enqueue(Entry(TEXT("C"))));
		EXPECT_EQ(Log.Events, TArray<FString>({TEXT("dropped A")}));
		Log.Events.Reset();
		Queue.Flush();
		EXPECT_EQ(Log.Events, TArray<FString>({TEXT("replay B"), TEXT("replay C")}));
		EXPECT_EQ(Queue.Num(), 0);
	}
	{
		SCOPED_TRACE("drop newest");
		Log.Events.Reset();
		FConnectOfflineQueue Queue;
		Queue.SetMaxSize(2);
		Queue.SetDropPolicy(EZizevaOfflineDropPolicy::DropNewest);
		EXPECT_TRUE(Queue.Enqueue(Entry(TEXT("A"))));
		EXPECT_TRUE(Queue.Enqueue(Entry(TEXT("B"))));
		EXPECT_FALSE(Queue.Enqueue(Entry(TEXT("C"))));
		EXPECT_EQ(Log.Events, TArray<FString>({TEXT("dropped C")}));
		Log.Events.Reset();
		Queue.Flush();
		EXPECT_EQ(Log.Events, TArray<FString>({TEXT("replay A"), TEXT("replay B")}));
	}
	{
		SCOPED_TRACE("dead entries are pruned silently and still counted until then");
		Log.Events.Reset();
		FConnectOfflineQueue Queue;
		Queue.SetMaxSize(2);
		Queue.Enqueue(Entry(TEXT("A")));
		Queue.Enqueue(Entry(TEXT("B")));
		Alive[TEXT("A")] = false;
		EXPECT_EQ(Queue.Num(), 2);
		EXPECT_TRUE(Queue.Enqueue(Entry(TEXT("C"))));
		EXPECT_EQ(Log.Events.Num(), 0);
		Queue.Flush();
		EXPECT_EQ(Log.Events, TArray<FString>({TEXT("replay B"), TEXT("replay C")}));
	}
	{
		SCOPED_TRACE("flush skips the dead; a replay that parks again lands in the emptied queue");
		Log.Events.Reset();
		FConnectOfflineQueue Queue;
		Queue.Enqueue(Entry(TEXT("A")));
		Queue.Enqueue(Entry(TEXT("B")));
		Queue.Enqueue({[&Queue, &Log] { Log.Events.Add(TEXT("replay C")); Queue.Enqueue({[&Log] { Log.Events.Add(TEXT("replay D")); }, nullptr, nullptr}); }, nullptr, nullptr});
		Alive[TEXT("B")] = false;
		Queue.Flush();
		EXPECT_EQ(Log.Events, TArray<FString>({TEXT("replay A"), TEXT("replay C")}));
		EXPECT_EQ(Queue.Num(), 1);
	}
	{
		SCOPED_TRACE("drop all tells everyone, dead ones included");
		Log.Events.Reset();
		FConnectOfflineQueue Queue;
		Queue.Enqueue(Entry(TEXT("A")));
		Queue.Enqueue(Entry(TEXT("B")));
		Alive[TEXT("A")] = false;
		Queue.DropAll();
		EXPECT_EQ(Log.Events, TArray<FString>({TEXT("dropped A"), TEXT("dropped B")}));
		EXPECT_EQ(Queue.Num(), 0);
	}
	{
		SCOPED_TRACE("limits");
		Log.Events.Reset();
		FConnectOfflineQueue Queue;
		Queue.SetMaxSize(0);
		EXPECT_EQ(Queue.GetMaxSize(), 1);
		Queue.SetMaxSize(-3);
		EXPECT_EQ(Queue.GetMaxSize(), 1);
		Queue.SetMaxSize(3);
		Queue.Enqueue(Entry(TEXT("A")));
		Queue.Enqueue(Entry(TEXT("B")));
		Queue.Enqueue(Entry(TEXT("C")));
		Queue.SetMaxSize(1);
		EXPECT_EQ(Queue.Num(), 3);
		EXPECT_TRUE(Queue.Enqueue(Entry(TEXT("D"))));
		EXPECT_EQ(Queue.Num(), 3);
		EXPECT_EQ(Log.Events, TArray<FString>({TEXT("dropped A")}));
	}
	{
		SCOPED_TRACE("destroying a transport with parked calls calls nothing");
		Log.Events.Reset();
		{
			TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://h"));
			Transport->EnqueueOffline(Entry(TEXT("A")));
			EXPECT_EQ(Transport->GetOfflineQueue().Num(), 1);
		}
		EXPECT_EQ(Log.Events.Num(), 0);
	}
}
