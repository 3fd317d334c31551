#include "ZizevaUploader.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Connect/ZizevaConnectRetryPolicy.h"
#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "Interfaces/IHttpResponse.h"
#include "ZizevaApi.h"
#include "Zizeva.h"
#include "ZizevaErrors.h"
#include "ZizevaJsonToStructInternal.h"
#include "ZizevaOutsideText.h"
#include "ZizevaOwed.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"
#include "zizeva/resources/v1/ZizevaResourcesV1Resources.h"

namespace ZizevaUploaderPrivate
{
	/** The uploader's own failures: domain Local, code 2. */
	FZizevaUploadResult LocalFailure(const FString& Message)
	{
		FZizevaUploadResult Result;
		Result.bOk = false;
		Result.Error.Domain = EZizevaProtoErrorDomain::Local;
		Result.Error.RawCode = 2;
		Result.Error.Message = Message;
		return Result;
	}

	/**
	 * A PUT that failed, read as every answer is read (FConnectAnswers::ReadStoreStatus): the upload server away (no
	 * answer, or a gateway's 502, 503 or 504 before it) is the protocol's unavailable, as it is to every call, and says
	 * that the store was away; its 429 that it is busy, which is waited out as its absence is; any other status is the
	 * store's own refusal and the uploader's own failure. The text says what happened either way.
	 */
	FZizevaUploadResult PutFailure(int32 Status, EHttpFailureReason Reason)
	{
		FZizevaUploadResult Result = LocalFailure(FZizevaUploader::PutFailureText(Status, Reason));
		const EConnectAnswer Answer = FConnectAnswers::ReadStoreStatus(Status);
		if (Answer == EConnectAnswer::Busy)
		{
			Result.Error.RawCode = static_cast<int32>(EZizevaConnectCode::ResourceExhausted);
			Result.Error.HttpStatus = Status;
			Result.StoreAnswer = EZizevaUploadStoreAnswer::Busy;
		}
		else if (Answer == EConnectAnswer::NoWord && Reason != EHttpFailureReason::Cancelled)
		{
			Result.Error.RawCode = static_cast<int32>(EZizevaConnectCode::Unavailable);
			Result.Error.HttpStatus = Status > 0 ? Status : 0;
			Result.StoreAnswer = EZizevaUploadStoreAnswer::Away;
		}
		else if (Status > 0)
		{
			Result.StoreAnswer = EZizevaUploadStoreAnswer::Answered;
		}
		return Result;
	}

	/** The result of an item whose PUT the store took, as its finalisation answered. */
	FZizevaUploadResult AfterStoredPut(FZizevaUploadResult Result)
	{
		Result.StoreAnswer = EZizevaUploadStoreAnswer::Answered;
		return Result;
	}

	FZizevaUploadResult CallFailure(const FZizevaProtoError& Error)
	{
		FZizevaUploadResult Result;
		Result.bOk = false;
		Result.Error = Error;
		return Result;
	}

	FZizevaUploadResult Success(const FString& ResourceId, const FString& Url)
	{
		FZizevaUploadResult Result;
		Result.bOk = true;
		Result.ResourceId = ResourceId;
		Result.Url = Url;
		return Result;
	}

	const TCHAR* const NothingToUpload = TEXT("Nothing to upload");
	const TCHAR* const NoPutUrl = TEXT("CreateUpload returned neither an existing resource nor a PUT url");
	const TCHAR* const NoFinalizeResult = TEXT("FinalizeUploads returned no result for the item");
	const TCHAR* const ExistingBeingReleased = TEXT("The service answered with a finished upload of the same bytes whose release may have reached it; the upload can go again");

	/** The error can end otherwise if the item goes again: not the storage quota, not a permanent reason or code. */
	bool MayGoAgain(const FZizevaProtoError& Error)
	{
		return !ZizevaErrors::HasCode(Error, TEXT("STORAGE_EXCEEDED")) && !ZizevaErrors::IsPermanent(Error);
	}

	FZizevaUploadContent ContentOf(const FString& ProjectId, const FZizevaUploadItem& Item)
	{
		FZizevaUploadContent Content;
		Content.ProjectId = ProjectId;
		Content.ContentSha256 = Item.ContentSha256;
		Content.Size = Item.Bytes.Num();
		Content.ContentType = Item.ContentType;
		return Content;
	}

	/** An answer item names an already finished resource of the caller: no PUT and no finalisation follow. */
	bool NamesExisting(const FZizevaResourcesV1CreateUploadResponse& Answer)
	{
		return Answer.bHasExisting && !Answer.Existing.Id.IsEmpty();
	}

	/** Every RPC of the uploader: the API holder's deadline, one answer step, no retry policy of its own. */
	template <typename Req, typename Resp, typename FunctorType>
	void StartCall(const TSharedRef<FConnectCall<Req, Resp>>& Call, FunctorType&& OnAnswer)
	{
		Call->Timeout = FZizevaApi::DefaultDeadline();
		Call->OnComplete.AddLambda(std::forward<FunctorType>(OnAnswer));
		Call->Start();
	}

	void Report(const TFunction<void(const FZizevaUploadResult&)>& OnDone, const FZizevaUploadResult& Result)
	{
		if (OnDone)
		{
			OnDone(Result);
		}
	}

	/** Releases a resource of an upload through the API holder's record of releases; one whose finalisation may have reached
	 *  the service (bLookUpFirst) is looked up first. Once the holder has shut down nothing can go: the resource is noted. */
	void ReleaseOn(FZizevaApi& Api, const FString& ResourceId, bool bLookUpFirst, const TSharedPtr<FConnectCallCore>& Finalisation)
	{
		if (ResourceId.IsEmpty())
		{
			return;
		}
		if (Api.IsShutDown())
		{
			UE_LOG(LogZizeva, Warning, TEXT("Resource %s of an upload may be left on the service: it could not be released, the Zizeva API was shut down"), *ResourceId);
			Api.GetReleases()->NoteUnreleased(ResourceId, bLookUpFirst ? Finalisation : nullptr);
			return;
		}
		if (bLookUpFirst)
		{
			Api.GetReleases()->ReleaseUnlessFinished(Api.Resources(), ResourceId, Finalisation);
		}
		else
		{
			Api.GetReleases()->Release(Api.Resources(), ResourceId);
		}
	}

	/** Starts the CreateUpload or CreateUploads of an upload, noted on its handle until it answers, so that a cancel at the
	 *  exit can still read what it created. */
	template <typename Req, typename Resp, typename FunctorType>
	void StartCreate(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FConnectCall<Req, Resp>>& Call, FunctorType&& OnAnswer)
	{
		Handle->Creating.Add(Call);
		Call->bAnswerAtExit = true;
		const FConnectCallCore* const Raw = &Call.Get();
		Call->OnComplete.AddLambda([Handle, Raw](const TProtoResult<Resp>&)
			{
				Handle->Creating.RemoveAll([Raw](const TWeakPtr<FConnectCallCore>& Entry) { return !Entry.IsValid() || Entry.Pin().Get() == Raw; });
			});
		StartCall(Call, std::forward<FunctorType>(OnAnswer));
	}

	/** What the CreateUpload answer step of one item carries on (moved out of the item). */
	struct FSingleUpload
	{
		FString ContentType;
		TArray<uint8> Bytes;
		TFunction<void(const FZizevaUploadResult&)> OnDone;
	};
}

using namespace ZizevaUploaderPrivate;

bool FZizevaUploadResult::CanRetry() const
{
	return MayGoAgain(Error);
}

TOptional<EZizevaUploadAway> FZizevaUploadResult::ReadAway() const
{
	if (bOk || FConnectAnswers::IsRefusal(Error) || !CanRetry())
	{
		return TOptional<EZizevaUploadAway>();
	}
	if (StoreAnswer == EZizevaUploadStoreAnswer::Busy)
	{
		return EZizevaUploadAway::StoreBusy;
	}
	if (StoreAnswer == EZizevaUploadStoreAnswer::Away)
	{
		return EZizevaUploadAway::StoreAway;
	}
	// The plugin's own ends other than an attempt out of time or a full offline queue are none that waiting on the service
	// mends: the uploader's (nothing to send, the store's refusal of a PUT, an answer without what the upload needs, a
	// picture whose deletion is on its way), a shut-down, a cancel, a request that could not be encoded.
	if (Error.Domain == EZizevaProtoErrorDomain::Local && Error.RawCode != static_cast<int32>(EZizevaConnectCode::DeadlineExceeded)
		&& Error.RawCode != static_cast<int32>(EZizevaConnectCode::Unavailable))
	{
		return TOptional<EZizevaUploadAway>();
	}
	return ZizevaErrors::IsBusy(Error) ? EZizevaUploadAway::ServiceBusy : EZizevaUploadAway::NoWord;
}

TOptional<float> FZizevaUploadRideOut::Next(const FZizevaUploadResult& Result, FString& OutOfTime)
{
	OutOfTime.Reset();
	const TOptional<EZizevaUploadAway> Away = Result.ReadAway();
	if (!Away.IsSet())
	{
		AwaySince.Reset();
		SentAgain = 0;
		return TOptional<float>();
	}
	const double Now = FPlatformTime::Seconds();
	if (!AwaySince.IsSet())
	{
		AwaySince = Now;
	}
	const double Left = AwaySince.GetValue() + Seconds - Now;
	if (Left <= 0.0)
	{
		OutOfTime = Result.OutOfTimeText(Away.GetValue(), Seconds);
		return TOptional<float>();
	}
	return static_cast<float>(FMath::Min(FConnectRideOut::WaitBefore(SentAgain++), Left));
}

FString FZizevaUploadResult::OutOfTimeText(EZizevaUploadAway Away, double Seconds) const
{
	const int32 Whole = FMath::RoundToInt(Seconds);
	FString Why;
	switch (Away)
	{
	case EZizevaUploadAway::ServiceBusy:
		Why = FString::Printf(TEXT("Zizeva stayed too busy for it for %d s"), Whole);
		break;
	case EZizevaUploadAway::StoreBusy:
		Why = FString::Printf(TEXT("the upload store stayed too busy for it for %d s"), Whole);
		break;
	case EZizevaUploadAway::StoreAway:
		Why = FString::Printf(TEXT("the upload store could not be reached for %d s"), Whole);
		break;
	default:
		Why = Error.bNeverReachedService ? FString::Printf(TEXT("Zizeva could not be reached for %d s"), Whole)
										 : FString::Printf(TEXT("Zizeva gave no answer for %d s, so it may have gone up"), Whole);
		break;
	}
	const FString Said = ZizevaOutsideText::OneLine(Error.Message);
	return Said.IsEmpty() ? Why : FString::Printf(TEXT("%s (%s)"), *Why, *Said);
}

void FZizevaUploadHandle::Cancel()
{
	if (bCancelled)
	{
		return;
	}
	bCancelled = true;
	// Released now: the cancelled PUTs complete later (and with them the last PUT a batch's finalisation waits for), and a
	// finalisation on its way answers later, when the API may no longer answer. What the store took and no finalisation
	// named is deleted at once. A finalisation on its way may have been carried out already, and a finished resource may
	// have been handed to another upload of the same bytes: those resources are looked up first and deleted only while
	// unfinished (a finalisation the service carries out after that finds nothing to finalise).
	TArray<FString> Held = MoveTemp(Stored);
	Stored.Reset();
	for (const TPair<const IHttpRequest*, FRunningPut>& Put : Puts)
	{
		Held.Add(Put.Value.ResourceId);
	}
	Puts.Reset();
	const TArray<FFinalising> MayBeFinished = MoveTemp(Finalising);
	Finalising.Reset();
	// What an earlier upload left, and this one went on from without finalising it yet, is as it was.
	const TArray<FString> TakenUp = MoveTemp(Resuming);
	Resuming.Reset();
	if (ReleaseResource)
	{
		for (const FString& ResourceId : Held)
		{
			ReleaseResource(ResourceId, false, nullptr);
		}
		for (const FString& ResourceId : TakenUp)
		{
			ReleaseResource(ResourceId, true, nullptr);
		}
		for (const FFinalising& Finalisation : MayBeFinished)
		{
			// The finalisation is on its way: it is what may finish the resource, and for how long is read off it.
			ReleaseResource(Finalisation.ResourceId, true, Finalisation.Call.Pin());
		}
	}
	// What a CreateUpload on its way creates is known only from its answer, which releases it: at the exit, the exit waits
	// for that answer among its own calls rather than cancel it unread.
	for (const TWeakPtr<FConnectCallCore>& Create : Creating)
	{
		if (const TSharedPtr<FConnectCallCore> Call = Create.Pin())
		{
			FConnectPendingRequests::KeepForExit(*Call);
		}
	}
	// A cancelled request's completion removes it from Requests, so walk a copy.
	const TArray<TSharedRef<IHttpRequest, ESPMode::ThreadSafe>> Running = Requests;
	for (const TSharedRef<IHttpRequest, ESPMode::ThreadSafe>& Request : Running)
	{
		Request->CancelRequest();
	}
}

bool FZizevaUploadHandle::EndFinalising(const FString& ResourceId)
{
	const int32 Index = Finalising.IndexOfByPredicate([&ResourceId](const FFinalising& Entry) { return Entry.ResourceId == ResourceId; });
	if (Index == INDEX_NONE)
	{
		return false;
	}
	Finalising.RemoveAt(Index);
	return true;
}

TOptional<double> FZizevaUploadHandle::OldestPutSentSeconds() const
{
	TOptional<double> Oldest;
	for (const TPair<const IHttpRequest*, FRunningPut>& Put : Puts)
	{
		Oldest = Oldest.IsSet() ? FMath::Min(Oldest.GetValue(), Put.Value.SentSeconds) : Put.Value.SentSeconds;
	}
	return Oldest;
}

FZizevaUploader::FZizevaUploader(const TSharedRef<FZizevaApi>& InApi)
	: Api(InApi)
{
}

TSharedRef<FZizevaUploader> FZizevaUploader::Create(const TSharedRef<FZizevaApi>& InApi)
{
	return MakeShareable(new FZizevaUploader(InApi));
}

TSharedRef<FZizevaUploadHandle> FZizevaUploader::MakeHandle()
{
	TSharedRef<FZizevaUploadHandle> Handle = MakeShared<FZizevaUploadHandle>();
	// Through the API holder, not the uploader: the owner of a cancelled upload may let go of its uploader as it cancels
	// (at a shut-down), and what the upload's calls still on their way created is released all the same.
	Handle->ReleaseResource = [WeakApi = TWeakPtr<FZizevaApi>(Api)](const FString& ResourceId, bool bMayBeFinished, const TSharedPtr<FConnectCallCore>& Finalisation)
	{
		if (const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin())
		{
			ReleaseOn(*Holder, ResourceId, bMayBeFinished, Finalisation);
		}
	};
	// What the upload makes is the user's whose sign-in it began in, though that user signs out, or another signs in,
	// before it ends: its release goes as that sign-in.
	Handle->NoteMade = [WeakApi = TWeakPtr<FZizevaApi>(Api), SignIn = TSharedPtr<FZizevaSignIn>(Api->GetOwed()->CurrentSignIn())](const FString& ResourceId)
	{
		if (const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin())
		{
			Holder->GetReleases()->NoteMadeAs(ResourceId, SignIn);
		}
	};
	return Handle;
}

FZizevaResourcesV1CreateUploadRequest FZizevaUploader::MakeCreateUploadRequest(const FString& ProjectId, const FZizevaUploadItem& Item)
{
	FZizevaResourcesV1CreateUploadRequest Request;
	Request.Filename = Item.FileName;
	Request.ContentType = Item.ContentType;
	Request.Size = Item.Bytes.Num();
	Request.SetPurpose(EZizevaResourcesV1UploadPurpose::UPLOADPURPOSERESOURCE);
	Request.SetProjectId(ProjectId);
	if (!Item.ContentSha256.IsEmpty())
	{
		Request.SetContentSha256(Item.ContentSha256);
	}
	if (Item.Metadata.IsValid() && Item.Metadata->Values.Num() > 0)
	{
		Request.SetMetadata(JsonObjectToStruct(Item.Metadata));
	}
	return Request;
}

TSharedRef<FZizevaUploadHandle> FZizevaUploader::Upload(const FString& ProjectId, const FString& FileName, const FString& ContentType, TArray<uint8> Bytes,
	const FString& ContentSha256, const TSharedPtr<FJsonObject>& Metadata, TFunction<void(const FZizevaUploadResult&)> OnDone)
{
	TSharedRef<FZizevaUploadHandle> Handle = MakeHandle();
	FZizevaUploadItem Item;
	Item.FileName = FileName;
	Item.ContentType = ContentType;
	Item.Bytes = MoveTemp(Bytes);
	Item.ContentSha256 = ContentSha256;
	Item.Metadata = Metadata;
	StartUpload(Handle, ProjectId, MoveTemp(Item), MoveTemp(OnDone));
	return Handle;
}

void FZizevaUploader::StartUpload(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ProjectId, FZizevaUploadItem Item, FItemDone OnDone, bool bMayResume)
{
	if (Item.Bytes.Num() == 0)
	{
		Report(OnDone, LocalFailure(NothingToUpload));
		return;
	}
	if (Api->IsShutDown())
	{
		Report(OnDone, CallFailure(FZizevaApi::ShutDownError()));
		return;
	}
	const FZizevaUploadContent Content = ContentOf(ProjectId, Item);
	if (bMayResume)
	{
		const FString Resumed = Api->GetReleases()->TakeForResume(Content);
		if (!Resumed.IsEmpty())
		{
			ResumeUpload(Handle, ProjectId, MoveTemp(Item), Resumed, MoveTemp(OnDone));
			return;
		}
	}

	const FZizevaResourcesV1CreateUploadRequest Request = MakeCreateUploadRequest(ProjectId, Item);
	TSharedRef<FSingleUpload> State = MakeShared<FSingleUpload>();
	State->ContentType = MoveTemp(Item.ContentType);
	State->Bytes = MoveTemp(Item.Bytes);
	State->OnDone = MoveTemp(OnDone);

	TWeakPtr<FZizevaUploader> WeakUploader = AsShared();
	StartCreate(Handle, Api->Resources()->CreateUpload(Request),
		[WeakUploader, Handle, State, Content](const TProtoResult<FZizevaResourcesV1CreateUploadResponse>& R)
		{
			const bool bExisting = R.bOk && NamesExisting(R.Value());
			if (R.bOk && !bExisting && Handle->NoteMade)
			{
				Handle->NoteMade(R.Value().ResourceId);
			}
			if (Handle->IsCancelled())
			{
				// Released through the handle, whether or not the uploader is still there.
				if (R.bOk && !bExisting && Handle->ReleaseResource)
				{
					Handle->ReleaseResource(R.Value().ResourceId, false, nullptr);
				}
				return;
			}
			TSharedPtr<FZizevaUploader> This = WeakUploader.Pin();
			if (!This.IsValid())
			{
				return;
			}
			if (!R.bOk)
			{
				Report(State->OnDone, CallFailure(R.Error()));
				return;
			}
			const FZizevaResourcesV1CreateUploadResponse& Answer = R.Value();
			if (bExisting)
			{
				Report(State->OnDone, This->ExistingResult(Answer.Existing.Id, Answer.Existing.Url));
				return;
			}
			if (!Answer.PutUrl.IsEmpty() && !Answer.ResourceId.IsEmpty())
			{
				TMap<FString, FString> Headers;
				for (const TPair<FString, FString>& Header : Answer.Headers)
				{
					Headers.Add(Header.Key, Header.Value);
				}
				FItemDone ItemDone = MoveTemp(State->OnDone);
				This->PutBytes(Handle, Answer.ResourceId, Answer.PutUrl, Headers, State->ContentType, MoveTemp(State->Bytes),
					[WeakUploader, Handle, Content, ItemDone = MoveTemp(ItemDone)](const FZizevaUploadResult& Put)
					{
						TSharedPtr<FZizevaUploader> Uploader = WeakUploader.Pin();
						if (!Uploader.IsValid() || Handle->IsCancelled())
						{
							return;
						}
						if (Put.bOk)
						{
							Uploader->Finalize(Handle, Put.ResourceId, Content, [ItemDone](const FZizevaUploadResult& Final) { Report(ItemDone, AfterStoredPut(Final)); });
						}
						else
						{
							Report(ItemDone, Put);
						}
					});
				return;
			}
			This->Release(Answer.ResourceId);
			Report(State->OnDone, LocalFailure(NoPutUrl));
		});
}

bool FZizevaUploader::GoesAnew(const FZizevaUploadResult& Result)
{
	// A refusal of the call's sign-in says nothing of the resource.
	return !Result.bOk && FConnectAnswers::IsRefusal(Result.Error) && Result.Error.GetConnectCode() != EZizevaConnectCode::Unauthenticated;
}

void FZizevaUploader::ResumeUpload(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ProjectId, FZizevaUploadItem Item, const FString& ResourceId,
	FItemDone OnDone)
{
	Handle->Resuming.Add(ResourceId);
	TSharedRef<FZizevaUploadItem> State = MakeShared<FZizevaUploadItem>(MoveTemp(Item));
	TSharedRef<FItemDone> Done = MakeShared<FItemDone>(MoveTemp(OnDone));
	TWeakPtr<FZizevaUploader> WeakUploader = AsShared();
	// Finalised again, with no lookup first: the service answers a finalisation of a resource it finished meanwhile with
	// that resource, and finishes one whose bytes it holds; only a refusal says that it holds no bytes of it for this
	// sign-in, and the picture is uploaded anew. No PUT goes, so the result says nothing of the upload store.
	Finalize(Handle, ResourceId, ContentOf(ProjectId, *State),
		[WeakUploader, Handle, ProjectId, State, Done](const FZizevaUploadResult& Final)
		{
			const TSharedPtr<FZizevaUploader> This = WeakUploader.Pin();
			if (This.IsValid() && !Handle->IsCancelled() && GoesAnew(Final))
			{
				UE_LOG(LogZizeva, Log, TEXT("A resource left by an earlier upload of the same picture cannot be finalised again (%s): the picture is uploaded anew"),
					*ZizevaOutsideText::OneLine(Final.Error.ToString()));
				This->StartUpload(Handle, ProjectId, MoveTemp(*State), MoveTemp(*Done), false);
				return;
			}
			Report(*Done, Final);
		});
}

void FZizevaUploader::PutBytes(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ResourceId, const FString& PutUrl, const TMap<FString, FString>& Headers,
	const FString& ContentType, TArray<uint8> Bytes, FItemDone OnDone)
{
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(PutUrl);
	Request->SetVerb(TEXT("PUT"));

	// Exactly the headers the service asked for (they are part of the URL's signature); the item's type only
	// when they name none. No bearer token and no plugin header go to an upload URL.
	bool bHasContentType = false;
	for (const TPair<FString, FString>& Header : Headers)
	{
		Request->SetHeader(Header.Key, Header.Value);
		bHasContentType |= Header.Key.Equals(TEXT("Content-Type"), ESearchCase::IgnoreCase);
	}
	if (!bHasContentType)
	{
		Request->SetHeader(TEXT("Content-Type"), ContentType);
	}
	Request->SetContent(MoveTemp(Bytes));

	TWeakPtr<FZizevaUploader> WeakUploader = AsShared();
	const IHttpRequest* RawRequest = &Request.Get();
	Request->OnProcessRequestComplete().BindLambda(
		[WeakUploader, Handle, RawRequest, ResourceId, OnDone = MoveTemp(OnDone)](FHttpRequestPtr Finished, FHttpResponsePtr Response, bool bSucceeded)
		{
			Handle->Requests.RemoveAll([RawRequest](const TSharedRef<IHttpRequest, ESPMode::ThreadSafe>& Running) { return &Running.Get() == RawRequest; });
			// A cancel released the resource already.
			const bool bHeld = Handle->Puts.Remove(RawRequest) > 0;

			TSharedPtr<FZizevaUploader> This = WeakUploader.Pin();
			if (!This.IsValid())
			{
				return;
			}
			// A PUT cut short after its answer began carries a status that is no answer of the store's; a redirect the HTTP
			// module could not follow with the PUT's bytes is the store's answer all the same.
			const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bSucceeded);
			const int32 Redirect = FConnectPendingRequests::RedirectNotFollowed(Response, bSucceeded);
			const int32 Status = Answer.IsValid() ? Answer->GetResponseCode() : (Redirect != 0 ? Redirect : -1);
			if (!Handle->IsCancelled() && bSucceeded && Status >= 200 && Status <= 299)
			{
				Handle->Stored.Add(ResourceId);
				Report(OnDone, Success(ResourceId, FString()));
				return;
			}
			if (bHeld)
			{
				This->Release(ResourceId);
			}
			Report(OnDone, PutFailure(Status, Finished.IsValid() ? Finished->GetFailureReason() : EHttpFailureReason::Other));
		});

	Handle->Requests.Add(Request);
	Handle->Puts.Add(RawRequest, FZizevaUploadHandle::FRunningPut{ResourceId, FPlatformTime::Seconds()});
	FConnectPendingRequests::Process(Request);
}

FString FZizevaUploader::PutFailureText(int32 Status, EHttpFailureReason Reason)
{
	if (Status >= 300 && Status <= 399)
	{
		return FString::Printf(TEXT("Upload PUT failed (%d: a redirect, which the upload does not follow)"), Status);
	}
	if (Status > 0)
	{
		return FString::Printf(TEXT("Upload PUT failed (%d)"), Status);
	}
	switch (Reason)
	{
	case EHttpFailureReason::TimedOut:
		return TEXT("Upload PUT timed out (no answer from the upload server)");
	case EHttpFailureReason::ConnectionError:
		// Also what a transfer that went quiet for the HTTP module's activity timeout ends as.
		return TEXT("Upload PUT failed: could not connect to the upload server, or the connection stalled");
	case EHttpFailureReason::Cancelled:
		return TEXT("Upload PUT cancelled");
	default:
		return TEXT("Upload PUT failed: no answer from the upload server");
	}
}

void FZizevaUploader::Finalize(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ResourceId, const FZizevaUploadContent& Content, FItemDone OnDone)
{
	Handle->Stored.RemoveSingle(ResourceId);
	Handle->Resuming.RemoveSingle(ResourceId);
	if (Api->IsShutDown())
	{
		// Its bytes are stored but nothing can finalise or release the resource now: it is noted.
		ReleaseOn(*Api, ResourceId, false, nullptr);
		Report(OnDone, CallFailure(FZizevaApi::ShutDownError()));
		return;
	}
	FZizevaResourcesV1FinalizeUploadRequest Request;
	Request.ResourceId = ResourceId;

	TWeakPtr<FZizevaUploader> WeakUploader = AsShared();
	const auto Call = Api->Resources()->FinalizeUpload(Request);
	Handle->Finalising.Add(FZizevaUploadHandle::FFinalising{ResourceId, Call});
	// The exit can take its answer, which says whether the resource a cancel looks up is finished.
	Call->bAnswerAtExit = true;
	const TWeakPtr<FConnectCallCore> WeakCall = Call;
	StartCall(Call,
		[WeakUploader, Releases = Api->GetReleases(), Handle, ResourceId, Content, WeakCall, OnDone = MoveTemp(OnDone)](const TProtoResult<FZizevaResourcesV1FinalizeUploadResponse>& R)
		{
			// A finalisation already sent reports even when the uploader is gone. A cancel released the resource already,
			// looking it up first.
			const bool bHeld = Handle->EndFinalising(ResourceId);
			TSharedPtr<FZizevaUploader> This = WeakUploader.Pin();
			if (!R.bOk)
			{
				if (This.IsValid() && bHeld)
				{
					This->ReleaseAfterFinalisation(ResourceId, R.Error(), R.Headers.Num() > 0, WeakCall.Pin(), Content);
				}
				else if (bHeld && Handle->ReleaseResource)
				{
					// Nothing of the uploader goes on from it: released through the handle, looked up first.
					Handle->ReleaseResource(ResourceId, true, WeakCall.Pin());
				}
				else if (!bHeld)
				{
					// Its cancel's release waits for this finalisation to run out.
					Releases->NoteFinalisationEnded(ResourceId);
				}
				if (!Handle->IsCancelled())
				{
					Report(OnDone, CallFailure(R.Error()));
				}
				return;
			}
			const FZizevaResourcesV1FinalizeUploadResponse& Answer = R.Value();
			const FString FinalId = Answer.bHasResource && !Answer.Resource.Id.IsEmpty() ? Answer.Resource.Id : ResourceId;
			Releases->NoteResumed(ResourceId);
			if (Handle->IsCancelled())
			{
				// Finished after all: kept, and its release stops if none of its deletion has gone; noted while nothing uses it.
				Releases->NoteFinishedAfterCancel(FinalId);
				return;
			}
			const FString Url = Answer.bHasResource ? Answer.Resource.Url : FString();
			Report(OnDone, Success(FinalId, Url));
		});
}

bool FZizevaUploader::FoundGone(const FZizevaProtoError& Error)
{
	return FConnectAnswers::IsRefusal(Error) && Error.GetConnectCode() == EZizevaConnectCode::NotFound;
}

void FZizevaUploader::Release(const FString& ResourceId)
{
	ReleaseWith(ResourceId, false, nullptr);
}

void FZizevaUploader::ReleaseUnlessFinished(const FString& ResourceId, const TSharedPtr<FConnectCallCore>& Finalisation)
{
	ReleaseWith(ResourceId, true, Finalisation);
}

void FZizevaUploader::ReleaseWith(const FString& ResourceId, bool bLookUpFirst, const TSharedPtr<FConnectCallCore>& Finalisation)
{
	ReleaseOn(*Api, ResourceId, bLookUpFirst, Finalisation);
}

void FZizevaUploader::ReleaseAfterFinalisation(const FString& ResourceId, const FZizevaProtoError& Error, bool bAnswered, const TSharedPtr<FConnectCallCore>& Finalisation,
	const FZizevaUploadContent& Content, bool bLeftOut)
{
	// The service's refusal, or its word that it is too busy for it now, says that it was not carried out; no word of the
	// service's (an item its answer left out among them) leaves open whether it finished the resource, or may still.
	const EConnectAnswer Answer = bLeftOut ? EConnectAnswer::NoWord : FConnectAnswers::Read(false, Error, bAnswered);
	const bool bNotCarriedOut = !bLeftOut && (Answer == EConnectAnswer::Busy || Error.bNeverReachedService);
	if (Answer == EConnectAnswer::Refusal || (!bLeftOut && !MayGoAgain(Error)))
	{
		Release(ResourceId);
	}
	else if (Content.IsSet() && !Api->IsShutDown())
	{
		// Its bytes are stored: a later upload of the same picture finalises it again rather than upload them anew.
		Api->GetReleases()->KeepForResume(Api->Resources(), ResourceId, Content, Finalisation, !bNotCarriedOut);
	}
	else if (bNotCarriedOut)
	{
		Release(ResourceId);
	}
	else
	{
		ReleaseUnlessFinished(ResourceId, Finalisation);
	}
}

FZizevaUploadResult FZizevaUploader::ExistingResult(const FString& ResourceId, const FString& Url) const
{
	if (!Api->GetReleases()->NoteFinished(ResourceId, true))
	{
		FZizevaUploadResult Result = LocalFailure(ExistingBeingReleased);
		Result.Error.RawCode = static_cast<int32>(EZizevaConnectCode::Unavailable);
		Result.bExistingBeingReleased = true;
		return Result;
	}
	FZizevaUploadResult Result = Success(ResourceId, Url);
	Result.bExisting = true;
	return Result;
}

TSharedRef<FZizevaUploadHandle> FZizevaUploader::UploadBatch(const FString& ProjectId, TArray<FZizevaUploadItem> Items, TFunction<void(const FZizevaBatchUploadResult&)> OnDone)
{
	TSharedRef<FZizevaUploadHandle> Handle = MakeHandle();
	StartBatch(Handle, ProjectId, MoveTemp(Items), MoveTemp(OnDone), true);
	return Handle;
}

void FZizevaUploader::StartBatch(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ProjectId, TArray<FZizevaUploadItem> Items,
	TFunction<void(const FZizevaBatchUploadResult&)> OnDone, bool bMayResume)
{
	if (bBatchUnsupported || Items.Num() > MaxBatchItems)
	{
		UploadEach(Handle, ProjectId, MoveTemp(Items), MoveTemp(OnDone), bMayResume);
		return;
	}

	TSharedRef<FBatch> Batch = MakeShared<FBatch>();
	Batch->ProjectId = ProjectId;
	Batch->OnDone = MoveTemp(OnDone);
	Batch->Result.Results.SetNum(Items.Num());
	Batch->ResourceIds.SetNum(Items.Num());
	Batch->Resumed.Init(false, Items.Num());
	TArray<int32> WithBytes;
	for (int32 Index = 0; Index < Items.Num(); ++Index)
	{
		Batch->Contents.Add(ContentOf(ProjectId, Items[Index]));
		if (Items[Index].Bytes.Num() > 0)
		{
			WithBytes.Add(Index);
		}
		else
		{
			Batch->Result.Results[Index] = LocalFailure(NothingToUpload);
		}
	}
	Batch->Items = MoveTemp(Items);

	if (WithBytes.Num() == 0)
	{
		CompleteBatch(Batch, Handle);
		return;
	}
	if (Api->IsShutDown())
	{
		for (const int32 Index : WithBytes)
		{
			Batch->Result.Results[Index] = CallFailure(FZizevaApi::ShutDownError());
		}
		CompleteBatch(Batch, Handle);
		return;
	}

	// An item whose content an earlier upload left stored and unfinished goes on from that upload's resource, which the
	// batch's FinalizeUploads finalises again with the others, with no lookup first; the others share one CreateUploads.
	for (const int32 Index : WithBytes)
	{
		const FString Taken = bMayResume ? Api->GetReleases()->TakeForResume(Batch->Contents[Index]) : FString();
		if (Taken.IsEmpty())
		{
			Batch->Pending.Add(Index);
			continue;
		}
		Batch->ResourceIds[Index] = Taken;
		Batch->Resumed[Index] = true;
		Handle->Resuming.Add(Taken);
	}
	CreateBatch(Handle, Batch);
}

void FZizevaUploader::UploadAnew(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch, const TArray<int32>& Indices)
{
	TArray<FZizevaUploadItem> Items;
	for (const int32 Index : Indices)
	{
		Items.Add(MoveTemp(Batch->Items[Index]));
	}
	StartBatch(Handle, Batch->ProjectId, MoveTemp(Items),
		[Handle, Batch, Indices](const FZizevaBatchUploadResult& Anew)
		{
			for (int32 Position = 0; Position < Indices.Num(); ++Position)
			{
				if (Anew.Results.IsValidIndex(Position))
				{
					Batch->Result.Results[Indices[Position]] = Anew.Results[Position];
				}
			}
			CompleteBatch(Batch, Handle);
		},
		false);
}

void FZizevaUploader::GiveBackResumed(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch)
{
	for (FString& ResourceId : Batch->ResourceIds)
	{
		if (!ResourceId.IsEmpty() && Handle->Resuming.RemoveSingle(ResourceId) > 0 && Handle->ReleaseResource)
		{
			Handle->ReleaseResource(ResourceId, true, nullptr);
			ResourceId.Reset();
		}
	}
}

void FZizevaUploader::CreateBatch(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch)
{
	if (Handle->IsCancelled())
	{
		return;
	}
	if (Batch->Pending.Num() == 0 || Api->IsShutDown())
	{
		for (const int32 Index : Batch->Pending)
		{
			Batch->Result.Results[Index] = CallFailure(FZizevaApi::ShutDownError());
		}
		FinalizeBatch(Handle, Batch);
		return;
	}
	FZizevaResourcesV1CreateUploadsRequest Request;
	for (const int32 Index : Batch->Pending)
	{
		Request.Items.Add(MakeCreateUploadRequest(Batch->ProjectId, Batch->Items[Index]));
	}

	const double StartSeconds = FPlatformTime::Seconds();
	TWeakPtr<FZizevaUploader> WeakUploader = AsShared();
	StartCreate(Handle, Api->Resources()->CreateUploads(Request),
		[WeakUploader, Handle, Batch, StartSeconds](const TProtoResult<FZizevaResourcesV1CreateUploadsResponse>& R)
		{
			for (const FZizevaResourcesV1CreateUploadResponse& Item : R.bOk ? R.Value().Items : TArray<FZizevaResourcesV1CreateUploadResponse>())
			{
				if (!NamesExisting(Item) && Handle->NoteMade)
				{
					Handle->NoteMade(Item.ResourceId);
				}
			}
			if (Handle->IsCancelled())
			{
				// Released through the handle, whether or not the uploader is still there.
				for (const FZizevaResourcesV1CreateUploadResponse& Item : R.bOk ? R.Value().Items : TArray<FZizevaResourcesV1CreateUploadResponse>())
				{
					if (!NamesExisting(Item) && Handle->ReleaseResource)
					{
						Handle->ReleaseResource(Item.ResourceId, false, nullptr);
					}
				}
				return;
			}
			TSharedPtr<FZizevaUploader> This = WeakUploader.Pin();
			if (!This.IsValid())
			{
				GiveBackResumed(Handle, Batch);
				return;
			}
			const int32 Sent = Batch->Pending.Num();
			const int32 Received = R.bOk ? R.Value().Items.Num() : 0;
			if (R.bOk && Received != Sent)
			{
				for (const FZizevaResourcesV1CreateUploadResponse& Item : R.Value().Items)
				{
					if (!NamesExisting(Item))
					{
						This->Release(Item.ResourceId);
					}
				}
			}
			if (!R.bOk)
			{
				const EZizevaConnectCode Code = R.Error().GetConnectCode();
				if (Code == EZizevaConnectCode::Unimplemented || (Code == EZizevaConnectCode::NotFound && ZizevaErrors::StableCode(R.Error()).IsEmpty()))
				{
					// The service has no batch uploads: this batch and every later one of this uploader go item by item, each
					// item going on from what it went on from here.
					This->bBatchUnsupported = true;
					GiveBackResumed(Handle, Batch);
					This->UploadEach(Handle, Batch->ProjectId, MoveTemp(Batch->Items), MoveTemp(Batch->OnDone));
					return;
				}
			}
			Batch->Result.CreateMs = (FPlatformTime::Seconds() - StartSeconds) * 1000.0;
			if (R.bOk && Received == Sent)
			{
				This->PutBatch(Handle, Batch, R.Value());
				return;
			}
			const FZizevaUploadResult Failure = R.bOk ? LocalFailure(FString::Printf(TEXT("CreateUploads returned %d items for %d"), Received, Sent)) : CallFailure(R.Error());
			for (const int32 Index : Batch->Pending)
			{
				Batch->Result.Results[Index] = Failure;
			}
			// What the batch went on from is finalised all the same.
			This->FinalizeBatch(Handle, Batch);
		});
}

void FZizevaUploader::UploadEach(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ProjectId, TArray<FZizevaUploadItem> Items,
	TFunction<void(const FZizevaBatchUploadResult&)> OnDone, bool bMayResume)
{
	TSharedRef<FBatch> Batch = MakeShared<FBatch>();
	Batch->OnDone = MoveTemp(OnDone);
	Batch->Result.Results.SetNum(Items.Num());
	Batch->Remaining = Items.Num();

	if (Items.Num() == 0)
	{
		CompleteBatch(Batch, Handle);
		return;
	}
	for (int32 Index = 0; Index < Items.Num(); ++Index)
	{
		// Holds no uploader: an item's report needs only the batch and the handle.
		StartUpload(Handle, ProjectId, MoveTemp(Items[Index]),
			[Handle, Batch, Index](const FZizevaUploadResult& Result)
			{
				Batch->Result.Results[Index] = Result;
				if (Batch->Remaining-- == 1)
				{
					CompleteBatch(Batch, Handle);
				}
			},
			bMayResume);
	}
}

void FZizevaUploader::PutBatch(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch, const FZizevaResourcesV1CreateUploadsResponse& Answer)
{
	Batch->PutStartSeconds = FPlatformTime::Seconds();

	TArray<int32> Puts;
	for (int32 Position = 0; Position < Batch->Pending.Num(); ++Position)
	{
		const int32 Index = Batch->Pending[Position];
		const FZizevaResourcesV1CreateUploadResponse& Item = Answer.Items[Position];
		if (NamesExisting(Item))
		{
			Batch->Result.Results[Index] = ExistingResult(Item.Existing.Id, Item.Existing.Url);
		}
		else if (!Item.PutUrl.IsEmpty() && !Item.ResourceId.IsEmpty())
		{
			Puts.Add(Position);
		}
		else
		{
			Release(Item.ResourceId);
			Batch->Result.Results[Index] = LocalFailure(NoPutUrl);
		}
	}

	if (Puts.Num() == 0)
	{
		FinalizeBatch(Handle, Batch);
		return;
	}

	Batch->Remaining = Puts.Num();
	TWeakPtr<FZizevaUploader> WeakUploader = AsShared();
	for (const int32 Position : Puts)
	{
		const int32 Index = Batch->Pending[Position];
		const FZizevaResourcesV1CreateUploadResponse& Item = Answer.Items[Position];
		TMap<FString, FString> Headers;
		for (const TPair<FString, FString>& Header : Item.Headers)
		{
			Headers.Add(Header.Key, Header.Value);
		}
		PutBytes(Handle, Item.ResourceId, Item.PutUrl, Headers, Batch->Items[Index].ContentType, MoveTemp(Batch->Items[Index].Bytes),
			[WeakUploader, Handle, Batch, Index](const FZizevaUploadResult& Put)
			{
				if (Put.bOk)
				{
					Batch->ResourceIds[Index] = Put.ResourceId;
				}
				else
				{
					// A failed PUT has already released its resource.
					Batch->Result.Results[Index] = Put;
				}
				if (--Batch->Remaining < 1)
				{
					Batch->Result.PutMs = (FPlatformTime::Seconds() - Batch->PutStartSeconds) * 1000.0;
					if (TSharedPtr<FZizevaUploader> This = WeakUploader.Pin())
					{
						This->FinalizeBatch(Handle, Batch);
					}
				}
			});
	}
}

void FZizevaUploader::FinalizeBatch(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch)
{
	FZizevaResourcesV1FinalizeUploadsRequest Request;
	TArray<int32> Indices;
	for (int32 Index = 0; Index < Batch->ResourceIds.Num(); ++Index)
	{
		if (!Batch->ResourceIds[Index].IsEmpty())
		{
			Request.ResourceIds.Add(Batch->ResourceIds[Index]);
			Indices.Add(Index);
		}
	}

	if (Handle->IsCancelled())
	{
		// The cancel released what the store had taken.
		return;
	}
	if (Indices.Num() == 0)
	{
		CompleteBatch(Batch, Handle);
		return;
	}
	for (const FString& ResourceId : Request.ResourceIds)
	{
		Handle->Stored.RemoveSingle(ResourceId);
		Handle->Resuming.RemoveSingle(ResourceId);
	}
	if (Api->IsShutDown())
	{
		// Their bytes are stored but nothing can finalise or release them now: they are noted.
		for (const int32 Index : Indices)
		{
			ReleaseOn(*Api, Batch->ResourceIds[Index], false, nullptr);
			Batch->Result.Results[Index] = AfterStoredPut(CallFailure(FZizevaApi::ShutDownError()));
		}
		CompleteBatch(Batch, Handle);
		return;
	}

	const double StartSeconds = FPlatformTime::Seconds();
	TWeakPtr<FZizevaUploader> WeakUploader = AsShared();
	const auto Call = Api->Resources()->FinalizeUploads(Request);
	for (const FString& ResourceId : Request.ResourceIds)
	{
		Handle->Finalising.Add(FZizevaUploadHandle::FFinalising{ResourceId, Call});
	}
	// The exit can take its answer, which says whether the resources a cancel looks up are finished.
	Call->bAnswerAtExit = true;
	const TWeakPtr<FConnectCallCore> WeakCall = Call;
	StartCall(Call,
		[WeakUploader, Releases = Api->GetReleases(), Handle, Batch, Indices, StartSeconds, WeakCall](const TProtoResult<FZizevaResourcesV1FinalizeUploadsResponse>& R)
		{
			// A finalisation already sent reports even when the uploader is gone. A cancel released its resources already,
			// looking them up first.
			TArray<bool> Held;
			for (const int32 Index : Indices)
			{
				Held.Add(Handle->EndFinalising(Batch->ResourceIds[Index]));
			}

			TSharedPtr<FZizevaUploader> This = WeakUploader.Pin();
			Batch->Result.FinalizeMs = (FPlatformTime::Seconds() - StartSeconds) * 1000.0;

			static const TArray<FZizevaResourcesV1FinalizeUploadResult> NoItems;
			const TArray<FZizevaResourcesV1FinalizeUploadResult>& Answers = R.bOk ? R.Value().Items : NoItems;
			// The items that went on from an earlier upload's resource whose finalisation the service refused: uploaded anew.
			TArray<int32> Anew;

			for (int32 Position = 0; Position < Indices.Num(); ++Position)
			{
				const int32 Index = Indices[Position];
				const FString& ResourceId = Batch->ResourceIds[Index];
				const FZizevaResourcesV1FinalizeUploadResult* Answer = Answers.IsValidIndex(Position) ? &Answers[Position] : nullptr;
				if (Answer != nullptr && Answer->GetResultCase() == EZizevaResourcesV1FinalizeUploadResultResultCase::Resource)
				{
					const FString& FinalId = Answer->Resource.Id.IsEmpty() ? ResourceId : Answer->Resource.Id;
					Releases->NoteResumed(ResourceId);
					if (Handle->IsCancelled())
					{
						// Finished after all: kept, and its release stops if none of its deletion has gone; noted while nothing
						// uses it.
						Releases->NoteFinishedAfterCancel(FinalId);
					}
					Batch->Result.Results[Index] = Success(FinalId, Answer->Resource.Url);
					continue;
				}
				if (Answer != nullptr && Answer->GetResultCase() == EZizevaResourcesV1FinalizeUploadResultResultCase::Error)
				{
					Batch->Result.Results[Index] = ResultFromItemError(Answer->Error);
				}
				else if (R.bOk)
				{
					Batch->Result.Results[Index] = LocalFailure(NoFinalizeResult);
				}
				else
				{
					Batch->Result.Results[Index] = CallFailure(R.Error());
				}
				if (!Held[Position])
				{
					// Its cancel's release waits for this finalisation to run out.
					Releases->NoteFinalisationEnded(ResourceId);
				}
				else if (This.IsValid())
				{
					// An item the answer leaves out may have been finalised all the same; one whose own error is the
					// service's refusal, or its word that it is busy, was not.
					const FZizevaProtoError& ItemError = Batch->Result.Results[Index].Error;
					This->ReleaseAfterFinalisation(ResourceId, ItemError, Answer != nullptr || R.Headers.Num() > 0, WeakCall.Pin(), Batch->Contents[Index],
						Answer == nullptr && R.bOk);
					if (Batch->Resumed[Index] && !Handle->IsCancelled() && GoesAnew(Batch->Result.Results[Index]))
					{
						Anew.Add(Index);
					}
				}
				else if (Handle->ReleaseResource)
				{
					// Nothing of the uploader goes on from it: released through the handle, looked up first.
					Handle->ReleaseResource(ResourceId, true, WeakCall.Pin());
				}
			}
			for (const int32 Index : Indices)
			{
				// An item that went on from an earlier upload's resource sent no PUT: its result says nothing of the store.
				if (!Batch->Resumed[Index])
				{
					Batch->Result.Results[Index].StoreAnswer = EZizevaUploadStoreAnswer::Answered;
				}
			}
			if (!Anew.IsEmpty() && This.IsValid())
			{
				This->UploadAnew(Handle, Batch, Anew);
				return;
			}
			CompleteBatch(Batch, Handle);
		});
}

void FZizevaUploader::CompleteBatch(const TSharedRef<FBatch>& Batch, const TSharedRef<FZizevaUploadHandle>& Handle)
{
	TFunction<void(const FZizevaBatchUploadResult&)> OnDone = MoveTemp(Batch->OnDone);
	Batch->OnDone = nullptr;
	if (OnDone && !Handle->IsCancelled())
	{
		OnDone(Batch->Result);
	}
}

FZizevaUploadResult FZizevaUploader::ResultFromItemError(const FZizevaResourcesV1UploadItemError& ItemError)
{
	FZizevaUploadResult Result;
	Result.bOk = false;
	Result.Error.Domain = EZizevaProtoErrorDomain::Rpc;
	Result.Error.RawCode = ItemError.ConnectCode;
	Result.Error.Message = ItemError.Message;
	// The service's own word on the item, in its answer.
	Result.Error.bAnswered = true;
	if (ItemError.bHasDetails)
	{
		// The form in which a failed call carries the service's reason, so the item reads like a call's error.
		FZizevaConnectErrorDetail Detail;
		Detail.TypeUrl = FString(TEXT("type.googleapis.com/")) + FZizevaCommonV1ErrorDetails::ProtoFullName();
		ItemError.Details.ToProtoBytes(Detail.Value);
		Result.Error.Details.Add(MoveTemp(Detail));
	}
	return Result;
}
