#include "ZizevaRealtime.h"

#include "Centrifuge/CentrifugeClient.h"
#include "Centrifuge/CentrifugeSubscription.h"
#include "Centrifuge/ZizevaCentrifugeTypes.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaJsonRead.h"
#include "ZizevaOutsideText.h"
#include "ZizevaSession.h"

DEFINE_LOG_CATEGORY(LogZizevaRealtime);

namespace ZizevaRealtimeParse
{
	/** A URL as it may be logged: a user name or password before the host ("user:pass@") is left out. */
	FString WithoutUserInfo(const FString& Url)
	{
		const int32 Scheme = Url.Find(TEXT("://"));
		const int32 HostStart = Scheme == INDEX_NONE ? 0 : Scheme + 3;
		int32 At = INDEX_NONE;
		for (int32 Index = HostStart; Index < Url.Len() && Url[Index] != TEXT('/'); ++Index)
		{
			At = Url[Index] == TEXT('@') ? Index : At;
		}
		return At == INDEX_NONE ? Url : Url.Left(HostStart) + Url.Mid(At + 1);
	}

	FString ReadString(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
	{
		FString Value;
		if (!Object.IsValid() || !Object->TryGetStringField(Key, Value))
		{
			Value.Empty();
		}
		return Value;
	}

	int32 ReadInt(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
	{
		int32 Value = 0;
		if (!Object.IsValid() || !Object->TryGetNumberField(Key, Value))
		{
			Value = 0;
		}
		return Value;
	}

	using ZizevaJsonRead::ReadObject;

	/** An ISO 8601 time in UTC; zero when missing or unreadable. */
	FDateTime ReadTime(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
	{
		FString Text;
		FDateTime Parsed;
		if (Object.IsValid() && Object->TryGetStringField(Key, Text) && FDateTime::ParseIso8601(*Text, Parsed))
		{
			return Parsed;
		}
		return FDateTime();
	}
}

using namespace ZizevaRealtimeParse;

TSharedRef<FZizevaRealtime> FZizevaRealtime::Create(const TSharedRef<FZizevaSession>& InSession, const FString& Url)
{
	TSharedRef<FZizevaRealtime> Realtime = MakeShareable(new FZizevaRealtime());
	Realtime->Session = InSession;
	Realtime->SentOpIds.Init(FString(), SentOpIdRingSize);
	Realtime->NextSentOpIdSlot = 0;
	Realtime->LastWatchdogSeconds = FPlatformTime::Seconds();
	Realtime->SetEndpoint(Url);
	Realtime->WatchdogHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(Realtime, &FZizevaRealtime::TickWatchdog), 5.0f);
	return Realtime;
}

FZizevaRealtime::~FZizevaRealtime()
{
	if (WatchdogHandle.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(WatchdogHandle);
		WatchdogHandle.Reset();
	}
	Unsubscribe();
	UnsubscribeUser();
	if (Client.IsValid())
	{
		Client->Disconnect();
	}
}

void FZizevaRealtime::SetEndpoint(const FString& Url)
{
	Endpoint = Url;
	Client = FCentrifugeClient::Create(Url);
	if (Session.IsValid())
	{
		Client->SetTokenSupplier(Session->MakeRealtimeTokenSupplier());
	}

	TWeakPtr<FZizevaRealtime> WeakRealtime = AsShared();
	Client->OnConnected.AddLambda([WeakRealtime]()
	{
		if (const TSharedPtr<FZizevaRealtime> This = WeakRealtime.Pin())
		{
			UE_LOG(LogZizevaRealtime, Log, TEXT("realtime connected"));
			This->bHasConnected = true;
			This->OnConnectionChanged.Broadcast(true);
		}
	});
	Client->OnDisconnected.AddLambda([WeakRealtime](int32 Code, const FString& Reason)
	{
		if (const TSharedPtr<FZizevaRealtime> This = WeakRealtime.Pin())
		{
			UE_LOG(LogZizevaRealtime, Log, TEXT("realtime disconnected (%d): %s"), Code, *ZizevaOutsideText::OneLine(Reason));
			This->OnConnectionChanged.Broadcast(false);
		}
	});
	Client->OnError.AddLambda([](const FString& Kind, const FString& Message)
	{
		// Only a line: the channel's reaction to a broken connection is the watchdog's redial.
		UE_LOG(LogZizevaRealtime, Warning, TEXT("realtime error %s: %s"), *Kind, *ZizevaOutsideText::OneLine(Message));
	});
}

void FZizevaRealtime::Connect()
{
	if (Session.IsValid() && Session->UsesApiKey())
	{
		bWantConnected = false;
		return;
	}
	UE_LOG(LogZizevaRealtime, Log, TEXT("realtime connect requested (%s)"), *WithoutUserInfo(Endpoint));
	bWantConnected = true;
	if (Client.IsValid())
	{
		Client->Connect();
	}
}

void FZizevaRealtime::Disconnect()
{
	bWantConnected = false;
	if (Client.IsValid())
	{
		Client->Disconnect();
	}
}

void FZizevaRealtime::SubscribeProject(const FString& InProjectId)
{
	if (!Client.IsValid() || InProjectId.IsEmpty())
	{
		return;
	}
	if (InProjectId.Equals(ProjectId, ESearchCase::IgnoreCase) && ProjectSubscription.IsValid())
	{
		if (!bWantConnected)
		{
			Connect();
		}
		return;
	}
	Unsubscribe();
	ProjectId = InProjectId;

	ProjectSubscription = Client->NewSubscription(FString::Printf(TEXT("project:%s"), *ProjectId));
	WireSubscription(ProjectSubscription.ToSharedRef(), &FZizevaRealtime::HandleProjectPublication);
	PresenceSubscription = Client->NewSubscription(FString::Printf(TEXT("presence:%s"), *ProjectId));
	WireSubscription(PresenceSubscription.ToSharedRef(), &FZizevaRealtime::HandlePresencePublication);
	Connect();
}

void FZizevaRealtime::SubscribeUser(const FString& InUserId)
{
	if (!Client.IsValid() || InUserId.IsEmpty())
	{
		return;
	}
	if (InUserId.Equals(UserId, ESearchCase::IgnoreCase) && UserSubscription.IsValid())
	{
		return;
	}
	UnsubscribeUser();
	UserId = InUserId;

	UserSubscription = Client->NewSubscription(FString::Printf(TEXT("user:%s"), *UserId));
	WireSubscription(UserSubscription.ToSharedRef(), &FZizevaRealtime::HandleUserPublication);
	Connect();
}

void FZizevaRealtime::WireSubscription(const TSharedRef<FCentrifugeSubscription>& Subscription, void (FZizevaRealtime::*Handler)(const FZizevaCentrifugePublication&))
{
	// As the log shows it: the channel's name holds ids the service gave.
	const FString ShownChannel = ZizevaOutsideText::OneLine(Subscription->GetChannel());
	UE_LOG(LogZizevaRealtime, Log, TEXT("realtime subscribing %s"), *ShownChannel);

	// The client keeps one subscription object per channel for its whole life and hands the same one out
	// when the channel is subscribed again (sign-out and sign-in, or project A, B and back to A). Whatever
	// this channel bound to it before is dropped first, so each publication is handled exactly once.
	Subscription->OnPublication.RemoveAll(this);
	Subscription->OnSubscribed.RemoveAll(this);
	Subscription->OnUnsubscribed.RemoveAll(this);

	Subscription->OnSubscribed.AddSPLambda(this, [ShownChannel](const FCentrifugeSubscribedContext&)
	{
		UE_LOG(LogZizevaRealtime, Log, TEXT("realtime subscribed %s"), *ShownChannel);
	});
	Subscription->OnUnsubscribed.AddSPLambda(this, [ShownChannel](FString Reason)
	{
		if (Reason.Equals(TEXT("user"), ESearchCase::IgnoreCase))
		{
			UE_LOG(LogZizevaRealtime, Log, TEXT("realtime unsubscribed %s"), *ShownChannel);
		}
		else
		{
			UE_LOG(LogZizevaRealtime, Warning, TEXT("realtime subscription %s failed: %s"), *ShownChannel, *ZizevaOutsideText::OneLine(Reason));
		}
	});
	Subscription->OnPublication.AddSPLambda(this, [this, Handler](const FZizevaCentrifugePublication& Publication)
	{
		(this->*Handler)(Publication);
	});
}

void FZizevaRealtime::DropSubscription(TSharedPtr<FCentrifugeSubscription>& Subscription)
{
	if (Subscription.IsValid())
	{
		Subscription->Unsubscribe();
		Subscription.Reset();
	}
}

void FZizevaRealtime::Unsubscribe()
{
	DropSubscription(ProjectSubscription);
	DropSubscription(PresenceSubscription);
	ProjectId.Empty();
}

void FZizevaRealtime::UnsubscribeUser()
{
	DropSubscription(UserSubscription);
	UserId.Empty();
}

void FZizevaRealtime::Rebase(const FString& Url)
{
	if (Url.IsEmpty() || Url.Equals(Endpoint, ESearchCase::IgnoreCase))
	{
		return;
	}
	const FString KeptProjectId = ProjectId;
	const FString KeptUserId = UserId;
	Unsubscribe();
	UnsubscribeUser();
	if (Client.IsValid())
	{
		Client->Disconnect();
	}
	SetEndpoint(Url);
	if (bWantConnected)
	{
		Connect();
	}
	if (!KeptUserId.IsEmpty())
	{
		SubscribeUser(KeptUserId);
	}
	if (!KeptProjectId.IsEmpty())
	{
		SubscribeProject(KeptProjectId);
	}
}

bool FZizevaRealtime::IsConnected() const
{
	return Client.IsValid() && Client->GetState() == ECentrifugeState::Connected;
}

bool FZizevaRealtime::TickWatchdog(float DeltaSeconds)
{
	// The core ticker hands a delayed ticker the frame's delta, not the time since its previous run, so the
	// watchdog measures that time itself; otherwise 40 s of frame deltas would take hours at a high frame rate.
	const double NowSeconds = FPlatformTime::Seconds();
	const double Elapsed = LastWatchdogSeconds > 0.0 ? NowSeconds - LastWatchdogSeconds : (double)DeltaSeconds;
	LastWatchdogSeconds = NowSeconds;

	if (!bWantConnected || (Client.IsValid() && Client->GetState() == ECentrifugeState::Connected))
	{
		NotConnectedSeconds = 0.0f;
		return true;
	}
	NotConnectedSeconds += (float)FMath::Max(0.0, Elapsed);
	if (NotConnectedSeconds >= 40.0f)
	{
		NotConnectedSeconds = 0.0f;
		Redial();
	}
	return true;
}

void FZizevaRealtime::Redial()
{
	UE_LOG(LogZizevaRealtime, Warning, TEXT("realtime not connected after %.0f s (client state %d): redialing"), 40.0, Client.IsValid() ? (int32)Client->GetState() : -1);
	const FString KeptProjectId = ProjectId;
	const FString KeptUserId = UserId;
	Unsubscribe();
	UnsubscribeUser();
	if (Client.IsValid())
	{
		Client->Disconnect();
	}
	SetEndpoint(Endpoint);
	if (!KeptUserId.IsEmpty())
	{
		SubscribeUser(KeptUserId);
	}
	if (!KeptProjectId.IsEmpty())
	{
		SubscribeProject(KeptProjectId);
	}
	else
	{
		Connect();
	}
}

void FZizevaRealtime::NoteSentOpId(const FString& OpId)
{
	if (OpId.IsEmpty())
	{
		return;
	}
	SentOpIds[NextSentOpIdSlot] = OpId;
	NextSentOpIdSlot = (NextSentOpIdSlot + 1) % SentOpIdRingSize;
}

bool FZizevaRealtime::IsOwnEcho(const FString& ActorKind, const FString& OriginOpId) const
{
	if (!ActorKind.Equals(TEXT("unreal"), ESearchCase::IgnoreCase) || OriginOpId.IsEmpty())
	{
		return false;
	}
	for (const FString& Sent : SentOpIds)
	{
		if (Sent.Equals(OriginOpId, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

bool FZizevaRealtime::IsPublicationReadable(const FString& Channel, int32 NumBytes)
{
	if (NumBytes <= MaxPublicationBytes)
	{
		return true;
	}
	UE_LOG(LogZizevaRealtime, Warning, TEXT("realtime publication on %s dropped: %d bytes, more than the %d read"), *ZizevaOutsideText::OneLine(Channel), NumBytes, MaxPublicationBytes);
	return false;
}

TSharedPtr<FJsonObject> FZizevaRealtime::ParsePublication(const FZizevaCentrifugePublication& Publication)
{
	int32 Count = Publication.Data.Num();
	if (Count == 0 || !IsPublicationReadable(Publication.Channel, Count))
	{
		return nullptr;
	}
	if (Publication.Data[Count - 1] == 0)
	{
		--Count;
	}
	const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Publication.Data.GetData()), Count);
	const FString Text(Converted.Length(), Converted.Get());

	TSharedPtr<FJsonObject> Root;
	const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
	if (!FJsonSerializer::Deserialize(Reader, Root) || !Root.IsValid())
	{
		const FString& Why = Reader->GetErrorMessage();
		UE_LOG(LogZizevaRealtime, Warning, TEXT("realtime publication on %s dropped: not a JSON object (%s)"), *ZizevaOutsideText::OneLine(Publication.Channel),
			Why.IsEmpty() ? TEXT("another kind of value") : *ZizevaOutsideText::OneLine(Why));
		return nullptr;
	}
	return Root;
}

void FZizevaRealtime::HandleProjectPublication(const FZizevaCentrifugePublication& Publication)
{
	const TSharedPtr<FJsonObject> Root = ParsePublication(Publication);
	if (!Root.IsValid())
	{
		return;
	}
	const FString Type = ReadString(Root, TEXT("type"));
	if (Type.Equals(TEXT("host:command"), ESearchCase::IgnoreCase))
	{
		HandleHostCommand(Root);
		return;
	}
	if (Type.Equals(TEXT("host:command_result"), ESearchCase::IgnoreCase))
	{
		return;
	}
	if (Type.Equals(TEXT("sequence_lease"), ESearchCase::IgnoreCase))
	{
		FZizevaSequenceLeaseEvent Event;
		if (ParseSequenceLease(Root, Event))
		{
			OnSequenceLeaseEvent.Broadcast(Event);
		}
		return;
	}

	FZizevaSceneEvent Event;
	Event.Type = Type;
	Event.ProjectId = ReadString(Root, TEXT("project_id"));
	Event.SceneId = ReadString(Root, TEXT("scene_id"));
	Event.Version = ReadInt(Root, TEXT("version"));
	if (const TSharedPtr<FJsonObject> Origin = ReadObject(Root, TEXT("origin")))
	{
		Event.ActorKind = ReadString(Origin, TEXT("actor_kind"));
		Event.OriginOpId = ReadString(Origin, TEXT("origin_op_id"));
	}
	if (const TSharedPtr<FJsonObject> Positions = ReadObject(Root, TEXT("positions")))
	{
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : Positions->Values)
		{
			if (Member.Value.IsValid() && Member.Value->Type == EJson::Number)
			{
				// Truncated toward zero; values beyond the int32 range are clamped first.
				const double Number = FMath::Clamp(Member.Value->AsNumber(), (double)MIN_int32, (double)MAX_int32);
				Event.Positions.Add(Member.Key, (int32)Number);
			}
		}
	}

	if (IsOwnEcho(Event.ActorKind, Event.OriginOpId))
	{
		if (Event.Version > 0)
		{
			OnSceneVersion.Broadcast(Event.Version);
		}
		return;
	}

	Event.Fields = ReadObject(Root, TEXT("fields"));
	Event.Scene = ReadObject(Root, TEXT("scene"));
	const TArray<TSharedPtr<FJsonValue>>* SceneIds = nullptr;
	if (Root->TryGetArrayField(TEXT("scene_ids"), SceneIds) && SceneIds)
	{
		for (const TSharedPtr<FJsonValue>& Item : *SceneIds)
		{
			FString Id;
			if (Item.IsValid() && Item->TryGetString(Id))
			{
				Event.SceneIds.Add(Id);
			}
		}
	}

	if (Event.Version > 0)
	{
		OnSceneVersion.Broadcast(Event.Version);
	}
	OnSceneEvent.Broadcast(Event);
}

void FZizevaRealtime::HandlePresencePublication(const FZizevaCentrifugePublication& Publication)
{
	const TSharedPtr<FJsonObject> Root = ParsePublication(Publication);
	if (!Root.IsValid())
	{
		return;
	}
	FZizevaPresenceEvent Event;
	Event.Type = ReadString(Root, TEXT("type"));
	Event.ProjectId = ReadString(Root, TEXT("project_id"));
	Event.UserId = ReadString(Root, TEXT("user_id"));
	Event.Name = ReadString(Root, TEXT("name"));
	Event.Surface = ReadString(Root, TEXT("surface"));
	Event.SceneId = ReadString(Root, TEXT("scene_id"));
	Event.Field = ReadString(Root, TEXT("field"));
	double ViewX = 0.0;
	double ViewY = 0.0;
	if (Root->TryGetNumberField(TEXT("view_x"), ViewX) && Root->TryGetNumberField(TEXT("view_y"), ViewY))
	{
		Event.View = FVector2D(ViewX, ViewY);
		Event.bHasView = true;
	}
	Event.Host = ReadString(Root, TEXT("host"));
	Event.SequencePath = ReadString(Root, TEXT("sequence_path"));
	Event.SessionId = ReadString(Root, TEXT("session_id"));
	// Only a JSON boolean: the library would also read texts such as "yes" as true.
	const TSharedPtr<FJsonValue> Away = Root->TryGetField(TEXT("away"));
	Event.bAway = Away.IsValid() && Away->Type == EJson::Boolean && Away->AsBool();
	OnPresenceEvent.Broadcast(Event);
}

void FZizevaRealtime::HandleUserPublication(const FZizevaCentrifugePublication& Publication)
{
	const TSharedPtr<FJsonObject> Root = ParsePublication(Publication);
	if (!Root.IsValid())
	{
		return;
	}
	FString Type;
	if (Root->TryGetStringField(TEXT("type"), Type) && Type.Equals(TEXT("host:command"), ESearchCase::IgnoreCase))
	{
		HandleHostCommand(Root);
	}
}

void FZizevaRealtime::HandleHostCommand(const TSharedPtr<FJsonObject>& Root)
{
	FZizevaHostCommand Command;
	if (ParseHostCommand(Root, Command))
	{
		OnHostCommand.Broadcast(Command);
	}
}

bool FZizevaRealtime::ParseHostCommand(const TSharedPtr<FJsonObject>& Root, FZizevaHostCommand& Out)
{
	Out = FZizevaHostCommand();
	if (!Root.IsValid())
	{
		return false;
	}
	Out.CommandId = ReadString(Root, TEXT("command_id"));
	Out.ProjectId = ReadString(Root, TEXT("project_id"));
	Out.Host = ReadString(Root, TEXT("host"));
	Out.SessionId = ReadString(Root, TEXT("session_id"));
	Out.Name = ReadString(Root, TEXT("name"));
	Out.TimeoutSeconds = ReadInt(Root, TEXT("timeout_seconds"));
	Out.Args = ReadObject(Root, TEXT("args"));
	return !Out.CommandId.IsEmpty() && !Out.Name.IsEmpty();
}

bool FZizevaRealtime::ParseSequenceLease(const TSharedPtr<FJsonObject>& Root, FZizevaSequenceLeaseEvent& Out)
{
	Out = FZizevaSequenceLeaseEvent();
	if (!Root.IsValid())
	{
		return false;
	}
	Out.ProjectId = ReadString(Root, TEXT("project_id"));
	Out.SequenceGuid = ReadString(Root, TEXT("sequence_guid"));
	Out.SequenceId = ReadString(Root, TEXT("sequence_id"));
	Out.Transition = ReadString(Root, TEXT("transition"));
	if (Out.SequenceGuid.IsEmpty())
	{
		return false;
	}

	if (const TSharedPtr<FJsonObject> Lease = ReadObject(Root, TEXT("lease")))
	{
		FZizevaLeaseInfo& Info = Out.Lease;
		Info.SequenceGuid = ReadString(Lease, TEXT("sequence_guid"));
		Info.SequenceId = ReadString(Lease, TEXT("sequence_id"));
		Info.HolderUserId = ReadString(Lease, TEXT("holder_user_id"));
		Info.HolderName = ReadString(Lease, TEXT("holder_name"));
		Info.HolderSessionId = ReadString(Lease, TEXT("holder_session_id"));
		Info.IdleSeconds = ReadInt(Lease, TEXT("idle_seconds"));
		Info.Since = ReadTime(Lease, TEXT("since"));
		Info.ExpiresAt = ReadTime(Lease, TEXT("expires_at"));
		if (Info.SequenceGuid.IsEmpty())
		{
			Info.SequenceGuid = Out.SequenceGuid;
		}
		Out.bHasLease = !Info.HolderSessionId.IsEmpty() || !Info.HolderUserId.IsEmpty();

		if (const TSharedPtr<FJsonObject> Request = ReadObject(Lease, TEXT("request")))
		{
			Info.Request.UserId = ReadString(Request, TEXT("user_id"));
			Info.Request.Name = ReadString(Request, TEXT("name"));
			Info.Request.SessionId = ReadString(Request, TEXT("session_id"));
			Info.Request.Origin = ReadString(Request, TEXT("origin"));
			Info.Request.RequestedAt = ReadTime(Request, TEXT("requested_at"));
			Info.Request.GrantAt = ReadTime(Request, TEXT("grant_at"));
			Info.bHasRequest = !Info.Request.SessionId.IsEmpty() || !Info.Request.UserId.IsEmpty();
		}
	}
	return true;
}
