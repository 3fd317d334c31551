#include "ZizevaResourceReleases.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "HAL/PlatformTime.h"
#include "Zizeva.h"
#include "ZizevaOutsideText.h"
#include "ZizevaOwed.h"
#include "ZizevaSession.h"
#include "ZizevaUploader.h"
#include "zizeva/resources/v1/ZizevaResourcesV1Resources.h"

namespace ZizevaResourceReleasesPrivate
{
	/** A bound on a release's sends that its time meets first (on the ride-out's schedule, one every 4 s at most, so that
	 *  it goes within seconds of the line's return, while what waits for it still waits). */
	constexpr int32 ReleaseAttempts = 20;

	/**
	 * A lookup or deletion is safe to send again (a deletion that finds the resource gone is answered not found), so one
	 * that finds the service away or too busy for it, a break in the line among them, goes again for
	 * FZizevaUploader::ReleaseSeconds rather than leave the resource behind: one that found the line down early when it is
	 * back, both when the caller will not wait out its backoff and at the exit, among the exit's own calls. The policy the
	 * API holder gave the call (a new sign-in for a token the service no longer knows) stays.
	 */
	void SetUpReleaseCall(FConnectCallCore& Call)
	{
		Call.RideOutBusy(ReleaseAttempts);
		Call.Timeout = FTimespan::FromSeconds(FZizevaUploader::ReleaseSeconds);
		Call.bGoesWhenLineBack = true;
		Call.bAnswerAtExit = true;
	}

	const TCHAR* EndText(EZizevaReleaseEnd End)
	{
		return End == EZizevaReleaseEnd::Busy ? TEXT("the service was too busy for") : TEXT("had no answer of the service's to");
	}
}

using namespace ZizevaResourceReleasesPrivate;

TSharedRef<FZizevaResourceReleases> FZizevaResourceReleases::Create()
{
	return MakeShareable(new FZizevaResourceReleases());
}

FZizevaResourceReleases::~FZizevaResourceReleases()
{
	for (TPair<FString, FEntry>& Entry : Entries)
	{
		StopWait(Entry.Value);
	}
}

bool FZizevaResourceReleases::IsUnfinished(const FZizevaProjectsV1ResourceRef& Resource)
{
	return Resource.ProcessingStatus.Equals(TEXT("uploading"), ESearchCase::IgnoreCase) || Resource.ProcessingStatus.Equals(TEXT("uploaded"), ESearchCase::IgnoreCase);
}

bool FZizevaResourceReleases::MayBegin(const FString& ResourceId) const
{
	const FEntry* Entry = Entries.Find(ResourceId);
	return !ResourceId.IsEmpty() && (Entry == nullptr || Entry->Stage == EStage::Unreleased || Entry->Stage == EStage::Resuming);
}

FZizevaResourceReleases::FEntry& FZizevaResourceReleases::EntryOf(const FString& ResourceId, EStage Stage)
{
	if (FEntry* const Known = Entries.Find(ResourceId))
	{
		return *Known;
	}
	// The resource is the user's whose sign-in its upload began in (else the one it was noted in): a lookup or deletion of it
	// later, however long it waits (after that user's sign-out or another user's sign-in), goes with that sign-in still,
	// and never as another user.
	FEntry& Entry = Entries.Add(ResourceId, FEntry{Stage});
	FMadeAs Made;
	if (MadeAs.RemoveAndCopyValue(ResourceId, Made) && Made.SignIn.IsValid())
	{
		Entry.AsSignIn = Made.SignIn;
	}
	else if (SignInSource)
	{
		Entry.AsSignIn = SignInSource();
	}
	return Entry;
}

void FZizevaResourceReleases::NoteMadeAs(const FString& ResourceId, const TSharedPtr<FZizevaSignIn>& InSignIn)
{
	if (ResourceId.IsEmpty() || !InSignIn.IsValid() || Entries.Contains(ResourceId))
	{
		return;
	}
	// What an upload that went away without a word left (its uploader let go) is not kept past the longest an upload takes.
	const double Now = FPlatformTime::Seconds();
	for (auto It = MadeAs.CreateIterator(); It; ++It)
	{
		if (Now - It.Value().NotedSeconds > MadeAsKeptSeconds)
		{
			It.RemoveCurrent();
		}
	}
	MadeAs.Add(ResourceId, FMadeAs{InSignIn, Now});
}

FZizevaResourceReleases::FEntry* FZizevaResourceReleases::EntryOfCall(const FString& ResourceId, const FConnectCallCore* Call)
{
	FEntry* Entry = Entries.Find(ResourceId);
	return Entry != nullptr && Call != nullptr && Entry->Call.Pin().Get() == Call ? Entry : nullptr;
}

void FZizevaResourceReleases::StopWait(FEntry& Entry)
{
	if (Entry.WaitTicker.IsValid())
	{
		FTSTicker::RemoveTicker(Entry.WaitTicker);
		Entry.WaitTicker.Reset();
	}
	Entry.Client.Reset();
}

void FZizevaResourceReleases::EndUnreleased(FEntry& Entry, EZizevaReleaseEnd End)
{
	StopWait(Entry);
	Entry.Stage = EStage::Unreleased;
	Entry.End = End;
	Entry.Call.Reset();
	Entry.MayFinishUntilSeconds = MayFinishUntil(Entry);
	Entry.EndedOrder = ++EndedCount;
}

void FZizevaResourceReleases::EndFailed(const FString& ResourceId, FEntry& Entry, const FZizevaProtoError& Error, bool bAnswered, const TCHAR* Which)
{
	// Its call failed: one that found the resource gone released it; a refusal of the service's own is its answer, and the
	// resource stays as it was; without the service's word, or with the service still too busy for it, it may still be
	// there. A deletion may have been carried out, and may yet land, when one of its sends went without the service's
	// word on it: one that the service refused, or was too busy for, was not, whatever ended the call after it (its time
	// running out as it waited to go again).
	const EConnectAnswer Answer = FConnectAnswers::Read(false, Error, bAnswered);
	const TSharedPtr<FConnectCallCore> Call = Entry.Call.Pin();
	Entry.bDeletionMayHaveGone |= Entry.Stage == EStage::Deleting && (!Call.IsValid() || Call->MayHaveBeenCarriedOut());
	if (FZizevaUploader::FoundGone(Error))
	{
		Entry.Stage = EStage::Released;
		Entry.Call.Reset();
		return;
	}
	// A refusal of the call's sign-in (none, or one the service no longer knows, as after a sign-out) says nothing of the
	// resource: it is as unsettled as one without an answer.
	const bool bSignInRefused = Answer == EConnectAnswer::Refusal && Error.GetConnectCode() == EZizevaConnectCode::Unauthenticated;
	if (Answer == EConnectAnswer::Refusal && !Entry.bDeletionMayHaveGone && !bSignInRefused)
	{
		UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload stays on the service: %s was refused (%s)"), *ResourceId, Which, *Error.ToString());
		Entries.Remove(ResourceId);
		return;
	}
	// Read over every send of it: the plugin's own end of it (a cancel, the exit's among them, or its time running out as it
	// waited to go again) is no word of the service's, and the service's last answer stands; the service too busy for a
	// later send does not say that an earlier one, without its word, was not carried out.
	const FConnectCallEnd CallEnd = Call.IsValid() ? Call->ReadEnd(false, Error, bAnswered) : FConnectCallEnd{Answer, Error, bAnswered};
	const EZizevaReleaseEnd End = CallEnd.Answer == EConnectAnswer::Busy ? EZizevaReleaseEnd::Busy : EZizevaReleaseEnd::NoAnswer;
	if (FZizevaSession::IsNotSignedIn(Error))
	{
		// Stopped before it went, for want of a sign-in: the resource is as it was, noted as unreleased.
		UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload may be left on the service: %s was not sent (%s)"), *ResourceId, Which, *Error.ToString());
	}
	else if (bSignInRefused)
	{
		UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload may be left on the service: the service did not take the sign-in of %s (%s)"), *ResourceId, Which,
			*Error.ToString());
	}
	else
	{
		UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload may be left on the service: %s %s (%s)"), *ResourceId, Which, EndText(End), *CallEnd.Error.ToString());
	}
	EndUnreleased(Entry, End);
}

void FZizevaResourceReleases::Release(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
{
	if (MayBegin(ResourceId))
	{
		StartDeletion(Client, ResourceId);
	}
}

void FZizevaResourceReleases::BeginCall(const TSharedRef<FConnectCallCore>& Call, const FString& ResourceId, EStage Stage)
{
	SetUpReleaseCall(*Call);
	FEntry& Entry = EntryOf(ResourceId);
	StopWait(Entry);
	Entry.Stage = Stage;
	Entry.Call = Call;
	if (Entry.AsSignIn.IsValid())
	{
		FZizevaOwed::GoesAs(*Call, Entry.AsSignIn.ToSharedRef());
	}
}

void FZizevaResourceReleases::StartDeletion(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId,
	const TSharedPtr<IConnectInterceptor>& SignIn)
{
	FZizevaResourcesV1DeleteResourceRequest Request;
	Request.ResourceId = ResourceId;
	const auto Call = Client->DeleteResource(Request);
	BeginCall(Call, ResourceId, EStage::Deleting);
	if (SignIn.IsValid())
	{
		Call->Interceptors.Add(SignIn.ToSharedRef());
	}
	// Nothing waits for the answer. A release the service answered is done (one that found the resource gone included),
	// or refused for good; one without its word is left to the API holder's caller, which may outlive the exit.
	const FConnectCallCore* const Sent = &Call.Get();
	Call->OnComplete.AddLambda([WeakThis = TWeakPtr<FZizevaResourceReleases>(AsShared()), ResourceId, Sent](const TProtoResult<FZizevaResourcesV1DeleteResourceResponse>& R)
		{
			const TSharedPtr<FZizevaResourceReleases> This = WeakThis.Pin();
			FEntry* const Ended = This.IsValid() ? This->EntryOfCall(ResourceId, Sent) : nullptr;
			if (Ended == nullptr)
			{
				// Stopped: the resource was found finished meanwhile.
				return;
			}
			if (R.bOk)
			{
				Ended->Stage = EStage::Released;
				Ended->bDeletionMayHaveGone = true;
				Ended->Call.Reset();
				return;
			}
			This->EndFailed(ResourceId, *Ended, R.Error(), R.Headers.Num() > 0, TEXT("its release"));
		});
	Call->Start();
}

void FZizevaResourceReleases::ReleaseUnlessFinished(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId,
	const TSharedPtr<FConnectCallCore>& Finalisation)
{
	if (!MayBegin(ResourceId))
	{
		return;
	}
	const FEntry* const Taken = Entries.Find(ResourceId);
	if (Taken != nullptr && Taken->Stage == EStage::Resuming && !Finalisation.IsValid())
	{
		// An upload that went on from it gives it up before it sent a finalisation: what is known of it stands.
		GiveBack(Client, ResourceId);
		return;
	}
	FEntry& Entry = EntryOf(ResourceId);
	NoteFinalisation(Entry, Finalisation);
	StartLookup(Client, ResourceId);
}

void FZizevaResourceReleases::NoteFinalisation(FEntry& Entry, const TSharedPtr<FConnectCallCore>& Finalisation)
{
	Entry.bMayBeFinished = true;
	if (!Finalisation.IsValid())
	{
		// Not known when it went: counted from now, the latest it can have been sent.
		Entry.MayFinishUntilSeconds = FMath::Max(Entry.MayFinishUntilSeconds, FPlatformTime::Seconds() + FinalisationLandsWithinSeconds);
		return;
	}
	const TSharedPtr<FConnectCallCore> Earlier = Entry.Finalisation.Pin();
	if (Earlier.IsValid() && Earlier != Finalisation)
	{
		// A later upload of the same content finalised it again: the earlier finalisation may still land as it could.
		Entry.EarlierMayFinishUntilSeconds = FMath::Max(Entry.EarlierMayFinishUntilSeconds, MayFinishUntil(Entry));
	}
	Entry.Finalisation = Finalisation;
	Entry.MayFinishUntilSeconds = MayFinishUntil(Entry);
}

double FZizevaResourceReleases::MayFinishUntil(const FEntry& Entry)
{
	const TSharedPtr<FConnectCallCore> Finalisation = Entry.Finalisation.Pin();
	if (!Finalisation.IsValid())
	{
		return FMath::Max(Entry.MayFinishUntilSeconds, Entry.EarlierMayFinishUntilSeconds);
	}
	if (!Finalisation->IsFinished())
	{
		// Still on its way, or to be sent again (after a new sign-in): it may land as late as the bound after now.
		return FMath::Max(FMath::Max(Finalisation->GetLatestSendSeconds(), FPlatformTime::Seconds()) + FinalisationLandsWithinSeconds, Entry.EarlierMayFinishUntilSeconds);
	}
	// One the service answered itself is done with: what it did shows in a lookup now. One that ended without its word
	// after something of it went may still be carried out, until the bound after its last send.
	return FMath::Max(Finalisation->MayLandLate() ? Finalisation->GetLatestSendSeconds() + FinalisationLandsWithinSeconds : 0.0, Entry.EarlierMayFinishUntilSeconds);
}

void FZizevaResourceReleases::KeepForResume(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId,
	const FZizevaUploadContent& Content, const TSharedPtr<FConnectCallCore>& Finalisation, bool bMayHaveReached)
{
	if (!MayBegin(ResourceId))
	{
		return;
	}
	FEntry& Entry = EntryOf(ResourceId);
	Entry.Content = Content;
	Entry.KeptUntilSeconds = FPlatformTime::Seconds() + KeptForResumeSeconds;
	if (bMayHaveReached)
	{
		// Not looked up now: a later upload of the same content finalises it again, which the service answers with the
		// resource if that finalisation finished it; what became of it is looked up only once none goes on from it.
		NoteFinalisation(Entry, Finalisation);
		StopWait(Entry);
		Entry.Call.Reset();
		if (bShutDown)
		{
			StartLookup(Client, ResourceId);
			return;
		}
		const double Until = FMath::Max(MayFinishUntil(Entry), Entry.KeptUntilSeconds);
		UE_LOG(LogZizeva, Log, TEXT("Resource %s of an upload is kept %.0f s for another upload of the same picture to finalise again, then looked up"), *ResourceId,
			Until - FPlatformTime::Seconds());
		WaitUntil(Client, ResourceId, Entry, Until);
		return;
	}
	// The service did not carry that finalisation out: the resource stands as the store left it.
	DeleteOnceUnfinishing(Client, ResourceId);
}

FString FZizevaResourceReleases::TakeForResume(const FZizevaUploadContent& Content)
{
	if (!Content.IsSet() || bShutDown)
	{
		return FString();
	}
	for (TPair<FString, FEntry>& Pair : Entries)
	{
		FEntry& Entry = Pair.Value;
		const bool bKept = Entry.Stage == EStage::LookingUp || Entry.Stage == EStage::Waiting
			|| (Entry.Stage == EStage::Unreleased && Entry.End != EZizevaReleaseEnd::MayStillFinish);
		if (!bKept || Entry.bDeletionMayHaveGone || !Entry.Content.IsSameAs(Content))
		{
			continue;
		}
		// A lookup on its way tells the upload nothing it will not ask itself: its answer finds the entry no longer its own.
		const TSharedPtr<FConnectCallCore> Lookup = Entry.Call.Pin();
		StopWait(Entry);
		Entry.Call.Reset();
		Entry.Stage = EStage::Resuming;
		const FString ResourceId = Pair.Key;
		if (Lookup.IsValid())
		{
			Lookup->Cancel();
		}
		UE_LOG(LogZizeva, Log, TEXT("Resource %s, left unfinished by an earlier upload of the same picture, is taken up by another"), *ResourceId);
		return ResourceId;
	}
	return FString();
}

void FZizevaResourceReleases::NoteResumed(const FString& ResourceId)
{
	// Finished by its upload: nothing of it is released as its upload's any more.
	MadeAs.Remove(ResourceId);
	const FEntry* const Entry = Entries.Find(ResourceId);
	if (Entry != nullptr && Entry->Stage == EStage::Resuming)
	{
		Entries.Remove(ResourceId);
	}
}

void FZizevaResourceReleases::GiveBack(const TSharedPtr<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
{
	FEntry* const Entry = Entries.Find(ResourceId);
	if (Entry == nullptr || Entry->Stage != EStage::Resuming)
	{
		return;
	}
	if (!Client.IsValid())
	{
		// Nothing can go any more.
		NoteUnreleased(ResourceId);
		return;
	}
	EndWait(Client.ToSharedRef(), ResourceId);
}

void FZizevaResourceReleases::StartLookup(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
{
	FZizevaResourcesV1GetResourceRequest Request;
	Request.ResourceId = ResourceId;
	const auto Call = Client->GetResource(Request);
	BeginCall(Call, ResourceId, EStage::LookingUp);
	const FConnectCallCore* const Sent = &Call.Get();
	Call->OnComplete.AddLambda([WeakThis = TWeakPtr<FZizevaResourceReleases>(AsShared()), Client, ResourceId, Sent](const TProtoResult<FZizevaResourcesV1GetResourceResponse>& R)
		{
			const TSharedPtr<FZizevaResourceReleases> This = WeakThis.Pin();
			FEntry* const Ended = This.IsValid() ? This->EntryOfCall(ResourceId, Sent) : nullptr;
			if (Ended == nullptr)
			{
				return;
			}
			if (R.bOk && IsUnfinished(R.Value().Resource))
			{
				// The deletion goes on the client the lookup went on: at the exit the API holder has let go of its clients.
				This->DeleteOnceUnfinishing(Client, ResourceId);
				return;
			}
			if (R.bOk)
			{
				UE_LOG(LogZizeva, Log, TEXT("Resource %s of an upload is kept: the service finished it (%s), and may hand it to another upload of the same picture"), *ResourceId,
					*R.Value().Resource.ProcessingStatus);
				Ended->Stage = EStage::Kept;
				Ended->Call.Reset();
				// What nothing here uses is noted for a later clean-up, until an upload is answered with it.
				if (!Ended->bInUse && !Ended->bFinishedLeft)
				{
					Ended->bFinishedLeft = true;
					Ended->EndedOrder = ++This->EndedCount;
				}
				return;
			}
			if (FConnectAnswers::IsRefusal(R.Error()) && R.Error().GetConnectCode() != EZizevaConnectCode::Unauthenticated
				&& FPlatformTime::Seconds() < MayFinishUntil(*Ended))
			{
				// The service says that it holds no such resource (or none for this sign-in) while a finalisation of it may
				// still be carried out, which would finish what it said it does not hold: that is settled only once none can
				// land, and looked up again then.
				UE_LOG(LogZizeva, Log, TEXT("Resource %s of an upload: the lookup before its release was refused (%s) while a finalisation of it may still land; looked up again once none can"),
					*ResourceId, *ZizevaOutsideText::OneLine(R.Error().ToString()));
				Ended->Call.Reset();
				if (This->bShutDown)
				{
					This->EndLeft(ResourceId, *Ended);
					return;
				}
				This->WaitUntil(Client, ResourceId, *Ended, MayFinishUntil(*Ended));
				return;
			}
			This->EndFailed(ResourceId, *Ended, R.Error(), R.Headers.Num() > 0, TEXT("the lookup before its release"));
		});
	Call->Start();
}

void FZizevaResourceReleases::DeleteOnceUnfinishing(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
{
	FEntry& Entry = Entries.FindChecked(ResourceId);
	StopWait(Entry);
	Entry.Call.Reset();
	Entry.MayFinishUntilSeconds = MayFinishUntil(Entry);
	const double Now = FPlatformTime::Seconds();
	const bool bMayFinish = Now < Entry.MayFinishUntilSeconds;
	if (!bMayFinish && (Now >= Entry.KeptUntilSeconds || bShutDown))
	{
		// No upload goes on from it once the holder has shut down.
		StartDeletion(Client, ResourceId);
		return;
	}
	if (bShutDown)
	{
		// Nothing runs the wait any more.
		EndLeft(ResourceId, Entry);
		return;
	}
	const double Until = FMath::Max(Entry.MayFinishUntilSeconds, Entry.KeptUntilSeconds);
	if (bMayFinish)
	{
		// Unfinished now, but a finalisation of it may still be carried out and finish it, and the service could hand it to
		// another upload of the same bytes while a deletion is on its way: it is looked up again once none can land.
		UE_LOG(LogZizeva, Log, TEXT("Resource %s of an upload is unfinished, but a finalisation of it may still land: looked up again in %.0f s"), *ResourceId, Until - Now);
	}
	else
	{
		UE_LOG(LogZizeva, Log, TEXT("Resource %s of an upload is unfinished: kept %.0f s for another upload of the same picture to finish"), *ResourceId, Until - Now);
	}
	WaitUntil(Client, ResourceId, Entry, Until);
}

void FZizevaResourceReleases::WaitUntil(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId, FEntry& Entry, double Until)
{
	StopWait(Entry);
	Entry.Stage = EStage::Waiting;
	Entry.Client = Client;
	Entry.MayFinishUntilSeconds = MayFinishUntil(Entry);
	Entry.WaitTicker = FTSTicker::GetCoreTicker().AddTicker(TEXT("ZizevaReleaseWait"), float(FMath::Max(Until - FPlatformTime::Seconds(), 0.0)),
		[WeakThis = TWeakPtr<FZizevaResourceReleases>(AsShared()), ResourceId](float)
		{
			const TSharedPtr<FZizevaResourceReleases> This = WeakThis.Pin();
			FEntry* const Waited = This.IsValid() ? This->Entries.Find(ResourceId) : nullptr;
			if (Waited != nullptr && Waited->Stage == EStage::Waiting && Waited->Client.IsValid())
			{
				Waited->WaitTicker.Reset();
				This->EndWait(Waited->Client.ToSharedRef(), ResourceId);
			}
			return false;
		});
}

void FZizevaResourceReleases::EndWait(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
{
	FEntry& Entry = Entries.FindChecked(ResourceId);
	const double Now = FPlatformTime::Seconds();
	if (Now < MayFinishUntil(Entry) || (Now < Entry.KeptUntilSeconds && !bShutDown))
	{
		// A finalisation of it went again meanwhile, or it is still kept for an upload of the same content: it waits on, and
		// is looked up (deleted, when no finalisation of it can have reached the service) at the end.
		if (bShutDown)
		{
			EndLeft(ResourceId, Entry);
			return;
		}
		WaitUntil(Client, ResourceId, Entry, FMath::Max(MayFinishUntil(Entry), Entry.KeptUntilSeconds));
	}
	else if (Entry.bMayBeFinished)
	{
		StartLookup(Client, ResourceId);
	}
	else
	{
		StartDeletion(Client, ResourceId);
	}
}

void FZizevaResourceReleases::DeleteOwn(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId,
	const TSharedPtr<IConnectInterceptor>& SignIn)
{
	const FEntry* const Entry = Entries.Find(ResourceId);
	if (Entry != nullptr && Entry->Stage == EStage::Kept && Entry->bInUse)
	{
		UE_LOG(LogZizeva, Log, TEXT("Resource %s is kept: another upload of the same picture uses it"), *ResourceId);
		return;
	}
	if (Entry == nullptr || Entry->Stage == EStage::Kept || Entry->Stage == EStage::Unreleased)
	{
		if (!ResourceId.IsEmpty())
		{
			StartDeletion(Client, ResourceId, SignIn);
		}
	}
}

bool FZizevaResourceReleases::NoteFinished(const FString& ResourceId, bool bInUse)
{
	FEntry* const Entry = Entries.Find(ResourceId);
	if (Entry == nullptr)
	{
		if (!ResourceId.IsEmpty())
		{
			FEntry& Kept = EntryOf(ResourceId, EStage::Kept);
			Kept.bInUse = bInUse;
		}
		return true;
	}
	MadeAs.Remove(ResourceId);
	const TSharedPtr<FConnectCallCore> Call = Entry->Call.Pin();
	const bool bDeletionOut = Entry->bDeletionMayHaveGone
		|| (Entry->Stage == EStage::Deleting && Call.IsValid() && (Call->IsOnItsWay() || Call->MayHaveReachedService()));
	if (bDeletionOut)
	{
		UE_LOG(LogZizeva, Warning, TEXT("Resource %s is finished, but a release of it may have reached the service: it is not used"), *ResourceId);
		return false;
	}
	if (Entry->Stage == EStage::Released)
	{
		// Found gone by a lookup, and now said to be finished: nothing the service holds for long.
		UE_LOG(LogZizeva, Warning, TEXT("Resource %s is finished, but the service said it no longer held it: it is not used"), *ResourceId);
		return false;
	}
	StopWait(*Entry);
	Entry->Stage = EStage::Kept;
	Entry->Call.Reset();
	Entry->bInUse |= bInUse;
	if (Call.IsValid())
	{
		// Its completion finds the entry no longer its own.
		Call->Cancel();
	}
	return true;
}

void FZizevaResourceReleases::NoteFinishedAfterCancel(const FString& ResourceId)
{
	if (!NoteFinished(ResourceId, false))
	{
		return;
	}
	FEntry* const Entry = Entries.Find(ResourceId);
	if (Entry == nullptr || Entry->bInUse || Entry->bFinishedLeft)
	{
		return;
	}
	UE_LOG(LogZizeva, Warning, TEXT("Resource %s of a cancelled upload is left on the service: the service finished it after the upload was cancelled, and nothing here uses it (it is not deleted: another upload of the same picture may have been handed it)"),
		*ResourceId);
	Entry->bFinishedLeft = true;
	Entry->EndedOrder = ++EndedCount;
}

void FZizevaResourceReleases::NoteFinalisationEnded(const FString& ResourceId)
{
	FEntry* const Entry = Entries.Find(ResourceId);
	if (Entry == nullptr || Entry->Stage != EStage::Waiting || !Entry->Client.IsValid())
	{
		return;
	}
	// How long it may still land is read off its end: at once when the service answered it itself.
	const TSharedRef<FZizevaResourcesV1ResourcesServiceClient> Client = Entry->Client.ToSharedRef();
	StopWait(*Entry);
	Entry->MayFinishUntilSeconds = MayFinishUntil(*Entry);
	if (FPlatformTime::Seconds() >= Entry->MayFinishUntilSeconds)
	{
		StartLookup(Client, ResourceId);
	}
	else
	{
		DeleteOnceUnfinishing(Client, ResourceId);
	}
}

void FZizevaResourceReleases::NoteUnreleased(const FString& ResourceId, const TSharedPtr<FConnectCallCore>& Finalisation)
{
	if (ResourceId.IsEmpty())
	{
		return;
	}
	FEntry& Entry = EntryOf(ResourceId);
	if (Finalisation.IsValid())
	{
		NoteFinalisation(Entry, Finalisation);
	}
	if (FPlatformTime::Seconds() < MayFinishUntil(Entry))
	{
		// Whoever releases it later waits that finalisation out too.
		EndLeft(ResourceId, Entry);
		return;
	}
	EndUnreleased(Entry, EZizevaReleaseEnd::NoAnswer);
}

void FZizevaResourceReleases::EndLeft(const FString& ResourceId, FEntry& Entry)
{
	UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload is left on the service: a finalisation of it may still land, which would finish it"), *ResourceId);
	EndUnreleased(Entry, EZizevaReleaseEnd::MayStillFinish);
}

void FZizevaResourceReleases::ReleaseKept()
{
	TArray<FString> Kept;
	for (const TPair<FString, FEntry>& Entry : Entries)
	{
		if (Entry.Value.Stage == EStage::Waiting && Entry.Value.KeptUntilSeconds > 0.0)
		{
			Kept.Add(Entry.Key);
		}
	}
	for (const FString& ResourceId : Kept)
	{
		FEntry* const Entry = Entries.Find(ResourceId);
		if (Entry == nullptr || Entry->Stage != EStage::Waiting || !Entry->Client.IsValid())
		{
			continue;
		}
		const TSharedRef<FZizevaResourcesV1ResourcesServiceClient> Client = Entry->Client.ToSharedRef();
		Entry->KeptUntilSeconds = 0.0;
		StopWait(*Entry);
		EndWait(Client, ResourceId);
	}
}

void FZizevaResourceReleases::Shutdown()
{
	bShutDown = true;
	ReleaseKept();
	// What still waits, waits for a finalisation that may still land: it is left.
	TArray<FString> Waiting;
	for (const TPair<FString, FEntry>& Entry : Entries)
	{
		if (Entry.Value.Stage == EStage::Waiting)
		{
			Waiting.Add(Entry.Key);
		}
	}
	for (const FString& ResourceId : Waiting)
	{
		FEntry* const Entry = Entries.Find(ResourceId);
		if (Entry != nullptr && Entry->Stage == EStage::Waiting)
		{
			EndLeft(ResourceId, *Entry);
		}
	}
}

TArray<FZizevaUnsettledResource> FZizevaResourceReleases::GetUnsettledResources() const
{
	TArray<TPair<int32, FZizevaUnsettledResource>> Ended;
	for (const TPair<FString, FEntry>& Entry : Entries)
	{
		if (Entry.Value.Stage == EStage::Unreleased)
		{
			Ended.Add(TPair<int32, FZizevaUnsettledResource>(Entry.Value.EndedOrder, FZizevaUnsettledResource{Entry.Key, Entry.Value.End, Entry.Value.MayFinishUntilSeconds}));
		}
		else if (Entry.Value.Stage == EStage::Kept && Entry.Value.bFinishedLeft && !Entry.Value.bInUse)
		{
			Ended.Add(TPair<int32, FZizevaUnsettledResource>(Entry.Value.EndedOrder, FZizevaUnsettledResource{Entry.Key, EZizevaReleaseEnd::FinishedUnused, 0.0}));
		}
	}
	Ended.Sort([](const TPair<int32, FZizevaUnsettledResource>& A, const TPair<int32, FZizevaUnsettledResource>& B) { return A.Key < B.Key; });
	TArray<FZizevaUnsettledResource> Unsettled;
	for (TPair<int32, FZizevaUnsettledResource>& Entry : Ended)
	{
		Unsettled.Add(MoveTemp(Entry.Value));
	}
	return Unsettled;
}

TArray<FString> FZizevaResourceReleases::GetUnreleasedResources() const
{
	TArray<FString> Ids;
	for (const FZizevaUnsettledResource& Resource : GetUnsettledResources())
	{
		Ids.Add(Resource.ResourceId);
	}
	return Ids;
}

TArray<FString> FZizevaResourceReleases::GetKeptResources() const
{
	TArray<FString> Ids;
	for (const TPair<FString, FEntry>& Entry : Entries)
	{
		if (Entry.Value.Stage == EStage::Kept && !Entry.Value.bInUse)
		{
			Ids.Add(Entry.Key);
		}
	}
	return Ids;
}
