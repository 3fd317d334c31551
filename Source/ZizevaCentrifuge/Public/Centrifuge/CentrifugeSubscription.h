// One channel of a Centrifuge client: its state, its stream position for recovery, its token source and
// the events through which its owner receives publications, join and leave notices and its end.
#pragma once

#include "CoreMinimal.h"
#include "Centrifuge/ZizevaCentrifugeTypes.h"
#include "Containers/Ticker.h"

class FCentrifugeClient;

namespace ECentrifugeSubState
{
	enum Type : uint8
	{
		/** No subscription on the server; the initial state. */
		Unsubscribed = 0,
		/** A subscribe command was issued (possibly still waiting for its token), or a retry is armed. */
		Subscribing = 1,
		/** The subscribe reply was applied; only now are publications delivered. */
		Subscribed = 2,
	};
}

/** What a subscribe reply said about recovery. */
struct FCentrifugeSubscribedContext
{
	/** The subscribe asked for recovery. */
	bool bWasRecovering = false;
	/** Every missed publication was recovered (and delivered before this context). */
	bool bRecovered = false;
};

class ZIZEVACENTRIFUGE_API FCentrifugeSubscription : public TSharedFromThis<FCentrifugeSubscription, ESPMode::ThreadSafe>
{
public:
	/** Called with a continuation, which it must call exactly once, now or later on the game thread. */
	using FTokenSupplier = TFunction<void(TFunction<void(const FString&)>)>;

	DECLARE_MULTICAST_DELEGATE_OneParam(FOnPublication, const FZizevaCentrifugePublication&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnSubscribed, const FCentrifugeSubscribedContext&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnUnsubscribed, FString);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnClientInfo, FZizevaCentrifugeClientInfo);

	/** One delivered publication. */
	FOnPublication OnPublication;
	/** A subscribe reply was applied. */
	FOnSubscribed OnSubscribed;
	/** The subscription ended; the reason is "user", the server's reason or an error text. */
	FOnUnsubscribed OnUnsubscribed;
	/** A client joined the channel. */
	FOnClientInfo OnJoin;
	/** A client left the channel. */
	FOnClientInfo OnLeave;

	const FString& GetChannel() const { return Channel; }
	ECentrifugeSubState::Type GetState() const { return State; }

	/** A fixed subscription token, used when no token supplier is set. */
	void SetToken(const FString& InToken);

	/** The source of subscription tokens; replaces the previous one and wins over a fixed token. */
	void SetTokenSupplier(FTokenSupplier Supplier);

	/** Asks for the channel to be subscribed, now when the client is connected, else after its next connect. */
	void Subscribe();

	/**
	 * Ends the subscription and stops wanting it. Without a client it ends locally with "user"; when
	 * already unsubscribed only the wish changes and the stream position is kept.
	 */
	void Unsubscribe();

	// The channel requests of the client, on this channel. Without a client, a bound callback gets failure
	// and "client gone" at once.
	void Publish(const TArray<uint8>& Data, TFunction<void(bool, FString)> Callback);
	void PublishBuffered(const TArray<uint8>& Data, bool bBufferIfOffline, TFunction<void(bool, FString)> Callback);
	void History(int32 Limit, TFunction<void(bool, const TArray<FZizevaCentrifugePublication>&, FString, int64, FString)> Callback);
	void Presence(TFunction<void(bool, const TMap<FString, FZizevaCentrifugeClientInfo>&, FString)> Callback);
	void PresenceStats(TFunction<void(bool, int32, int32, FString)> Callback);

private:
	friend class FCentrifugeClient;

	/** Forgets the stream position, so that the next subscribe does not ask for recovery. */
	void DropStreamPosition();

	bool HasTokenSource() const { return (bool)TokenSupplier || !Token.IsEmpty(); }

	FString Channel;
	ECentrifugeSubState::Type State = ECentrifugeSubState::Unsubscribed;
	/** The owner wants the channel subscribed; drives resubscription. */
	bool bWantSubscribed = false;
	/** recoverable of the last subscribe reply. */
	bool bRecoverable = false;
	FString Epoch;
	/** The last reply's offset, raised by every delivered publication. */
	uint64 Offset = 0;
	/** A subscribe reply was applied since the position was last dropped. */
	bool bHasStreamPosition = false;
	/** A retry after a temporary subscribe error is waiting. */
	bool bResubscribeArmed = false;
	/** Backoff step of the retries after temporary subscribe errors, 0 to 30; back to 0 on success. */
	int32 ResubscribeAttempt = 0;
	FString Token;
	FTokenSupplier TokenSupplier;
	/** expires of the last subscribe reply. */
	bool bExpires = false;
	FTSTicker::FDelegateHandle RefreshTickerHandle;
	TWeakPtr<FCentrifugeClient, ESPMode::ThreadSafe> Client;
};
