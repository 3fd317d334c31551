#include "Centrifuge/ZizevaCentrifugeChannelSubscription.h"

#include "Centrifuge/CentrifugeClient.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtrTemplates.h"

UZizevaCentrifugeChannelSubscription::~UZizevaCentrifugeChannelSubscription()
{
}

UZizevaCentrifugeChannelSubscription* UZizevaCentrifugeChannelSubscription::SubscribeToProtoChannel(UZizevaCentrifugeClientHandle* Client, const FString& Channel, UScriptStruct* MessageStruct, bool bPrivateChannel)
{
	if (Channel.IsEmpty() || MessageStruct == nullptr)
	{
		return nullptr;
	}
	FString FullName;
	const FProtoStructEntry* Entry = FProtoStructRegistry::FindByStruct(MessageStruct, &FullName);
	if (Entry == nullptr || Entry->FromProtoBytes == nullptr)
	{
		UE_LOG(LogTemp, Warning, TEXT("SubscribeToProtoChannel: %s is not a registered proto message struct"), *MessageStruct->GetName());
		return nullptr;
	}
	const FProtoStructEntry EntryCopy = *Entry;
	const TSharedPtr<FCentrifugeClient> RealtimeClient = Client ? Client->GetClient() : nullptr;
	if (!RealtimeClient.IsValid())
	{
		return nullptr;
	}

	// A private channel gets its token source before it subscribes, so that even its first subscribe
	// carries a token.
	const bool bWithToken = bPrivateChannel && (bool)Client->GetSubscriptionTokenSupplier();
	const TSharedRef<FCentrifugeSubscription> Sub = bWithToken
		? RealtimeClient->NewSubscription(Channel, FCentrifugeClient::FTokenSupplier(Client->GetSubscriptionTokenSupplier()))
		: RealtimeClient->NewSubscription(Channel);

	UZizevaCentrifugeChannelSubscription* Object = NewObject<UZizevaCentrifugeChannelSubscription>(GetTransientPackage());
	Object->Subscription = Sub;
	Object->MessageType = MessageStruct;
	Object->StructEntry = EntryCopy;
	Object->MessageFullName = FullName;
	Object->MessageLogger = Client->GetMessageLogger();

	const TWeakObjectPtr<UZizevaCentrifugeChannelSubscription> WeakObject(Object);
	Sub->OnPublication.AddLambda([WeakObject](const FZizevaCentrifugePublication& Publication)
	{
		if (UZizevaCentrifugeChannelSubscription* This = WeakObject.Get())
		{
			This->HandlePublication(Publication);
		}
	});
	Sub->OnSubscribed.AddLambda([WeakObject](const FCentrifugeSubscribedContext&)
	{
		if (UZizevaCentrifugeChannelSubscription* This = WeakObject.Get())
		{
			This->OnSubscribed.Broadcast(This->GetChannel());
		}
	});
	Sub->OnUnsubscribed.AddLambda([WeakObject](FString Reason)
	{
		if (UZizevaCentrifugeChannelSubscription* This = WeakObject.Get())
		{
			This->OnUnsubscribed.Broadcast(Reason);
		}
	});
	return Object;
}

void UZizevaCentrifugeChannelSubscription::HandlePublication(const FZizevaCentrifugePublication& Publication)
{
	FInstancedStruct Value;
	Value.InitializeAs(MessageType.Get());
	if (!Value.IsValid() || !StructEntry.FromProtoBytes(Publication.Data, Value.GetMutableMemory()))
	{
		OnError.Broadcast(FString::Printf(TEXT("decode failed (%s on %s)"), *MessageFullName, *GetChannel()));
		return;
	}
	LogMessage(EConnectMessageDirection::Incoming, Value.GetMemory());
	OnMessage.Broadcast(Value);
}

void UZizevaCentrifugeChannelSubscription::Publish(const FInstancedStruct& Message)
{
	if (!Subscription.IsValid())
	{
		OnError.Broadcast(TEXT("Publish: not subscribed"));
		return;
	}
	const UScriptStruct* Type = MessageType.Get();
	if (Message.GetScriptStruct() != Type || !Message.IsValid())
	{
		OnError.Broadcast(FString::Printf(TEXT("Publish: expected %s, got %s"),
			Type ? *Type->GetName() : TEXT("None"),
			Message.GetScriptStruct() ? *Message.GetScriptStruct()->GetName() : TEXT("None")));
		return;
	}
	TArray<uint8> Bytes;
	if (StructEntry.ToProtoBytes == nullptr || !StructEntry.ToProtoBytes(Message.GetMemory(), Bytes))
	{
		OnError.Broadcast(FString::Printf(TEXT("Publish: serialize failed (%s)"), *MessageFullName));
		return;
	}
	LogMessage(EConnectMessageDirection::Outgoing, Message.GetMemory());
	const TWeakObjectPtr<UZizevaCentrifugeChannelSubscription> WeakThis(this);
	Subscription->Publish(Bytes, [WeakThis](bool bOk, FString Error)
	{
		UZizevaCentrifugeChannelSubscription* This = WeakThis.Get();
		if (!bOk && This)
		{
			This->OnError.Broadcast(Error);
		}
	});
}

void UZizevaCentrifugeChannelSubscription::LogMessage(EConnectMessageDirection::Type Direction, const void* Message) const
{
	if (MessageLogger.IsBound() && StructEntry.ToJson != nullptr)
	{
		MessageLogger.Execute(Direction, GetChannel(), MessageFullName, StructEntry.ToJson(Message));
	}
}

FString UZizevaCentrifugeChannelSubscription::GetChannel() const
{
	return Subscription.IsValid() ? Subscription->GetChannel() : FString();
}

void UZizevaCentrifugeChannelSubscription::Unsubscribe()
{
	if (Subscription.IsValid())
	{
		Subscription->Unsubscribe();
	}
}

void UZizevaCentrifugeChannelSubscription::BeginDestroy()
{
	if (Subscription.IsValid())
	{
		Subscription->Unsubscribe();
		Subscription.Reset();
	}
	Super::BeginDestroy();
}
