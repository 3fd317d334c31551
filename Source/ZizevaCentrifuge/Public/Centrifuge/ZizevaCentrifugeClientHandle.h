// Blueprint and script access to a Centrifuge client: an object that owns one client, forwards connect,
// disconnect and token calls to it and re-broadcasts its events as Blueprint events.
#pragma once

#include "CoreMinimal.h"
#include "Centrifuge/CentrifugeClient.h"
#include "Connect/ZizevaConnectProtocol.h"
#include "UObject/Object.h"
#include "UObject/ScriptDelegates.h"
#include "ZizevaCentrifugeClientHandle.generated.h"

/** Blueprint mirror of ECentrifugeState::Type. */
UENUM(BlueprintType)
enum class EZizevaCentrifugeConnectionState : uint8
{
	Disconnected = 0,
	Connecting = 1,
	Connected = 2,
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FZizevaCentrifugeHandleConnected);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FZizevaCentrifugeHandleDisconnected, int32, Code, const FString&, Reason);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FZizevaCentrifugeHandleError, const FString&, Type, const FString&, Detail);

UCLASS(BlueprintType, NotBlueprintable)
class ZIZEVACENTRIFUGE_API UZizevaCentrifugeClientHandle : public UObject
{
	GENERATED_BODY()

public:
	using FMessageLogger = TDelegate<void(EConnectMessageDirection::Type, FString, FString, FString)>;

	UPROPERTY(BlueprintAssignable, Category = "Centrifuge")
	FZizevaCentrifugeHandleConnected OnConnected;

	UPROPERTY(BlueprintAssignable, Category = "Centrifuge")
	FZizevaCentrifugeHandleDisconnected OnDisconnected;

	UPROPERTY(BlueprintAssignable, Category = "Centrifuge")
	FZizevaCentrifugeHandleError OnError;

	virtual ~UZizevaCentrifugeClientHandle() override;

	/** Create a realtime client for WebSocketUrl. The handle owns it for its UObject
	 *  lifetime; keep the handle referenced while connected. */
	UFUNCTION(BlueprintCallable, Category = "Centrifuge", meta = (DisplayName = "Create Realtime Client"))
	static UZizevaCentrifugeClientHandle* CreateRealtimeClient(const FString& WebSocketUrl);

	UFUNCTION(BlueprintCallable, Category = "Centrifuge")
	void Connect();

	UFUNCTION(BlueprintCallable, Category = "Centrifuge")
	void Disconnect();

	UFUNCTION(BlueprintPure, Category = "Centrifuge")
	EZizevaCentrifugeConnectionState GetState() const;

	/** Fixed connection token (typically the JWT from login). Empty clears it and
	 *  the connection goes anonymous. For a dynamic source use SetTokenSupplier. */
	UFUNCTION(BlueprintCallable, Category = "Centrifuge")
	void SetToken(const FString& Token);

	/** A new handle inside Outer (the transient package when null) that shares InClient. */
	static UZizevaCentrifugeClientHandle* Wrap(const TSharedRef<FCentrifugeClient>& InClient, UObject* Outer);

	/** Gives the client a connection token source; dropped when the handle has no client. */
	void SetTokenSupplier(FCentrifugeClient::FTokenSupplier Supplier);

	/** The token source lent to private channel subscriptions made from this handle afterwards. */
	void SetSubscriptionTokenSupplier(FCentrifugeClient::FTokenSupplier Supplier);
	const FCentrifugeClient::FTokenSupplier& GetSubscriptionTokenSupplier() const { return SubscriptionTokenSupplier; }

	/** Copied into each channel subscription made from this handle afterwards. */
	void SetMessageLogger(FMessageLogger Logger);
	const FMessageLogger& GetMessageLogger() const { return MessageLogger; }

	/** The client; null for a handle made without one. */
	TSharedPtr<FCentrifugeClient> GetClient() const { return Client; }

private:
	void BindClientDelegates();

	TSharedPtr<FCentrifugeClient> Client;
	FCentrifugeClient::FTokenSupplier SubscriptionTokenSupplier;
	FMessageLogger MessageLogger;
};
