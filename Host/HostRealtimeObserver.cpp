#include "HostRealtimeObserver.h"

#include "Centrifuge/CentrifugeClient.h"
#include "Centrifuge/CentrifugeSubscription.h"
#include "Containers/StringConv.h"
#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "Math/UnrealMathUtility.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaOutsideText.h"
#include "ZizevaRealtime.h"

namespace
{
	/** How much of the server's close reason a line repeats. */
	constexpr int32 MaxWhyChars = 120;

	/** The JSON object of a publication's text; null for anything else. */
	TSharedPtr<FJsonObject> ParseObject(const FString& Json)
	{
		TSharedPtr<FJsonObject> Root;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Json), Root))
		{
			Root.Reset();
		}
		return Root;
	}

	/** The "type" member when it is a JSON string; empty otherwise. */
	FString ReadType(const TSharedPtr<FJsonObject>& Root)
	{
		FString Type;
		if (!Root.IsValid() || !Root->TryGetStringField(TEXT("type"), Type))
		{
			Type.Empty();
		}
		return Type;
	}
}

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
	return ReadType(ParseObject(Json));
}

void FHostRealtimeObserver::HandCommandsTo(const TSharedRef<FZizevaRealtime>& Realtime)
{
	CommandTarget = Realtime;
}

void FHostRealtimeObserver::HandlePublication(const FString& Channel, const TArray<uint8>& Data)
{
	// What the plugin's channel would drop unread is neither reported nor handed on.
	if (!FZizevaRealtime::IsPublicationReadable(Channel, Data.Num()))
	{
		return;
	}
	const FString Json = TextOf(Data);
	const TSharedPtr<FJsonObject> Root = ParseObject(Json);
	const FString Type = ReadType(Root);
	if (OnEvent)
	{
		OnEvent(Channel, Type, Json);
	}
	if (!CarriesCommands(Channel) || !Type.Equals(TEXT("host:command"), ESearchCase::IgnoreCase))
	{
		return;
	}
	FZizevaHostCommand Command;
	const TSharedPtr<FZizevaRealtime> Target = CommandTarget.Pin();
	if (Target.IsValid() && FZizevaRealtime::ParseHostCommand(Root, Command))
	{
		Target->OnHostCommand.Broadcast(Command);
	}
}

bool FHostRealtimeObserver::CarriesCommands(const FString& Channel)
{
	return Channel.StartsWith(TEXT("project:")) || Channel.StartsWith(TEXT("user:"));
}

TArray<FString> FHostRealtimeObserver::GetChannels() const
{
	TArray<FString> Names;
	Channels.GetKeys(Names);
	return Names;
}

FHostRealtimeObserver::EStanding FHostRealtimeObserver::GetStanding(const FString& Channel) const
{
	const FObservedChannel* Observed = Channels.Find(Channel);
	if (Observed == nullptr || bStopped || !Client.IsValid())
	{
		return EStanding::Down;
	}
	if (Client->GetState() != ECentrifugeState::Connected)
	{
		const bool bReconnecting = !Client->IsUnauthorized() && (Client->IsReconnectPending() || Client->GetState() == ECentrifugeState::Connecting);
		return bReconnecting ? EStanding::Pending : EStanding::Down;
	}
	switch (Observed->Subscription->GetState())
	{
	case ECentrifugeSubState::Subscribed:
		return EStanding::Subscribed;
	case ECentrifugeSubState::Subscribing:
		return EStanding::Pending;
	default:
		// The connect reply subscribes every channel right after its handlers ran; until the service answers, the
		// channel is on its way.
		return Observed->bAnswered ? EStanding::Down : EStanding::Pending;
	}
}

void FHostRealtimeObserver::NoteSubscribed(const FString& Channel, bool bRecovered)
{
	FObservedChannel* Observed = Channels.Find(Channel);
	if (Observed == nullptr || bStopped)
	{
		return;
	}
	FHostSubscriptionChange Change;
	Change.Channel = Channel;
	Change.bSubscribed = true;
	// What was published between an earlier answer and this one is lost unless this subscribe recovered it.
	Change.bMissedPublications = Observed->bEverAnswered && !bRecovered;
	NoteChange(*Observed, Change);
}

void FHostRealtimeObserver::NoteUnsubscribed(const FString& Channel, const FString& Reason)
{
	FObservedChannel* Observed = Channels.Find(Channel);
	if (Observed == nullptr || bStopped)
	{
		return;
	}
	FHostSubscriptionChange Change;
	Change.Channel = Channel;
	// The subscription ends both when the service refuses its subscribe and when it ends one it made.
	Change.bEnded = Observed->bSubscribed;
	Change.Why = ZizevaOutsideText::OneLine(Reason.IsEmpty() ? FString(TEXT("no reason given")) : Reason, MaxWhyChars);
	NoteChange(*Observed, Change);
}

void FHostRealtimeObserver::NoteChange(FObservedChannel& Observed, const FHostSubscriptionChange& Change)
{
	Observed.bEverAnswered = true;
	Observed.bAnswered = true;
	Observed.bSubscribed = Change.bSubscribed;
	if (OnSubscriptionChanged)
	{
		OnSubscriptionChanged(Change);
	}
}

void FHostRealtimeObserver::Start(const FString& ProjectId, const FString& UserId)
{
	TArray<FString> Names;
	Names.Add(FString::Printf(TEXT("project:%s"), *ProjectId));
	Names.Add(FString::Printf(TEXT("presence:%s"), *ProjectId));
	if (!UserId.IsEmpty())
	{
		Names.Add(FString::Printf(TEXT("user:%s"), *UserId));
	}
	TWeakPtr<FHostRealtimeObserver> WeakThis = AsShared();
	for (const FString& Channel : Names)
	{
		TSharedRef<FCentrifugeSubscription> Subscription = Client->NewSubscription(Channel);
		Channels.Add(Channel).Subscription = Subscription;
		Subscription->OnPublication.AddLambda([WeakThis, Channel](const FZizevaCentrifugePublication& Publication)
			{
				if (TSharedPtr<FHostRealtimeObserver> This = WeakThis.Pin())
				{
					This->HandlePublication(Channel, Publication.Data);
				}
			});
		Subscription->OnSubscribed.AddLambda([WeakThis, Channel](const FCentrifugeSubscribedContext& Context)
			{
				if (TSharedPtr<FHostRealtimeObserver> This = WeakThis.Pin())
				{
					This->NoteSubscribed(Channel, Context.bWasRecovering && Context.bRecovered);
				}
			});
		Subscription->OnUnsubscribed.AddLambda([WeakThis, Channel](FString Reason)
			{
				if (TSharedPtr<FHostRealtimeObserver> This = WeakThis.Pin())
				{
					This->NoteUnsubscribed(Channel, Reason);
				}
			});
		Subscription->Subscribe();
	}
	Client->OnConnected.AddLambda([WeakThis]()
		{
			TSharedPtr<FHostRealtimeObserver> This = WeakThis.Pin();
			if (This && !This->bStopped)
			{
				This->bWasConnected = true;
				// The connect reply subscribes every channel again.
				for (TPair<FString, FObservedChannel>& Entry : This->Channels)
				{
					Entry.Value.bAnswered = false;
					Entry.Value.bSubscribed = false;
				}
				if (This->OnConnectionChanged)
				{
					This->OnConnectionChanged(true, FString());
				}
			}
		});
	// Each failed attempt to connect closes too; only the loss of a connection that was made counts as a loss.
	Client->OnDisconnected.AddLambda([WeakThis](int32 Code, const FString& Reason)
		{
			TSharedPtr<FHostRealtimeObserver> This = WeakThis.Pin();
			if (!This || This->bStopped)
			{
				return;
			}
			const FString Why = ZizevaOutsideText::OneLine(Reason.IsEmpty() ? FString::Printf(TEXT("code %d"), Code) : FString::Printf(TEXT("code %d, %s"), Code, *Reason), MaxWhyChars);
			This->LastClosedAt = FPlatformTime::Seconds();
			// Drawn for each wait, as the client's backoff is: one fixed wait would keep hosts that lost the service at
			// one instant on one beat for as long as they are hurried so.
			This->RetryJitter = FMath::RandRange(-1.0f, 1.0f);
			This->LastCloseWhy = Why;
			if (This->bWasConnected)
			{
				This->bWasConnected = false;
				if (This->OnConnectionChanged)
				{
					This->OnConnectionChanged(false, Why);
				}
			}
		});
	Client->Connect();
}

void FHostRealtimeObserver::Stop()
{
	bStopped = true;
	if (Client.IsValid())
	{
		Client->Disconnect();
	}
}

bool FHostRealtimeObserver::IsConnected() const
{
	return Client.IsValid() && Client->GetState() == ECentrifugeState::Connected;
}

void FHostRealtimeObserver::ReconnectIfWaiting(double AfterSeconds)
{
	if (!bStopped && Client.IsValid() && Client->IsReconnectPending() && FPlatformTime::Seconds() - LastClosedAt >= AfterSeconds * (1.0 + 0.5 * RetryJitter))
	{
		Client->ReconnectNowIfPending();
	}
}

void FHostRealtimeObserver::ReconnectSoonIfWaiting()
{
	if (!bStopped && Client.IsValid())
	{
		Client->ReconnectSoonIfPending();
	}
}
