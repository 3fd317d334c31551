// Interceptors see every call that passes through a transport, a client or a single call: they may change
// an attempt's headers and request before it is sent, hold it back or abort it, and see each outcome. The
// chain runners bring every continuation back to the game thread.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectAnswers.h"
#include "Misc/Timespan.h"
#include "ZizevaProtoResult.h"

class UScriptStruct;
struct FConnectCallSpec;

/** A typed view of one message; all members are null or unbound when there is no message. */
struct FConnectMessageRef
{
	/** Null also once the object system has ended (the exit's own calls, late in the engine's exit). */
	UScriptStruct* Struct = nullptr;
	void* Data = nullptr;
	/** Renders the message as protobuf JSON. */
	TFunction<FString()> ToJson;
};

/** Values an interceptor hands from its request hook to its response hook, shared by all attempts of a call. */
using FConnectCallAttributes = TMap<FString, FString>;

/** What interceptors see of one attempt before it is sent. */
struct FConnectRequestContext
{
	const FConnectCallSpec* Spec = nullptr;
	/** The call's own request; what an interceptor changes here is what gets sent. */
	FConnectMessageRef Message;
	/** This attempt's headers; interceptors add or replace entries. */
	TMap<FString, FString>* Headers = nullptr;
	/** The call's timeout; zero or negative means none. */
	FTimespan Timeout;
	/** 1 for the first send. */
	int32 Attempt = 1;
	TSharedRef<FConnectCallAttributes> Attributes = MakeShared<FConnectCallAttributes>();
};

/** What interceptors see of one attempt's outcome. */
struct FConnectResponseContext
{
	const FConnectCallSpec* Spec = nullptr;
	bool bOk = false;
	/** The decoded response when bOk; valid only while the chain runs. */
	FConnectMessageRef Message;
	/** The attempt's error; a rewrite made when the call completes is what the caller receives. */
	FZizevaProtoError* Error = nullptr;
	FZizevaConnectMetadata* Headers = nullptr;
	FZizevaConnectMetadata* Trailers = nullptr;
	int32 Attempt = 1;
	/** True when the call will retry this failed attempt. */
	bool bWillRetry = false;
	/** The call ended before this attempt's request went: it was waiting for the answer of an earlier call it goes
	 *  after (FConnectCallCore::Supersedes, GoesAfter). */
	bool bHeldBehindEarlier = false;
	/** The call withdraws what an earlier call may still set on the service after it (FConnectCallCore::bMayBeUndone). */
	bool bMayBeUndone = false;
	/** On the call's last outcome (not bWillRetry): how the call ended, read over every send of it from the error as the
	 *  hooks before this one left it (FConnectCallCore::ReadEnd). Unbound for an attempt the call sends again. */
	TFunction<FConnectCallEnd()> ReadEnd;
	TSharedRef<FConnectCallAttributes> Attributes = MakeShared<FConnectCallAttributes>();
};

/** What an interceptor sees of one message of a server stream. */
struct FConnectStreamMessageContext
{
	const FConnectCallSpec* Spec = nullptr;
	FConnectMessageRef Message;
	/** 0 for the stream's first message. */
	int32 Index = 0;
};

/** Called exactly once by OnRequest: with no error to let the call go on, with an error to abort it. */
using FConnectInterceptorContinue = TFunction<void(TOptional<FZizevaProtoError>)>;

class ZIZEVACONNECT_API IConnectInterceptor
{
public:
	IConnectInterceptor() = default;
	IConnectInterceptor(const IConnectInterceptor&) = default;
	IConnectInterceptor& operator=(const IConnectInterceptor&) = default;
	virtual ~IConnectInterceptor() = default;

	/** Before an attempt is sent. Continue may be called now or later, from any thread. */
	virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue)
	{
		Continue(TOptional<FZizevaProtoError>());
	}

	/** After an attempt's outcome is known. */
	virtual void OnResponse(FConnectResponseContext& Context)
	{
	}

	/** For each message of a server stream. */
	virtual void OnStreamMessage(const FConnectStreamMessageContext& Context)
	{
	}
};

using FConnectInterceptorList = TArray<TSharedRef<IConnectInterceptor>>;

namespace ConnectInterceptorChain
{
	/** (no error and the list length) or (the aborting error and how many OnRequest hooks ran, the aborting one included). */
	using FOnRequestChainDone = TFunction<void(TOptional<FZizevaProtoError>, int32)>;

	/**
	 * Runs OnRequest of each interceptor in list order, each after the previous one continued. Call on the game
	 * thread; a continuation from another thread resumes the chain on the next core-ticker tick.
	 */
	ZIZEVACONNECT_API void RunRequestChain(TSharedRef<const FConnectInterceptorList> Interceptors, TSharedRef<FConnectRequestContext> Context, FOnRequestChainDone OnDone);

	/** Runs OnResponse of the first Count interceptors, last first. */
	ZIZEVACONNECT_API void RunResponseChain(const FConnectInterceptorList& Interceptors, int32 Count, FConnectResponseContext& Context);

	/** Runs OnStreamMessage of the first Count interceptors, in list order. */
	ZIZEVACONNECT_API void RunStreamMessageChain(const FConnectInterceptorList& Interceptors, int32 Count, const FConnectStreamMessageContext& Context);
}
