#include "ZizevaResourceReleases.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "HAL/PlatformTime.h"
#include "Zizeva.h"
#include "ZizevaUploader.h"
#include "zizeva/resources/v1/ZizevaResourcesV1Resources.h"

namespace ZizevaResourceReleasesPrivate
{
	/** A release's longest wait between two of its sends (one every 4 s at most, so that it goes within seconds of the
	 *  line's return, while what waits for it still waits), and a bound on its sends that its time meets first. */
	constexpr double ReleaseMaxBackoffSeconds = 4.0;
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
		Call.RideOutBusy(ReleaseAttempts, FTimespan::FromSeconds(1.0), FTimespan::FromSeconds(ReleaseMaxBackoffSeconds));
		Call.Timeout = FTimespan::FromSeconds(FZizevaUploader::ReleaseSeconds);
		Call.bGoesWhenLineBack = true;
		Call.bAnswerAtExit = true;
	}

	/**
	 * The release's call was ended by the plugin (a cancel, the exit's among them, or its deadline while it waited to go
	 * again), and the service's last answer to it was that it was too busy: the release ends with that answer, not with
	 * the plugin's own end, which is no word of the service's.
	 */
	bool LastWordWasBusy(const FConnectCallCore& Call, const FZizevaProtoError& Error)
	{
		const EZizevaConnectCode Code = Error.GetConnectCode();
		const bool bOwnEnd = Error.Domain == EZizevaProtoErrorDomain::Local && (Code == EZizevaConnectCode::Canceled || Code == EZizevaConnectCode::DeadlineExceeded);
		return bOwnEnd && Call.Attempt > 0 && FConnectAnswers::Read(false, Call.LastError, Call.LastHeaders.Num() > 0) == EConnectAnswer::Busy;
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
	return !ResourceId.IsEmpty() && (Entry == nullptr || Entry->Stage == EStage::Unreleased);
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
	// word on it: one that the service refused, or was too busy for, was not.
	const EConnectAnswer Answer = FConnectAnswers::Read(false, Error, bAnswered);
	const TSharedPtr<FConnectCallCore> Call = Entry.Call.Pin();
	Entry.bDeletionMayHaveGone |= Entry.Stage == EStage::Deleting
		&& (!Call.IsValid() || Call->MayLandLate() || (Answer == EConnectAnswer::NoWord && !Error.bNeverReachedService));
	if (FZizevaUploader::FoundGone(Error))
	{
		Entry.Stage = EStage::Released;
		Entry.Call.Reset();
		return;
	}
	if (Answer == EConnectAnswer::Refusal && !Entry.bDeletionMayHaveGone)
	{
		UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload stays on the service: %s was refused (%s)"), *ResourceId, Which, *Error.ToString());
		Entries.Remove(ResourceId);
		return;
	}
	const bool bLastWordBusy = Call.IsValid() && LastWordWasBusy(*Call, Error);
	const EZizevaReleaseEnd End = Answer == EConnectAnswer::Busy || bLastWordBusy ? EZizevaReleaseEnd::Busy : EZizevaReleaseEnd::NoAnswer;
	UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload may be left on the service: %s %s (%s)"), *ResourceId, Which, EndText(End),
		*(bLastWordBusy ? Call->LastError : Error).ToString());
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
	FEntry& Entry = Entries.FindOrAdd(ResourceId);
	StopWait(Entry);
	Entry.Stage = Stage;
	Entry.Call = Call;
}

void FZizevaResourceReleases::StartDeletion(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
{
	FZizevaResourcesV1DeleteResourceRequest Request;
	Request.ResourceId = ResourceId;
	const auto Call = Client->DeleteResource(Request);
	BeginCall(Call, ResourceId, EStage::Deleting);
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
	FEntry& Entry = Entries.FindOrAdd(ResourceId);
	if (Finalisation.IsValid())
	{
		Entry.Finalisation = Finalisation;
		Entry.MayFinishUntilSeconds = MayFinishUntil(Entry);
	}
	else
	{
		// Not known when it went: counted from now, the latest it can have been sent.
		Entry.MayFinishUntilSeconds = FMath::Max(Entry.MayFinishUntilSeconds, FPlatformTime::Seconds() + FinalisationLandsWithinSeconds);
	}
	StartLookup(Client, ResourceId);
}

double FZizevaResourceReleases::MayFinishUntil(const FEntry& Entry)
{
	const TSharedPtr<FConnectCallCore> Finalisation = Entry.Finalisation.Pin();
	if (!Finalisation.IsValid())
	{
		return Entry.MayFinishUntilSeconds;
	}
	if (!Finalisation->IsFinished())
	{
		// Still on its way, or to be sent again (after a new sign-in): it may land as late as the bound after now.
		return FMath::Max(Finalisation->GetLatestSendSeconds(), FPlatformTime::Seconds()) + FinalisationLandsWithinSeconds;
	}
	// One the service answered itself is done with: what it did shows in a lookup now. One that ended without its word
	// after something of it went may still be carried out, until the bound after its last send.
	return Finalisation->MayLandLate() ? Finalisation->GetLatestSendSeconds() + FinalisationLandsWithinSeconds : 0.0;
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
				return;
			}
			This->EndFailed(ResourceId, *Ended, R.Error(), R.Headers.Num() > 0, TEXT("the lookup before its release"));
		});
	Call->Start();
}

void FZizevaResourceReleases::DeleteOnceUnfinishing(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
{
	FEntry& Entry = Entries.FindChecked(ResourceId);
	Entry.Call.Reset();
	Entry.MayFinishUntilSeconds = MayFinishUntil(Entry);
	const double Now = FPlatformTime::Seconds();
	if (Now >= Entry.MayFinishUntilSeconds)
	{
		StartDeletion(Client, ResourceId);
		return;
	}
	if (bShutDown)
	{
		// Nothing runs the wait any more.
		EndLeft(ResourceId, Entry);
		return;
	}
	// Unfinished now, but a finalisation of it may still be carried out and finish it, and the service could hand it to
	// another upload of the same bytes while a deletion is on its way: it is looked up again once none can land.
	UE_LOG(LogZizeva, Log, TEXT("Resource %s of an upload is unfinished, but a finalisation of it may still land: looked up again in %.0f s"), *ResourceId,
		Entry.MayFinishUntilSeconds - Now);
	Entry.Stage = EStage::Waiting;
	Entry.Client = Client;
	Entry.WaitTicker = FTSTicker::GetCoreTicker().AddTicker(TEXT("ZizevaReleaseWait"), float(Entry.MayFinishUntilSeconds - Now),
		[WeakThis = TWeakPtr<FZizevaResourceReleases>(AsShared()), ResourceId](float)
		{
			const TSharedPtr<FZizevaResourceReleases> This = WeakThis.Pin();
			FEntry* const Waited = This.IsValid() ? This->Entries.Find(ResourceId) : nullptr;
			if (Waited != nullptr && Waited->Stage == EStage::Waiting && Waited->Client.IsValid())
			{
				Waited->WaitTicker.Reset();
				const TSharedRef<FZizevaResourcesV1ResourcesServiceClient> Again = Waited->Client.ToSharedRef();
				if (FPlatformTime::Seconds() < MayFinishUntil(*Waited))
				{
					// Its finalisation went again meanwhile: it waits on.
					This->DeleteOnceUnfinishing(Again, ResourceId);
				}
				else
				{
					This->StartLookup(Again, ResourceId);
				}
			}
			return false;
		});
}

void FZizevaResourceReleases::DeleteOwn(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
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
			StartDeletion(Client, ResourceId);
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
			FEntry& Kept = Entries.Add(ResourceId, FEntry{EStage::Kept});
			Kept.bInUse = bInUse;
		}
		return true;
	}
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

void FZizevaResourceReleases::NoteUnreleased(const FString& ResourceId)
{
	if (!ResourceId.IsEmpty())
	{
		EndUnreleased(Entries.FindOrAdd(ResourceId), EZizevaReleaseEnd::NoAnswer);
	}
}

void FZizevaResourceReleases::EndLeft(const FString& ResourceId, FEntry& Entry)
{
	UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload is left on the service: a finalisation of it may still land, which would finish it"), *ResourceId);
	EndUnreleased(Entry, EZizevaReleaseEnd::MayStillFinish);
}

void FZizevaResourceReleases::Shutdown()
{
	bShutDown = true;
	for (TPair<FString, FEntry>& Entry : Entries)
	{
		if (Entry.Value.Stage == EStage::Waiting)
		{
			EndLeft(Entry.Key, Entry.Value);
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
