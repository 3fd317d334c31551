#include "Connect/ZizevaConnectInternal.h"
#include "Connect/ZizevaConnectTransport.h"
#include "ZizevaProtoReflection.h"
#include "ZizevaProtoTraffic.h"

namespace
{
	void Deliver(FTrafficRecord Record, const FConnectTrafficSink& Sink)
	{
		if (Sink.IsBound())
		{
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

FString ConnectInternal::RedactJsonText(const FString& Json)
{
	if (Json.IsEmpty())
	{
		return Json;
	}
	return FProtoTrafficHub::Get().Recorder().Redactor().RedactJson(Json);
}

FString ConnectInternal::PayloadToTrafficText(const FString& MessageTypeName, TArrayView<const uint8> Payload, EConnectWireFormat::Type Format)
{
	if (Payload.Num() == 0)
	{
		return FString();
	}
	if (Format == EConnectWireFormat::Json)
	{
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

void FConnectTransport::EmitOutgoing(ETrafficKind Kind, const FString& Method, const FString& MessageType, EConnectWireFormat::Type Format, int32 SizeBytes, const FString& CorrelationId, bool bCompressed, FString PayloadText) const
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
	Record.LatencyMs = -1;
	Record.bCompressed = bCompressed;
	Record.Payload = MoveTemp(PayloadText);
	Record.DebugName = DebugName;
	Record.ProtocolTag = FName(ProtocolTag());
	Deliver(MoveTemp(Record), TrafficSink);
}

void FConnectTransport::EmitIncoming(const FConnectTrafficSink& Sink, const FString& Endpoint, const TCHAR* Tag, ETrafficKind Kind, const FString& Method, const FString& MessageType, EConnectWireFormat::Type Format, const FString& CorrelationId, int32 LatencyMs, int32 Status, FString StatusMessage, int32 SizeBytes, FString PayloadText)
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
	Record.DebugName = Endpoint;
	Record.ProtocolTag = FName(Tag ? Tag : TEXT("connect"));
	Deliver(MoveTemp(Record), Sink);
}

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
