/*
 * Builds records of what the transport sends and receives and turns their payloads into text. The
 * emit methods fill an FTrafficRecord and pass it to Deliver, which gives it to the global hub
 * and, if one is bound, to the transport's own sink. A payload comes either as finished text or as
 * a wire payload, a copy of the bytes with a render function, so that decoding can wait until the
 * text is wanted.
 */
#include "Connect/ZizevaConnectInternal.h"
#include "Connect/ZizevaConnectTransport.h"
#include "ZizevaProtoReflection.h"
#include "ZizevaProtoTraffic.h"

namespace
{
	// The hub gets the record first and the sink a copy. Without a sink the record goes to the hub
	// unrendered, which spares the decoding here.
	void Deliver(FTrafficRecord Record, const FConnectTrafficSink& Sink)
	{
		if (Sink.IsBound())
		{
			// The transport's own sink receives the record now: render its payload once for it and the hub.
			Record.RenderWirePayload();
			// Taken after rendering, so that both receivers share the result, and before the
			// record is moved away.
			FTrafficRecord Copy = Record;
			FProtoTrafficHub::Get().Emit(MoveTemp(Record));
			Sink.Execute(MoveTemp(Copy));
		}
		else
		{
			FProtoTrafficHub::Get().Emit(MoveTemp(Record));
		}
	}
}

// Uses the redactor of the hub's recorder, so the message logger and traffic sink wrapped by the
// transport follow the same masking rules.
FString ConnectInternal::RedactJsonText(const FString& Json)
{
	if (Json.IsEmpty())
	{
		return Json;
	}
	return FProtoTrafficHub::Get().Recorder().Redactor().RedactJson(Json);
}

// An empty result can mean an empty payload, a missing type name or a failed conversion; callers
// cannot tell which. JSON needs no type name because its bytes are only converted from UTF-8, not
// parsed.
FString ConnectInternal::PayloadToTrafficText(const FString& MessageTypeName, TArrayView<const uint8> Payload, EConnectWireFormat::Type Format)
{
	if (Payload.Num() == 0)
	{
		return FString();
	}
	if (Format == EConnectWireFormat::Json)
	{
		// The length is passed because the bytes carry no terminating null.
		FUTF8ToTCHAR Converted((const ANSICHAR*)Payload.GetData(), Payload.Num());
		return FString(Converted.Length(), Converted.Get());
	}
	if (MessageTypeName.IsEmpty())
	{
		return FString();
	}
	FString Json;
	FString Error;
	return FProtoReflection::ProtoToJson(MessageTypeName, Payload, false, Json, Error) ? Json : FString();
}

// The emit methods do not ask this themselves, so it is for the caller to check before doing
// costly work on a record.
bool ConnectInternal::WantsTraffic(const FConnectTrafficSink& Sink)
{
	return Sink.IsBound() || FProtoTrafficHub::Get().IsCapturing();
}

namespace
{
	FString RenderRaw(const FTrafficWirePayload& Payload, const FString& MessageType)
	{
		return ConnectInternal::PayloadToTrafficText(MessageType, Payload.Bytes, Payload.Format);
	}

	// Context must point to an FConnectMessageOps, which MessageWirePayload sees to. The bytes are
	// decoded into a temporary message and written out as JSON; a failed decode gives empty text.
	FString RenderMessage(const FTrafficWirePayload& Payload, const FString& MessageType)
	{
		const FConnectMessageOps& Ops = *static_cast<const FConnectMessageOps*>(Payload.Context);
		void* Message = Ops.Create();
		FProtoReader Reader(Payload.Bytes);
		FString Text;
		if (Ops.Deserialize(Reader, Message, Payload.Format))
		{
			Text = Ops.ToJson(Message);
		}
		// Runs on both paths, since Create hands back a bare pointer that nothing else frees.
		Ops.Destroy(Message);
		return Text;
	}

	TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> MakeWirePayload(TArrayView<const uint8> Bytes, EConnectWireFormat::Type Format, FTrafficPayloadRenderer Render, const void* Context, bool bSizeIsTextLength)
	{
		TSharedRef<FTrafficWirePayload, ESPMode::ThreadSafe> Payload = MakeShared<FTrafficWirePayload, ESPMode::ThreadSafe>();
		// Copied because rendering may happen after the caller's buffer is gone. Context is kept
		// as a plain pointer and must outlive the payload.
		Payload->Bytes = TArray<uint8>(Bytes.GetData(), Bytes.Num());
		Payload->Format = Format;
		Payload->Render = Render;
		Payload->Context = Context;
		Payload->bSizeIsTextLength = bSizeIsTextLength;
		return Payload;
	}
}

TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> ConnectInternal::RawWirePayload(TArrayView<const uint8> Bytes, EConnectWireFormat::Type Format)
{
	return MakeWirePayload(Bytes, Format, &RenderRaw, nullptr, false);
}

TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> ConnectInternal::MessageWirePayload(const FConnectMessageOps& Ops, TArrayView<const uint8> Bytes,
	EConnectWireFormat::Type Format, bool bIsCanonicalText, bool bSizeIsTextLength)
{
	// Canonical JSON is already the text to show, so it skips the round trip through a message.
	// Binary data and other JSON are decoded and written again.
	if (bIsCanonicalText && Format == EConnectWireFormat::Json)
	{
		return MakeWirePayload(Bytes, Format, &RenderRaw, nullptr, bSizeIsTextLength);
	}
	// The address of Ops is stored, so it must stay valid as long as the payload may be rendered.
	return MakeWirePayload(Bytes, Format, &RenderMessage, &Ops, bSizeIsTextLength);
}

void FConnectTransport::EmitOutgoing(ETrafficKind Kind, const FString& Method, const FString& MessageType, EConnectWireFormat::Type Format, int32 SizeBytes, const FString& CorrelationId, bool bCompressed, FString PayloadText,
	TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> WirePayload) const
{
	FTrafficRecord Record;
	Record.bIncoming = false;
	Record.Kind = Kind;
	Record.Target = Method;
	Record.MessageType = MessageType;
	Record.WireFormat = Format;
	Record.SizeBytes = SizeBytes;
	Record.Status = 0;
	Record.CorrelationId = CorrelationId;
	// No answer exists yet, so -1 stands for no latency.
	Record.LatencyMs = -1;
	Record.bCompressed = bCompressed;
	Record.Payload = MoveTemp(PayloadText);
	Record.WirePayload = MoveTemp(WirePayload);
	Record.DebugName = DebugName;
	Record.ProtocolTag = FName(ProtocolTag());
	Deliver(MoveTemp(Record), TrafficSink);
}

// Takes sink, endpoint and tag as arguments and reads no member, so a stream can report its end
// from what FStreamState holds.
void FConnectTransport::EmitIncoming(const FConnectTrafficSink& Sink, const FString& Endpoint, const TCHAR* Tag, ETrafficKind Kind, const FString& Method, const FString& MessageType, EConnectWireFormat::Type Format, const FString& CorrelationId, int32 LatencyMs, int32 Status, FString StatusMessage, int32 SizeBytes, FString PayloadText,
	TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> WirePayload)
{
	FTrafficRecord Record;
	Record.bIncoming = true;
	Record.Kind = Kind;
	Record.Target = Method;
	Record.MessageType = MessageType;
	Record.WireFormat = Format;
	Record.SizeBytes = SizeBytes;
	Record.Status = Status;
	Record.ErrorMessage = MoveTemp(StatusMessage);
	Record.CorrelationId = CorrelationId;
	Record.LatencyMs = LatencyMs;
	Record.bCompressed = false;
	Record.Payload = MoveTemp(PayloadText);
	Record.WirePayload = MoveTemp(WirePayload);
	Record.DebugName = Endpoint;
	Record.ProtocolTag = FName(Tag ? Tag : TEXT("connect"));
	Deliver(MoveTemp(Record), Sink);
}

// Records one message inside a stream. Latency is -1 here, as the time and final status of the
// stream go into the record made at its end.
void FConnectTransport::EmitStreamMessage(const FConnectTrafficSink& Sink, const FString& Endpoint, const TCHAR* Tag, const FString& Method, const FString& MessageType, EConnectWireFormat::Type Format, int32 SizeBytes, const FString& CorrelationId, FString PayloadText)
{
	FTrafficRecord Record;
	Record.bIncoming = true;
	Record.Kind = ETrafficKind::ConnectStreamMsg;
	Record.Target = Method;
	Record.MessageType = MessageType;
	Record.WireFormat = Format;
	Record.SizeBytes = SizeBytes;
	Record.CorrelationId = CorrelationId;
	Record.LatencyMs = -1;
	Record.Payload = MoveTemp(PayloadText);
	Record.DebugName = Endpoint;
	Record.ProtocolTag = FName(Tag ? Tag : TEXT("connect"));
	Deliver(MoveTemp(Record), Sink);
}
