// The Connect transport: the shared configuration through which every RPC travels (base URL, protocol,
// wire format, default headers, interceptors, offline gate and queue, observers), the request builders,
// the response handling of both protocols, traffic records, the untyped unary send and the reading side
// of server streams.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCodes.h"
#include "Connect/ZizevaConnectGetUrl.h"
#include "Connect/ZizevaConnectGrpcWeb.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectProtocol.h"
#include "Connect/ZizevaConnectServiceBudget.h"
#include "Connect/ZizevaOfflineQueue.h"
#include "Containers/Ticker.h"
#include "HAL/CriticalSection.h"
#include "Interfaces/IHttpRequest.h"
#include "ZizevaProtoResult.h"
#include "ZizevaProtoTraffic.h"
#include "ZizevaProtoWire.h"

#include <atomic>

class FConnectCallCore;
class IHttpRequest;
class IHttpResponse;
class UScriptStruct;

/** A running call as the transport's call tracker sees it. */
class IConnectActiveCall
{
public:
	virtual ~IConnectActiveCall() = default;
	virtual void Cancel() = 0;
	virtual bool IsFinished() const = 0;
};

/** (direction, call path, message type full name, message as JSON); the JSON arrives with credentials masked. */
using FConnectMessageLogger = TDelegate<void(EConnectMessageDirection::Type, FString, FString, FString)>;

/** Receives the transport's traffic records, with credentials in their payload masked. */
using FConnectTrafficSink = TDelegate<void(FTrafficRecord)>;

/** Receives a decoded payload of a request or a stream message. */
using FConnectPayloadDecoder = TFunction<bool(TArrayView<const uint8>)>;

/** What the typed send and the call need of one generated message type, reached through plain functions. */
struct FConnectMessageOps
{
	/** The protobuf full name, for example "zizeva.auth.v1.LoginRequest". */
	FString (*FullName)();
	UScriptStruct* (*Struct)();
	bool (*Serialize)(const void* Message, FProtoWriter& Writer, EConnectWireFormat::Type Format);
	/** Resets the message, then decodes the reader's remaining bytes into it. */
	bool (*Deserialize)(FProtoReader& Reader, void* Message, EConnectWireFormat::Type Format);
	FString (*ToJson)(const void* Message);
	/** A new default message on the heap, and its release. */
	void* (*Create)();
	void (*Destroy)(void* Message);
};

/** The message functions of one generated message struct (one table per message type, shared by all RPCs). */
template <typename T>
struct TConnectMessageOps
{
	static const FConnectMessageOps& Get()
	{
		static const FConnectMessageOps Ops = {&FullName, &Struct, &Serialize, &Deserialize, &ToJson, &Create, &Destroy};
		return Ops;
	}

private:
	static FString FullName() { return T::ProtoFullName(); }
	static UScriptStruct* Struct() { return T::StaticStruct(); }
	static bool Serialize(const void* Message, FProtoWriter& Writer, EConnectWireFormat::Type Format) { return static_cast<const T*>(Message)->Serialize(Writer, Format); }
	static bool Deserialize(FProtoReader& Reader, void* Message, EConnectWireFormat::Type Format) { return T::Deserialize(Reader, *static_cast<T*>(Message), Format); }
	static FString ToJson(const void* Message) { return static_cast<const T*>(Message)->ToJson(); }
	static void* Create() { return new T(); }
	static void Destroy(void* Message) { delete static_cast<T*>(Message); }
};

/** The outcome of one typed unary exchange: ok, the response (default unless ok), the error, headers, trailers. */
template <typename Resp>
using TConnectUnaryCompletion = TFunction<void(bool, Resp, FZizevaProtoError, FZizevaConnectMetadata, FZizevaConnectMetadata)>;

/**
 * What of one request left the machine, as the HTTP module reported it by the request's completion
 * (IHttpRequest::OnRequestProgress64, which reports once more as the request finishes, before its completion): whether
 * the request reached the service is read from this, not from how it failed. A request of which no byte of its body
 * went out by its completion never reached the service, whatever ended it (a connection refused, or not made before a
 * cancel or the deadline); one of which any byte went may have, whatever the failure's reason says (libcurl also ends
 * as a connection error a request that went whole, once the kept-alive connection it went on closed unanswered and a
 * new one was refused). Before the completion nothing is known: the module reports a request of the HTTP-thread policy
 * only as answer bytes come, so a count of 0 read then may be one not reported yet, and the request may have gone. A
 * request without a body tells nothing by its count: it may always have gone. Written on the thread the request's
 * delegates run on; read on any.
 */
class ZIZEVACONNECT_API FConnectRequestSent
{
public:
	/** Follows Request's progress from now on (bound before it is processed); InBodyBytes is the size of its body. */
	static TSharedRef<FConnectRequestSent, ESPMode::ThreadSafe> Follow(IHttpRequest& Request, uint64 InBodyBytes);

	/** The request's completion has come (called first thing in it): the count reported by then is its last. */
	void NoteCompleted() { bCompleted.store(true); }

	/** Nothing of the request went out: it completed, it has a body, and no byte of it was sent. */
	bool NothingLeft() const { return bCompleted.load() && BodyBytes > 0 && BytesSent.load() == 0; }

	/** The request's completion has come. */
	bool IsCompleted() const { return bCompleted.load(); }

private:
	uint64 BodyBytes = 0;
	std::atomic<uint64> BytesSent{0};
	std::atomic<bool> bCompleted{false};
};

/** The typed end of one unary exchange: the response being decoded and the caller's completion. */
class FConnectUnaryReceiver
{
public:
	virtual ~FConnectUnaryReceiver() = default;
	/** What of the exchange's request went out; set by the transport as it sends it, null before. */
	TSharedPtr<const FConnectRequestSent, ESPMode::ThreadSafe> Sent;
	/** Gives the response its defaults and returns it, for decoding. */
	virtual void* ResetResponse() = 0;
	/** Hands the outcome, with the response decoded so far, to the completion. */
	virtual void Deliver(bool bOk, FZizevaProtoError&& Error, FZizevaConnectMetadata&& Headers, FZizevaConnectMetadata&& Trailers) = 0;
};

template <typename Resp>
class TConnectUnaryReceiver final : public FConnectUnaryReceiver
{
public:
	explicit TConnectUnaryReceiver(TConnectUnaryCompletion<Resp>&& InCompletion)
		: Completion(MoveTemp(InCompletion))
	{
	}

	virtual void* ResetResponse() override
	{
		Response = Resp();
		return &Response;
	}

	virtual void Deliver(bool bOk, FZizevaProtoError&& Error, FZizevaConnectMetadata&& Headers, FZizevaConnectMetadata&& Trailers) override
	{
		if (Completion)
		{
			Completion(bOk, MoveTemp(Response), MoveTemp(Error), MoveTemp(Headers), MoveTemp(Trailers));
		}
	}

private:
	TConnectUnaryCompletion<Resp> Completion;
	Resp Response;
};

class ZIZEVACONNECT_API FConnectTransport : public TSharedFromThis<FConnectTransport, ESPMode::ThreadSafe>
{
public:
	/** A new shared transport for InBaseUrl (every trailing "/" removed), with every other setting at its default. */
	static TSharedRef<FConnectTransport> Create(const FString& InBaseUrl);

	explicit FConnectTransport(const FString& InBaseUrl);
	FConnectTransport(const FConnectTransport& Other);
	FConnectTransport(FConnectTransport&& Other);
	FConnectTransport& operator=(const FConnectTransport& Other);
	FConnectTransport& operator=(FConnectTransport&& Other);
	~FConnectTransport();

	const FString& GetBaseUrl() const { return BaseUrl; }

	EConnectWireFormat::Type GetWireFormat() const { return WireFormat; }
	void SetWireFormat(EConnectWireFormat::Type InWireFormat) { WireFormat = InWireFormat; }

	EConnectProtocol::Type GetProtocol() const { return Protocol; }
	void SetProtocol(EConnectProtocol::Type InProtocol) { Protocol = InProtocol; }

	const FConnectMessageLogger& GetMessageLogger() const { return MessageLogger; }
	/** The logger is kept behind a wrapper that masks credentials in the message JSON before it runs. */
	void SetMessageLogger(FConnectMessageLogger InLogger);

	const FConnectTrafficSink& GetTrafficSink() const { return TrafficSink; }
	/** The sink is kept behind a wrapper that masks credentials in each record's payload before it runs. */
	void SetTrafficSink(FConnectTrafficSink InSink);

	const FString& GetDebugName() const { return DebugName; }
	void SetDebugName(FString InDebugName) { DebugName = MoveTemp(InDebugName); }

	bool GetRequestCompression() const { return bRequestCompression; }
	void SetRequestCompression(bool bInCompress) { bRequestCompression = bInCompress; }

	bool GetUseGetForNoSideEffects() const { return bUseGetForNoSideEffects; }
	void SetUseGetForNoSideEffects(bool bInUseGet) { bUseGetForNoSideEffects = bInUseGet; }

	int32 GetGetUrlLengthCap() const { return GetUrlLengthCap; }
	void SetGetUrlLengthCap(int32 InCap) { GetUrlLengthCap = InCap; }

	bool GetAllowHttp2() const { return bAllowHttp2; }
	void SetAllowHttp2(bool bInAllow) { bAllowHttp2 = bInAllow; }

	const FConnectInterceptorList& GetInterceptors() const { return Interceptors; }
	/** Appended at the end; the same interceptor may be listed twice. Reaches calls that begin afterwards. */
	void AddInterceptor(TSharedRef<IConnectInterceptor> Interceptor) { Interceptors.Add(MoveTemp(Interceptor)); }

	FConnectOfflineQueue& GetOfflineQueue() { return OfflineQueue; }
	const FConnectOfflineQueue& GetOfflineQueue() const { return OfflineQueue; }

	const TMap<FString, FString>& GetDefaultHeaders() const { return DefaultHeaders; }
	/** Adds the header; an existing one of the same name ignoring case is replaced, spelling included. */
	void SetDefaultHeader(const FString& Name, const FString& Value);
	/** Applies each pair as SetDefaultHeader does; other headers stay. */
	void SetDefaultHeaders(const TMap<FString, FString>& Headers);
	void ClearDefaultHeader(const FString& Name);
	void ClearDefaultHeaders();

	/** The pace of what this transport sends its service (FConnectServiceBudget), shared by its copies. Game thread. */
	FConnectServiceBudget& GetBudget() const { return *Budget; }

	/** Replaces the call tracker; an unbound function removes it. */
	void SetCallTracker(TFunction<void(TSharedRef<IConnectActiveCall>)> InTracker);
	/** Tells the tracker, if any, about a call that begins. */
	void TrackCall(TSharedRef<IConnectActiveCall> Call) const;

	/** Replaces the offline gate; an unbound function removes it. */
	void SetOfflineGate(TFunction<bool()> InGate);
	/** The gate's answer; false without a gate. */
	bool IsOffline() const;
	/** Parks a call in the offline queue; false when the queue's policy rejected it. */
	bool EnqueueOffline(FOfflineQueueEntry Entry);
	/** Replays the parked calls that are still alive. */
	void FlushOfflineQueue();

	/**
	 * Sends now every call on this transport whose retry waits on its backoff for the line to come back
	 * (FConnectCallCore::bGoesWhenLineBack), MaxEarlySendsAtOnce at a time: for a caller that will not wait out those
	 * backoffs (a run that signs off); one the service said it is too busy for goes once the ride-out's shortest wait after
	 * that answer is over (NoteBusy). Game thread.
	 */
	void SendLineWaitsNow();

	/**
	 * How many calls that go when the line is back this transport sends early at a time (the line back, a caller that
	 * asks): the rest go as those end, so that a service that comes back is not met by every waiting call at once.
	 */
	static constexpr int32 MaxEarlySendsAtOnce = 8;

	/**
	 * Sends one unary call whose request is already encoded and hands back the response bytes. Never uses
	 * GET, sets no deadline and decodes nothing; the message names serve the traffic records only. Returns the
	 * started request, which the caller may cancel.
	 */
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> BeginUnaryRaw(const FString& Path, TArrayView<const uint8> RequestBytes, const FString& RequestTypeName, const FString& ResponseTypeName, const TMap<FString, FString>& ExtraHeaders, TFunction<void(bool, TArray<uint8>, FZizevaProtoError)> OnComplete);

	/**
	 * Sends one unary call of a generated method: encodes Request in the effective wire format (a Connect GET
	 * for a side-effect-free method when GET is on and the URL fits), carries TimeoutMs (-1: none) in the
	 * protocol's timeout header, and decodes a response in the call's codec. Completion runs once per
	 * completion of the request, on the game thread. A request that cannot be encoded is not sent: Completion
	 * runs at once with {Local, 13}. Returns the request, which the caller may cancel.
	 */
	template <typename Req, typename Resp>
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> BeginUnary(const FString& Path, const Req& Request, const TMap<FString, FString>& ExtraHeaders, int64 TimeoutMs, TConnectUnaryCompletion<Resp> Completion, TOptional<bool> RequestCompression, bool bNoSideEffects)
	{
		return BeginUnaryTyped(Path, TConnectMessageOps<Req>::Get(), &Request, TConnectMessageOps<Resp>::Get(), ExtraHeaders, TimeoutMs,
			MakeShared<TConnectUnaryReceiver<Resp>>(MoveTemp(Completion)), MoveTemp(RequestCompression), bNoSideEffects);
	}

	/** Compresses into a gzip stream; false, leaving Out untouched, when compression fails. */
	static bool GzipCompress(TArrayView<const uint8> In, TArray<uint8>& Out);

	/** Inflates a gzip stream of at least 18 bytes that declares at most 64 MiB; false, leaving Out untouched, otherwise. */
	static bool GzipDecompress(TArrayView<const uint8> In, TArray<uint8>& Out);

	/** The reading side of one server stream. */
	struct FStreamState
	{
		FCriticalSection Mutex;
		/** Received body bytes not consumed yet. */
		TArray<uint8> Pending;
		/** Called for each message frame; false means the message did not decode. */
		TFunction<bool(TArrayView<const uint8>, EConnectWireFormat::Type)> OnMessage;
		/** Called once, when the stream ends. */
		TFunction<void(bool, FZizevaProtoError, FZizevaConnectMetadata, FZizevaConnectMetadata)> OnComplete;
		EConnectProtocol::Type Protocol = EConnectProtocol::Connect;
		FZizevaConnectMetadata Headers;
		bool bHeaderStatusSeen = false;
		int32 HeaderStatus = 0;
		/** Still percent-encoded. */
		FString HeaderMessage;
		FZizevaConnectMetadata Trailers;
		EConnectWireFormat::Type WireFormat = EConnectWireFormat::Proto;
		FConnectTrafficSink TrafficSink;
		FString DebugName;
		const TCHAR* ProtocolTag = TEXT("connect");
		FString CorrelationId;
		FString Method;
		FString MessageType;
		double StartSeconds = 0.0;
		bool bClosingSeen = false;
		bool bWarnedAfterClose = false;
		bool bClosingOk = false;
		FZizevaProtoError Error;
		bool bFailed = false;
		bool bFinished = false;
		FTSTicker::FDelegateHandle TickerHandle;
	};

private:
	friend struct FConnectTransportTestAccess;
	/** Calls send their attempts through BeginUnaryTyped, without a typed wrapper per RPC. */
	friend class FConnectCallCore;

	/** A call that goes when the line is back waits on its backoff after an attempt that ended at FailedSeconds
	 *  (FPlatformTime::Seconds), with no answer of the service's own (bLineFailure) or with the service's word that it
	 *  cannot serve now; a call noted again keeps one entry. */
	void AddLineWait(const TWeakPtr<FConnectCallCore>& Call, double FailedSeconds, bool bLineFailure);
	/** An attempt of Answered sent at SentSeconds had an answer of the service's that shows it serving: the line is back
	 *  for every other call waiting on its backoff after a failure of the line that had ended by then, which goes now. */
	void NoteServiceAnswered(const FConnectCallCore& Answered, double SentSeconds);
	/** Sends now the calls but Answered waiting after a failure of the line that ended by SentSeconds; with bAsked, every
	 *  call waiting on its backoff, whatever its failure. */
	void SendLineWaits(double SentSeconds, const FConnectCallCore* Answered, bool bAsked);
	/** Sends the calls due to go early, as many as MaxEarlySendsAtOnce allows beside those on their way. An early send
	 *  that ends makes room for the next (NoteEarlySendEnded). */
	void SendDueEarly();
	/** An early send of a call has ended. */
	void NoteEarlySendEnded();

	/**
	 * The service, or a front's rate limit, answered a call (Key: its path and request, FConnectCallCore) that it is too
	 * busy for it at AnsweredSeconds; a call of the same path and request goes no sooner than the ride-out's shortest first
	 * wait after that, whoever sends it (the call's own retry, a caller's send of it again, a second call for the same
	 * thing). Any other answer to it (NoteNotBusy) ends the wait.
	 */
	void NoteBusy(const FString& Key, double AnsweredSeconds);
	void NoteNotBusy(const FString& Key);
	/** When (FPlatformTime::Seconds) a call of Key may go again after such an answer; 0 when it need not wait. */
	double BusyUntil(const FString& Key) const;
	/** Whether some call waits after such an answer: only then does a call read its key. */
	bool HasBusyWaits() const { return !BusyUntilSeconds.IsEmpty(); }

	/** The body of BeginUnary, shared by every message type. */
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> BeginUnaryTyped(const FString& Path, const FConnectMessageOps& RequestOps, const void* Request, const FConnectMessageOps& ResponseOps, const TMap<FString, FString>& ExtraHeaders, int64 TimeoutMs, TSharedRef<FConnectUnaryReceiver> Receiver, TOptional<bool> RequestCompression, bool bNoSideEffects);

	/** The wire format requests use: Proto on gRPC-Web whatever is configured (with one warning per transport). */
	EConnectWireFormat::Type EffectiveWireFormat() const;

	/** "grpc-web" or "connect". */
	const TCHAR* ProtocolTag() const;

	FString AssembleUrl(const FString& Path) const;
	FHttpRequestRef BuildRequest(const FString& Path, const FString& ContentType) const;
	FHttpRequestRef BuildGetRequest(const FString& Path, const FString& Query, const FString& AcceptType) const;
	FHttpRequestRef BuildGrpcWebRequest(const FString& Path, const FString& ContentType) const;
	/** The default headers, then ExtraHeaders; reserved names are skipped with a warning. */
	void ApplyExtraHeaders(const FHttpRequestRef& Request, const TMap<FString, FString>& ExtraHeaders) const;
	void ApplyHttpVersion(const FHttpRequestRef& Request) const;

	// A request's answer is read only when it completed connected: a failed one may carry the response it had begun (a
	// front's page cut short), which is no answer of the service's, its headers included; of a failed one only the code
	// of a redirect the HTTP module could not follow is read, as a front's page of that status. A success status is the
	// service's answer only in the call's codec (Format, for Connect), and only then is its body decoded.
	static void HandleUnaryComplete(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully, EConnectWireFormat::Type Format, const FConnectPayloadDecoder& Decoder, bool& bOutOk, FZizevaProtoError& InOutError);
	static void HandleUnaryMetadata(FHttpResponsePtr Response, bool bConnectedSuccessfully, FZizevaConnectMetadata& OutHeaders, FZizevaConnectMetadata& OutTrailers);
	static void HandleUnaryCompleteGrpcWeb(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully, const FConnectPayloadDecoder& Decoder, bool& bOutOk, FZizevaProtoError& OutError, FZizevaConnectMetadata& OutHeaders, FZizevaConnectMetadata& OutTrailers);

	/** The payload comes as text or, rendered only when someone receives the record, in its wire encoding. */
	void EmitOutgoing(ETrafficKind Kind, const FString& Method, const FString& MessageType, EConnectWireFormat::Type Format, int32 SizeBytes, const FString& CorrelationId, bool bCompressed, FString PayloadText,
		TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> WirePayload = nullptr) const;
	static void EmitIncoming(const FConnectTrafficSink& Sink, const FString& Endpoint, const TCHAR* Tag, ETrafficKind Kind, const FString& Method, const FString& MessageType, EConnectWireFormat::Type Format, const FString& CorrelationId, int32 LatencyMs, int32 Status, FString StatusMessage, int32 SizeBytes, FString PayloadText,
		TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> WirePayload = nullptr);
	static void EmitStreamMessage(const FConnectTrafficSink& Sink, const FString& Endpoint, const TCHAR* Tag, const FString& Method, const FString& MessageType, EConnectWireFormat::Type Format, int32 SizeBytes, const FString& CorrelationId, FString PayloadText);

	static void ConsumeStreamFrames(FStreamState& State);
	static void FinishStream(FStreamState& State, FHttpResponsePtr Response, bool bConnectedSuccessfully);
	static void DispatchStreamCompletion(FStreamState& State, bool bOk, FZizevaProtoError Error);

	FString BaseUrl;
	EConnectWireFormat::Type WireFormat = EConnectWireFormat::Proto;
	EConnectProtocol::Type Protocol = EConnectProtocol::Connect;
	mutable bool bWarnedJsonOnGrpcWeb = false;
	FConnectMessageLogger MessageLogger;
	FConnectTrafficSink TrafficSink;
	FString DebugName;
	TMap<FString, FString> DefaultHeaders;
	bool bRequestCompression = false;
	bool bUseGetForNoSideEffects = false;
	int32 GetUrlLengthCap = 8192;
	bool bAllowHttp2 = true;
	TFunction<void(TSharedRef<IConnectActiveCall>)> CallTracker;
	FConnectInterceptorList Interceptors;
	TFunction<bool()> OfflineGate;
	FConnectOfflineQueue OfflineQueue;
	/** The calls whose retry waits on its backoff (AddLineWait), oldest first. */
	struct FLineWait
	{
		TWeakPtr<FConnectCallCore> Call;
		double FailedSeconds = 0.0;
		bool bLineFailure = true;
	};
	TArray<FLineWait> LineWaits;
	/** The calls due to go before their backoff is over, in the order they became due, and those of them sent that are
	 *  still on their way. */
	TArray<TWeakPtr<FConnectCallCore>> DueEarly;
	TArray<TWeakPtr<FConnectCallCore>> EarlyOnTheirWay;
	/** SendDueEarly runs (a send that fails at once comes back into it). */
	bool bSendingDueEarly = false;
	/** By call key, until when its calls wait after an answer that the service is too busy (NoteBusy). */
	TMap<FString, double> BusyUntilSeconds;
	/** What every call sends the service keeps to while it is in trouble. */
	TSharedRef<FConnectServiceBudget> Budget = FConnectServiceBudget::Create();
};
