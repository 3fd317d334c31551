// The host's own view of the realtime channels, for a session signed in with an API key: the plugin's
// realtime channel stays closed in such a session, so the host opens a Centrifuge connection of its own at
// the same URL, with the session's realtime tokens, and reports every publication on the project,
// presence and user channels. The host commands among them go on to the plugin's realtime channel, as if
// its own connection had received them, so that whatever listens there (the command router) runs them. It
// also says how each subscription stands, since a connection that is up carries no command on a channel whose
// subscription the service refused or ended.
#pragma once

#include "CoreMinimal.h"

class FCentrifugeClient;
class FCentrifugeSubscription;
class FZizevaRealtime;

/** What the service answered about one of the host's realtime subscriptions. */
struct FHostSubscriptionChange
{
	FString Channel;
	/** The channel is subscribed now; otherwise the service refused the subscribe or ended the subscription. */
	bool bSubscribed = false;
	/** Subscribed again, and publications sent on the channel while it was not subscribed may have been missed: the
	 *  subscribe did not recover them (the service could not, or the client had no position to ask from). */
	bool bMissedPublications = false;
	/** Not subscribed: the service ended a subscription it had made, rather than refusing the subscribe. */
	bool bEnded = false;
	/** Not subscribed: why (the service's error or reason), on one line. */
	FString Why;
};

class FHostRealtimeObserver : public TSharedFromThis<FHostRealtimeObserver>
{
public:
	using FTokenSupplier = TFunction<void(TFunction<void(const FString&)>)>;

	static TSharedRef<FHostRealtimeObserver> Create(const FString& Url, FTokenSupplier TokenSupplier);
	~FHostRealtimeObserver();

	/** Subscribes "project:<id>", "presence:<id>" and "user:<id>" and connects. */
	void Start(const FString& ProjectId, const FString& UserId);
	void Stop();

	bool IsConnected() const;

	/**
	 * When the client waits for its backoff before it connects again, and its last attempt ended about AfterSeconds ago
	 * (half to one and a half times it, drawn for each attempt as the client's backoff is), it connects now; nothing
	 * happens otherwise.
	 */
	void ReconnectIfWaiting(double AfterSeconds);

	/**
	 * When the client waits for its backoff before it connects again, it connects within a moment (the line is back):
	 * after a backoff drawn as its first one is, unless its own comes first, so that hosts the line comes back to at
	 * one instant do not all connect again at that instant (FCentrifugeClient::ReconnectSoonIfPending).
	 */
	void ReconnectSoonIfWaiting();

	/** How the client's last attempt to connect, or its connection, ended (the close's code and reason, on one line),
	 *  and when (FPlatformTime::Seconds); empty and 0 before any ended. */
	const FString& GetLastCloseWhy() const { return LastCloseWhy; }
	double GetLastClosedAt() const { return LastClosedAt; }

	/** The channels Start subscribed, in that order. */
	TArray<FString> GetChannels() const;

	/** Whether host commands come on the channel: the project and the user channel do, as on the plugin's own connection. */
	static bool CarriesCommands(const FString& Channel);

	/** Where one of the channels stands. */
	enum class EStanding : uint8
	{
		/** Subscribed, on a connection that is up. */
		Subscribed,
		/** On its way back: the connection is being made again, or the subscribe waits for its answer or its retry. */
		Pending,
		/** Not subscribed, and nothing under way brings it back on this connection: the service refused the subscribe
		 *  or ended the subscription (the client subscribes again once it connects again), or the connection is
		 *  closed for good. */
		Down,
	};
	EStanding GetStanding(const FString& Channel) const;

	/** Called with every answer to a subscribe and every end of a subscription that the service made; not after Stop. */
	TFunction<void(const FHostSubscriptionChange& Change)> OnSubscriptionChanged;

	/**
	 * Hands each "host:command" of the project and user channels, read by the realtime channel's own parser, to
	 * the channel's OnHostCommand. The observer holds the channel weakly.
	 */
	void HandCommandsTo(const TSharedRef<FZizevaRealtime>& Realtime);

	/** What every publication of a subscribed channel goes through: OnEvent, then the command hand-off. One larger
	 *  than the realtime channel reads (FZizevaRealtime::MaxPublicationBytes) is dropped with one warning instead. */
	void HandlePublication(const FString& Channel, const TArray<uint8>& Data);

	/** Called with the channel and the publication's "type" (empty when it has none) and its JSON text. */
	TFunction<void(const FString& Channel, const FString& Type, const FString& Json)> OnEvent;

	/**
	 * Called when the connection is made (each time, the first one included; its subscribes are answered later) and
	 * when a connection that was made is lost, with why (the close's code and reason, on one line); the client then
	 * reconnects as its rules say. Not after Stop.
	 */
	TFunction<void(bool bConnected, const FString& Why)> OnConnectionChanged;

	/** The "type" of a publication's JSON text; empty when the text is no JSON object or has no string type. */
	static FString TypeOf(const FString& Json);

	/** The text of publication bytes: UTF-8, one trailing zero byte dropped. */
	static FString TextOf(const TArray<uint8>& Data);

private:
	FHostRealtimeObserver() = default;

	/** One channel Start subscribed. */
	struct FObservedChannel
	{
		TSharedPtr<FCentrifugeSubscription> Subscription;
		/** The service answered a subscribe of the channel (or ended it) since Start. */
		bool bEverAnswered = false;
		/** The same, since the connection was last made. */
		bool bAnswered = false;
		/** The service's last answer since the connection was last made subscribed the channel. */
		bool bSubscribed = false;
	};
	void NoteSubscribed(const FString& Channel, bool bRecovered);
	void NoteUnsubscribed(const FString& Channel, const FString& Reason);
	void NoteChange(FObservedChannel& Observed, const FHostSubscriptionChange& Change);

	TSharedPtr<FCentrifugeClient> Client;
	/** By name, in the order Start subscribed them. */
	TMap<FString, FObservedChannel> Channels;
	TWeakPtr<FZizevaRealtime> CommandTarget;
	/** A connection was made and has not been lost since. */
	bool bWasConnected = false;
	/** When the client's last attempt or connection ended (FPlatformTime::Seconds), and how. */
	double LastClosedAt = 0.0;
	FString LastCloseWhy;
	/** From -1 to 1, drawn at each close: where within half to one and a half times its base ReconnectIfWaiting's
	 *  wait after that close ends. */
	float RetryJitter = 0.0f;
	bool bStopped = false;
};
