/*
 * Holds the settings for one base URL and builds HTTP requests from them, including headers, HTTP
 * version and gzip. It also decides when calls waiting after a failure may go early: AddLineWait
 * notes the failure, a later answer or SendLineWaitsNow moves the call to DueEarly, and
 * SendDueEarly sends a limited number at a time, tracked in EarlyOnTheirWay. Loggers and traffic
 * sinks are wrapped so that they receive redacted JSON.
 */
#include "Connect/ZizevaConnectTransport.h"

#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInternal.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Misc/Compression.h"

namespace
{
	/** The request option that picks the HTTP version, and its values: HTTP/2 over TLS where the server offers
	 *  it (HTTP/1.1 otherwise), or HTTP/1.1 only. */
	const TCHAR* const HttpVersionOption = TEXT("HttpVersion");
	const TCHAR* const HttpVersion2Tls = TEXT("2TLS");
	const TCHAR* const HttpVersion11 = TEXT("1.1");

	// Names that belong to the protocol. ApplyExtraHeaders skips them, so a caller's value cannot
	// contradict the body format or timeout of the call.
	const TCHAR* const ReservedHeaderNames[] = {
		TEXT("Content-Type"),
		TEXT("Connect-Protocol-Version"),
		TEXT("Accept"),
		TEXT("Connect-Timeout-Ms"),
		TEXT("grpc-timeout"),
		TEXT("grpc-encoding"),
		TEXT("grpc-accept-encoding"),
	};

	bool IsReservedHeader(const FString& Name)
	{
		for (const TCHAR* Reserved : ReservedHeaderNames)
		{
			if (Name.Equals(Reserved, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	/** The key of Headers equal to Name ignoring case, or null. */
	const FString* FindKeyIgnoringCase(const TMap<FString, FString>& Headers, const FString& Name)
	{
		for (const TPair<FString, FString>& Header : Headers)
		{
			if (Header.Key.Equals(Name, ESearchCase::IgnoreCase))
			{
				return &Header.Key;
			}
		}
		return nullptr;
	}
}

TSharedRef<FConnectTransport> FConnectTransport::Create(const FString& InBaseUrl)
{
	return MakeShared<FConnectTransport>(InBaseUrl);
}

FConnectTransport::FConnectTransport(const FString& InBaseUrl)
	: BaseUrl(InBaseUrl)
{
	// Strips every trailing slash, so that AssembleUrl can join base and path with exactly one.
	while (BaseUrl.EndsWith(TEXT("/")))
	{
		BaseUrl.LeftChopInline(1);
	}
}

FConnectTransport::FConnectTransport(const FConnectTransport& Other) = default;
FConnectTransport::FConnectTransport(FConnectTransport&& Other) = default;
FConnectTransport& FConnectTransport::operator=(const FConnectTransport& Other) = default;
FConnectTransport& FConnectTransport::operator=(FConnectTransport&& Other) = default;
FConnectTransport::~FConnectTransport() = default;

void FConnectTransport::SetMessageLogger(FConnectMessageLogger InLogger)
{
	// Wrapping an unbound logger would leave MessageLogger bound to a lambda that does nothing,
	// and a test for a bound logger would then mislead.
	if (!InLogger.IsBound())
	{
		MessageLogger.Unbind();
		return;
	}
	// Whoever runs the logger (the typed send runs a copy taken at send time) gets the masked JSON.
	MessageLogger.BindLambda([Inner = MoveTemp(InLogger)](EConnectMessageDirection::Type Direction, FString Path, FString TypeName, FString Json)
	{
		Inner.ExecuteIfBound(Direction, MoveTemp(Path), MoveTemp(TypeName), ConnectInternal::RedactJsonText(Json));
	});
}

// Wraps the sink so that the Payload text is masked before the receiver sees it; the other fields
// pass as they are. As with the logger, an unbound sink clears the member.
void FConnectTransport::SetTrafficSink(FConnectTrafficSink InSink)
{
	if (!InSink.IsBound())
	{
		TrafficSink.Unbind();
		return;
	}
	TrafficSink.BindLambda([Inner = MoveTemp(InSink)](FTrafficRecord Record)
	{
		Record.Payload = ConnectInternal::RedactJsonText(Record.Payload);
		Inner.ExecuteIfBound(MoveTemp(Record));
	});
}

// Names that differ only in case are one header: setting x-key after X-Key replaces the value and
// keeps the new spelling.
void FConnectTransport::SetDefaultHeader(const FString& Name, const FString& Value)
{
	if (const FString* Existing = FindKeyIgnoringCase(DefaultHeaders, Name))
	{
		// The key is copied because Existing points into the very entry that Remove destroys.
		DefaultHeaders.Remove(FString(*Existing));
	}
	DefaultHeaders.Add(Name, Value);
}

// Merges into the present defaults; headers not named in the map stay.
void FConnectTransport::SetDefaultHeaders(const TMap<FString, FString>& Headers)
{
	for (const TPair<FString, FString>& Header : Headers)
	{
		SetDefaultHeader(Header.Key, Header.Value);
	}
}

void FConnectTransport::ClearDefaultHeader(const FString& Name)
{
	if (const FString* Existing = FindKeyIgnoringCase(DefaultHeaders, Name))
	{
		DefaultHeaders.Remove(FString(*Existing));
	}
}

void FConnectTransport::ClearDefaultHeaders()
{
	DefaultHeaders.Reset();
}

void FConnectTransport::SetCallTracker(TFunction<void(TSharedRef<IConnectActiveCall>)> InTracker)
{
	CallTracker = MoveTemp(InTracker);
}

void FConnectTransport::TrackCall(TSharedRef<IConnectActiveCall> Call) const
{
	if (CallTracker)
	{
		CallTracker(MoveTemp(Call));
	}
}

void FConnectTransport::SetOfflineGate(TFunction<bool()> InGate)
{
	OfflineGate = MoveTemp(InGate);
}

// Without a gate the transport counts as online.
bool FConnectTransport::IsOffline() const
{
	return OfflineGate ? OfflineGate() : false;
}

bool FConnectTransport::EnqueueOffline(FOfflineQueueEntry Entry)
{
	return OfflineQueue.Enqueue(MoveTemp(Entry));
}

void FConnectTransport::FlushOfflineQueue()
{
	OfflineQueue.Flush();
}

void FConnectTransport::SendLineWaitsNow()
{
	// With the largest possible send time no failure counts as later, and being asked also
	// releases calls whose service had said it cannot serve.
	SendLineWaits(TNumericLimits<double>::Max(), nullptr, true);
}

// Keeps one entry per call: a further failure of the same call updates its time and kind instead
// of adding a second.
void FConnectTransport::AddLineWait(const TWeakPtr<FConnectCallCore>& Call, double FailedSeconds, bool bLineFailure)
{
	for (FLineWait& Wait : LineWaits)
	{
		if (Wait.Call == Call)
		{
			Wait.FailedSeconds = FailedSeconds;
			Wait.bLineFailure = bLineFailure;
			return;
		}
	}
	LineWaits.Add(FLineWait{Call, FailedSeconds, bLineFailure});
}

void FConnectTransport::NoteBusy(const FString& Key, double AnsweredSeconds)
{
	// Those whose wait is over are dropped as another is noted, so that the record stays as small as the busy spell.
	for (auto It = BusyUntilSeconds.CreateIterator(); It; ++It)
	{
		if (It->Value <= AnsweredSeconds)
		{
			It.RemoveCurrent();
		}
	}
	// The schedule's first wait less its spread: a call on the ride-out's own schedule is never held by it.
	const double Until = AnsweredSeconds + FConnectRideOut::FirstWaitSeconds * (1.0 - FConnectRetryPolicy().Jitter);
	double& Noted = BusyUntilSeconds.FindOrAdd(Key);
	// Taking the later time means that an older answer noted out of order cannot shorten the wait.
	Noted = FMath::Max(Noted, Until);
}

void FConnectTransport::NoteNotBusy(const FString& Key)
{
	BusyUntilSeconds.Remove(Key);
}

// Gives 0 for a key that was never noted. The time may also lie in the past, as old entries go
// only when another is noted, so compare it with the present time.
double FConnectTransport::BusyUntil(const FString& Key) const
{
	const double* Until = BusyUntilSeconds.Find(Key);
	return Until != nullptr ? *Until : 0.0;
}

// An answer shows that the line works, so calls whose line failed before this request was sent
// need not sit out their wait.
void FConnectTransport::NoteServiceAnswered(const FConnectCallCore& Answered, double SentSeconds)
{
	if (!LineWaits.IsEmpty())
	{
		SendLineWaits(SentSeconds, &Answered, false);
	}
}

// Moves the calls that may go into DueEarly and then starts sending. For an attempt that failed at
// 12 s, an answer to a request sent at 10 s changes nothing, while one sent at 13 s releases it.
void FConnectTransport::SendLineWaits(double SentSeconds, const FConnectCallCore* Answered, bool bAsked)
{
	// An answer to a request sent before a call's attempt failed says nothing of the line since: that request may have
	// gone before the break, or been held by the service through it. One whose failure was the service's own word that it
	// cannot serve now waits out its backoff: the line was there.
	for (int32 Index = 0; Index < LineWaits.Num();)
	{
		const FLineWait& Wait = LineWaits[Index];
		const TSharedPtr<FConnectCallCore> Call = Wait.Call.Pin();
		// A call that is gone or no longer waiting falls through to the removal below without
		// being queued.
		const bool bWaiting = Call.IsValid() && Call->IsWaitingForLine();
		// The answered call itself may wait on its backoff after that very answer.
		if (bWaiting && (Wait.FailedSeconds > SentSeconds || Call.Get() == Answered || (!bAsked && !Wait.bLineFailure)))
		{
			++Index;
			continue;
		}
		if (bWaiting)
		{
			// A call that is already due keeps its one place in the queue.
			DueEarly.AddUnique(Call);
		}
		LineWaits.RemoveAt(Index);
	}
	// Left until the loop is done, since a send that fails at once could add to LineWaits while it
	// is being walked.
	SendDueEarly();
}

// Sends due calls in order but only so many at a time, so that a line just restored does not get
// all of them at once. With a limit of 3 and five due, three go now and the others as places fall
// free.
void FConnectTransport::SendDueEarly()
{
	if (bSendingDueEarly)
	{
		// A send that ended at once: the loop below goes on with the room it made.
		return;
	}
	// The guard clears the flag again on each way out of the loop.
	TGuardValue<bool> Sending(bSendingDueEarly, true);
	for (;;)
	{
		// Recounted on every turn, because a send may have finished within the previous one. A
		// call holds its place only while its woken send is on its way or waiting for budget.
		EarlyOnTheirWay.RemoveAll([](const TWeakPtr<FConnectCallCore>& Weak)
			{
				const TSharedPtr<FConnectCallCore> Call = Weak.Pin();
				return !Call.IsValid() || Call->IsFinished() || !(Call->IsOnItsWay() || Call->IsWaitingForBudget()) || !Call->bWokenSend;
			});
		if (DueEarly.IsEmpty() || EarlyOnTheirWay.Num() >= MaxEarlySendsAtOnce)
		{
			return;
		}
		const TSharedPtr<FConnectCallCore> Call = DueEarly[0].Pin();
		// Taken off the queue before the send, which may come back into this class and change
		// DueEarly.
		DueEarly.RemoveAt(0);
		// One that went on its schedule meanwhile, or finished, is not due any more.
		if (Call.IsValid() && Call->IsWaitingForLine() && Call->SendLineWaitNow() && (Call->IsOnItsWay() || Call->IsWaitingForBudget()))
		{
			// The call's state was checked again after the send, so one that ended at once takes
			// no place here.
			EarlyOnTheirWay.Add(Call);
		}
	}
}

// Hands the freed place to the next due call. During a running SendDueEarly the nested call
// returns at once and the outer loop goes on.
void FConnectTransport::NoteEarlySendEnded()
{
	if (!DueEarly.IsEmpty())
	{
		SendDueEarly();
	}
}

// The stored WireFormat is left alone, so JSON applies again if Protocol is later set back to
// Connect. The flag limits the warning to one per transport.
EConnectWireFormat::Type FConnectTransport::EffectiveWireFormat() const
{
	if (Protocol == EConnectProtocol::GrpcWeb && WireFormat == EConnectWireFormat::Json)
	{
		if (!bWarnedJsonOnGrpcWeb)
		{
			bWarnedJsonOnGrpcWeb = true;
			UE_LOG(LogTemp, Warning, TEXT("[Connect] gRPC-Web is binary-proto-only; ignoring JSON wire format and sending Proto"));
		}
		return EConnectWireFormat::Proto;
	}
	return WireFormat;
}

const TCHAR* FConnectTransport::ProtocolTag() const
{
	return Protocol == EConnectProtocol::GrpcWeb ? TEXT("grpc-web") : TEXT("connect");
}

FString FConnectTransport::AssembleUrl(const FString& Path) const
{
	// Both a/b and /a/b give the base followed by /a/b.
	return Path.StartsWith(TEXT("/")) ? BaseUrl + Path : BaseUrl + TEXT("/") + Path;
}

// Sets the protocol's own headers only; the body and the caller's headers are left to be added.
// Accept repeats the content type, so the answer is asked for in the codec of the request.
FHttpRequestRef FConnectTransport::BuildRequest(const FString& Path, const FString& ContentType) const
{
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(AssembleUrl(Path));
	Request->SetVerb(TEXT("POST"));
	Request->SetHeader(TEXT("Content-Type"), ContentType);
	Request->SetHeader(TEXT("Connect-Protocol-Version"), TEXT("1"));
	Request->SetHeader(TEXT("Accept"), ContentType);
	Request->SetHeader(TEXT("Accept-Encoding"), TEXT("gzip"));
	ApplyHttpVersion(Request);
	return Request;
}

// Query is appended as it stands, so it must bring its own question mark and be encoded already.
// There is no body and hence no Content-Type.
FHttpRequestRef FConnectTransport::BuildGetRequest(const FString& Path, const FString& Query, const FString& AcceptType) const
{
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(AssembleUrl(Path) + Query);
	Request->SetVerb(TEXT("GET"));
	Request->SetHeader(TEXT("Accept"), AcceptType);
	Request->SetHeader(TEXT("Accept-Encoding"), TEXT("gzip"));
	ApplyHttpVersion(Request);
	return Request;
}

FHttpRequestRef FConnectTransport::BuildGrpcWebRequest(const FString& Path, const FString& ContentType) const
{
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(AssembleUrl(Path));
	Request->SetVerb(TEXT("POST"));
	Request->SetHeader(TEXT("Content-Type"), ContentType);
	Request->SetHeader(TEXT("Accept"), ContentType);
	Request->SetHeader(TEXT("Accept-Encoding"), TEXT("gzip"));
	// This offers gzip for single frames, whereas Accept-Encoding offers it for the HTTP body as a
	// whole.
	Request->SetHeader(TEXT("grpc-accept-encoding"), TEXT("gzip"));
	ApplyHttpVersion(Request);
	return Request;
}

void FConnectTransport::ApplyExtraHeaders(const FHttpRequestRef& Request, const TMap<FString, FString>& ExtraHeaders) const
{
	// Defaults go first so that a header given for the call replaces a default of the same name.
	for (const TMap<FString, FString>* Headers : {&DefaultHeaders, &ExtraHeaders})
	{
		for (const TPair<FString, FString>& Header : *Headers)
		{
			if (IsReservedHeader(Header.Key))
			{
				UE_LOG(LogTemp, Warning, TEXT("[Connect] ignoring caller-supplied reserved header %s"), *Header.Key);
				continue;
			}
			Request->SetHeader(Header.Key, Header.Value);
		}
	}
}

void FConnectTransport::ApplyHttpVersion(const FHttpRequestRef& Request) const
{
	Request->SetOption(HttpVersionOption, bAllowHttp2 ? HttpVersion2Tls : HttpVersion11);
}

// Writes Out only on success, so a caller can fall back to its plain bytes.
bool FConnectTransport::GzipCompress(TArrayView<const uint8> In, TArray<uint8>& Out)
{
	const int32 Bound = FCompression::CompressMemoryBound(NAME_Gzip, In.Num());
	if (Bound <= 0)
	{
		return false;
	}
	TArray<uint8> Buffer;
	Buffer.SetNumUninitialized(Bound);
	// Goes in as the buffer's capacity and comes back as the size used: with a bound of 1100 and
	// 300 bytes written, the buffer is cut to 300.
	int32 CompressedSize = Bound;
	if (!FCompression::CompressMemory(NAME_Gzip, Buffer.GetData(), CompressedSize, In.GetData(), In.Num(), COMPRESS_NoFlags))
	{
		return false;
	}
	Buffer.SetNum(CompressedSize);
	Out = MoveTemp(Buffer);
	return true;
}

bool FConnectTransport::GzipDecompress(TArrayView<const uint8> In, TArray<uint8>& Out)
{
	// A gzip member has at least a 10-byte header and an 8-byte trailer, so anything shorter
	// cannot be one.
	if (In.Num() < 18)
	{
		return false;
	}
	const uint8* Tail = In.GetData() + In.Num() - 4;
	// The trailer ends with the uncompressed size in little-endian order: 2C 01 00 00 gives 300.
	// It is checked against the cap before any memory is taken for the output.
	const uint32 DeclaredSize = (uint32)Tail[0] | ((uint32)Tail[1] << 8) | ((uint32)Tail[2] << 16) | ((uint32)Tail[3] << 24);
	if (DeclaredSize > (uint32)ConnectGrpcWeb::MaxFrameBytes)
	{
		return false;
	}
	TArray<uint8> Buffer;
	Buffer.SetNumUninitialized((int32)DeclaredSize);
	// An empty stream still needs somewhere to inflate into.
	uint8 Scratch = 0;
	void* Target = DeclaredSize > 0 ? (void*)Buffer.GetData() : (void*)&Scratch;
	if (!FCompression::UncompressMemory(NAME_Gzip, Target, (int64)DeclaredSize, In.GetData(), In.Num(), COMPRESS_NoFlags))
	{
		return false;
	}
	Out = MoveTemp(Buffer);
	return true;
}
