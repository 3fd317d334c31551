// Fuzzes the Centrifuge client's receive path: the frame parser, the Reply and Push decoders and every
// result handler. A connected client with subscriptions and waiting requests is handed the input as
// WebSocket messages, cut where the input's first bytes say, some of them in pieces with bytes remaining;
// then its timers run. Nothing may crash, read out of bounds or leak into undefined behaviour.
#include "CoreMinimal.h"
#include "Centrifuge/CentrifugeClient.h"
#include "Containers/Ticker.h"
#include "IWebSocket.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInScriptedWebSocket.h"

#include <cstddef>
#include <cstdint>

namespace
{
	TSharedPtr<FStandInScriptedWebSocket> GSocket;

	void Deliver(const uint8* Data, size_t Size, size_t Remaining)
	{
		if (GSocket.IsValid())
		{
			GSocket->Raw.Broadcast(Data, (SIZE_T)Size, (SIZE_T)Remaining);
		}
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FStandInGameThread::MarkCurrentThread();
	FStandInLog::SetEchoToStderr(false);
	FStandInScriptedWebSocket::InstallFactory(GSocket);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 2)
	{
		return 0;
	}
	{
		TSharedRef<FCentrifugeClient> Client = FCentrifugeClient::Create(TEXT("ws://fuzz/"));
		Client->SetTokenSupplier([](TFunction<void(const FString&)> Done) { Done(TEXT("t")); });
		Client->bPublishBufferedByDefault = (Data[0] & 1) != 0;
		Client->NewSubscription(TEXT("a"));
		Client->Connect();
		GSocket->Open();
		// The connect reply for id 1: pong wanted, ping 25 s, an expiring token.
		const uint8 ConnectReply[] = { 0x0C, 0x08, 0x01, 0x2A, 0x08, 0x18, 0x01, 0x20, 0x05, 0x38, 0x19, 0x40, 0x01 };
		Deliver(ConnectReply, sizeof(ConnectReply), 0);
		Client->NewSubscription(TEXT("b"), [](TFunction<void(const FString&)> Done) { Done(TEXT("s")); });
		Client->Publish(TEXT("a"), TArray<uint8>(), [](bool, FString) {});
		Client->History(TEXT("a"), 3, [](bool, const TArray<FZizevaCentrifugePublication>&, FString, int64, FString) {});
		Client->Presence(TEXT("a"), [](bool, const TMap<FString, FZizevaCentrifugeClientInfo>&, FString) {});
		Client->PresenceStats(TEXT("a"), [](bool, int32, int32, FString) {});
		FTSTicker::GetCoreTicker().Tick(0.0f);

		// The first byte says how many messages to make of the rest; the second how many arrive in pieces.
		const size_t Pieces = 1 + Data[0] % 8;
		const uint8 Fragmented = Data[1];
		const uint8* Rest = Data + 2;
		const size_t RestSize = Size - 2;
		size_t Pos = 0;
		for (size_t Index = 0; Index < Pieces && GSocket.IsValid(); ++Index)
		{
			const size_t End = Index + 1 == Pieces ? RestSize : RestSize * (Index + 1) / Pieces;
			const size_t Length = End - Pos;
			const bool bInPieces = (Fragmented >> Index) & 1;
			if (bInPieces && Length > 1)
			{
				Deliver(Rest + Pos, Length / 2, Length - Length / 2);
				Deliver(Rest + Pos + Length / 2, Length - Length / 2, 0);
			}
			else
			{
				Deliver(Rest + Pos, Length, 0);
			}
			Pos = End;
		}
		// Timers: flush, retries, refreshes, the watchdog, reconnects.
		for (int32 Step = 0; Step < 4; ++Step)
		{
			FTSTicker::GetCoreTicker().Tick(15.0f);
		}
	}
	FTSTicker::GetCoreTicker().Reset();
	GSocket.Reset();
	return 0;
}
