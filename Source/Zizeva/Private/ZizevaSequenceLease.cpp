#include "ZizevaSequenceLease.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectAnswers.h"
#include "ZizevaErrors.h"
#include "ZizevaOutsideText.h"
#include "ZizevaSession.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

DEFINE_LOG_CATEGORY(LogZizevaLease);

#define LOCTEXT_NAMESPACE "ZizevaSequenceLease"

namespace ZizevaSequenceLeasePrivate
{
	constexpr double HolderCadenceSeconds = 20.0;
	constexpr double RequestCadenceSeconds = 2.0;
	constexpr double HostSessionRetrySeconds = 2.0;
	constexpr int32 MaxHostSessionRetries = 3;

	bool IsHard(EZizevaLeaseState State)
	{
		return State == EZizevaLeaseState::Held || State == EZizevaLeaseState::Requested || State == EZizevaLeaseState::Lost
			|| State == EZizevaLeaseState::FollowOnly || State == EZizevaLeaseState::Copy || State == EZizevaLeaseState::Expired;
	}

	bool IsOpen(EZizevaLeaseState State)
	{
		return State == EZizevaLeaseState::None || State == EZizevaLeaseState::Holder || State == EZizevaLeaseState::Unknown;
	}

	FDateTime FromTimestamp(bool bPresent, int64 Seconds)
	{
		return bPresent ? FDateTime(1970, 1, 1) + FTimespan(Seconds * ETimespan::TicksPerSecond) : FDateTime();
	}

	/** A timestamp to the tick, its fraction of a second kept (one out of range is taken as none). */
	FDateTime FromTimestampExact(bool bPresent, const FZizevaGoogleProtobufTimestamp& Time)
	{
		const int64 Nanos = Time.Nanos >= 0 && Time.Nanos < 1000000000 ? Time.Nanos : 0;
		return bPresent ? FromTimestamp(true, Time.Seconds) + FTimespan(Nanos / ETimespan::NanosecondsPerTick) : FDateTime();
	}

	/**
	 * The service's time as it gave a claim's answer, read from the answer: its Date names a whole second, and the
	 * service's time lies somewhere in it, so it is taken as that second's end (what counts from it then ends no later
	 * than the service's own times). A Date that the answer's own times contradict (a lease that started after that
	 * second, or one alive that ran out before it, or later after it than a lease runs, LeaseSeconds when known; a request
	 * made after it) is not the service's time: a front with a clock of its own stamped it, or it was mangled. False when
	 * the Date is missing, unreadable or so contradicted.
	 */
	bool ServiceTimeFromDate(const FDateTime& Date, const FZizevaUnrealV1ClaimSequenceResponse& Response, double LeaseSeconds, FDateTime& OutTime)
	{
		if (Date.GetTicks() <= 0)
		{
			return false;
		}
		const FDateTime DateEnd = Date + FTimespan::FromSeconds(1.0);
		if (Response.bHasLease)
		{
			const FZizevaUnrealV1SequenceLease& Given = Response.Lease;
			const FDateTime ExpiresAt = FromTimestampExact(Given.bHasExpiresAt, Given.ExpiresAt);
			if ((Given.bHasSince && FromTimestampExact(true, Given.Since) > DateEnd) || (Given.bHasExpiresAt && ExpiresAt < Date)
				|| (Given.bHasExpiresAt && LeaseSeconds > 0.0 && ExpiresAt > DateEnd + FTimespan::FromSeconds(LeaseSeconds))
				|| (Given.bHasRequest && Given.Request.bHasRequestedAt && FromTimestampExact(true, Given.Request.RequestedAt) > DateEnd))
			{
				return false;
			}
		}
		OutTime = DateEnd;
		return true;
	}

	/** The error's code when it is a call's code 1 to 16, else 2 (unknown). */
	int32 EffectiveCode(const FZizevaProtoError& Error)
	{
		const bool bCallDomain = Error.Domain == EZizevaProtoErrorDomain::Rpc || Error.Domain == EZizevaProtoErrorDomain::Local;
		return bCallDomain && Error.RawCode >= 1 && Error.RawCode <= 16 ? Error.RawCode : 2;
	}
}

using namespace ZizevaSequenceLeasePrivate;

bool FZizevaLeaseTarget::IsSameSequence(const FZizevaLeaseTarget& Other) const
{
	return ProjectId.Equals(Other.ProjectId, ESearchCase::IgnoreCase)
		&& SequenceGuid.Equals(Other.SequenceGuid, ESearchCase::IgnoreCase)
		&& SequencePath.Equals(Other.SequencePath, ESearchCase::IgnoreCase);
}

TSharedRef<FZizevaSequenceLease> FZizevaSequenceLease::CreateWithTransport(FTransport InTransport, const TSharedPtr<FZizevaSyncService>& InSync)
{
	TSharedRef<FZizevaSequenceLease> NewLease = MakeShareable(new FZizevaSequenceLease());
	NewLease->Sync = InSync;
	NewLease->Transport = MoveTemp(InTransport);
	NewLease->BindSync();
	NewLease->TickerHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(NewLease, &FZizevaSequenceLease::Tick), 1.0f);
	return NewLease;
}

FZizevaSequenceLease::~FZizevaSequenceLease()
{
	Shutdown();
}

void FZizevaSequenceLease::BindSession(const TSharedRef<FZizevaSession>& InSession)
{
	UnbindSession();
	Session = InSession;
	bSessionBound = true;
	TWeakPtr<FZizevaSequenceLease> WeakLease = AsShared();
	SignOutHandle = InSession->OnSigningOut.AddLambda([WeakLease]()
	{
		if (const TSharedPtr<FZizevaSequenceLease> This = WeakLease.Pin())
		{
			This->Release();
		}
	});
}

void FZizevaSequenceLease::UnbindSession()
{
	if (const TSharedPtr<FZizevaSession> Bound = Session.Pin())
	{
		if (SignOutHandle.IsValid())
		{
			Bound->OnSigningOut.Remove(SignOutHandle);
		}
	}
	SignOutHandle.Reset();
}

void FZizevaSequenceLease::Shutdown()
{
	if (TickerHandle.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(TickerHandle);
		TickerHandle.Reset();
	}
	if (RunOutHandle.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(RunOutHandle);
		RunOutHandle.Reset();
	}
	SendRelease();
	ResetLease();
	Target = FZizevaLeaseTarget();
	State = EZizevaLeaseState::None;
	UnbindSync();
	UnbindSession();
}

double FZizevaSequenceLease::Now() const
{
	return Clock ? Clock() : FPlatformTime::Seconds();
}

double FZizevaSequenceLease::Cadence() const
{
	// A lease that ran out is claimed back as soon as the service can be reached again.
	const bool bRequestPending = State == EZizevaLeaseState::Requested || (bHasLease && Lease.bHasRequest);
	return bRequestPending || State == EZizevaLeaseState::Expired ? RequestCadenceSeconds : HolderCadenceSeconds;
}

bool FZizevaSequenceLease::Tick(float DeltaSeconds)
{
	TickAt(Now());
	return true;
}

void FZizevaSequenceLease::TickAt(double Time)
{
	if (State == EZizevaLeaseState::Holder && IsPastExpiry())
	{
		// No claim renewed it in time: the service may have given it to another session.
		UE_LOG(LogZizevaLease, Warning, TEXT("lease of %s ran out at %s before a claim renewed it"), *Target.SequenceGuid, *Lease.ExpiresAt.ToIso8601());
		SetState(EZizevaLeaseState::Expired);
		NextClaimAt = FMath::Min(NextClaimAt, Time);
	}
	if (!bClaimInFlight && Time >= NextClaimAt && CanClaim())
	{
		Claim(false);
	}
}

const TCHAR* FZizevaSequenceLease::LogName(EZizevaLeaseState InState)
{
	switch (InState)
	{
	case EZizevaLeaseState::None: return TEXT("none");
	case EZizevaLeaseState::Checking: return TEXT("checking");
	case EZizevaLeaseState::Claiming: return TEXT("claiming");
	case EZizevaLeaseState::Holder: return TEXT("holder");
	case EZizevaLeaseState::Held: return TEXT("held");
	case EZizevaLeaseState::Requested: return TEXT("requested");
	case EZizevaLeaseState::Lost: return TEXT("lost");
	case EZizevaLeaseState::FollowOnly: return TEXT("follow-only");
	case EZizevaLeaseState::Copy: return TEXT("copy");
	case EZizevaLeaseState::Unknown: return TEXT("unknown");
	case EZizevaLeaseState::Expired: return TEXT("expired");
	default: return TEXT("?");
	}
}

void FZizevaSequenceLease::SetState(EZizevaLeaseState NewState)
{
	const EZizevaLeaseState OldState = State;
	State = NewState;
	if (OldState != NewState)
	{
		UE_LOG(LogZizevaLease, Log, TEXT("lease of %s: %s -> %s"), *Target.SequenceGuid, LogName(OldState), LogName(NewState));
		NextClaimAt = FMath::Min(NextClaimAt, Now() + Cadence());
	}
	PushSendGate(OldState, NewState);
	ArmRunOut();
	OnChanged.Broadcast();
}

void FZizevaSequenceLease::ArmRunOut()
{
	if (RunOutHandle.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(RunOutHandle);
		RunOutHandle.Reset();
	}
	if (State != EZizevaLeaseState::Holder || !bHasLease || Lease.ExpiresAt.GetTicks() <= 0 || !TickerHandle.IsValid())
	{
		return;
	}
	// At the expiry itself, not at the next of the lease's once-a-second ticks: holding it a moment past it, this editor
	// would call itself the holder while the service may have granted it to another.
	const double Left = FMath::Max((ToEditorClock(Lease.ExpiresAt) - FDateTime::UtcNow()).GetTotalSeconds(), 0.0);
	TWeakPtr<FZizevaSequenceLease> WeakLease = AsShared();
	RunOutHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([WeakLease](float)
		{
			if (const TSharedPtr<FZizevaSequenceLease> This = WeakLease.Pin())
			{
				This->RunOutHandle.Reset();
				if (This->State == EZizevaLeaseState::Holder && This->IsPastExpiry())
				{
					This->TickAt(This->Now());
				}
				else
				{
					// Woken a moment early (the ticker counts in its own steps): once more, for what is left.
					This->ArmRunOut();
				}
			}
			return false;
		}), float(Left));
}

void FZizevaSequenceLease::ResetLease()
{
	++Generation;
	Lease = FZizevaLeaseInfo();
	bHasLease = false;
	bWasKept = false;
	bClaimInFlight = false;
	bClaimMayHold = false;
	bClaimsStopped = false;
	bHandOverSent = false;
	HostSessionRetries = 0;
	NextClaimAt = 0.0;
}

void FZizevaSequenceLease::SetTarget(const FZizevaLeaseTarget& NewTarget)
{
	const bool bSame = Target.IsSameSequence(NewTarget);
	if (bSame && Target.bServerPathKnown == NewTarget.bServerPathKnown && Target.bIsCopy == NewTarget.bIsCopy
		&& Target.SequenceName.Equals(NewTarget.SequenceName, ESearchCase::IgnoreCase)
		&& Target.LinkedName.Equals(NewTarget.LinkedName, ESearchCase::IgnoreCase))
	{
		return;
	}
	const bool bWasClaimable = Target.IsClaimable();
	const bool bNowClaimable = NewTarget.IsClaimable();

	if (!bSame)
	{
		SendRelease();
		ResetLease();
	}
	else if (bWasClaimable)
	{
		if (!NewTarget.bServerPathKnown)
		{
			// A path that was confirmed does not become unconfirmed for the same sequence.
			return;
		}
		if (!bNowClaimable)
		{
			SendRelease();
			ResetLease();
		}
	}

	Target = NewTarget;

	if (!Target.IsSet())
	{
		SetState(EZizevaLeaseState::None);
	}
	else if (!Target.bServerPathKnown)
	{
		SetState(EZizevaLeaseState::Checking);
	}
	else if (Target.bIsCopy)
	{
		SetState(EZizevaLeaseState::Copy);
	}
	else if (bSame && bWasClaimable)
	{
		OnChanged.Broadcast();
	}
	else
	{
		SetState(EZizevaLeaseState::Claiming);
		Claim(false);
	}
}

bool FZizevaSequenceLease::IsOwnOtherSession() const
{
	return bHasLease && !UserId.IsEmpty()
		&& Lease.HolderUserId.Equals(UserId, ESearchCase::IgnoreCase)
		&& !Lease.HolderSessionId.Equals(SessionId, ESearchCase::IgnoreCase)
		&& (State == EZizevaLeaseState::Held || State == EZizevaLeaseState::Lost);
}

// Claims

bool FZizevaSequenceLease::CanClaim() const
{
	if (!Target.IsClaimable() || SessionId.IsEmpty() || bClaimsStopped || State == EZizevaLeaseState::FollowOnly || !Transport.ClaimSequence)
	{
		return false;
	}
	if (bSessionBound)
	{
		const TSharedPtr<FZizevaSession> Bound = Session.Pin();
		if (!Bound.IsValid() || !Bound->HasTokens())
		{
			return false;
		}
	}
	return true;
}

void FZizevaSequenceLease::ClaimNow()
{
	bClaimsStopped = false;
	HostSessionRetries = 0;
	Claim(false);
}

void FZizevaSequenceLease::TakeOver()
{
	if (IsOwnOtherSession())
	{
		Claim(true);
	}
}

void FZizevaSequenceLease::Claim(bool bTakeOver)
{
	if (!CanClaim() || (bClaimInFlight && !bTakeOver))
	{
		return;
	}
	FZizevaUnrealV1ClaimSequenceRequest Request;
	Request.ProjectId = Target.ProjectId;
	Request.SequenceGuid = Target.SequenceGuid;
	Request.SessionId = SessionId;
	Request.IdleSeconds = IdleSource ? FMath::Max(0, IdleSource()) : 0;
	Request.TakeOverOwn = bTakeOver;

	bClaimInFlight = true;
	bAnyClaimSent = true;
	LastClaimSentAt = Now();
	NextClaimAt = LastClaimSentAt + Cadence();

	TWeakPtr<FZizevaSequenceLease> WeakLease = AsShared();
	const uint32 CallGeneration = Generation;
	const FDateTime SentAt = FDateTime::UtcNow();
	Transport.ClaimSequence(Request, ClaimDeadline, [WeakLease, CallGeneration, bTakeOver, SentAt](bool bOk, const FZizevaUnrealV1ClaimSequenceResponse& Response,
		const FZizevaProtoError& Error, const FDateTime& ServiceTime, bool bMayHaveBeenCarriedOut)
	{
		if (const TSharedPtr<FZizevaSequenceLease> This = WeakLease.Pin())
		{
			This->HandleClaim(CallGeneration, bTakeOver, SentAt, bOk, Response, Error, ServiceTime, bMayHaveBeenCarriedOut);
		}
	});
}

void FZizevaSequenceLease::HandleClaim(uint32 CallGeneration, bool bTakeOver, const FDateTime& SentAt, bool bOk, const FZizevaUnrealV1ClaimSequenceResponse& Response,
	const FZizevaProtoError& Error, const FDateTime& ServiceTime, bool bMayHaveBeenCarriedOut)
{
	if (CallGeneration != Generation)
	{
		return;
	}
	bClaimInFlight = false;
	// The service's times (the expiry the answer gives) count from this answer, however far its clock stands from ours:
	// its time then is its Date, unless the answer contradicts that; else the reading of an earlier answer stands; else,
	// for a lease this answer gives this session anew, the moment the service says it granted it, which came after the
	// claim went (so counted from the claim's send, what is left of the lease ends no later than it does there).
	FDateTime AtAnswer;
	const bool bNewGrant = bOk && State != EZizevaLeaseState::Holder && Response.State.Equals(TEXT("granted"), ESearchCase::IgnoreCase) && Response.bHasLease
		&& Response.Lease.bHasSince && Response.Lease.bHasExpiresAt;
	if (bOk && ServiceTimeFromDate(ServiceTime, Response, LeaseSeconds, AtAnswer))
	{
		ServiceClockAhead = AtAnswer - FDateTime::UtcNow();
		bServiceClockRead = true;
	}
	else if (bOk && !bServiceClockRead && bNewGrant)
	{
		ServiceClockAhead = FromTimestampExact(true, Response.Lease.Since) - SentAt;
		bServiceClockRead = true;
	}
	if (bNewGrant)
	{
		// How long a lease runs: a new one runs from its grant to its expiry.
		const double Runs = (FromTimestampExact(true, Response.Lease.ExpiresAt) - FromTimestampExact(true, Response.Lease.Since)).GetTotalSeconds();
		LeaseSeconds = Runs > 0.0 ? Runs : LeaseSeconds;
	}
	// What the service answers is what it holds; a failure of a claim one of whose sends may have been carried out leaves
	// open whether it granted it (a front's 504 while the service carries it out, the line lost after the request went,
	// the client's deadline with a send on its way). Its refusal, or its word that it is busy, of every send says that it
	// did not.
	if (bOk)
	{
		bClaimMayHold = false;
	}
	else if (bMayHaveBeenCarriedOut)
	{
		bClaimMayHold = true;
	}

	if (bOk)
	{
		HostSessionRetries = 0;
		if (Transport.ClaimSentSeconds && Transport.ClaimSentSeconds() > 0.0)
		{
			// Its cadence counts from when it went, which a release it waited for may have put off.
			LastClaimSentAt = FMath::Min(Now(), Now() - (FPlatformTime::Seconds() - Transport.ClaimSentSeconds()));
		}
		const bool bGranted = Response.State.Equals(TEXT("granted"), ESearchCase::IgnoreCase);
		if (bGranted && Response.bHasLease && !UserId.IsEmpty() && !Response.Lease.HolderUserId.IsEmpty()
			&& !Response.Lease.HolderUserId.Equals(UserId, ESearchCase::CaseSensitive))
		{
			// This editor session's lease, held in the name of a user signed in here before: not this user's. It is released
			// as that user, and claimed again after it.
			UE_LOG(LogZizevaLease, Warning, TEXT("lease of %s is held in the name of another user of this editor; it is released as that user and claimed again"), *Target.SequenceGuid);
			if (Transport.ReleaseSequence)
			{
				FZizevaUnrealV1ReleaseSequenceRequest Release;
				Release.ProjectId = Target.ProjectId;
				Release.SequenceGuid = Target.SequenceGuid;
				Release.SessionId = SessionId;
				Transport.ReleaseSequence(Release, Response.Lease.HolderUserId);
			}
			NextClaimAt = Now() + RequestCadenceSeconds;
			SetState(EZizevaLeaseState::Unknown);
			return;
		}
		if (Response.bHasLease)
		{
			const FZizevaLeaseInfo Converted = FromProto(Response.Lease);
			ApplyLease(&Converted, bGranted, FString());
		}
		else
		{
			ApplyLease(nullptr, bGranted, FString());
		}
		if (!bClaimInFlight)
		{
			// The answer sets the cadence of the next claim: one sent while the lease had run out (every 2 s) and granted is
			// renewed as the holder's, 20 s after its send.
			NextClaimAt = LastClaimSentAt + Cadence();
		}
		if (bTakeOver && State != EZizevaLeaseState::Holder)
		{
			OnError.Broadcast(FText::Format(LOCTEXT("TakeOverRefused", "Could not take over {0}."), SequenceName()));
		}
		return;
	}

	const FString Reason = ZizevaErrors::StableCode(Error);
	// Only the service's own refusal settles what a claim can get: a front's 401, 403 or 404 page in its place says
	// nothing of this session's rights, and the lease claims again on its cadence.
	const bool bRefused = FConnectAnswers::IsRefusal(Error);
	const int32 Code = EffectiveCode(Error);
	if (bRefused && Code == 7)
	{
		UE_LOG(LogZizevaLease, Log, TEXT("lease of %s: view only (%s)"), *Target.SequenceGuid, *ZizevaOutsideText::OneLine(Error.Message));
		SetState(EZizevaLeaseState::FollowOnly);
		return;
	}
	const bool bHostSessionMissing = Reason.Equals(TEXT("HOST_SESSION_NOT_FOUND"), ESearchCase::IgnoreCase);
	if (bHostSessionMissing && HostSessionRetries < MaxHostSessionRetries)
	{
		++HostSessionRetries;
		NextClaimAt = Now() + HostSessionRetrySeconds;
		OnHostSessionNeeded.Broadcast();
		return;
	}

	if (bTakeOver)
	{
		OnError.Broadcast(FText::Format(LOCTEXT("TakeOverFailed", "Could not take over {0}: {1}"), SequenceName(), FText::FromString(ZizevaErrors::DisplayText(Error))));
	}
	const bool bStop = (bRefused && (Code == 12 || Code == 16)) || bHostSessionMissing
		|| Reason.Equals(TEXT("PROJECT_NOT_LINKED"), ESearchCase::IgnoreCase)
		|| Reason.Equals(TEXT("FEATURE_DISABLED"), ESearchCase::IgnoreCase)
		|| Reason.Equals(TEXT("PLUGIN_OUTDATED"), ESearchCase::IgnoreCase);
	bClaimsStopped = bStop;
	UE_LOG(LogZizevaLease, Warning, TEXT("claim of %s failed%s: %s"), *Target.SequenceGuid, bStop ? TEXT(", claims stop") : TEXT(""), *ZizevaOutsideText::OneLine(Error.ToString()));
	if (bStop || State == EZizevaLeaseState::Claiming)
	{
		SetState(EZizevaLeaseState::Unknown);
	}
}

void FZizevaSequenceLease::ApplyLease(const FZizevaLeaseInfo* NewLease, bool bGranted, const FString& Transition)
{
	const EZizevaLeaseState OldState = State;
	// The asker of a hand-over this session sent holding the lease now: it was handed over, whatever the call's end said.
	const bool bHandedOver = bHandOverSent && NewLease && bHasLease && Lease.bHasRequest && !Lease.Request.SessionId.IsEmpty()
		&& NewLease->HolderSessionId.Equals(Lease.Request.SessionId, ESearchCase::IgnoreCase);
	bHandOverSent = bHandOverSent && NewLease && !bHandedOver && NewLease->bHasRequest;
	bHasLease = NewLease != nullptr;
	Lease = NewLease ? *NewLease : FZizevaLeaseInfo();

	if (OldState == EZizevaLeaseState::FollowOnly)
	{
		OnChanged.Broadcast();
		return;
	}
	if (bGranted)
	{
		bWasKept = false;
		SetState(EZizevaLeaseState::Holder);
		return;
	}
	if (NewLease)
	{
		if (!SessionId.IsEmpty() && Lease.HolderSessionId.Equals(SessionId, ESearchCase::IgnoreCase))
		{
			bWasKept = false;
			SetState(EZizevaLeaseState::Holder);
			return;
		}
		if (Lease.bHasRequest && !SessionId.IsEmpty() && Lease.Request.SessionId.Equals(SessionId, ESearchCase::IgnoreCase))
		{
			bWasKept = false;
			SetState(EZizevaLeaseState::Requested);
			return;
		}
		if (Transition.Equals(TEXT("keep"), ESearchCase::IgnoreCase) || OldState == EZizevaLeaseState::Requested)
		{
			bWasKept = !Lease.bHasRequest;
		}
		else if (Lease.bHasRequest)
		{
			bWasKept = false;
		}

		EZizevaLeaseState NewState = EZizevaLeaseState::Held;
		if (OldState == EZizevaLeaseState::Holder || OldState == EZizevaLeaseState::Expired)
		{
			NewState = Transition.Equals(TEXT("hand_over"), ESearchCase::IgnoreCase) || bHandedOver ? EZizevaLeaseState::Held : EZizevaLeaseState::Lost;
		}
		else if (OldState == EZizevaLeaseState::Lost)
		{
			NewState = EZizevaLeaseState::Lost;
		}
		SetState(NewState);
		return;
	}
	// The sequence is free: take it.
	OnChanged.Broadcast();
	Claim(false);
}

FZizevaLeaseInfo FZizevaSequenceLease::FromProto(const FZizevaUnrealV1SequenceLease& Message)
{
	FZizevaLeaseInfo Info;
	Info.SequenceGuid = Message.SequenceGuid;
	Info.SequenceId = Message.SequenceId;
	Info.HolderUserId = Message.HolderUserId;
	Info.HolderName = Message.HolderName;
	Info.HolderSessionId = Message.HolderSessionId;
	Info.Since = FromTimestamp(Message.bHasSince, Message.Since.Seconds);
	Info.IdleSeconds = Message.IdleSeconds;
	// To the tick: a lease counted to its whole second would run out up to a second late or early here.
	Info.ExpiresAt = FromTimestampExact(Message.bHasExpiresAt, Message.ExpiresAt);
	Info.bHasRequest = Message.bHasRequest && (!Message.Request.SessionId.IsEmpty() || !Message.Request.UserId.IsEmpty());
	if (Info.bHasRequest)
	{
		Info.Request.UserId = Message.Request.UserId;
		Info.Request.Name = Message.Request.Name;
		Info.Request.SessionId = Message.Request.SessionId;
		Info.Request.Origin = Message.Request.Origin;
		Info.Request.RequestedAt = FromTimestamp(Message.Request.bHasRequestedAt, Message.Request.RequestedAt.Seconds);
		Info.Request.GrantAt = FromTimestamp(Message.Request.bHasGrantAt, Message.Request.GrantAt.Seconds);
	}
	return Info;
}

void FZizevaSequenceLease::HandleSequenceHeld(const FString& SequenceGuid, const FString& Message)
{
	if (!Target.IsClaimable() || !SequenceGuid.Equals(Target.SequenceGuid, ESearchCase::IgnoreCase) || State == EZizevaLeaseState::FollowOnly)
	{
		return;
	}
	UE_LOG(LogZizevaLease, Log, TEXT("lease of %s: the server refused a send: %s"), *Target.SequenceGuid, *ZizevaOutsideText::OneLine(Message));
	if (State == EZizevaLeaseState::Holder)
	{
		SetState(EZizevaLeaseState::Lost);
	}
	else if (!IsHard(State))
	{
		SetState(EZizevaLeaseState::Held);
	}
	bClaimsStopped = false;
	Claim(false);
}

// Requests, answers, release and events

void FZizevaSequenceLease::RequestEdit()
{
	if (!CanClaim() || !Transport.RequestSequence || (State != EZizevaLeaseState::Held && State != EZizevaLeaseState::Lost))
	{
		return;
	}
	FZizevaUnrealV1RequestSequenceRequest Request;
	Request.ProjectId = Target.ProjectId;
	Request.SequenceGuid = Target.SequenceGuid;
	Request.SessionId = SessionId;
	Request.Origin = TEXT("unreal");

	TWeakPtr<FZizevaSequenceLease> WeakLease = AsShared();
	const uint32 CallGeneration = Generation;
	Transport.RequestSequence(Request, [WeakLease, CallGeneration](bool bOk, const FZizevaUnrealV1SequenceLease* Answer, const FZizevaProtoError& Error, bool)
	{
		const TSharedPtr<FZizevaSequenceLease> This = WeakLease.Pin();
		if (!This.IsValid() || CallGeneration != This->Generation)
		{
			return;
		}
		if (bOk)
		{
			if (Answer)
			{
				const FZizevaLeaseInfo Converted = FromProto(*Answer);
				This->ApplyLease(&Converted, false, TEXT("request"));
			}
			else
			{
				This->Claim(false);
			}
			return;
		}
		const FString Reason = ZizevaErrors::StableCode(Error);
		// Its own resource exhausted, or a front's 429, whose code the protocol reads as unavailable.
		if (Reason.Equals(TEXT("RATE_LIMIT_EXCEEDED"), ESearchCase::IgnoreCase) || FConnectAnswers::IsResourceExhausted(Error))
		{
			This->OnError.Broadcast(LOCTEXT("RequestRateLimited", "Try again in a minute."));
		}
		else if (Reason.Equals(TEXT("CONFLICT"), ESearchCase::IgnoreCase))
		{
			This->OnError.Broadcast(FText::Format(LOCTEXT("RequestConflict", "Someone else already asked for {0}."), This->SequenceName()));
		}
		else
		{
			This->OnError.Broadcast(FText::Format(LOCTEXT("RequestFailed", "Could not request {0}: {1}"), This->SequenceName(), FText::FromString(ZizevaErrors::DisplayText(Error))));
		}
	});
}

const FZizevaLeaseRequest* FZizevaSequenceLease::IncomingRequest() const
{
	if (State == EZizevaLeaseState::Holder && bHasLease && Lease.bHasRequest && !Lease.Request.SessionId.Equals(SessionId, ESearchCase::IgnoreCase))
	{
		return &Lease.Request;
	}
	return nullptr;
}

void FZizevaSequenceLease::Answer(bool bHandOver)
{
	if (!IncomingRequest() || !Transport.AnswerSequence)
	{
		return;
	}
	FZizevaUnrealV1AnswerSequenceRequest Request;
	Request.ProjectId = Target.ProjectId;
	Request.SequenceGuid = Target.SequenceGuid;
	Request.SessionId = SessionId;
	Request.HandOver = bHandOver;
	bHandOverSent = bHandOver;

	TWeakPtr<FZizevaSequenceLease> WeakLease = AsShared();
	const uint32 CallGeneration = Generation;
	Transport.AnswerSequence(Request, [WeakLease, CallGeneration, bHandOver](bool bOk, const FZizevaUnrealV1SequenceLease* Answer, const FZizevaProtoError& Error,
		bool bMayHaveBeenCarriedOut)
	{
		const TSharedPtr<FZizevaSequenceLease> This = WeakLease.Pin();
		if (!This.IsValid() || CallGeneration != This->Generation)
		{
			return;
		}
		if (bOk)
		{
			if (Answer)
			{
				const FZizevaLeaseInfo Converted = FromProto(*Answer);
				This->ApplyLease(&Converted, false, bHandOver ? TEXT("hand_over") : TEXT("keep"));
			}
			else
			{
				This->Claim(false);
			}
			return;
		}
		if (ZizevaErrors::HasCode(Error, TEXT("SEQUENCE_HELD")))
		{
			This->Claim(false);
			return;
		}
		if (bHandOver && bMayHaveBeenCarriedOut)
		{
			// Sent, and no word of the service's came back (a front's page, no answer, out of time): it may have handed it
			// over all the same, and a claim tells who holds it now.
			This->OnError.Broadcast(FText::Format(LOCTEXT("HandOverUnconfirmed", "The hand-over of {0} was not confirmed ({1}). Zizeva is checking who edits it now."),
				This->SequenceName(), FText::FromString(ZizevaErrors::DisplayText(Error))));
			This->Claim(false);
			return;
		}
		This->bHandOverSent = false;
		This->OnError.Broadcast(FText::Format(LOCTEXT("AnswerFailed", "Could not answer the request for {0}: {1}"), This->SequenceName(), FText::FromString(ZizevaErrors::DisplayText(Error))));
	});
}

bool FZizevaSequenceLease::MayHaveBeenClaimed() const
{
	return bAnyClaimSent && (!Transport.MayHaveClaimed || Transport.MayHaveClaimed());
}

void FZizevaSequenceLease::SendRelease()
{
	if (!Transport.ReleaseSequence || Target.ProjectId.IsEmpty() || Target.SequenceGuid.IsEmpty() || SessionId.IsEmpty())
	{
		return;
	}
	// A claim on its way may yet be granted: the release goes after it (the transport orders the two). One that failed
	// without the service's refusal may have been granted too.
	if (State != EZizevaLeaseState::Holder && State != EZizevaLeaseState::Requested && State != EZizevaLeaseState::Expired && !bClaimInFlight && !bClaimMayHold)
	{
		return;
	}
	// The answer of a claim on its way is not this lease's any more, nor its end if the release cancels it.
	++Generation;
	UE_LOG(LogZizevaLease, Log, TEXT("releasing the lease of %s"), *Target.SequenceGuid);
	FZizevaUnrealV1ReleaseSequenceRequest Request;
	Request.ProjectId = Target.ProjectId;
	Request.SequenceGuid = Target.SequenceGuid;
	Request.SessionId = SessionId;
	Transport.ReleaseSequence(Request, FString());
}

bool FZizevaSequenceLease::IsPastExpiry() const
{
	return bHasLease && Lease.ExpiresAt.GetTicks() > 0 && FDateTime::UtcNow() >= ToEditorClock(Lease.ExpiresAt);
}

FDateTime FZizevaSequenceLease::ToEditorClock(const FDateTime& ServiceTime) const
{
	return ServiceTime - ServiceClockAhead;
}

void FZizevaSequenceLease::Release()
{
	SendRelease();
	ResetLease();
	Target = FZizevaLeaseTarget();
	SetState(EZizevaLeaseState::None);
}

void FZizevaSequenceLease::HandleEvent(const FZizevaSequenceLeaseEvent& Event)
{
	if (!Target.IsClaimable() || !Event.SequenceGuid.Equals(Target.SequenceGuid, ESearchCase::IgnoreCase))
	{
		return;
	}
	if (!Event.ProjectId.IsEmpty() && !Event.ProjectId.Equals(Target.ProjectId, ESearchCase::IgnoreCase))
	{
		return;
	}
	ApplyLease(Event.bHasLease ? &Event.Lease : nullptr, false, Event.Transition);
}

// Texts and the gate

EZizevaLeaseAction FZizevaSequenceLease::Action() const
{
	switch (State)
	{
	case EZizevaLeaseState::Held:
	case EZizevaLeaseState::Lost:
		return IsOwnOtherSession() ? EZizevaLeaseAction::TakeOver : EZizevaLeaseAction::Request;
	case EZizevaLeaseState::Copy:
		return EZizevaLeaseAction::LinkAsNew;
	default:
		return EZizevaLeaseAction::None;
	}
}

FText FZizevaSequenceLease::ActionLabel(EZizevaLeaseAction InAction)
{
	switch (InAction)
	{
	case EZizevaLeaseAction::Request: return LOCTEXT("ActionRequest", "Request edit");
	case EZizevaLeaseAction::TakeOver: return LOCTEXT("ActionTakeOver", "Take over");
	case EZizevaLeaseAction::LinkAsNew: return LOCTEXT("ActionLinkAsNew", "Link as a new sequence");
	default: return FText::GetEmpty();
	}
}

bool FZizevaSequenceLease::CanSend() const
{
	return IsOpen(State);
}

FText FZizevaSequenceLease::HolderName() const
{
	return Lease.HolderName.IsEmpty() ? LOCTEXT("Someone", "Someone") : FText::FromString(Lease.HolderName);
}

FText FZizevaSequenceLease::SequenceName() const
{
	return Target.SequenceName.IsEmpty() ? LOCTEXT("ThisSequence", "this sequence") : FText::FromString(Target.SequenceName);
}

FText FZizevaSequenceLease::BlockReason() const
{
	switch (State)
	{
	case EZizevaLeaseState::Checking:
	case EZizevaLeaseState::Claiming:
		return LOCTEXT("BlockChecking", "Zizeva is checking who edits this sequence.");
	case EZizevaLeaseState::Held:
	case EZizevaLeaseState::Requested:
	case EZizevaLeaseState::Lost:
		if (IsOwnOtherSession())
		{
			return LOCTEXT("BlockOwn", "This sequence is open in your other Unreal. Read-only here.");
		}
		return FText::Format(LOCTEXT("BlockHeld", "{0} is editing {1}. Read-only here."), HolderName(), SequenceName());
	case EZizevaLeaseState::Expired:
		return FText::Format(LOCTEXT("BlockExpired", "Your hold on {0} ran out while Zizeva could not reach the service. Read-only here until it is yours again."), SequenceName());
	case EZizevaLeaseState::FollowOnly:
		return LOCTEXT("BlockFollowOnly", "You can view this Zizeva project but not edit it.");
	case EZizevaLeaseState::Copy:
		return FText::Format(LOCTEXT("BlockCopy", "This sequence is a copy of {0}. Link it as a new sequence first."),
			Target.LinkedName.IsEmpty() ? LOCTEXT("AnotherSequence", "another sequence") : FText::FromString(Target.LinkedName));
	default:
		return FText::GetEmpty();
	}
}

FText FZizevaSequenceLease::Countdown(const FTimespan& Remaining)
{
	const int64 Ticks = Remaining.GetTicks();
	const int64 Seconds = Ticks <= 0 ? 0 : (Ticks + ETimespan::TicksPerSecond - 1) / ETimespan::TicksPerSecond;
	FNumberFormattingOptions SecondsFormat;
	SecondsFormat.SetMinimumIntegralDigits(2).SetUseGrouping(false);
	return FText::Format(LOCTEXT("CountdownFormat", "{0}:{1}"), FText::AsNumber(Seconds / 60), FText::AsNumber(Seconds % 60, &SecondsFormat));
}

FText FZizevaSequenceLease::StatusLine(const FDateTime& NowUtc) const
{
	const int32 Unsynced = GetUnsyncedCount();
	FText Line;
	bool bClause = false;
	switch (State)
	{
	case EZizevaLeaseState::Held:
		if (IsOwnOtherSession())
		{
			Line = LOCTEXT("HeldOwn", "Open in your other Unreal \u00B7 Read-only here.");
		}
		else if (bWasKept)
		{
			Line = FText::Format(LOCTEXT("HeldKept", "{0} kept {1} \u00B7 Read-only here."), HolderName(), SequenceName());
		}
		else if (Lease.Since.GetTicks() > 0)
		{
			Line = FText::Format(LOCTEXT("HeldSince", "{0} is editing {1} \u00B7 since {2} \u00B7 Read-only here."), HolderName(), SequenceName(),
				FText::AsTime(Lease.Since, EDateTimeStyle::Short, FString()));
		}
		else
		{
			Line = FText::Format(LOCTEXT("HeldBy", "{0} is editing {1} \u00B7 Read-only here."), HolderName(), SequenceName());
		}
		bClause = Unsynced > 0;
		break;
	case EZizevaLeaseState::Requested:
		if (Lease.bHasRequest && Lease.Request.GrantAt.GetTicks() > 0)
		{
			Line = FText::Format(LOCTEXT("Requested", "Requested \u00B7 hands over in {0}"), Countdown(ToEditorClock(Lease.Request.GrantAt) - NowUtc));
		}
		else
		{
			Line = FText::Format(LOCTEXT("RequestedWaiting", "Requested \u00B7 waiting for {0}"), HolderName());
		}
		break;
	case EZizevaLeaseState::Lost:
		if (IsOwnOtherSession())
		{
			Line = FText::Format(LOCTEXT("LostOwn", "Your other Unreal took over {0} \u00B7 Read-only here."), SequenceName());
		}
		else
		{
			Line = FText::Format(LOCTEXT("Lost", "{0} took over {1} \u00B7 Read-only here."), HolderName(), SequenceName());
		}
		bClause = true;
		break;
	case EZizevaLeaseState::Expired:
		Line = FText::Format(LOCTEXT("Expired", "Your hold on {0} ran out \u00B7 Read-only here until it is yours again."), SequenceName());
		bClause = Unsynced > 0;
		break;
	case EZizevaLeaseState::FollowOnly:
		if (HasLease())
		{
			Line = FText::Format(LOCTEXT("FollowOnlyHeld", "View only \u00B7 {0} is editing {1}."), HolderName(), SequenceName());
		}
		else
		{
			Line = LOCTEXT("FollowOnly", "View only: you cannot edit this Zizeva project.");
		}
		break;
	case EZizevaLeaseState::Copy:
		Line = FText::Format(LOCTEXT("Copy", "This sequence is a copy of {0}."),
			Target.LinkedName.IsEmpty() ? LOCTEXT("CopyOfAnother", "another sequence") : FText::FromString(Target.LinkedName));
		break;
	default:
		return FText::GetEmpty();
	}
	if (!bClause)
	{
		return Line;
	}
	const FText Clause = FText::Format(LOCTEXT("Unsynced", "{0} unsynced {0}|plural(one=change,other=changes)."), Unsynced);
	return FText::Format(LOCTEXT("WithUnsynced", "{0} {1}"), Line, Clause);
}

#undef LOCTEXT_NAMESPACE
