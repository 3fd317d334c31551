// Helpers shared by the transport's source files.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectTransport.h"

class FJsonObject;

namespace ConnectInternal
{
	/**
	 * Reads the Connect error body of an answer with the failure status HttpStatus into Error ("code", "message",
	 * "details"). The code is the body's only when it is a string naming a code of the protocol's; any other (a number,
	 * a name of a gateway's own, none) leaves the status's code (ConnectCodes::SetFromHttpStatus), with the body's
	 * message and details. False, with Error as it was, when the text is not a JSON object.
	 */
	ZIZEVACONNECT_API bool ParseConnectErrorJson(const FString& BodyText, int32 HttpStatus, FZizevaProtoError& Error);

	/** Appends the "details" of a parsed error object to Error. */
	void ParseErrorDetails(const FJsonObject& Object, FZizevaProtoError& Error);

	/** The payload as readable JSON for a traffic record; empty when it cannot be rendered. */
	ZIZEVACONNECT_API FString PayloadToTrafficText(const FString& MessageTypeName, TArrayView<const uint8> Payload, EConnectWireFormat::Type Format);

	/** The bytes read as UTF-8, every byte included. */
	FString Utf8Text(TArrayView<const uint8> Bytes);

	/** The body as text: inflated first when it is gzip and inflates, else the bytes as UTF-8. */
	FString BodyText(TArrayView<const uint8> Body);

	/**
	 * The first coding a Content-Encoding header names other than gzip and identity (ignoring case), or an
	 * empty string when there is none: such a body cannot be read here.
	 */
	FString UnsupportedContentEncoding(const FString& ContentEncoding);

	/** Fails Error (code 13) with the message that names a response coding this client cannot undo. */
	void SetUnsupportedEncodingError(const FString& Coding, FZizevaProtoError& Error);

	/**
	 * Whether an error answer's content type is one whose body the protocol's reference client reads as the error: a JSON
	 * type of Connect's, "application/json" or "application/connect+json", letter case aside, with at most
	 * "; charset=utf-8" (or "utf8", the space optional). Any other ("application/json; charset=iso-8859-1",
	 * "application/problem+json", a page's type) leaves the code to the answer's status.
	 */
	bool IsJsonContentType(const FString& ContentType);

	/** Which of the protocol's answers a success status carries: a unary one, or a stream. */
	enum class EAnswerShape : uint8
	{
		Unary,
		Stream,
	};

	/** Whether Status is a success of Protocol's: 200 for Connect, unary or stream; any 2xx for gRPC-Web. Any other status
	 *  is read as a failure (its error body, else the code of its status). */
	bool IsSuccessStatus(EConnectProtocol::Type Protocol, int32 Status);

	/**
	 * Whether a success answer (IsSuccessStatus) is in the call's codec, read from its Content-Type as the protocol's
	 * reference client (@connectrpc/connect) reads it: for Connect "application/proto" or "application/json" (a stream
	 * "application/connect+proto" or "+json") as Format says, for gRPC-Web "application/grpc-web" or
	 * "application/grpc-web+proto"; letter case aside, and only JSON may carry "; charset=utf-8". Any other (a front's
	 * page, an empty answer with no Content-Type, one closed inside its headers, "application/proto; charset=utf-8") is no
	 * answer of the service's, and the call may have been carried out: Error gets the code the reference client gives it,
	 * internal for another type of the call's protocol (another codec, a stream's type for a unary call) and unknown for
	 * any other, and notes Status as the one its code was read from (FZizevaProtoError::HttpStatus), as for a front's page.
	 */
	ZIZEVACONNECT_API bool IsCallsContentType(EConnectProtocol::Type Protocol, EAnswerShape Shape, EConnectWireFormat::Type Format, int32 Status, const FString& ContentType, FZizevaProtoError& Error);

	/**
	 * A request that failed on a redirect the HTTP module could not follow (a 307 or 308 to a request with a body, which
	 * it cannot send again): Error as a front's page of that status (its code read from the status, which it notes), with
	 * words that name the redirect; false, Error as it was, for any other end.
	 */
	bool ReadRedirectNotFollowed(const FHttpResponsePtr& Response, bool bConnectedSuccessfully, FZizevaProtoError& Error);

	/** Reads a Connect end-stream payload; false (code 13) when it is not a JSON object. */
	ZIZEVACONNECT_API bool ParseEndStreamJson(const FString& Text, bool& bOutOk, FZizevaProtoError& OutError, FZizevaConnectMetadata& OutTrailers);

	/** Credentials in JSON text masked the way the traffic hub masks them. */
	FString RedactJsonText(const FString& Json);

	/** Whether the records of an exchange reach anyone: the traffic hub captures, or the transport's sink is bound. */
	bool WantsTraffic(const FConnectTrafficSink& Sink);

	/** A record payload kept in its wire encoding and rendered on demand by PayloadToTrafficText. */
	TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> RawWirePayload(TArrayView<const uint8> Bytes, EConnectWireFormat::Type Format);

	/**
	 * A record payload kept in its wire encoding and rendered on demand as the message's ToJson: decoded with
	 * the type's operations first, unless it is a JSON request body, which is that text already.
	 * bSizeIsTextLength makes the record's size the rendered text's length (a typed response's).
	 */
	TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> MessageWirePayload(const FConnectMessageOps& Ops, TArrayView<const uint8> Bytes,
		EConnectWireFormat::Type Format, bool bIsCanonicalText, bool bSizeIsTextLength);
}
