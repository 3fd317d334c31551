#include "Centrifuge/ZizevaCentrifugeClientHandle.h"

#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtrTemplates.h"

UZizevaCentrifugeClientHandle::~UZizevaCentrifugeClientHandle()
{
	// Releases the handle's reference only; the client ends with its last holder.
}

UZizevaCentrifugeClientHandle* UZizevaCentrifugeClientHandle::CreateRealtimeClient(const FString& WebSocketUrl)
{
	return Wrap(FCentrifugeClient::Create(WebSocketUrl), nullptr);
}

UZizevaCentrifugeClientHandle* UZizevaCentrifugeClientHandle::Wrap(const TSharedRef<FCentrifugeClient>& InClient, UObject* Outer)
{
	UZizevaCentrifugeClientHandle* Handle = NewObject<UZizevaCentrifugeClientHandle>(Outer ? Outer : GetTransientPackage());
	Handle->Client = InClient;
	Handle->BindClientDelegates();
	return Handle;
}

void UZizevaCentrifugeClientHandle::BindClientDelegates()
{
	const TWeakObjectPtr<UZizevaCentrifugeClientHandle> WeakThis(this);
	Client->OnConnected.AddLambda([WeakThis]()
	{
		if (UZizevaCentrifugeClientHandle* This = WeakThis.Get())
		{
			This->OnConnected.Broadcast();
		}
	});
	Client->OnDisconnected.AddLambda([WeakThis](int32 Code, const FString& Reason)
	{
		if (UZizevaCentrifugeClientHandle* This = WeakThis.Get())
		{
			This->OnDisconnected.Broadcast(Code, Reason);
		}
	});
	Client->OnError.AddLambda([WeakThis](const FString& Type, const FString& Message)
	{
		if (UZizevaCentrifugeClientHandle* This = WeakThis.Get())
		{
			This->OnError.Broadcast(Type, Message);
		}
	});
}

void UZizevaCentrifugeClientHandle::Connect()
{
	if (Client.IsValid())
	{
		Client->Connect();
	}
}

void UZizevaCentrifugeClientHandle::Disconnect()
{
	if (Client.IsValid())
	{
		Client->Disconnect();
	}
}

EZizevaCentrifugeConnectionState UZizevaCentrifugeClientHandle::GetState() const
{
	if (!Client.IsValid())
	{
		return EZizevaCentrifugeConnectionState::Disconnected;
	}
	switch (Client->GetState())
	{
	case ECentrifugeState::Connecting:
		return EZizevaCentrifugeConnectionState::Connecting;
	case ECentrifugeState::Connected:
		return EZizevaCentrifugeConnectionState::Connected;
	default:
		return EZizevaCentrifugeConnectionState::Disconnected;
	}
}

void UZizevaCentrifugeClientHandle::SetToken(const FString& Token)
{
	if (!Client.IsValid())
	{
		return;
	}
	if (Token.IsEmpty())
	{
		Client->SetTokenSupplier(nullptr);
	}
	else
	{
		Client->SetTokenSupplier([Token](TFunction<void(const FString&)> Done) { Done(Token); });
	}
}

void UZizevaCentrifugeClientHandle::SetTokenSupplier(FCentrifugeClient::FTokenSupplier Supplier)
{
	if (Client.IsValid())
	{
		Client->SetTokenSupplier(MoveTemp(Supplier));
	}
}

void UZizevaCentrifugeClientHandle::SetSubscriptionTokenSupplier(FCentrifugeClient::FTokenSupplier Supplier)
{
	SubscriptionTokenSupplier = MoveTemp(Supplier);
}

void UZizevaCentrifugeClientHandle::SetMessageLogger(FMessageLogger Logger)
{
	MessageLogger = MoveTemp(Logger);
}
