// One publication push through the Centrifuge client: the WebSocket message is parsed into its frame, the
// Reply, Push and Publication are read, the channel's subscription is found, the push's traffic record is
// made and the publication reaches a listener of the subscription. The reference is a memcpy of the same
// message into a buffer of its size. The socket is a scripted one that hands the client its messages.
//
// Sizes: a 300-byte publication (a presence or project event) and a 16 KiB one. "Recorder" 1 runs with the
// traffic hub's recorder on, as a process starts; 0 with nothing capturing traffic. Each row also counts
// the allocations of one push ("allocs").
//
// Ratios: run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true and compare the
// medians of each Push row with the Memcpy row of the same size (bytes_per_second). The allocator runs with
// fixed trim and mmap thresholds: otherwise freeing a push's 16 KiB at the top of the heap can hand pages
// back to the kernel, and the next push measures page faults instead of the client.
#include "BenchAllocations.h"
#include "Centrifuge/CentrifugeClient.h"
#include "Containers/Ticker.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInScriptedWebSocket.h"
#include "ZizevaProtoTraffic.h"
#include "ZizevaProtoWire.h"

#include <benchmark/benchmark.h>

#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

namespace
{
	TSharedPtr<FStandInScriptedWebSocket> GSocket;

	void Deliver(const TArray<uint8>& Message)
	{
		GSocket->Raw.Broadcast(Message.GetData(), (SIZE_T)Message.Num(), 0);
	}
	const FString Channel = TEXT("project:0b7c6a52-4b1d-8c2e-9f3a-1d2e3f405162");

	/** A length-delimited field holding Body. */
	void WriteMessageField(FProtoWriter& Writer, uint32 Field, const TArray<uint8>& Body)
	{
		Writer.WriteTag(Field, 2);
		Writer.WriteLengthDelimited(Body);
	}

	/** The framed Reply: its varint length, then the Reply. */
	TArray<uint8> Framed(const TArray<uint8>& Reply)
	{
		TArray<uint8> Frame;
		FrameLengthDelimited(Frame, Reply);
		return Frame;
	}

	/** The WebSocket message of a publication push on Channel with Size bytes of data at offset 42. */
	TArray<uint8> PublicationMessage(int32 Size)
	{
		TArray<uint8> Data;
		Data.SetNumUninitialized(Size);
		for (int32 Index = 0; Index < Size; ++Index)
		{
			Data[Index] = static_cast<uint8>('a' + Index % 26);
		}
		FProtoWriter Publication;
		WriteMessageField(Publication, 4, Data);
		Publication.WriteTag(6, 0);
		Publication.WriteVarint(42);
		FProtoWriter Push;
		Push.WriteTag(2, 2);
		Push.WriteString(Channel);
		WriteMessageField(Push, 4, Publication.Bytes());
		FProtoWriter Reply;
		WriteMessageField(Reply, 4, Push.Bytes());
		return Framed(Reply.Bytes());
	}

	/** A result reply to command Id in result field Field, with an empty result. */
	TArray<uint8> EmptyResult(uint32 Id, uint32 Field)
	{
		FProtoWriter Reply;
		Reply.WriteTag(1, 0);
		Reply.WriteVarint(Id);
		WriteMessageField(Reply, Field, TArray<uint8>());
		return Framed(Reply.Bytes());
	}

	/** A client connected to the scripted socket with Channel subscribed, and a listener that reads each publication. */
	struct FSubscribedClient
	{
		TSharedRef<FCentrifugeClient> Client = FCentrifugeClient::Create(TEXT("ws://bench/connection/websocket"));
		int64 Received = 0;

		bool Start()
		{
			TSharedRef<FCentrifugeSubscription> Subscription = Client->NewSubscription(Channel);
			Subscription->OnPublication.AddLambda([this](const FZizevaCentrifugePublication& Publication)
			{
				Received += Publication.Data.Num() > 0 ? Publication.Data[Publication.Data.Num() - 1] : 0;
			});
			Client->Connect();
			GSocket->Open();
			Deliver(EmptyResult(1, 5));
			FTSTicker::GetCoreTicker().Tick(0.0f);
			Deliver(EmptyResult(2, 6));
			return Client->GetSubscriptionState(Channel) == ECentrifugeSubState::Subscribed;
		}
	};

	void BM_Push(benchmark::State& State)
	{
		const TArray<uint8> Message = PublicationMessage((int32)State.range(0));
		FProtoTrafficHub::Get().Recorder().SetEnabled(State.range(1) != 0);
		FSubscribedClient Subscribed;
		if (!Subscribed.Start())
		{
			State.SkipWithError("the client did not subscribe");
			return;
		}
		Deliver(Message);
		const int64 Before = BenchAllocations::Count();
		for (auto _ : State)
		{
			Deliver(Message);
		}
		State.counters["allocs"] = static_cast<double>(BenchAllocations::Count() - Before) / static_cast<double>(FMath::Max<int64>(State.iterations(), 1));
		State.SetBytesProcessed(State.iterations() * State.range(0));
		benchmark::DoNotOptimize(Subscribed.Received);
		FProtoTrafficHub::Get().Recorder().Clear();
		FProtoTrafficHub::Get().Recorder().SetEnabled(true);
	}

	void BM_Memcpy(benchmark::State& State)
	{
		const TArray<uint8> Message = PublicationMessage((int32)State.range(0));
		std::vector<uint8> Copy(Message.Num());
		for (auto _ : State)
		{
			std::memcpy(Copy.data(), Message.GetData(), Message.Num());
			benchmark::ClobberMemory();
		}
		State.SetBytesProcessed(State.iterations() * State.range(0));
	}
}

BENCHMARK(BM_Memcpy)->ArgName("Size")->Arg(300)->Arg(16 << 10);
BENCHMARK(BM_Push)->ArgNames({"Size", "Recorder"})->Args({300, 1})->Args({300, 0})->Args({16 << 10, 1})->Args({16 << 10, 0});

int main(int Argc, char** Argv)
{
#if defined(__GLIBC__)
	mallopt(M_TRIM_THRESHOLD, 256 << 20);
	mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
	FStandInGameThread::MarkCurrentThread();
	FStandInLog::SetEchoToStderr(false);
	FStandInScriptedWebSocket::InstallFactory(GSocket);
	benchmark::Initialize(&Argc, Argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	FTSTicker::GetCoreTicker().Reset();
	GSocket.Reset();
	return 0;
}
