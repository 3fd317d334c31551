/*
 * Cuts the buffered body of a streaming response into length-prefixed frames, hands the messages
 * to the stream's callback and reports how the stream ended. All state sits in one FStreamState:
 * bytes wait in Pending until a frame is whole, the closing frame fills in the error and trailers,
 * and a failure is latched in bFailed. FinishStream holds the state's mutex, judges the HTTP
 * answer first, then drains the remaining frames and picks the outcome. Each outcome leaves
 * through DispatchStreamCompletion, which records it as traffic before it runs the completion
 * callback.
 */
#include "Connect/ZizevaConnectInternal.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Connect/ZizevaConnectTransport.h"
#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/ScopeLock.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

namespace
{
	// Warns once per stream, however many late bytes turn up, and drops them so that Pending does
	// not grow after the closing frame.
	void WarnFramesAfterEnd(FConnectTransport::FStreamState& State)
	{
		if (!State.bWarnedAfterClose)
		{
			State.bWarnedAfterClose = true;
			UE_LOG(LogTemp, Warning, TEXT("[Connect] ignoring stream frame(s) after end-stream"));
		}
		State.Pending.Reset();
	}

	// Only latches the failure. The callback is not run from here: FinishStream later finds
	// bFailed set and passes Error on.
	void FailStream(FConnectTransport::FStreamState& State, int32 Code, const FString& Message)
	{
		State.bFailed = true;
		State.Error.RawCode = Code;
		State.Error.Message = Message;
	}
}

// The return value says whether the text was a JSON object, not whether the stream succeeded; that
// is bOutOk. So {} returns true with bOutOk true, while an object with an error member returns
// true with bOutOk false.
bool ConnectInternal::ParseEndStreamJson(const FString& Text, bool& bOutOk, FZizevaProtoError& OutError, FZizevaConnectMetadata& OutTrailers)
{
	TSharedPtr<FJsonObject> Object;
	TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
	if (!FJsonSerializer::Deserialize(Reader, Object) || !Object.IsValid())
	{
		bOutOk = false;
		OutError.RawCode = (int32)EZizevaConnectCode::Internal;
		OutError.Message = TEXT("invalid end-stream JSON");
		return false;
	}

	const TSharedPtr<FJsonObject>* Metadata = nullptr;
	if (Object->TryGetObjectField(TEXT("metadata"), Metadata) && Metadata && Metadata->IsValid())
	{
		// A member may be an array of strings or a lone string: {"a":["x","y"]} makes two Add
		// calls for the key a, {"a":"x"} makes one. Values of other types are skipped without
		// failing the parse.
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : (*Metadata)->Values)
		{
			if (!Member.Value.IsValid())
			{
				continue;
			}
			const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
			FString Single;
			if (Member.Value->TryGetArray(Values) && Values)
			{
				for (const TSharedPtr<FJsonValue>& Value : *Values)
				{
					FString Element;
					// The type is tested first because TryGetString also converts numbers and
					// booleans, which are not wanted as trailers.
					if (Value.IsValid() && Value->Type == EJson::String && Value->TryGetString(Element))
					{
						OutTrailers.Add(Member.Key, Element);
					}
				}
			}
			else if (Member.Value->Type == EJson::String && Member.Value->TryGetString(Single))
			{
				OutTrailers.Add(Member.Key, Single);
			}
		}
	}

	const TSharedPtr<FJsonValue> ErrorValue = Object->TryGetField(TEXT("error"));
	const TSharedPtr<FJsonObject>* ErrorObject = nullptr;
	// An explicit null counts as no error, the same as a missing member.
	if (ErrorValue.IsValid() && !ErrorValue->IsNull())
	{
		bOutOk = false;
		// Set before the details are read, so an error that is not an object, or has no code
		// string, still fails the stream with a code.
		OutError.RawCode = (int32)EZizevaConnectCode::Unknown;
		if (ErrorValue->TryGetObject(ErrorObject) && ErrorObject && ErrorObject->IsValid())
		{
			FString Code;
			if ((*ErrorObject)->TryGetStringField(TEXT("code"), Code))
			{
				OutError.RawCode = (int32)ConnectCodes::FromString(Code);
			}
			FString Message;
			if ((*ErrorObject)->TryGetStringField(TEXT("message"), Message))
			{
				OutError.Message = Message;
			}
			ParseErrorDetails(**ErrorObject, OutError);
		}
	}
	else
	{
		bOutOk = true;
	}
	return true;
}

// Takes as many whole frames as Pending holds and leaves a partial one in place, so it can be
// called again once more bytes have been added. It takes no lock itself; FinishStream calls it
// with State.Mutex held.
void FConnectTransport::ConsumeStreamFrames(FStreamState& State)
{
	if (State.bClosingSeen)
	{
		if (State.Pending.Num() > 0)
		{
			WarnFramesAfterEnd(State);
		}
		return;
	}

	while (!State.bFailed && State.Pending.Num() >= 5)
	{
		const uint8* Head = State.Pending.GetData();
		const uint8 Flags = Head[0];
		// One flag byte is followed by a big-endian length: 00 00 01 2C gives 300, so that frame
		// takes 305 bytes in Pending.
		const uint32 Length = ((uint32)Head[1] << 24) | ((uint32)Head[2] << 16) | ((uint32)Head[3] << 8) | (uint32)Head[4];
		// Refused before the payload is awaited, so that Pending does not fill up toward a length
		// that would be turned down anyway.
		if (Length > (uint32)ConnectGrpcWeb::MaxFrameBytes)
		{
			FailStream(State, (int32)EZizevaConnectCode::Internal, FString::Printf(TEXT("stream frame length %u exceeds cap"), Length));
			return;
		}
		// Summed in 64 bits so that adding the header cannot wrap. The header stays in Pending as
		// well and is parsed again on the next call.
		if ((int64)State.Pending.Num() < 5 + (int64)Length)
		{
			return;
		}

		// This view points into Pending, so Pending must not change until the payload has been
		// used. That is why RemoveAt comes after the parser or callback.
		TArrayView<const uint8> Payload(Head + 5, (int32)Length);
		// Declared outside the branch below because Payload may point into it for the rest of this
		// pass.
		TArray<uint8> Inflated;
		// Length counts the compressed bytes, so the removals below use it and not Payload.Num(),
		// which changes here.
		if (Flags & 0x01)
		{
			if (!GzipDecompress(Payload, Inflated))
			{
				FailStream(State, (int32)EZizevaConnectCode::Internal, TEXT("failed to gunzip stream frame"));
				return;
			}
			Payload = TArrayView<const uint8>(Inflated.GetData(), Inflated.Num());
		}

		// The protocols mark their closing frame with different bits. Flags of 0x81 are a
		// compressed trailers frame in gRPC-Web, and 0x03 a compressed end-stream frame in
		// Connect.
		const bool bClosing = State.Protocol == EConnectProtocol::GrpcWeb ? (Flags & 0x80) != 0 : (Flags & 0x02) != 0;
		if (bClosing)
		{
			if (State.Protocol == EConnectProtocol::GrpcWeb)
			{
				ConnectGrpcWeb::InterpretTrailersFrame(Payload, State.bClosingOk, State.Error, State.Trailers);
			}
			else
			{
				// An empty end-stream payload is read as an empty object, which means success
				// without trailers.
				const FString Text = Payload.Num() > 0 ? ConnectInternal::Utf8Text(Payload) : FString(TEXT("{}"));
				// The result can be ignored: on bad JSON the parser has already set bClosingOk to
				// false and filled in the error.
				ConnectInternal::ParseEndStreamJson(Text, State.bClosingOk, State.Error, State.Trailers);
			}
			State.bClosingSeen = true;
			State.Pending.RemoveAt(0, 5 + (int32)Length);
			if (State.Pending.Num() > 0)
			{
				WarnFramesAfterEnd(State);
			}
			return;
		}

		// Without a callback, messages are passed over as if accepted. A callback that returns
		// false fails the whole stream.
		if (State.OnMessage && !State.OnMessage(Payload, State.WireFormat))
		{
			FailStream(State, (int32)EZizevaConnectCode::Internal, TEXT("failed to decode stream message"));
			return;
		}
		State.Pending.RemoveAt(0, 5 + (int32)Length);
	}
}

// Completes the stream once; a second call returns at the bFinished test. The mutex stays held
// until the completion callback has returned.
void FConnectTransport::FinishStream(FStreamState& State, FHttpResponsePtr Response, bool bConnectedSuccessfully)
{
	FScopeLock Lock(&State.Mutex);
	if (State.bFinished)
	{
		return;
	}
	State.bFinished = true;

	const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnectedSuccessfully);
	if (!Answer.IsValid())
	{
		FZizevaProtoError Redirect;
		if (ConnectInternal::ReadRedirectNotFollowed(Response, bConnectedSuccessfully, Redirect))
		{
			DispatchStreamCompletion(State, false, MoveTemp(Redirect));
			return;
		}
		// A failure latched while frames were being read says more than a lost connection, so it
		// is reported in place of the general message.
		if (State.bFailed)
		{
			DispatchStreamCompletion(State, false, State.Error);
		}
		else
		{
			FZizevaProtoError Error;
			Error.RawCode = (int32)EZizevaConnectCode::Unavailable;
			Error.Message = TEXT("stream connection failed");
			DispatchStreamCompletion(State, false, MoveTemp(Error));
		}
		return;
	}

	const int32 Status = Answer->GetResponseCode();
	// A body in a coding this client cannot undo is never read as if it were plain.
	const FString UnsupportedEncoding = ConnectInternal::UnsupportedContentEncoding(Answer->GetHeader(TEXT("Content-Encoding")));
	if (!ConnectInternal::IsSuccessStatus(State.Protocol, Status))
	{
		FZizevaProtoError Error;
		if (State.Protocol == EConnectProtocol::Connect && UnsupportedEncoding.IsEmpty())
		{
			const FString Text = ConnectInternal::BodyText(State.Pending);
			if (ConnectInternal::IsJsonContentType(Answer->GetHeader(TEXT("Content-Type"))) && ConnectInternal::ParseConnectErrorJson(Text, Status, Error))
			{
				DispatchStreamCompletion(State, false, MoveTemp(Error));
				return;
			}
		}
		// Starts afresh, so that nothing a refused parse may have written stays beside the HTTP
		// status.
		Error = FZizevaProtoError();
		ConnectCodes::SetFromHttpStatus(Error, Status);
		Error.Message = FString::Printf(TEXT("HTTP %d"), Status);
		DispatchStreamCompletion(State, false, MoveTemp(Error));
		return;
	}

	// A success is the service's stream only in the call's codec: frames of a front's page are none of its messages.
	FZizevaProtoError NotTheCalls;
	if (!ConnectInternal::IsCallsContentType(State.Protocol, ConnectInternal::EAnswerShape::Stream, State.WireFormat, Status, Answer->GetHeader(TEXT("Content-Type")), NotTheCalls))
	{
		State.Pending.Reset();
		DispatchStreamCompletion(State, false, MoveTemp(NotTheCalls));
		return;
	}

	if (!UnsupportedEncoding.IsEmpty())
	{
		FZizevaProtoError Error;
		ConnectInternal::SetUnsupportedEncodingError(UnsupportedEncoding, Error);
		DispatchStreamCompletion(State, false, MoveTemp(Error));
		return;
	}

	// Handles what is still in Pending. This pass can itself fail the stream or find the closing
	// frame, so both flags are read only afterwards.
	ConsumeStreamFrames(State);
	if (State.bFailed)
	{
		DispatchStreamCompletion(State, false, State.Error);
		return;
	}
	// Connect must end with its own frame. gRPC-Web may carry the status in the response headers
	// instead: 0 there completes as success, another value becomes the error, and no status at all
	// is a failure.
	if (!State.bClosingSeen)
	{
		FZizevaProtoError Error;
		if (State.Protocol == EConnectProtocol::Connect)
		{
			Error.RawCode = (int32)EZizevaConnectCode::Internal;
			Error.Message = TEXT("stream ended without end-stream frame");
			DispatchStreamCompletion(State, false, MoveTemp(Error));
		}
		else if (!State.bHeaderStatusSeen)
		{
			Error.RawCode = (int32)EZizevaConnectCode::Internal;
			Error.Message = TEXT("stream ended without trailers frame");
			DispatchStreamCompletion(State, false, MoveTemp(Error));
		}
		else if (State.HeaderStatus != 0)
		{
			Error.RawCode = (int32)ConnectGrpcWeb::CodeFromGrpcStatus(State.HeaderStatus);
			Error.Message = ConnectGrpcWeb::PercentDecode(State.HeaderMessage);
			DispatchStreamCompletion(State, false, MoveTemp(Error));
		}
		else
		{
			DispatchStreamCompletion(State, true, FZizevaProtoError());
		}
		return;
	}
	if (State.bClosingOk)
	{
		DispatchStreamCompletion(State, true, FZizevaProtoError());
	}
	else
	{
		DispatchStreamCompletion(State, false, State.Error);
	}
}

void FConnectTransport::DispatchStreamCompletion(FStreamState& State, bool bOk, FZizevaProtoError Error)
{
	// Removed before the callback runs, so that the ticker does not go on for a stream that has
	// ended.
	if (State.TickerHandle.IsValid())
	{
		FTSTicker::RemoveTicker(State.TickerHandle);
		State.TickerHandle.Reset();
	}

	const int32 LatencyMs = (int32)((FPlatformTime::Seconds() - State.StartSeconds) * 1000.0);
	// Must come before the callback, which takes Error by move. A stream that ran 1.25 s is
	// recorded with 1250 ms.
	EmitIncoming(State.TrafficSink, State.DebugName, State.ProtocolTag, ETrafficKind::ConnectStreamEnd, State.Method, State.MessageType, State.WireFormat, State.CorrelationId, LatencyMs,
		bOk ? 0 : Error.RawCode, bOk ? FString() : Error.Message, 0, FString());

	if (State.OnComplete)
	{
		// Moved out and cleared before it is called, so a completion that re-enters from inside
		// the callback finds nothing left to run.
		TFunction<void(bool, FZizevaProtoError, FZizevaConnectMetadata, FZizevaConnectMetadata)> OnComplete = MoveTemp(State.OnComplete);
		State.OnComplete = nullptr;
		OnComplete(bOk, MoveTemp(Error), State.Headers, State.Trailers);
	}
}
