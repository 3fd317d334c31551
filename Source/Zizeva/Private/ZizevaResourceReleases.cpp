#include "ZizevaResourceReleases.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Connect/ZizevaConnectCall.h"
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
	 * that finds the service away, a break in the line among them, goes again for FZizevaUploader::ReleaseSeconds rather
	 * than leave the resource behind, early when the line is back, when the caller will not wait out its backoff and at the
	 * exit, among the exit's own calls. The policy the API holder gave the call (a new sign-in for a token the service no
	 * longer knows) stays.
	 */
	void SetUpReleaseCall(FConnectCallCore& Call)
	{
		Call.RetrySource = EConnectRetrySource::CallPolicy;
		Call.RetryPolicy.MaxAttempts = ReleaseAttempts;
		Call.RetryPolicy.InitialBackoff = FTimespan::FromSeconds(1.0);
		Call.RetryPolicy.Multiplier = 2.0;
		Call.RetryPolicy.MaxBackoff = FTimespan::FromSeconds(ReleaseMaxBackoffSeconds);
		Call.RetryPolicy.RetryableCodes.Add(static_cast<int32>(EZizevaConnectCode::DeadlineExceeded));
		Call.Timeout = FTimespan::FromSeconds(FZizevaUploader::ReleaseSeconds);
		Call.bGoesWhenLineBack = true;
		Call.bAnswerAtExit = true;
	}
}

using namespace ZizevaResourceReleasesPrivate;

TSharedRef<FZizevaResourceReleases> FZizevaResourceReleases::Create()
{
	return MakeShareable(new FZizevaResourceReleases());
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

void FZizevaResourceReleases::EndUnreleased(FEntry& Entry)
{
	Entry.Stage = EStage::Unreleased;
	Entry.Call.Reset();
	Entry.EndedOrder = ++EndedCount;
}

void FZizevaResourceReleases::EndFailed(const FString& ResourceId, FEntry& Entry, const FZizevaProtoError& Error, const TCHAR* Which)
{
	// Its call failed: one that found the resource gone released it; a refusal of the service's own is its answer, and the
	// resource stays as it was; without the service's word it may still be there, and a deletion may yet land.
	if (FZizevaUploader::FoundGone(Error))
	{
		Entry.Stage = EStage::Released;
		Entry.Call.Reset();
		return;
	}
	if (FConnectAnnounceCalls::IsRefusal(Error))
	{
		UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload stays on the service: %s was refused (%s)"), *ResourceId, Which, *Error.ToString());
		Entries.Remove(ResourceId);
		return;
	}
	UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload may be left on the service: %s had no answer of the service's (%s)"), *ResourceId, Which, *Error.ToString());
	Entry.bDeletionMayHaveGone |= Entry.Stage == EStage::Deleting && !Error.bNeverReachedService;
	EndUnreleased(Entry);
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
				Ended->Call.Reset();
				return;
			}
			This->EndFailed(ResourceId, *Ended, R.Error(), TEXT("its release"));
		});
	Call->Start();
}

void FZizevaResourceReleases::ReleaseUnlessFinished(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId)
{
	if (!MayBegin(ResourceId))
	{
		return;
	}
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
				This->StartDeletion(Client, ResourceId);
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
			This->EndFailed(ResourceId, *Ended, R.Error(), TEXT("the lookup before its release"));
		});
	Call->Start();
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
	if (Entry->Stage == EStage::Released)
	{
		// A finalisation answered after a release deleted the resource: nothing of it is kept.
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

void FZizevaResourceReleases::NoteUnreleased(const FString& ResourceId)
{
	if (!ResourceId.IsEmpty())
	{
		EndUnreleased(Entries.FindOrAdd(ResourceId));
	}
}

TArray<FString> FZizevaResourceReleases::GetUnreleasedResources() const
{
	TArray<TPair<int32, FString>> Ended;
	for (const TPair<FString, FEntry>& Entry : Entries)
	{
		if (Entry.Value.Stage == EStage::Unreleased)
		{
			Ended.Add(TPair<int32, FString>(Entry.Value.EndedOrder, Entry.Key));
		}
	}
	Ended.Sort([](const TPair<int32, FString>& A, const TPair<int32, FString>& B) { return A.Key < B.Key; });
	TArray<FString> Ids;
	for (const TPair<int32, FString>& Entry : Ended)
	{
		Ids.Add(Entry.Value);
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
