#include "HostRealtimeObserver.h"

#include "Centrifuge/CentrifugeClient.h"
#include "Centrifuge/CentrifugeSubscription.h"
#include "Containers/StringConv.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

TSharedRef<FHostRealtimeObserver> FHostRealtimeObserver::Create(const FString& Url, FTokenSupplier TokenSupplier)
{
	TSharedRef<FHostRealtimeObserver> Observer = MakeShareable(new FHostRealtimeObserver());
	Observer->Client = FCentrifugeClient::Create(Url);
	Observer->Client->SetTokenSupplier(MoveTemp(TokenSupplier));
	return Observer;
}

FHostRealtimeObserver::~FHostRealtimeObserver()
{
	Stop();
}

FString FHostRealtimeObserver::TextOf(const TArray<uint8>& Data)
{
	int32 Length = Data.Num();
	if (Length > 0 && Data[Length - 1] == 0)
	{
		--Length;
	}
	return FString(Length, reinterpret_cast<const UTF8CHAR*>(Data.GetData()));
}

FString FHostRealtimeObserver::TypeOf(const FString& Json)
{
	TSharedPtr<FJsonObject> Root;
	FString Type;
	if (FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Json), Root) && Root.IsValid())
	{
		Root->TryGetStringField(TEXT("type"), Type);
	}
	return Type;
}

void FHostRealtimeObserver::Start(const FString& ProjectId, const FString& UserId)
{
	TArray<FString> Channels;
	Channels.Add(FString::Printf(TEXT("project:%s"), *ProjectId));
	Channels.Add(FString::Printf(TEXT("presence:%s"), *ProjectId));
	if (!UserId.IsEmpty())
	{
		Channels.Add(FString::Printf(TEXT("user:%s"), *UserId));
	}
	TWeakPtr<FHostRealtimeObserver> WeakThis = AsShared();
	for (const FString& Channel : Channels)
	{
		TSharedRef<FCentrifugeSubscription> Subscription = Client->NewSubscription(Channel);
		Subscription->OnPublication.AddLambda([WeakThis, Channel](FZizevaCentrifugePublication Publication)
			{
				TSharedPtr<FHostRealtimeObserver> This = WeakThis.Pin();
				if (This && This->OnEvent)
				{
					const FString Json = TextOf(Publication.Data);
					This->OnEvent(Channel, TypeOf(Json), Json);
				}
			});
		Subscription->Subscribe();
	}
	Client->Connect();
}

void FHostRealtimeObserver::Stop()
{
	if (Client.IsValid())
	{
		Client->Disconnect();
	}
}

bool FHostRealtimeObserver::IsConnected() const
{
	return Client.IsValid() && Client->GetState() == ECentrifugeState::Connected;
}
