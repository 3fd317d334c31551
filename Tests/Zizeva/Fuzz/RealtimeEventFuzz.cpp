// Fuzzes the realtime channel's reading of publications: the input's first byte picks the channel kind
// (project, presence or user), the rest is the publication's data as the Centrifuge client delivers it.
// Every handler reads the JSON text and raises its typed events; nothing may crash or misbehave.
#include "CoreMinimal.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"
#include "ZizevaRealtime.h"
#include "../ZizevaRealtimeTestAccess.h"

#include <cstddef>
#include <cstdint>

namespace
{
	TSharedPtr<FZizevaRealtime> GRealtime;
	int64 GEvents = 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FStandInGameThread::MarkCurrentThread();
	FStandInLog::SetEchoToStderr(false);
	GRealtime = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
	// An echo of the channel's own edits is told apart by this id.
	GRealtime->NoteSentOpId(TEXT("op-1"));
	GRealtime->OnSceneEvent.AddLambda([](const FZizevaSceneEvent& Event) { GEvents += Event.Positions.Num() + Event.SceneIds.Num(); });
	GRealtime->OnPresenceEvent.AddLambda([](const FZizevaPresenceEvent&) { ++GEvents; });
	GRealtime->OnHostCommand.AddLambda([](const FZizevaHostCommand&) { ++GEvents; });
	GRealtime->OnSequenceLeaseEvent.AddLambda([](const FZizevaSequenceLeaseEvent&) { ++GEvents; });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size == 0 || Size > (1 << 20))
	{
		return 0;
	}
	FZizevaCentrifugePublication Publication;
	Publication.Data.Append(Data + 1, int32(Size - 1));
	switch (Data[0] % 3)
	{
	case 0:
		Publication.Channel = TEXT("project:p1");
		FZizevaRealtimeTestAccess::Project(*GRealtime, Publication);
		break;
	case 1:
		Publication.Channel = TEXT("presence:p1");
		FZizevaRealtimeTestAccess::Presence(*GRealtime, Publication);
		break;
	default:
		Publication.Channel = TEXT("user:u1");
		FZizevaRealtimeTestAccess::User(*GRealtime, Publication);
		break;
	}
	return 0;
}
