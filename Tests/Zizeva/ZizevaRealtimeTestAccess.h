// Test access to the realtime channel's private parts, shared by its suites.
#pragma once

#include "CoreMinimal.h"
#include "Centrifuge/CentrifugeClient.h"
#include "Centrifuge/ZizevaCentrifugeTypes.h"
#include "Containers/Ticker.h"
#include "ZizevaRealtime.h"

/** Reaches the channel's private parts: a channel without a session, and its publication handlers. */
struct FZizevaRealtimeTestAccess
{
	/** What Create makes, without a session: no token supplier, and connects are never turned down. */
	static TSharedRef<FZizevaRealtime> MakeWithoutSession(const FString& Url)
	{
		TSharedRef<FZizevaRealtime> Realtime = MakeShareable(new FZizevaRealtime());
		Realtime->SentOpIds.Init(FString(), FZizevaRealtime::SentOpIdRingSize);
		Realtime->LastWatchdogSeconds = FPlatformTime::Seconds();
		Realtime->SetEndpoint(Url);
		Realtime->WatchdogHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(Realtime, &FZizevaRealtime::TickWatchdog), 5.0f);
		return Realtime;
	}

	static void Project(FZizevaRealtime& Realtime, const FZizevaCentrifugePublication& Publication) { Realtime.HandleProjectPublication(Publication); }
	static void Presence(FZizevaRealtime& Realtime, const FZizevaCentrifugePublication& Publication) { Realtime.HandlePresencePublication(Publication); }
	static void User(FZizevaRealtime& Realtime, const FZizevaCentrifugePublication& Publication) { Realtime.HandleUserPublication(Publication); }
	static bool IsOwnEcho(const FZizevaRealtime& Realtime, const FString& Kind, const FString& OpId) { return Realtime.IsOwnEcho(Kind, OpId); }
	static FCentrifugeClient* Client(const FZizevaRealtime& Realtime) { return Realtime.Client.Get(); }
	static bool WantsConnection(const FZizevaRealtime& Realtime) { return Realtime.bWantConnected; }
};
