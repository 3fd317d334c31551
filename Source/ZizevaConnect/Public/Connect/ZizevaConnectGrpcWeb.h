// gRPC-Web unary framing: envelope frames, the grpc-timeout value, trailers blocks and the reading of a
// whole unary answer. Also the header-line and gzip-magic helpers that the Connect path shares.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoResult.h"

namespace ConnectGrpcWeb
{
	/** The largest frame payload accepted, in bytes. */
	constexpr int64 MaxFrameBytes = 67108864;

	enum class EGrpcWebDeframeResult : uint8
	{
		Ok = 0,
		Malformed = 1,
		MissingTrailers = 2,
	};

	/** A frame: the flags byte, the payload length as four big-endian bytes, the payload. */
	ZIZEVACONNECT_API TArray<uint8> BuildEnvelopeFrame(uint8 Flags, TArrayView<const uint8> Payload);

	/** The "grpc-timeout" value for a timeout in milliseconds: "<n>m", "<n>S" or "<n>H", rounded up. */
	ZIZEVACONNECT_API FString FormatGrpcTimeout(int64 TimeoutMs);

	/** The code of a "grpc-status" value: 0 to 16 as they are, anything else Unknown. */
	ZIZEVACONNECT_API EZizevaConnectCode CodeFromGrpcStatus(int32 Status);

	/** True when the text is not empty and made only of the digits 0 to 9. */
	ZIZEVACONNECT_API bool IsAllDigits(const FString& Text);

	/** Decodes "%XX" escapes once, as UTF-8 bytes; a "%" not followed by two hex digits stays as it is. */
	ZIZEVACONNECT_API FString PercentDecode(const FString& Text);

	/** True when the bytes begin with the gzip magic 0x1F 0x8B. */
	ZIZEVACONNECT_API bool LooksGzipped(TArrayView<const uint8> Bytes);

	/** Splits "name: value" at the first colon, trimming both; false without a colon or with an empty name. */
	ZIZEVACONNECT_API bool ParseHeaderLine(const FString& Line, FString& OutName, FString& OutValue);

	/** Splits a unary body into its message frame (inflated when compressed) and its trailers frame. */
	ZIZEVACONNECT_API EGrpcWebDeframeResult DeframeUnaryBody(TArrayView<const uint8> Body, TArray<uint8>& OutMessage, bool& bOutHasMessage, TArray<uint8>& OutTrailers);

	/** Reads a trailers block; false when a "grpc-status" is missing or not all digits. Names are lower-cased. */
	ZIZEVACONNECT_API bool ParseTrailersBlock(TArrayView<const uint8> TrailerBytes, int32& OutStatus, FString& OutMessage, FZizevaConnectMetadata& OutTrailers);

	/** Reads a trailers frame into an outcome; false (code 13) when it carries no valid status. */
	ZIZEVACONNECT_API bool InterpretTrailersFrame(TArrayView<const uint8> TrailerBytes, bool& bOutOk, FZizevaProtoError& OutError, FZizevaConnectMetadata& OutTrailers);

	/** Judges a whole unary answer; true when a message arrived with status 0. */
	ZIZEVACONNECT_API bool ProcessUnaryResponse(int32 HttpStatus, const TArray<FString>& HeaderLines, TArrayView<const uint8> Body, TArray<uint8>& OutMessage, FZizevaProtoError& OutError, FZizevaConnectMetadata& OutHeaders, FZizevaConnectMetadata& OutTrailers);
}
