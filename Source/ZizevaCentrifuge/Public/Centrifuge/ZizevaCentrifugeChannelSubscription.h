// A Blueprint subscription to one realtime channel whose publications are protobuf messages of one
// generated message struct.
#pragma once

#include "CoreMinimal.h"
#include "Centrifuge/CentrifugeSubscription.h"
#include "Centrifuge/ZizevaCentrifugeClientHandle.h"
#include "StructUtils/InstancedStruct.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "UObject/ScriptDelegates.h"
#include "ZizevaProtoStructRegistry.h"
#include "ZizevaCentrifugeChannelSubscription.generated.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FZizevaCentrifugeChannelEvent, const FString&, Detail);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FZizevaCentrifugeChannelMessage, const FInstancedStruct&, Message);

/**
 * A live subscription made by SubscribeToProtoChannel. Each publication of the channel is decoded into an
 * FInstancedStruct of the chosen message type and fires OnMessage; read its value with the Get (Instanced
 * Struct) node. Holding the returned object keeps the subscription alive; releasing every reference lets
 * the garbage collector unsubscribe it.
 */
UCLASS(BlueprintType, NotBlueprintable)
class ZIZEVACENTRIFUGE_API UZizevaCentrifugeChannelSubscription : public UObject
{
	GENERATED_BODY()

public:
	/** A decoded publication of the subscribed message type. */
	UPROPERTY(BlueprintAssignable, Category = "Centrifuge")
	FZizevaCentrifugeChannelMessage OnMessage;

	/** Subscribed (or recovered) on the server; Detail = channel. */
	UPROPERTY(BlueprintAssignable, Category = "Centrifuge")
	FZizevaCentrifugeChannelEvent OnSubscribed;

	/** Unsubscribed; Detail = reason. */
	UPROPERTY(BlueprintAssignable, Category = "Centrifuge")
	FZizevaCentrifugeChannelEvent OnUnsubscribed;

	/** Decode / serialize / publish failures; Detail = error text. */
	UPROPERTY(BlueprintAssignable, Category = "Centrifuge")
	FZizevaCentrifugeChannelEvent OnError;

	virtual ~UZizevaCentrifugeChannelSubscription() override;
	virtual void BeginDestroy() override;

	/**
	 * Subscribes to Channel on Client's realtime connection and decodes its publications as MessageStruct,
	 * which must be a generated message struct. Returns null when MessageStruct is not a registered proto
	 * message or Client carries no realtime client. With bPrivateChannel the handle's subscription token
	 * supplier is attached, so that the server-issued subscription token is fetched on subscribe and
	 * resubscribe.
	 */
	UFUNCTION(BlueprintCallable, Category = "Centrifuge", meta = (DisplayName = "Subscribe To Proto Channel", AdvancedDisplay = "bPrivateChannel"))
	static UZizevaCentrifugeChannelSubscription* SubscribeToProtoChannel(UZizevaCentrifugeClientHandle* Client, const FString& Channel, UScriptStruct* MessageStruct, bool bPrivateChannel = false);

	/** Serialize Message (an instance of this subscription's message type) and
	 *  publish it to the channel. Failures surface on OnError. */
	UFUNCTION(BlueprintCallable, Category = "Centrifuge")
	void Publish(const FInstancedStruct& Message);

	UFUNCTION(BlueprintPure, Category = "Centrifuge")
	FString GetChannel() const;

	UFUNCTION(BlueprintCallable, Category = "Centrifuge")
	void Unsubscribe();

private:
	void HandlePublication(const FZizevaCentrifugePublication& Publication);
	void LogMessage(EConnectMessageDirection::Type Direction, const void* Message) const;

	TSharedPtr<FCentrifugeSubscription> Subscription;

	/** Kept as a UPROPERTY so the picked struct can't be GC'd under a live
	 *  subscription (relevant for Blueprint-defined structs). */
	UPROPERTY()
	TObjectPtr<UScriptStruct> MessageType;

	FProtoStructEntry StructEntry;
	FString MessageFullName;
	UZizevaCentrifugeClientHandle::FMessageLogger MessageLogger;
};
