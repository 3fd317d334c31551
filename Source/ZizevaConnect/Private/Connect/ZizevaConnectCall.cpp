#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "ZizevaProtoWire.h"

#include "HAL/PlatformTime.h"
#include "Interfaces/IHttpRequest.h"
#include "Math/UnrealMathUtility.h"
#include "Misc/Crc.h"
#include "UObject/UObjectBase.h"

namespace
{
	/** The message's reflected struct for the interceptors; none once the object system has ended, late in the
	 *  engine's exit, when the structs are gone and the exit's own calls still go out. */
	UScriptStruct* MessageStruct(const FConnectMessageOps& Ops)
	{
		return UObjectInitialized() ? Ops.Struct() : nullptr;
	}

	FZizevaProtoError LocalError(EZizevaConnectCode Code, const TCHAR* Message)
	{
		FZizevaProtoError Error;
		Error.Domain = EZizevaProtoErrorDomain::Local;
		Error.RawCode = (int32)Code;
		Error.Message = Message;
		return Error;
	}

	/** The typed end of one attempt: decodes into a response of the call's type and hands the outcome back. */
	class FCallAttemptReceiver final : public FConnectUnaryReceiver
	{
	public:
		FCallAttemptReceiver(TWeakPtr<FConnectCallCore> InCall, const FConnectMessageOps& InOps, TFunction<void(FConnectCallCore&, bool, void*, FZizevaProtoError&&, FZizevaConnectMetadata&&, FZizevaConnectMetadata&&)> InDeliver)
			: Call(MoveTemp(InCall)), Ops(InOps), DeliverTo(MoveTemp(InDeliver))
		{
		}

		virtual ~FCallAttemptReceiver() override
		{
			if (Response)
			{
				Ops.Destroy(Response);
			}
		}

		virtual void* ResetResponse() override
		{
			if (Response)
			{
				Ops.Destroy(Response);
			}
			Response = Ops.Create();
			return Response;
		}

		virtual void Deliver(bool bOk, FZizevaProtoError&& Error, FZizevaConnectMetadata&& Headers, FZizevaConnectMetadata&& Trailers) override
		{
			if (TSharedPtr<FConnectCallCore> Pinned = Call.Pin())
			{
				DeliverTo(*Pinned, bOk, Response, MoveTemp(Error), MoveTemp(Headers), MoveTemp(Trailers));
			}
		}

	private:
		TWeakPtr<FConnectCallCore> Call;
		const FConnectMessageOps& Ops;
		TFunction<void(FConnectCallCore&, bool, void*, FZizevaProtoError&&, FZizevaConnectMetadata&&, FZizevaConnectMetadata&&)> DeliverTo;
		void* Response = nullptr;
	};

	/**
	 * The codes of the line and of a busy service (no response, unknown, unavailable, resource exhausted), which only
	 * side-effect-free methods, or a policy put on the call, may retry, within its attempts: a retry hook mends none of
	 * them, and a busy service is waited out on the call's own schedule.
	 */
	bool IsTransportCode(int32 RawCode)
	{
		return RawCode == 0 || RawCode == (int32)EZizevaConnectCode::Unknown || RawCode == (int32)EZizevaConnectCode::Unavailable
			|| RawCode == (int32)EZizevaConnectCode::ResourceExhausted;
	}

	/**
	 * A failure that the retry hook answers (a refusal for a token the service no longer knows, answered by a new sign-in):
	 * not the line's, and not a front's page either, whose code its status gave (a gateway's 401 says nothing of the token,
	 * and is retried as the line's failures are).
	 */
	bool IsHookedFailure(const FZizevaProtoError& Error)
	{
		return !IsTransportCode(Error.RawCode) && !FConnectAnswers::IsFrontsPage(Error);
	}
}

FConnectCallCore::FConnectCallCore(TSharedRef<FConnectTransport>&& InTransport, FString&& InPath, TSharedRef<TMap<FString, FString>>&& InClientHeaders, bool bInNoSideEffects,
	TSharedRef<FConnectInterceptorList>&& InClientInterceptors, const FConnectMessageOps& InRequestOps, const FConnectMessageOps& InResponseOps)
	: Transport(MoveTemp(InTransport))
	, Path(MoveTemp(InPath))
	, ClientHeaders(MoveTemp(InClientHeaders))
	, ClientInterceptors(MoveTemp(InClientInterceptors))
	, bNoSideEffects(bInNoSideEffects)
	, RequestOps(InRequestOps)
	, ResponseOps(InResponseOps)
{
}

FConnectCallCore::~FConnectCallCore()
{
	// Only reachable once the call is finished or was never started; a ticker left over is stale anyway.
	if (DeadlineTicker.IsValid())
	{
		FTSTicker::RemoveTicker(DeadlineTicker);
	}
	if (RetryTicker.IsValid())
	{
		FTSTicker::RemoveTicker(RetryTicker);
	}
	if (BusyTicker.IsValid())
	{
		FTSTicker::RemoveTicker(BusyTicker);
	}
}

FString FConnectCallCore::ServiceFromPath(const FString& InPath)
{
	const int32 Length = InPath.Len();
	if (Length > 1 && InPath[0] == TEXT('/'))
	{
		for (int32 Index = 1; Index < Length; ++Index)
		{
			if (InPath[Index] == TEXT('/'))
			{
				return InPath.Mid(1, Index - 1);
			}
		}
	}
	return FString();
}

void FConnectCallCore::StartCall(const TSharedRef<FConnectCallCore>& Self)
{
	if (bFinished && !bBegun)
	{
		// Cancelled before it started: it has completed already, so it neither begins nor holds itself.
		bBegun = true;
		return;
	}
	if (!Begin(Self, false, bNoSideEffects) || bFinished)
	{
		// Already begun, or a call tracker cancelled it while it began.
		return;
	}

	bRetryAllowed = false;
	switch (RetrySource)
	{
	case EConnectRetrySource::CallPolicy:
		bRetryAllowed = RetryPolicy.MaxAttempts > 1;
		break;
	case EConnectRetrySource::Disabled:
		break;
	default:
		if (bNoSideEffects)
		{
			if (RetrySource == EConnectRetrySource::None)
			{
				RetryPolicy = FConnectRetryPolicy();
			}
			bRetryAllowed = RetryPolicy.MaxAttempts > 1;
		}
		break;
	}

	const bool bMayPark = ParkWhenOffline.IsSet() ? ParkWhenOffline.GetValue() : bNoSideEffects;
	if (bMayPark && Transport->IsOffline())
	{
		EnqueueOffline(Self);
		return;
	}
	if (!bFinished)
	{
		Attempt += 1;
		Send(Attempt);
	}
}

bool FConnectCallCore::Begin(const TSharedRef<FConnectCallCore>& Self, bool bStreaming, bool bInNoSideEffects)
{
	if (bBegun)
	{
		return false;
	}
	bBegun = true;
	check(IsInGameThread());

	BuildInterceptorList(bStreaming, bInNoSideEffects);
	KeepAlive = Self;
	WeakSelf = Self;
	Transport->TrackCall(Self);
	FConnectPendingRequests::AddCall(Self);

	if (Timeout > FTimespan::Zero() && !bFinished)
	{
		TWeakPtr<FConnectCallCore> Weak = Self;
		DeadlineTicker = FTSTicker::GetCoreTicker().AddTicker(TEXT("ConnectCallDeadline"), (float)((double)Timeout.GetTicks() * 1e-7),
			[Weak](float)
			{
				if (TSharedPtr<FConnectCallCore> Call = Weak.Pin())
				{
					return Call->OnDeadline();
				}
				return false;
			});
	}
	return true;
}

void FConnectCallCore::BuildInterceptorList(bool bStreaming, bool bInNoSideEffects)
{
	const FConnectInterceptorList& TransportInterceptors = Transport->GetInterceptors();
	const int32 ClientCount = ClientInterceptors.IsValid() ? ClientInterceptors->Num() : 0;
	const int32 Count = TransportInterceptors.Num() + ClientCount + Interceptors.Num();
	if (Count == 0)
	{
		return;
	}

	TSharedRef<FConnectInterceptorList> List = MakeShared<FConnectInterceptorList>();
	List->Reserve(Count);
	List->Append(TransportInterceptors);
	if (ClientCount > 0)
	{
		List->Append(*ClientInterceptors);
	}
	List->Append(Interceptors);
	EffectiveInterceptors = List;

	Spec.Procedure = Path;
	Spec.Service = ServiceFromPath(Path);
	Spec.bStreaming = bStreaming;
	Spec.bNoSideEffects = bInNoSideEffects;
	Spec.RequestType = RequestOps.FullName();
	Spec.ResponseType = ResponseOps.FullName();

	Attributes = MakeShared<FConnectCallAttributes>();
}

void FConnectCallCore::Send(int32 AttemptNumber)
{
	if (bFinished)
	{
		return;
	}
	// While the service is in trouble every send to it keeps to its budget, whoever sends it: this one waits for its token
	// before its request hooks run, so that it carries the sign-in there is when it goes.
	const TSharedPtr<FConnectCallCore> Self = WeakSelf.Pin();
	if (!bBudgetGranted && Self.IsValid() && !Transport->GetBudget().Ask(Self.ToSharedRef(), TriesAgain()))
	{
		bWaitingForBudget = true;
		return;
	}
	bBudgetGranted = false;

	EffectiveHeaders = *ClientHeaders;
	for (const TPair<FString, FString>& Header : Headers)
	{
		// FString keys compare ignoring case, but the call's spelling should be the one sent.
		EffectiveHeaders.Remove(Header.Key);
		EffectiveHeaders.Add(Header.Key, Header.Value);
	}

	if (!EffectiveInterceptors.IsValid() || EffectiveInterceptors->Num() == 0)
	{
		SendAttempt();
		return;
	}

	TSharedRef<FConnectRequestContext> Context = MakeShared<FConnectRequestContext>();
	Context->Spec = &Spec;
	Context->Message.Struct = MessageStruct(RequestOps);
	Context->Message.Data = RequestData;
	Context->Message.ToJson = [Weak = WeakSelf, Ops = &RequestOps, Data = RequestData]()
	{
		TSharedPtr<FConnectCallCore> Call = Weak.Pin();
		return Call.IsValid() ? Ops->ToJson(Data) : FString();
	};
	Context->Headers = &EffectiveHeaders;
	Context->Timeout = Timeout;
	Context->Attempt = AttemptNumber;
	Context->Attributes = Attributes.ToSharedRef();
	RequestContext = Context;

	ConnectInterceptorChain::RunRequestChain(EffectiveInterceptors.ToSharedRef(), Context,
		[Weak = WeakSelf](TOptional<FZizevaProtoError> Error, int32 Depth)
		{
			TSharedPtr<FConnectCallCore> Call = Weak.Pin();
			if (!Call.IsValid() || Call->bFinished)
			{
				return;
			}
			Call->RequestChainDepth = Depth;
			if (Error.IsSet())
			{
				Call->Fail(MoveTemp(Error.GetValue()), false);
			}
			else
			{
				Call->SendAttempt();
			}
		});
}

void FConnectCallCore::SendAttempt()
{
	if (bFinished || WaitForSuperseded())
	{
		return;
	}
	if (!bOwnScheduleAfterBusy && Transport->HasBusyWaits())
	{
		// The same call was answered that the service is too busy for it a moment ago (this call's own answer, or another
		// call's for the same thing): sent now it would only meet the same busy service.
		const double Until = Transport->BusyUntil(BusyKey());
		if (Until > FPlatformTime::Seconds())
		{
			WaitOutBusy(Until);
			return;
		}
	}
	int64 TimeoutMs = -1;
	if (Timeout > FTimespan::Zero())
	{
		// A deadline under one millisecond still leaves the service some time: "0" would mean already expired.
		TimeoutMs = FMath::Max<int64>(Timeout.GetTicks() / 10000, 1);
	}
	// Set first: an attempt that fails before its request goes hands its answer back at once.
	bAttemptOnItsWay = true;
	bSentOnce = true;
	AttemptSentSeconds = FPlatformTime::Seconds();
	AttemptSent.Reset();
	const FConnectPendingRequests::FRelayScope Relay(bAnswerAtExit);
	HttpRequest = SendTyped(TimeoutMs);
}

void FConnectCallCore::SendBudgeted()
{
	if (bFinished || !bWaitingForBudget)
	{
		return;
	}
	bWaitingForBudget = false;
	bBudgetGranted = true;
	Send(Attempt);
}

bool FConnectCallCore::SaysInTrouble(bool bOk, const FZizevaProtoError& Error, bool bOwnAnswer)
{
	if (bOk)
	{
		return false;
	}
	if (FConnectAnswers::Read(false, Error) == EConnectAnswer::Busy)
	{
		return true;
	}
	if (Error.Domain == EZizevaProtoErrorDomain::Local)
	{
		// The plugin's own ends (a cancel, a call not signed in, a request it could not encode) say nothing of the service;
		// the client's deadline says that no answer came in time.
		return Error.RawCode == static_cast<int32>(EZizevaConnectCode::DeadlineExceeded);
	}
	if (FConnectAnswers::IsRefusal(Error))
	{
		// The service refuses the attempt's sign-in: what follows is a new sign-in and the calls again, for every call.
		return Error.GetConnectCode() == EZizevaConnectCode::Unauthenticated;
	}
	// No answer at all, or a front's page in the service's place; the service's own error that leaves its outcome open is
	// its answer.
	return !bOwnAnswer;
}

FString FConnectCallCore::BusyKey() const
{
	// The request by two checksums of its bytes rather than the bytes, which may carry a secret (a sign-in's key).
	FProtoWriter Writer;
	RequestOps.Serialize(RequestData, Writer, EConnectWireFormat::Proto);
	const TArray<uint8>& Bytes = Writer.Bytes();
	return FString::Printf(TEXT("%s|%d|%08x|%08x"), *Path, Bytes.Num(), FCrc::MemCrc32(Bytes.GetData(), Bytes.Num()), FCrc::MemCrc32(Bytes.GetData(), Bytes.Num(), 0x9E3779B9u));
}

void FConnectCallCore::WaitOutBusy(double UntilSeconds)
{
	if (BusyTicker.IsValid())
	{
		FTSTicker::RemoveTicker(BusyTicker);
	}
	BusyDueSeconds = UntilSeconds;
	BusyTicker = FTSTicker::GetCoreTicker().AddTicker(TEXT("ConnectCallBusyWait"), (float)FMath::Max(UntilSeconds - FPlatformTime::Seconds(), 0.0),
		[Weak = WeakSelf](float)
		{
			TSharedPtr<FConnectCallCore> Call = Weak.Pin();
			if (Call.IsValid() && !Call->bFinished)
			{
				Call->BusyTicker.Reset();
				Call->SendAttempt();
			}
			return false;
		});
}

void FConnectCallCore::RideOutBusy(int32 InMaxAttempts, bool bAfterDeadline)
{
	RetrySource = EConnectRetrySource::CallPolicy;
	RetryPolicy.MaxAttempts = InMaxAttempts;
	FConnectRideOut::SetWaits(RetryPolicy);
	for (const EZizevaConnectCode Code : {EZizevaConnectCode::Ok, EZizevaConnectCode::Unknown, EZizevaConnectCode::ResourceExhausted, EZizevaConnectCode::Unavailable})
	{
		RetryPolicy.RetryableCodes.Add(static_cast<int32>(Code));
	}
	if (bAfterDeadline)
	{
		RetryPolicy.RetryableCodes.Add(static_cast<int32>(EZizevaConnectCode::DeadlineExceeded));
	}
}

bool FConnectCallCore::WaitForSuperseded()
{
	bWaitingForSuperseded = false;
	for (int32 Index = Supersedes.Num() - 1; Index >= 0; --Index)
	{
		const TSharedPtr<FConnectCallCore> Earlier = Supersedes[Index].Pin();
		// One whose attempt went unanswered by the service may be carried out after this call, whatever its answer, until
		// the service can no longer carry it out.
		if (Earlier.IsValid() && Earlier->bMayLandLate)
		{
			bMayBeUndone = true;
			MayBeUndoneUntilSeconds = FMath::Max(MayBeUndoneUntilSeconds, Earlier->AttemptSentSeconds + MayLandWithinSeconds);
		}
		if (Earlier.IsValid() && !Earlier->bFinished && Earlier->IsOnItsWay())
		{
			// Two requests on two connections reach the service in either order: this one goes once that one is answered.
			bWaitingForSuperseded = true;
			Earlier->Followers.AddUnique(WeakSelf);
			FConnectPendingRequests::KeepForExitWith(*this, Earlier.ToSharedRef());
			continue;
		}
		Supersedes.RemoveAt(Index);
		if (Earlier.IsValid() && !Earlier->bFinished)
		{
			// Waiting for a new sign-in, a retry or the line: sent after this call, it would undo it.
			Earlier->Cancel();
		}
	}
	for (int32 Index = GoesAfter.Num() - 1; Index >= 0; --Index)
	{
		const TSharedPtr<FConnectCallCore> Earlier = GoesAfter[Index].Pin();
		if (Earlier.IsValid() && !Earlier->bFinished)
		{
			// Asked before this one, it goes first however long it waits (for what it supersedes, a retry, the line): this
			// one goes once it has ended.
			bWaitingForSuperseded = true;
			Earlier->Followers.AddUnique(WeakSelf);
			FConnectPendingRequests::KeepForExitWith(*this, Earlier.ToSharedRef());
			continue;
		}
		GoesAfter.RemoveAt(Index);
	}
	return bWaitingForSuperseded;
}

void FConnectCallCore::WakeFollowers(bool bGoOn)
{
	const TArray<TWeakPtr<FConnectCallCore>> Waiting = MoveTemp(Followers);
	Followers.Reset();
	for (const TWeakPtr<FConnectCallCore>& Weak : Waiting)
	{
		const TSharedPtr<FConnectCallCore> Follower = Weak.Pin();
		if (Follower.IsValid() && Follower->bWaitingForSuperseded)
		{
			// A withdrawal of what this call announced goes once this call has run its course, answered or not: held back
			// for good, it would leave on the service what it was to withdraw. It then says that this call may undo it. Only
			// a cancel of this call (the caller's or the exit's end) gives the withdrawal up with it.
			const bool bWithdrawal = Follower->Supersedes.ContainsByPredicate([this](const TWeakPtr<FConnectCallCore>& Earlier) { return Earlier.Pin().Get() == this; });
			if (bGoOn || (bWithdrawal && !bCancelledByCaller))
			{
				Follower->SendAttempt();
			}
			else
			{
				Follower->Cancel();
			}
		}
	}
}

FHttpRequestPtr FConnectCallCore::SendTyped(int64 TimeoutMs)
{
	TSharedRef<FCallAttemptReceiver> Receiver = MakeShared<FCallAttemptReceiver>(WeakSelf, ResponseOps,
		[](FConnectCallCore& Call, bool bOk, void* Response, FZizevaProtoError&& Error, FZizevaConnectMetadata&& InHeaders, FZizevaConnectMetadata&& InTrailers)
		{
			Call.HandleAttemptResult(bOk, Response, MoveTemp(Error), MoveTemp(InHeaders), MoveTemp(InTrailers));
		});
	FHttpRequestPtr Sending = Transport->BeginUnaryTyped(Path, RequestOps, RequestData, ResponseOps, EffectiveHeaders, TimeoutMs, Receiver, RequestCompression, bNoSideEffects);
	AttemptSent = Receiver->Sent;
	return Sending;
}

void FConnectCallCore::HandleAttemptResult(bool bOk, void* Response, FZizevaProtoError Error, FZizevaConnectMetadata InHeaders, FZizevaConnectMetadata InTrailers)
{
	if (bFinished)
	{
		return;
	}
	if (DeadlineEnd.IsSet())
	{
		// The deadline passed while this attempt was on its way, and its request, cancelled then, has now completed.
		FZizevaProtoError End = MoveTemp(DeadlineEnd.GetValue());
		DeadlineEnd.Reset();
		if (!bOk)
		{
			Transport->GetBudget().NoteTrouble(FPlatformTime::Seconds());
		}
		if (bOk)
		{
			// Its answer came before the cancel took effect: the service's word is the call's.
			bAttemptOnItsWay = false;
			bMayHaveReachedService = true;
			Complete(true, Response, MoveTemp(Error), MoveTemp(InHeaders), MoveTemp(InTrailers), false);
		}
		else
		{
			// The call ends as at its deadline, the attempt still on its way: whether it went is read from what its
			// request sent by this completion.
			Complete(false, nullptr, MoveTemp(End), FZizevaConnectMetadata(), FZizevaConnectMetadata(), false);
		}
		return;
	}
	// An HTTP answer always has headers: an error without them got none.
	Error.bAnswered = !bOk && InHeaders.Entries.Num() > 0 && Error.Domain != EZizevaProtoErrorDomain::Local;
	// An attempt whose request went and whose end is no answer of the service's own (a front's page, whose code only its
	// status gave, or no answer at all) may still be carried out by the service; one that could not connect never
	// reached it, and a front's word that the service is too busy (its 429) stands for a call the service never took.
	// One the service itself answered without its word on what it did (its unknown, internal and the like) may have been
	// carried out, though not later.
	const bool bNoWord = bAttemptOnItsWay && !bOk && FConnectAnswers::Read(false, Error) == EConnectAnswer::NoWord;
	if (bNoWord && Error.Domain == EZizevaProtoErrorDomain::Rpc && (Error.HttpStatus != 0 || (InHeaders.Entries.Num() == 0 && !Error.bNeverReachedService)))
	{
		bMayLandLate = true;
	}
	if (bNoWord && Error.Domain != EZizevaProtoErrorDomain::Local && !Error.bNeverReachedService)
	{
		bMayHaveBeenCarriedOut = true;
		MayHaveLandedAnswer = Error;
	}
	// Answered, or ended after something of it went: the service may have taken it. A local error is the plugin's own,
	// before anything went (a request that could not be encoded).
	bMayHaveReachedService = bMayHaveReachedService
		|| (bAttemptOnItsWay && (bOk || (Error.Domain != EZizevaProtoErrorDomain::Local && !Error.bNeverReachedService)));
	bAttemptOnItsWay = false;
	// An answer of the service's own (an HTTP answer always has headers; a front's page has its code from its status).
	// One that shows the service serving says the line carries calls again, for those that wait on their backoff for it
	// since a failure of the line before this attempt went.
	const bool bOwnAnswer = InHeaders.Entries.Num() > 0 && (bOk || (Error.Domain == EZizevaProtoErrorDomain::Rpc && Error.HttpStatus == 0));
	const bool bServing = bOwnAnswer && FConnectAnswers::ShowsServing(bOk, Error);
	if (SaysInTrouble(bOk, Error, bOwnAnswer))
	{
		Transport->GetBudget().NoteTrouble(FPlatformTime::Seconds());
	}
	// What the service said of the call is the transport's for every call of the same thing: busy holds them a moment, any
	// other answer of its own lets them go.
	const bool bBusyAnswer = !bOk && FConnectAnswers::Read(false, Error) == EConnectAnswer::Busy;
	if (bBusyAnswer && !bOwnScheduleAfterBusy)
	{
		Transport->NoteBusy(BusyKey(), FPlatformTime::Seconds());
	}
	else if (!bBusyAnswer && bOwnAnswer && Transport->HasBusyWaits())
	{
		Transport->NoteNotBusy(BusyKey());
	}
	const double SentSeconds = AttemptSentSeconds;
	const TSharedRef<FConnectTransport> Line = Transport;
	// An early send that ended makes room for the next one due.
	const bool bEarlyEnded = bWokenSend;

	const int32 RawCode = Error.RawCode;
	// A failure that is not the line's and that the hook answers (a refusal for a token the service no longer knows,
	// answered by a new sign-in) has a budget of its own: it goes to the hook whatever attempt it ended, while the hook's
	// asks last. The line's attempts are the rest, the sends after the hook's mends not counted.
	const bool bHooked = IsHookedFailure(Error) && (bool)RetryPolicy.RetryHook;
	const bool bWithinBudget = RetryPolicy.MaxAttempts > 1
		&& (bHooked ? HookAsks < RetryPolicy.MaxHookAsks : Attempt - HookResends - WokenSends < RetryPolicy.MaxAttempts);
	const bool bRetry = !bOk
		&& bWithinBudget
		&& RetryPolicy.RetryableCodes.Contains(RawCode)
		&& (bHooked || bRetryAllowed);
	if (!bRetry)
	{
		Complete(bOk, Response, MoveTemp(Error), MoveTemp(InHeaders), MoveTemp(InTrailers), false);
		if (bServing)
		{
			Line->NoteServiceAnswered(*this, SentSeconds);
		}
		if (bEarlyEnded)
		{
			Line->NoteEarlySendEnded();
		}
		return;
	}

	if (bGoesWhenLineBack)
	{
		// A front's rate limit is no break of the line: the call waits out its backoff as after the service's own busy.
		Line->AddLineWait(WeakSelf, FPlatformTime::Seconds(), !bOwnAnswer && FConnectAnswers::Read(false, Error) != EConnectAnswer::Busy);
	}
	LastError = Error;
	LastHeaders = InHeaders;
	LastTrailers = InTrailers;
	bLastErrorKept = true;
	const EZizevaConnectCode Code = Error.GetConnectCode();
	if (EffectiveInterceptors.IsValid())
	{
		FConnectResponseContext Context;
		Context.Spec = &Spec;
		Context.bOk = false;
		Context.Error = &Error;
		Context.Headers = &InHeaders;
		Context.Trailers = &InTrailers;
		Context.Attempt = Attempt;
		Context.bWillRetry = true;
		Context.Attributes = Attributes.ToSharedRef();
		ConnectInterceptorChain::RunResponseChain(*EffectiveInterceptors, RequestChainDepth, Context);
	}
	RunRetryHook(Code);
	// Answered: nothing of this attempt can reach the service any more (unless MayLandLate says otherwise, which the
	// followers take from it); a follower that goes after this call waits on for its end.
	WakeFollowers(true);
	if (bServing)
	{
		Line->NoteServiceAnswered(*this, SentSeconds);
	}
	if (bEarlyEnded)
	{
		Line->NoteEarlySendEnded();
	}
}

void FConnectCallCore::Complete(bool bOk, void* Response, FZizevaProtoError Error, FZizevaConnectMetadata InHeaders, FZizevaConnectMetadata InTrailers, bool bCancelHttp)
{
	if (bFinished)
	{
		return;
	}
	check(IsInGameThread());
	bFinished = true;
	DeadlineEnd.Reset();
	// Ended with its request on its way (cancelled, at the exit's end): the service may still take it, after anything
	// sent now, so a call waiting for it goes no further; unless the request has completed and nothing of it went out
	// by then (one whose connection was not made). Before its completion the HTTP module may not have reported what it
	// sent, so a request whose completion has not come may have gone.
	const bool bEarlyEnded = bWokenSend && (bAttemptOnItsWay || bWaitingForBudget);
	bWaitingForBudget = false;
	const bool bNothingLeft = bAttemptOnItsWay && AttemptSent.IsValid() && AttemptSent->NothingLeft();
	bEndedOnItsWay = bAttemptOnItsWay && !bNothingLeft;
	const bool bHeldBehindEarlier = bWaitingForSuperseded;
	bEndedHeldBehindEarlier = bHeldBehindEarlier;
	bMayLandLate = bMayLandLate || bEndedOnItsWay;
	bMayHaveReachedService = bMayHaveReachedService || bEndedOnItsWay;
	bAttemptOnItsWay = false;
	bWaitingForSuperseded = false;
	// The call's answer never reached the service when its last attempt did not and no attempt before it may land.
	Error.bNeverReachedService = !bOk && (Error.bNeverReachedService || bNothingLeft) && !bMayLandLate;

	if (DeadlineTicker.IsValid())
	{
		FTSTicker::RemoveTicker(DeadlineTicker);
		DeadlineTicker.Reset();
	}
	if (bCancelHttp && HttpRequest.IsValid())
	{
		HttpRequest->CancelRequest();
	}
	ClearRetryTicker();
	if (BusyTicker.IsValid())
	{
		FTSTicker::RemoveTicker(BusyTicker);
		BusyTicker.Reset();
	}

	const bool bHasResponse = bOk && Response != nullptr;
	if (EffectiveInterceptors.IsValid())
	{
		FConnectResponseContext Context;
		Context.Spec = &Spec;
		Context.bOk = bOk;
		if (bHasResponse)
		{
			Context.Message.Struct = MessageStruct(ResponseOps);
			Context.Message.Data = Response;
			Context.Message.ToJson = [Ops = &ResponseOps, Response]()
			{
				return Ops->ToJson(Response);
			};
		}
		Context.Error = &Error;
		Context.Headers = &InHeaders;
		Context.Trailers = &InTrailers;
		Context.Attempt = Attempt;
		Context.bWillRetry = false;
		Context.bHeldBehindEarlier = bHeldBehindEarlier;
		Context.bMayBeUndone = bMayBeUndone;
		// Read as each hook asks, from the error as the hooks before it left it.
		Context.ReadEnd = [this, bOk, &Error, &InHeaders]() { return ReadEnd(bOk, Error, InHeaders.Entries.Num() > 0); };
		Context.Attributes = Attributes.ToSharedRef();
		ConnectInterceptorChain::RunResponseChain(*EffectiveInterceptors, RequestChainDepth, Context);
	}

	// Hold the call through its listeners even when the caller dropped it and nothing else keeps it.
	TSharedPtr<FConnectCallCore> Guard = KeepAlive;
	BroadcastResult(bHasResponse, Response, Error, InHeaders, InTrailers);
	Finish();
	WakeFollowers(!bEndedOnItsWay);
	if (bEarlyEnded)
	{
		Transport->NoteEarlySendEnded();
	}
}

FConnectCallEnd FConnectCallCore::ReadEnd(bool bOk, const FZizevaProtoError& Error, bool bAnswered) const
{
	FConnectCallEnd End;
	End.bNeverSent = !bSentOnce;
	if (bOk)
	{
		End.Answer = EConnectAnswer::Result;
		return End;
	}
	End.Error = Error;
	End.bAnswered = bAnswered;
	End.Answer = FConnectAnswers::Read(false, Error, bAnswered);
	if (End.Answer != EConnectAnswer::Refusal && Error.Domain == EZizevaProtoErrorDomain::Local && !bEndedOnItsWay && bLastErrorKept)
	{
		// The plugin's own end while the call waited to go again says nothing of what the service did: the answer of the
		// last send does.
		End.Error = LastError;
		End.bAnswered = LastError.bAnswered;
		End.Answer = FConnectAnswers::Read(false, LastError, LastError.bAnswered);
		End.From = FConnectCallEnd::EFrom::LastSend;
	}
	if (End.Answer == EConnectAnswer::Refusal)
	{
		return End;
	}
	// Neither the service too busy for a later send nor one of which nothing went out says that an earlier one, which may
	// have been carried out, was not.
	const bool bSaysNotDone = End.Answer == EConnectAnswer::Busy || End.Error.bNeverReachedService || End.bNeverSent;
	if (bSaysNotDone && MayHaveLandedAnswer.IsSet())
	{
		End.Error = MayHaveLandedAnswer.GetValue();
		End.bAnswered = End.Error.bAnswered;
		End.Answer = EConnectAnswer::NoWord;
		End.From = FConnectCallEnd::EFrom::SendThatMayHaveLanded;
	}
	return End;
}

void FConnectCallCore::Fail(FZizevaProtoError Error, bool bCancelHttp)
{
	Complete(false, nullptr, MoveTemp(Error), FZizevaConnectMetadata(), FZizevaConnectMetadata(), bCancelHttp);
}

void FConnectCallCore::Finish()
{
	OnFinished.ExecuteIfBound();

	TSharedPtr<FConnectCallCore> Held = MoveTemp(KeepAlive);
	KeepAlive.Reset();
	if (Held.IsValid())
	{
		FTSTicker::GetCoreTicker().AddTicker(TEXT("ConnectCallRelease"), 0.0f,
			[Held](float) mutable
			{
				Held.Reset();
				return false;
			});
	}
}

void FConnectCallCore::Cancel()
{
	if (bFinished)
	{
		return;
	}
	bCancelledByCaller = true;
	// A call whose deadline passed while it waited for its request's last word ends with the deadline's error.
	Fail(DeadlineEnd.IsSet() ? DeadlineEnd.GetValue() : LocalError(EZizevaConnectCode::Canceled, TEXT("canceled by caller")), true);
}

bool FConnectCallCore::OnDeadline()
{
	DeadlineTicker.Reset();
	if (bFinished || DeadlineEnd.IsSet())
	{
		return false;
	}
	FZizevaProtoError End = LocalError(EZizevaConnectCode::DeadlineExceeded, TEXT("client deadline exceeded"));
	if (bAttemptOnItsWay && HttpRequest.IsValid() && AttemptSent.IsValid() && !AttemptSent->IsCompleted())
	{
		// Whether the attempt went is known only from what its request reported by its completion: the request is
		// cancelled now, so nothing more of it goes, and the call ends as that cancel completes, a frame or so later.
		DeadlineEnd = MoveTemp(End);
		HttpRequest->CancelRequest();
		return false;
	}
	Fail(MoveTemp(End), true);
	return false;
}

void FConnectCallCore::RunRetryHook(EZizevaConnectCode Code)
{
	if (bFinished)
	{
		return;
	}
	if (!RetryPolicy.RetryHook || (!IsTransportCode(LastError.RawCode) && !IsHookedFailure(LastError)))
	{
		ScheduleRetry(false);
		return;
	}
	if (!IsTransportCode(LastError.RawCode))
	{
		++HookAsks;
	}

	const TSharedRef<std::atomic<uint8>, ESPMode::ThreadSafe> Answer = MakeShared<std::atomic<uint8>, ESPMode::ThreadSafe>(uint8(0));
	HookAnswer = Answer;
	TFunction<void(EConnectRetryAnswer)> Done = [Weak = WeakSelf, Answer](EConnectRetryAnswer Given)
	{
		// From any thread, and taken at most once: it is acted on on the game thread, in the next frame.
		uint8 Awaited = 0;
		if (!Answer->compare_exchange_strong(Awaited, uint8(uint8(Given) + 1)))
		{
			return;
		}
		FTSTicker::GetCoreTicker().AddTicker(TEXT("ConnectCallRetryAnswer"), 0.0f,
			[Weak](float)
			{
				if (TSharedPtr<FConnectCallCore> Call = Weak.Pin())
				{
					Call->RunDueRetry();
				}
				return false;
			});
	};
	RetryPolicy.RetryHook(Code, MoveTemp(Done));
}

void FConnectCallCore::RunDueRetry()
{
	if (bFinished)
	{
		return;
	}
	if (bWaitingForBudget && FConnectPendingRequests::IsExitUnderWay())
	{
		// The exit runs no frame in which the budget would hand it its token: it goes now, with the exit's time.
		SendBudgeted();
		return;
	}
	if (HookAnswer.IsValid())
	{
		const uint8 Answer = HookAnswer->load();
		if (Answer == 0)
		{
			return;
		}
		HookAnswer.Reset();
		const EConnectRetryAnswer Given = EConnectRetryAnswer(Answer - 1);
		const bool bLineFailure = IsTransportCode(LastError.RawCode);
		if (Given == EConnectRetryAnswer::Retry)
		{
			HookResends += bLineFailure ? 0 : 1;
			ScheduleRetry(false);
		}
		else if (Given == EConnectRetryAnswer::Away && !bLineFailure && HookAsks < RetryPolicy.MaxHookAsks)
		{
			// What the retry needs (a new sign-in) is tried again after the backoff; the call is not sent before it got
			// through.
			ScheduleRetry(true);
		}
		else
		{
			// The attempt's answer is the call's: its error, with the headers and trailers it came with.
			Complete(false, nullptr, LastError, LastHeaders, LastTrailers, false);
			return;
		}
	}
	if (RetryTicker.IsValid() && FPlatformTime::Seconds() >= RetryDueSeconds)
	{
		SendRetry(false);
	}
	else if (BusyTicker.IsValid() && FPlatformTime::Seconds() >= BusyDueSeconds)
	{
		FTSTicker::RemoveTicker(BusyTicker);
		BusyTicker.Reset();
		SendAttempt();
	}
}

void FConnectCallCore::ScheduleRetry(bool bAskHook)
{
	if (bFinished)
	{
		return;
	}
	ClearRetryTicker();
	bAskHookAgain = bAskHook;
	FRandomStream* Stream = RandomStream.IsSet() ? &RandomStream.GetValue() : nullptr;
	// The hook's asks again wait as the line's retries do, from the first wait on; a send asked for at once waits for nothing.
	// The early sends are not of the schedule: after one that failed, the schedule goes on where it was left.
	// What the service (or a front's rate limit) said it is too busy for goes again on the ride-out's schedule at the
	// soonest, whatever the policy's own first waits (a send asked for sooner waits for the transport's hold of it).
	const double Now = FPlatformTime::Seconds();
	const bool bAfterBusy = !bAskHook && FConnectAnswers::Read(false, LastError) == EConnectAnswer::Busy;
	const int32 RetryIndex = bAskHook ? HookAsks - 1 : Attempt - WokenSends - 1;
	const double Backoff = bAfterBusy ? FConnectRideOut::WaitAfterBusy(RetryPolicy, RetryIndex, Stream) : RetryPolicy.ComputeBackoff(RetryIndex, Stream);
	const bool bAtOnce = bRetryAtOnce && !bAskHook;
	double Wait = Backoff;
	if (bAtOnce)
	{
		Wait = 0.0;
		ResumeDueSeconds = Now + Backoff;
	}
	else if (bWokenSend && !bAskHook && ResumeDueSeconds > Now)
	{
		Wait = ResumeDueSeconds - Now;
	}
	bRetryAtOnce = false;
	RetryDueSeconds = Now + Wait;
	RetryTicker = FTSTicker::GetCoreTicker().AddTicker(TEXT("ConnectCallRetry"), (float)Wait,
		[Weak = WeakSelf, bAtOnce](float)
		{
			TSharedPtr<FConnectCallCore> Call = Weak.Pin();
			if (Call.IsValid() && !Call->bFinished)
			{
				Call->RetryTicker.Reset();
				Call->SendRetry(bAtOnce);
			}
			return false;
		});
}

bool FConnectCallCore::IsWaitingForLine() const
{
	// On its backoff before the next send, or waiting for the retry hook's answer before that backoff.
	return bGoesWhenLineBack && !bFinished && !bAttemptOnItsWay && (RetryTicker.IsValid() ? !bAskHookAgain : HookAnswer.IsValid());
}

bool FConnectCallCore::SendLineWaitNow()
{
	if (!bGoesWhenLineBack || bFinished)
	{
		return false;
	}
	if (RetryTicker.IsValid() && !bAskHookAgain)
	{
		ResumeDueSeconds = RetryDueSeconds;
		SendRetry(true);
	}
	else
	{
		// Its retry hook's answer, or the answer of its attempt on its way, comes first: the retry after it has no backoff.
		bRetryAtOnce = true;
	}
	return true;
}

void FConnectCallCore::SendRetry(bool bWoken)
{
	ClearRetryTicker();
	if (bAskHookAgain)
	{
		bAskHookAgain = false;
		RunRetryHook(LastError.GetConnectCode());
		return;
	}
	bWokenSend = bWoken;
	WokenSends += bWoken ? 1 : 0;
	Attempt += 1;
	Send(Attempt);
}

void FConnectCallCore::ClearRetryTicker()
{
	if (RetryTicker.IsValid())
	{
		FTSTicker::RemoveTicker(RetryTicker);
		RetryTicker.Reset();
	}
}

void FConnectCallCore::EnqueueOffline(TSharedRef<FConnectCallCore> Self)
{
	TWeakPtr<FConnectCallCore> Weak = Self;
	FOfflineQueueEntry Entry;
	Entry.Replay = [Weak]()
	{
		TSharedPtr<FConnectCallCore> Call = Weak.Pin();
		if (Call.IsValid() && !Call->bFinished)
		{
			Call->Attempt += 1;
			Call->Send(Call->Attempt);
		}
	};
	Entry.OnDropped = [Weak]()
	{
		if (TSharedPtr<FConnectCallCore> Call = Weak.Pin())
		{
			Call->OnOfflineDropped();
		}
	};
	Entry.IsAlive = [Weak]()
	{
		TSharedPtr<FConnectCallCore> Call = Weak.Pin();
		return Call.IsValid() && !Call->bFinished;
	};
	Transport->EnqueueOffline(MoveTemp(Entry));
}

void FConnectCallCore::OnOfflineDropped()
{
	if (bFinished)
	{
		return;
	}
	Complete(false, nullptr, LocalError(EZizevaConnectCode::Unavailable, TEXT("offline queue full; request dropped")), FZizevaConnectMetadata(), FZizevaConnectMetadata(), false);
}
