// The plugin's one error model and the shape of every RPC result: the error record, the Connect codes it
// folds into, the response metadata bag and the result template handed to service-client callbacks.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoResult.generated.h"

/** The Connect/gRPC canonical status codes; each value equals the code on the wire. */
UENUM(BlueprintType)
enum class EZizevaConnectCode : uint8
{
	/** Success; an error never classifies as Ok. */
	Ok = 0,
	/** The operation was canceled, typically by the caller. */
	Canceled = 1,
	/** An error that fits no other code, or a code from outside the Connect set. */
	Unknown = 2,
	/** The caller sent an argument the service refuses whatever its state. */
	InvalidArgument = 3,
	/** The deadline passed before the operation completed. */
	DeadlineExceeded = 4,
	/** Something the request names does not exist. */
	NotFound = 5,
	/** Something the request would create exists already. */
	AlreadyExists = 6,
	/** The caller may not perform this operation. */
	PermissionDenied = 7,
	/** A quota or other resource ran out. */
	ResourceExhausted = 8,
	/** The system is not in the state the operation needs. */
	FailedPrecondition = 9,
	/** The operation was aborted, typically by a concurrency conflict. */
	Aborted = 10,
	/** The operation went past the valid range. */
	OutOfRange = 11,
	/** The operation is not implemented or not supported. */
	Unimplemented = 12,
	/** An invariant of the service broke. */
	Internal = 13,
	/** The service is unavailable for now; also a call that got no response at all. */
	Unavailable = 14,
	/** Data was lost or corrupted beyond recovery. */
	DataLoss = 15,
	/** The request carries no valid credentials. */
	Unauthenticated = 16,
};

/** The Connect protocol's wire name of codes 1 to 16 ("not_found" for NotFound); null for Ok and any other value. */
ZIZEVAPROTOBUF_API const TCHAR* ZizevaConnectCodeName(int32 Code);

/** Which area produced an error, and so how its RawCode is read. */
UENUM(BlueprintType)
enum class EZizevaProtoErrorDomain : uint8
{
	/** A failed RPC: RawCode is the Connect code 1..16 from the error body or the HTTP status (14 when no response arrived); 0 stands for no failure. */
	Rpc = 0,
	/** The realtime connection: RawCode is the Centrifuge protocol error or disconnect code, for example 3500. */
	Realtime = 1,
	/** Sign-in or session: RawCode is an application-defined code. */
	Auth = 2,
	/** The plugin's own code: RawCode is an EZizevaConnectCode value it chose (1 when the caller cancels a call). */
	Local = 3,
};

/** One entry of a Connect error's details: a packed google.protobuf.Any. */
USTRUCT(BlueprintType)
struct ZIZEVAPROTOBUF_API FZizevaConnectErrorDetail
{
	GENERATED_BODY()

	/** The type URL of the packed message, as received. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Proto")
	FString TypeUrl;

	/** The packed message's protobuf bytes, already decoded from base64. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Proto")
	TArray<uint8> Value;
};

/** One failure, whatever produced it. A default-constructed error (Rpc, 0) means that nothing failed. */
USTRUCT(BlueprintType)
struct ZIZEVAPROTOBUF_API FZizevaProtoError
{
	GENERATED_BODY()

	/** Which area produced the error and how to read RawCode. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Proto")
	EZizevaProtoErrorDomain Domain = EZizevaProtoErrorDomain::Rpc;

	/** The producing area's code, stored exactly as it came. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Proto")
	int32 RawCode = 0;

	/** Human-readable text of the failure. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Proto")
	FString Message;

	/** The structured details of a Connect error, in the order received; empty for other errors. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Proto")
	TArray<FZizevaConnectErrorDetail> Details;

	/** The HTTP status that RawCode was read from, when the answer gave no code of the protocol's (a proxy's or
	 *  gateway's page, an error body without a code); 0 when the code is the protocol's own or there was no answer. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Proto")
	int32 HttpStatus = 0;

	/** The request had no answer and never reached the service: no byte of its body went out (its connection refused,
	 *  its host not found, or not made before it was cancelled or its time ran out), so the service cannot carry it out,
	 *  now or later. On a call's result: nor can any of its attempts. False whenever something of it may have gone out
	 *  (a request without a body always may), and for every answer. */
	bool bNeverReachedService = false;

	/** An HTTP answer came with the error (a status and headers, the service's or a front's in its place). False for a call
	 *  that got none, whose code is unavailable by convention, and for the plugin's own errors: so the service's own
	 *  unavailable, which says that it is busy, is told from no answer at all. */
	bool bAnswered = false;

	/** The error as a Connect code: RawCode itself for Rpc and Local codes 1..16, otherwise Unknown. Never Ok. */
	EZizevaConnectCode GetConnectCode() const;

	/** One line for logs and messages: "[domain:code] message", or "[domain:code]" without a message. */
	FString ToString() const;
};

/** Response headers or trailers of one call: a multimap from lower-cased name to values in arrival order. */
USTRUCT(BlueprintType)
struct ZIZEVAPROTOBUF_API FZizevaConnectMetadata
{
	GENERATED_BODY()

	/** Lower-cased name to every value received under it, in arrival order, duplicates kept. */
	TMap<FString, TArray<FString>> Entries;

	/** Lower-cased name to the name as it was first passed. */
	TMap<FString, FString> OriginalKeys;

	/** Appends Value unchanged under Key. */
	void Add(const FString& Key, const FString& Value);

	/** Appends the trimmed comma-separated items of Value under Key; dates and quoted values stay whole. */
	void AddSplit(const FString& Key, const FString& Value);

	/** True when any value was added under Key, in any letter case. */
	bool Contains(const FString& Key) const;

	/** The values under Key in arrival order; for an absent key one shared, always-empty array. */
	const TArray<FString>& Get(const FString& Key) const;

	/** The first value under Key, or an empty string when there is none. */
	FString GetFirst(const FString& Key) const;

	/** The number of distinct names. */
	int32 Num() const;

	/** Removes every name and value. */
	void Reset();
};

/** What a generated service client hands to its completion callback. */
template <typename T>
class TProtoResult
{
public:
	/** True for a successful call. */
	bool bOk = false;

private:
	T ResultValue{};
	FZizevaProtoError ResultError;

public:
	/** The response headers as received (empty when no response arrived). */
	FZizevaConnectMetadata Headers;

	/** The response trailers as received (empty when no response arrived). */
	FZizevaConnectMetadata Trailers;

	TProtoResult() = default;

	static TProtoResult MakeOk(T InValue)
	{
		TProtoResult Result;
		Result.bOk = true;
		Result.ResultValue = MoveTemp(InValue);
		return Result;
	}

	static TProtoResult MakeError(FZizevaProtoError InError)
	{
		TProtoResult Result;
		Result.bOk = false;
		Result.ResultError = MoveTemp(InError);
		return Result;
	}

	/** The decoded response; on a failed result this is a misuse that raises an ensure and yields the default value. */
	T& Value()
	{
		ensureMsgf(bOk, TEXT("TProtoResult::Value() on error result"));
		return ResultValue;
	}

	const T& Value() const
	{
		ensureMsgf(bOk, TEXT("TProtoResult::Value() on error result"));
		return ResultValue;
	}

	/** The failure; on a successful result this is a misuse that raises an ensure and yields the default error. */
	FZizevaProtoError& Error()
	{
		ensureMsgf(!bOk, TEXT("TProtoResult::Error() on ok result"));
		return ResultError;
	}

	const FZizevaProtoError& Error() const
	{
		ensureMsgf(!bOk, TEXT("TProtoResult::Error() on ok result"));
		return ResultError;
	}

	/** Ok for a successful result, otherwise the error's Connect code. */
	EZizevaConnectCode Code() const
	{
		return bOk ? EZizevaConnectCode::Ok : ResultError.GetConnectCode();
	}
};
