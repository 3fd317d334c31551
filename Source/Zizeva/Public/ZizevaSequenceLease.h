// This editor session's view of the edit lease of the shared level sequence the user works on: it claims
// and renews the lease, asks the holder for it, answers such requests, releases it, applies the realtime
// lease events, gates the sync service's sends and words the banner, block reason and action for the editor.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Misc/Timespan.h"
#include "ZizevaProtoResult.h"
#include "ZizevaRealtime.h"

class FZizevaApi;
class FZizevaSession;
class FZizevaSyncService;
struct FZizevaUnrealV1AnswerSequenceRequest;
struct FZizevaUnrealV1ClaimSequenceRequest;
struct FZizevaUnrealV1ClaimSequenceResponse;
struct FZizevaUnrealV1ReleaseSequenceRequest;
struct FZizevaUnrealV1RequestSequenceRequest;
struct FZizevaUnrealV1SequenceLease;

ZIZEVA_API DECLARE_LOG_CATEGORY_EXTERN(LogZizevaLease, Log, All);

enum class EZizevaLeaseState : uint8
{
	/** No target sequence, or signed out. Sends open. */
	None = 0,
	/** A target is set, but the server-side path of its link is not confirmed; nothing is claimed. */
	Checking = 1,
	/** The first claim for this target is on its way. */
	Claiming = 2,
	/** This editor session holds the lease. Sends open. */
	Holder = 3,
	/** Another session holds the lease. */
	Held = 4,
	/** This session asked the holder for the lease and waits for the grant. */
	Requested = 5,
	/** This session held the lease and another session took it. */
	Lost = 6,
	/** The user may only view this sequence. */
	FollowOnly = 7,
	/** The open asset is a copy of the linked sequence. */
	Copy = 8,
	/** A claim failed and left the lease unsettled. Sends open. */
	Unknown = 9,
	/** This session held the lease and it ran out before a claim renewed it (the service unreached): another session may
	 *  hold it now. Claims go on. */
	Expired = 10,
};

/** The one action the lease offers the user. */
enum class EZizevaLeaseAction : uint8
{
	None = 0,
	/** Ask the holder to hand the sequence over. */
	Request = 1,
	/** Take the lease over from this user's other editor session. */
	TakeOver = 2,
	/** Link this copied sequence as a new sequence of the project. */
	LinkAsNew = 3,
};

/** What the editor says the user works on. */
struct ZIZEVA_API FZizevaLeaseTarget
{
	FString ProjectId;
	/** The link's sequence GUID: the key of the lease. */
	FString SequenceGuid;
	/** Object path of the open level-sequence asset. */
	FString SequencePath;
	/** Object name of the open asset, for user texts. */
	FString SequenceName;
	/** The link's server-side sequence path has been confirmed. */
	bool bServerPathKnown = false;
	/** The open asset is a copy of the linked sequence. */
	bool bIsCopy = false;
	/** Asset name of the linked sequence when bIsCopy. */
	FString LinkedName;

	bool IsSet() const { return !ProjectId.IsEmpty() && !SequenceGuid.IsEmpty(); }
	/** Same project, GUID and asset path, ignoring case. */
	bool IsSameSequence(const FZizevaLeaseTarget& Other) const;
	bool IsClaimable() const { return IsSet() && bServerPathKnown && !bIsCopy; }
};

class ZIZEVA_API FZizevaSequenceLease : public TSharedFromThis<FZizevaSequenceLease>
{
public:
	/** (bOk, the answer, the error, the service's clock as its answer gave it: its Date, zero when it gave none, and whether
	 *  a send of the failed call may have been carried out: FConnectCallCore::MayHaveBeenCarriedOut, false when it is ok). */
	using FClaimDone = TFunction<void(bool, const FZizevaUnrealV1ClaimSequenceResponse&, const FZizevaProtoError&, const FDateTime&, bool)>;
	/** The answer's lease, or null when it carries none or the call failed; then whether the call may have been carried out,
	 *  as for FClaimDone. */
	using FLeaseDone = TFunction<void(bool, const FZizevaUnrealV1SequenceLease*, const FZizevaProtoError&, bool)>;

	/** The RPCs of the lease. An unbound function disables its operation. A claim gives up after the deadline it is
	 *  given. A release is owed (FZizevaOwed): it goes as the user named (empty: the session's current sign-in's), and again
	 *  once a claim it went after without that claim's answer can no longer land. */
	struct FTransport
	{
		TFunction<void(const FZizevaUnrealV1ClaimSequenceRequest&, const FTimespan&, FClaimDone)> ClaimSequence;
		TFunction<void(const FZizevaUnrealV1RequestSequenceRequest&, FLeaseDone)> RequestSequence;
		TFunction<void(const FZizevaUnrealV1AnswerSequenceRequest&, FLeaseDone)> AnswerSequence;
		TFunction<void(const FZizevaUnrealV1ReleaseSequenceRequest&, const FString& AsUser)> ReleaseSequence;
		/** Whether a claim sent through this transport may have reached the service, from its record of the claims'
		 *  calls; unset, any claim sent may have. */
		TFunction<bool()> MayHaveClaimed;
		/** When the claim whose answer is being handed on last went (FPlatformTime::Seconds; 0: not known): one held behind a
		 *  release goes later than it was asked. Unset, a claim goes as it is asked. */
		TFunction<double()> ClaimSentSeconds;
	};

	DECLARE_MULTICAST_DELEGATE(FOnChanged);
	DECLARE_MULTICAST_DELEGATE(FOnHostSessionNeeded);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnError, const FText&);

	/** After every state assignment, and where a lease update leaves the state alone. */
	FOnChanged OnChanged;
	/** A claim was refused because the service does not know this editor's host session. */
	FOnHostSessionNeeded OnHostSessionNeeded;
	/** The user-facing failure of a take-over, a request or an answer. */
	FOnError OnError;

	/** A lease sending over the API holder's sequencer-sync client and gating Sync. */
	static TSharedRef<FZizevaSequenceLease> Create(const TSharedRef<FZizevaApi>& Api, const TSharedRef<FZizevaSyncService>& InSync);

	/** The same over the given RPC functions; Sync may be null (then nothing is gated). */
	static TSharedRef<FZizevaSequenceLease> CreateWithTransport(FTransport InTransport, const TSharedPtr<FZizevaSyncService>& InSync);

	~FZizevaSequenceLease();

	/** From now on claims need the session's tokens; the lease is released when the session signs out. */
	void BindSession(const TSharedRef<FZizevaSession>& InSession);
	void SetSessionId(const FString& InSessionId) { SessionId = InSessionId; }
	void SetUserId(const FString& InUserId) { UserId = InUserId; }
	/** Seconds since the user's last input, sent with each claim. */
	void SetIdleSource(TFunction<int32()> InIdleSource) { IdleSource = MoveTemp(InIdleSource); }
	/** The clock in seconds; the platform's monotonic clock when unbound. */
	void SetClock(TFunction<double()> InClock) { Clock = MoveTemp(InClock); }
	/** How long a claim waits for the service's answer before it gives up: 30 s unless set. From the next claim on. */
	void SetClaimDeadline(const FTimespan& InClaimDeadline) { ClaimDeadline = InClaimDeadline; }
	const FTimespan& GetClaimDeadline() const { return ClaimDeadline; }

	void SetTarget(const FZizevaLeaseTarget& NewTarget);
	/** Releases what is held and stops for good; the destructor calls it. */
	void Shutdown();

	const FZizevaLeaseInfo& GetLease() const { return Lease; }
	EZizevaLeaseState GetState() const { return State; }
	const FZizevaLeaseTarget& GetTarget() const { return Target; }
	bool HasLease() const { return bHasLease; }
	/** Whether a claim of this lease may have reached the service (the service may have granted it); false when none
	 *  was sent, or nothing of any claim went out. */
	bool MayHaveBeenClaimed() const;
	bool WasKept() const { return bWasKept; }
	/** The same user holds the sequence in another editor session. */
	bool IsOwnOtherSession() const;

	/** Claims now, lifting a stop of the claims (after each sign-in). */
	void ClaimNow();
	/** Takes the lease over from this user's other session. */
	void TakeOver();
	static FZizevaLeaseInfo FromProto(const FZizevaUnrealV1SequenceLease& Message);

	/** Asks the holder for the sequence. */
	void RequestEdit();
	/** Answers the pending request of another session. */
	void Answer(bool bHandOver);
	/** The request of another session that waits for this holder's answer, or null. */
	const FZizevaLeaseRequest* IncomingRequest() const;
	/** Gives the lease back and forgets the target. */
	void Release();
	/** Applies a realtime lease event. */
	void HandleEvent(const FZizevaSequenceLeaseEvent& Event);

	EZizevaLeaseAction Action() const;
	static FText ActionLabel(EZizevaLeaseAction InAction);
	/** Whether this editor may send changes of the target sequence. */
	bool CanSend() const;
	/** Why sends are blocked; empty when they are not. */
	FText BlockReason() const;
	/** The banner for the current state; Now is UTC on the editor's clock. */
	FText StatusLine(const FDateTime& Now) const;
	/**
	 * A time of the service's (a lease's expiry, a request's grant) on the editor's clock: shifted by how far the
	 * service's clock stood from the editor's when its latest answer that said its time came, so that what is left of it
	 * runs from that answer. Unshifted until such an answer came.
	 */
	FDateTime ToEditorClock(const FDateTime& ServiceTime) const;
	/** Minutes and seconds of a span, "m:ss". */
	static FText Countdown(const FTimespan& Remaining);

private:
	FZizevaSequenceLease() = default;

	bool Tick(float DeltaSeconds);
	void TickAt(double Time);
	double Now() const;
	double Cadence() const;
	void SetState(EZizevaLeaseState NewState);
	void ResetLease();
	/** The state's name in log lines. */
	static const TCHAR* LogName(EZizevaLeaseState InState);

	bool CanClaim() const;
	void Claim(bool bTakeOver);
	/** SentAt: the editor's UTC clock as the claim went. */
	void HandleClaim(uint32 CallGeneration, bool bTakeOver, const FDateTime& SentAt, bool bOk, const FZizevaUnrealV1ClaimSequenceResponse& Response,
		const FZizevaProtoError& Error, const FDateTime& ServiceTime, bool bMayHaveBeenCarriedOut);
	void HandleSequenceHeld(const FString& SequenceGuid, const FString& Message);
	void ApplyLease(const FZizevaLeaseInfo* NewLease, bool bGranted, const FString& Transition);
	void SendRelease();
	/** The lease this session holds has passed its expiry. */
	bool IsPastExpiry() const;
	/** Wakes the lease at the expiry of the lease it holds (none while it holds none). */
	void ArmRunOut();

	FText HolderName() const;
	FText SequenceName() const;

	/** The sync service's side of the gate; kept apart so that the lease's rules build without it. */
	void PushSendGate(EZizevaLeaseState OldState, EZizevaLeaseState NewState);
	int32 GetUnsyncedCount() const;
	void BindSync();
	void UnbindSync();
	void UnbindSession();

	TSharedPtr<FZizevaSyncService> Sync;
	TWeakPtr<FZizevaSession> Session;
	bool bSessionBound = false;
	FTransport Transport;
	TFunction<int32()> IdleSource;
	TFunction<double()> Clock;
	FTimespan ClaimDeadline = FTimespan::FromSeconds(30.0);
	FTSTicker::FDelegateHandle TickerHandle;
	/** Due at the expiry of the lease this session holds. */
	FTSTicker::FDelegateHandle RunOutHandle;
	FDelegateHandle SequenceHeldHandle;
	FDelegateHandle SignOutHandle;
	FString SessionId;
	FString UserId;
	FZizevaLeaseTarget Target;
	EZizevaLeaseState State = EZizevaLeaseState::None;
	FZizevaLeaseInfo Lease;
	bool bHasLease = false;
	bool bWasKept = false;
	bool bClaimInFlight = false;
	/** A claim was handed to the transport. */
	bool bAnyClaimSent = false;
	/** A claim failed with no refusal of the service's (a front's page, no answer, an error that leaves it open): the
	 *  service may have granted it, so letting go of the lease releases it. Until a claim is answered. */
	bool bClaimMayHold = false;
	bool bClaimsStopped = false;
	/** A hand-over was sent for the request the lease shows and no answer of the service's has settled it yet: a lease
	 *  that then shows the asker holding was handed over, not taken. */
	bool bHandOverSent = false;
	int32 HostSessionRetries = 0;
	double NextClaimAt = 0.0;
	/** When the latest claim was sent (Now): the next one counts its cadence from there. */
	double LastClaimSentAt = 0.0;
	uint32 Generation = 0;
	/** The service's clock less the editor's, as of the latest claim answer that said the service's time (ToEditorClock). */
	FTimespan ServiceClockAhead;
	/** Whether a claim's answer has said the service's time yet. */
	bool bServiceClockRead = false;
	/** How long a lease runs without a renewal, as the latest lease granted anew to this session ran; 0 until one was. */
	double LeaseSeconds = 0.0;
};
