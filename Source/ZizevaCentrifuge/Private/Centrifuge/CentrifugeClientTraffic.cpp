// Traffic records of FCentrifugeClient: every command sent and every reply and push received goes to the
// process's traffic hub and to the client's own sink.
#include "Centrifuge/CentrifugeClient.h"

#include "HAL/PlatformTime.h"

namespace
{
	/** Fills a record of this client's; its text goes into the record's own buffers. */
	void FillRecord(FTrafficRecord& Record, bool bIncoming, ETrafficKind Kind, const FString& Channel, const FString& TypeName, int32 Size, const FString& DebugName)
	{
		// Built on the first call only; later records copy the same name.
		static const FName CentrifugeTag(TEXT("centrifuge"));
		Record.bIncoming = bIncoming;
		Record.Kind = Kind;
		Record.Target = Channel;
		Record.MessageType = TypeName;
		Record.SizeBytes = Size;
		// No latency and no status by default. RecordIncomingReply overwrites both, so it has to
		// call this function first.
		Record.LatencyMs = -1;
		Record.Status = 0;
		Record.DebugName = DebugName;
		Record.ProtocolTag = CentrifugeTag;
	}

	/** Sets Out to Prefix, Text and Suffix, then Value in decimal, growing its buffer at most once. */
	void SetCorrelation(FString& Out, const TCHAR* Prefix, const FString& Text, const TCHAR* Suffix, int64 Value)
	{
		// The longest int64 takes 19 digits and a sign, 20 characters, so 24 are enough.
		TCHAR Digits[24];
		int32 Count = 0;
		// Negated as unsigned, because the lowest int64 has no positive counterpart and negating
		// it as signed would overflow.
		uint64 Magnitude = Value < 0 ? 0 - static_cast<uint64>(Value) : static_cast<uint64>(Value);
		do
		{
			// Digits come out lowest first, so they are stored from the end of the array
			// backwards: for 42, '2' goes to index 23 and '4' to 22, and the text starts at 24 -
			// Count = 22. The loop body runs before its test, so 0 still yields one digit.
			Digits[UE_ARRAY_COUNT(Digits) - 1 - Count++] = static_cast<TCHAR>(TEXT('0') + Magnitude % 10);
			Magnitude /= 10;
		}
		while (Magnitude != 0);
		if (Value < 0)
		{
			Digits[UE_ARRAY_COUNT(Digits) - 1 - Count++] = TEXT('-');
		}
		Out.Reset(FCString::Strlen(Prefix) + Text.Len() + FCString::Strlen(Suffix) + Count);
		Out += Prefix;
		Out += Text;
		Out += Suffix;
		Out.Append(Digits + UE_ARRAY_COUNT(Digits) - Count, Count);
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

bool FCentrifugeClient::IsRecordingTraffic() const
{
	return TrafficSink.IsBound() || FProtoTrafficHub::Get().IsCapturing();
}

void FCentrifugeClient::EmitRecord(TFunctionRef<void(FTrafficRecord&)> Fill)
{
	if (!TrafficSink.IsBound())
	{
		// Only the hub takes it: written straight into the recorder's storage when nothing else listens.
		FProtoTrafficHub::Get().EmitInPlace(Fill);
		return;
	}
	FTrafficRecord Record;
	Fill(Record);
	// The hub has to come first: the sink is handed the record by move, which may leave it empty.
	FProtoTrafficHub::Get().Emit(Record);
	TrafficSink.Execute(MoveTemp(Record));
}

void FCentrifugeClient::RecordOutgoingCommand(uint32 Id, ETrafficKind Kind, const FString& Channel, const FString& TypeName, int32 Size, const FString& Extra)
{
	// Kept even while nobody records, so that a reply arriving after recording starts still finds
	// its kind, channel and send time.
	FInFlightCommand& InFlight = InFlightCommands.Add(Id);
	InFlight.Kind = Kind;
	InFlight.Channel = Channel;
	InFlight.SendTime = FPlatformTime::Seconds();
	RecordCommand(Id, Kind, Channel, TypeName, Size);
}

void FCentrifugeClient::RecordCommand(uint32 Id, ETrafficKind Kind, const FString& Channel, const FString& TypeName, int32 Size)
{
	if (!IsRecordingTraffic())
	{
		return;
	}
	EmitRecord([&](FTrafficRecord& Record)
	{
		FillRecord(Record, false, Kind, Channel, TypeName, Size, DebugName);
		// A reply builds its id the same way, so command 7 and its reply both carry "c:7" and can
		// be paired.
		SetCorrelation(Record.CorrelationId, TEXT("c:"), FString(), TEXT(""), Id);
	});
}

void FCentrifugeClient::RecordIncomingReply(uint32 Id, int32 Status, const FString& Detail, const FString& TypeName, int32 Size)
{
	ETrafficKind Kind = ETrafficKind::CentrifugeReply;
	FString Channel;
	int32 LatencyMs = -1;
	FInFlightCommand InFlight;
	// Runs ahead of the recording check so that answered commands leave the map even when nothing
	// listens. A reply without an entry keeps the generic kind, an empty channel and latency -1.
	if (InFlightCommands.RemoveAndCopyValue(Id, InFlight))
	{
		Kind = InFlight.Kind;
		Channel = MoveTemp(InFlight.Channel);
		// Sent at 10.0 s and answered at 10.25 s gives 250; fractions of a millisecond are cut
		// off.
		LatencyMs = (int32)((FPlatformTime::Seconds() - InFlight.SendTime) * 1000.0);
	}
	if (!IsRecordingTraffic())
	{
		return;
	}
	EmitRecord([&](FTrafficRecord& Record)
	{
		FillRecord(Record, true, Kind, Channel, TypeName, Size, DebugName);
		SetCorrelation(Record.CorrelationId, TEXT("c:"), FString(), TEXT(""), Id);
		Record.LatencyMs = LatencyMs;
		Record.Status = Status;
		Record.ErrorMessage = Detail;
	});
}

void FCentrifugeClient::RecordIncomingPush(ETrafficKind Kind, const FString& Channel, int64 PushOffset, const FString& TypeName, int32 Size)
{
	if (!IsRecordingTraffic())
	{
		return;
	}
	EmitRecord([&](FTrafficRecord& Record)
	{
		FillRecord(Record, true, Kind, Channel, TypeName, Size, DebugName);
		// A push answers no command, so channel and offset identify it: "news" at offset 42 gives
		// "chan:news@42".
		SetCorrelation(Record.CorrelationId, TEXT("chan:"), Channel, TEXT("@"), PushOffset);
	});
}
