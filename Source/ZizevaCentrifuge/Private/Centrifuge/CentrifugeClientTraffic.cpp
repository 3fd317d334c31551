// Traffic records of FCentrifugeClient: every command sent and every reply and push received goes to the
// process's traffic hub and to the client's own sink.
#include "Centrifuge/CentrifugeClient.h"

#include "HAL/PlatformTime.h"

namespace
{
	FTrafficRecord MakeRecord(bool bIncoming, ETrafficKind Kind, const FString& Channel, const FString& TypeName, int32 Size, const FString& DebugName)
	{
		FTrafficRecord Record;
		Record.Timestamp = FDateTime::UtcNow();
		Record.bIncoming = bIncoming;
		Record.Kind = Kind;
		Record.Target = Channel;
		Record.MessageType = TypeName;
		Record.SizeBytes = Size;
		Record.LatencyMs = -1;
		Record.Status = 0;
		Record.DebugName = DebugName;
		Record.ProtocolTag = FName(TEXT("centrifuge"));
		return Record;
	}
}

void FCentrifugeClient::SetTrafficSink(TDelegate<void(FTrafficRecord)> Sink)
{
	TrafficSink = MoveTemp(Sink);
}

void FCentrifugeClient::SetDebugName(FString Name)
{
	DebugName = MoveTemp(Name);
}

void FCentrifugeClient::EmitRecord(const FTrafficRecord& Record)
{
	FProtoTrafficHub::Get().Emit(Record);
	if (TrafficSink.IsBound())
	{
		TrafficSink.Execute(Record);
	}
}

void FCentrifugeClient::RecordOutgoingCommand(uint32 Id, ETrafficKind Kind, const FString& Channel, const FString& TypeName, int32 Size, const FString& Extra)
{
	FInFlightCommand& InFlight = InFlightCommands.Add(Id);
	InFlight.Kind = Kind;
	InFlight.Channel = Channel;
	InFlight.SendTime = FPlatformTime::Seconds();

	FTrafficRecord Record = MakeRecord(false, Kind, Channel, TypeName, Size, DebugName);
	Record.CorrelationId = FString::Printf(TEXT("c:%u"), Id);
	EmitRecord(Record);
}

void FCentrifugeClient::RecordIncomingReply(uint32 Id, int32 Status, const FString& Detail, const FString& TypeName, int32 Size)
{
	ETrafficKind Kind = ETrafficKind::CentrifugeReply;
	FString Channel;
	int32 LatencyMs = -1;
	FInFlightCommand InFlight;
	if (InFlightCommands.RemoveAndCopyValue(Id, InFlight))
	{
		Kind = InFlight.Kind;
		Channel = InFlight.Channel;
		LatencyMs = (int32)((FPlatformTime::Seconds() - InFlight.SendTime) * 1000.0);
	}
	FTrafficRecord Record = MakeRecord(true, Kind, Channel, TypeName, Size, DebugName);
	Record.CorrelationId = FString::Printf(TEXT("c:%u"), Id);
	Record.LatencyMs = LatencyMs;
	Record.Status = Status;
	Record.ErrorMessage = Detail;
	EmitRecord(Record);
}

void FCentrifugeClient::RecordIncomingPush(ETrafficKind Kind, const FString& Channel, int64 PushOffset, const FString& TypeName, int32 Size)
{
	FTrafficRecord Record = MakeRecord(true, Kind, Channel, TypeName, Size, DebugName);
	Record.CorrelationId = FString::Printf(TEXT("chan:%s@%lld"), *Channel, (long long)PushOffset);
	EmitRecord(Record);
}
