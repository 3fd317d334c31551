// Turns bytes held in memory (stills, passes, clips, viewport pictures) into resources of the service: asks the
// resources service for uploads, singly or in batches of up to 16, PUTs the bytes to the URLs it returns,
// finalises them, and releases what a failed or cancelled upload had created that the service has not finished
// (FZizevaResourceReleases, the API holder's record of releases). Keeps no queue and does not retry an upload;
// callers group, limit and retry (FZizevaUploadResult::CanRetry, FZizevaUploadResult::ReadAway). An upload of bytes
// whose earlier upload's finalisation failed without finishing it goes on from that upload's resource rather than
// upload them again, whichever caller made either. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpRequest.h"
#include "Misc/Optional.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "ZizevaProtoResult.h"
#include "ZizevaResourceReleases.h"

class FConnectCallCore;
class FJsonObject;
class FZizevaApi;
struct FZizevaResourcesV1CreateUploadRequest;
struct FZizevaResourcesV1CreateUploadsResponse;
struct FZizevaResourcesV1UploadItemError;

/** One thing to upload. */
struct FZizevaUploadItem
{
	/** The file name that the service records. */
	FString FileName;
	/** The media type; also the PUT's Content-Type unless the service names one. */
	FString ContentType;
	/** The content; its length is the declared size. An item without bytes is not uploaded. */
	TArray<uint8> Bytes;
	/** A digest of the content (lower-case hex SHA-256), sent only when not empty. */
	FString ContentSha256;
	/** Free-form facts about the content, sent as the upload's metadata when set and not empty. */
	TSharedPtr<FJsonObject> Metadata;
};

/** How the upload store (the server behind the PUT URL) took an item's PUT. */
enum class EZizevaUploadStoreAnswer : uint8
{
	/** No PUT of the item was answered: none went (the service answered for the item first), or it was cancelled. */
	None,
	/** The store answered the PUT: it took the bytes, or refused them with a status of its own. */
	Answered,
	/** The store was away: the PUT got no answer, or a front's 502, 503 or 504 answered for it. */
	Away,
	/** The store was too busy for the PUT (its 429): it did not take the bytes, and is waited out as its absence is. */
	Busy,
};

/** What kept an item from going up that waiting may end (FZizevaUploadResult::ReadAway). */
enum class EZizevaUploadAway : uint8
{
	/** The service's own word that it is too busy. */
	ServiceBusy,
	/** No word of the service's: no answer, a front's page, a deadline, an error that leaves the outcome open. */
	NoWord,
	/** The upload store too busy for the PUT (its 429). */
	StoreBusy,
	/** The upload store away (no answer to the PUT, or a front's 502, 503 or 504). */
	StoreAway,
};

/** The outcome of one item. */
struct ZIZEVA_API FZizevaUploadResult
{
	bool bOk = false;
	/** The resource's id, when bOk. */
	FString ResourceId;
	/** The resource's URL when the service gave one; otherwise empty. */
	FString Url;
	/** Why the item failed, when bOk is false. */
	FZizevaProtoError Error;
	/** How the upload store took the item's PUT, whatever the service then said of the item. */
	EZizevaUploadStoreAnswer StoreAnswer = EZizevaUploadStoreAnswer::None;
	/** When bOk: the service answered with a finished resource of the caller's that has the same bytes (no PUT went). It
	 *  is not this upload's own, and other uploads may use it too: no one deletes it for this upload. */
	bool bExisting = false;
	/** When not bOk: the service answered with a finished resource of the same bytes whose deletion may have reached it
	 *  (FZizevaResourceReleases::NoteFinished), so it was not used. The same bytes upload anew once that deletion is through. */
	bool bExistingBeingReleased = false;

	/** False when the error can only repeat (storage quota exceeded, or a permanent reason or code); reads Error alone. */
	bool CanRetry() const;
	/** Why the item failed when waiting may mend it: the service or the upload store away or too busy for it. Unset for a
	 *  success, for a failure that can only repeat (the service's refusal, a reason it says is lasting, the storage
	 *  quota, the store's refusal) and for the plugin's own ends but an attempt out of time. A caller that waits sends the item again on its own schedule within its own time. */
	TOptional<EZizevaUploadAway> ReadAway() const;
	/** Why the item is missing once the caller waited Seconds for it to go up (Away, as ReadAway read the last answer),
	 *  with what that answer said: "Zizeva stayed too busy for it for 30 s (shedding)". */
	FString OutOfTimeText(EZizevaUploadAway Away, double Seconds) const;
};

/**
 * Where the ride-out of uploads stands that go again while the service or the upload store is away or too busy for them
 * (FZizevaUploadResult::ReadAway): on the calls' own ride-out schedule (FConnectRideOut), within Seconds from the first
 * such answer since the service last answered one itself, the last send as they end. One item's upload keeps one;
 * uploads that share one time (a clip render's) share one.
 */
struct ZIZEVA_API FZizevaUploadRideOut
{
	explicit FZizevaUploadRideOut(double InSeconds) : Seconds(InSeconds) {}
	/**
	 * What follows Result: the wait in seconds before the item goes again, or unset when it ends here (a success, a
	 * failure that waiting cannot mend, or the time up; OutOfTime then says why the item is still missing, and is empty
	 * otherwise). An answer the service gave itself starts the time over.
	 */
	TOptional<float> Next(const FZizevaUploadResult& Result, FString& OutOfTime);

	double Seconds = 0.0;
	TOptional<double> AwaySince;
	/** The sends again since the time began. */
	int32 SentAgain = 0;
};

/** The outcome of one UploadBatch: a result per item, in item order, and the time spent in each stage. */
struct FZizevaBatchUploadResult
{
	TArray<FZizevaUploadResult> Results;
	/** Milliseconds from sending CreateUploads to its answer; 0 when none was sent. */
	double CreateMs = 0.0;
	/** Milliseconds from the start of the PUT stage to the completion of its last PUT; 0 when no PUT was sent. */
	double PutMs = 0.0;
	/** Milliseconds from sending FinalizeUploads to its answer; 0 when none was sent. */
	double FinalizeMs = 0.0;
};

/** The caller's token for one Upload or UploadBatch; shared by the caller and every step in flight. */
class ZIZEVA_API FZizevaUploadHandle
{
public:
	/**
	 * Stops the upload: running PUTs are cancelled, and the resources they upload to and those whose bytes are stored
	 * and not yet finalised are released at once (so that a cancel while the API still answers, at an exit among them,
	 * leaves none of them on the service, however late the cancelled PUTs complete), those whose finalisation is on its
	 * way looked up first and released only while the service has not finished them; each later step releases what the
	 * upload had created instead of going on (a CreateUpload on its way releases what it created when it answers, though the
	 * uploader is gone; at the exit, the exit waits for that answer among its own calls), and a finalisation that answers
	 * with its resource leaves it kept. What the upload went on from (a resource an earlier upload of the same content
	 * left) and has not finalised yet is given back to the record of releases as it was. The callback of the upload never
	 * runs afterwards. A second call does nothing.
	 */
	void Cancel();
	bool IsCancelled() const { return bCancelled; }

	/** When the PUT of this upload that has been running longest was sent (FPlatformTime::Seconds); unset while none runs. */
	TOptional<double> OldestPutSentSeconds() const;

	/** One running PUT: the resource it uploads to, and when it was sent (FPlatformTime::Seconds). */
	struct FRunningPut
	{
		FString ResourceId;
		double SentSeconds = 0.0;
	};

	/** The PUT requests of this upload that are running. */
	TArray<TSharedRef<IHttpRequest, ESPMode::ThreadSafe>> Requests;
	/** Each running PUT, by request, until the PUT completes or a cancel releases its resource. */
	TMap<const IHttpRequest*, FRunningPut> Puts;
	/** The resources whose bytes the store took, until their finalisation is sent or a cancel releases them. */
	TArray<FString> Stored;
	/** A resource whose finalisation is on its way, and the call that sent it. */
	struct FFinalising
	{
		FString ResourceId;
		TWeakPtr<FConnectCallCore> Call;
	};
	/** The resources whose finalisation is on its way, until it answers or a cancel releases them. */
	TArray<FFinalising> Finalising;
	/** The CreateUpload or CreateUploads calls of this upload on their way, until they answer: what they create is known
	 *  only from their answer, which releases it once the upload is cancelled (at the exit, the exit waits for it). */
	TArray<TWeakPtr<FConnectCallCore>> Creating;
	/** The resources an earlier upload of the same content left unfinished that this upload goes on from
	 *  (FZizevaResourceReleases::TakeForResume), until their finalisation is sent or the upload learns what became of them;
	 *  a cancel gives them back to the record of releases. */
	TArray<FString> Resuming;
	/** Takes the resource out of Finalising; false when it was not there (a cancel released it already). */
	bool EndFinalising(const FString& ResourceId);
	/** Releases a resource of this upload; one whose finalisation may have reached the service (bMayBeFinished; Finalisation,
	 *  the call that sent it, while it stands) unless it is finished, or could still finish it; noted unreleased once the
	 *  API holder has shut down. Set by the uploader; it holds the API holder weakly, and needs no uploader. */
	TFunction<void(const FString& ResourceId, bool bMayBeFinished, const TSharedPtr<FConnectCallCore>& Finalisation)> ReleaseResource;
	/** Notes a resource the upload's create made as the sign-in the upload began in (FZizevaResourceReleases::NoteMadeAs).
	 *  Set by the uploader, as ReleaseResource is. */
	TFunction<void(const FString& ResourceId)> NoteMade;
	bool bCancelled = false;
};

/** The uploader. Made with Create on the API holder; each user keeps its own. */
class ZIZEVA_API FZizevaUploader : public TSharedFromThis<FZizevaUploader>
{
public:
	/** A batch of up to this many items shares one CreateUploads and one FinalizeUploads. */
	static constexpr int32 MaxBatchItems = 16;

	/**
	 * How long each call of a release (the DeleteResource of what a failed or cancelled upload made, and the GetResource
	 * that looks the resource up first where a finalisation of it may have reached the service) goes on while it finds the
	 * service away, too busy for it, or a front instead (no answer, or an unavailable, resource exhausted, deadline or
	 * unknown error): it is sent again after 1 s, then 2 s and every 4 s after that, until the service answers it or these
	 * seconds from its first send are over (or the API holder shuts down). After a failure of the line, a wait for the next
	 * send ends early when the line is back (another call of the API holder, sent after the failed send, has an answer of
	 * the service's that shows it serving); a wait after the service's word that it is busy is waited out. Either ends
	 * early when a caller that will not wait it out asks (FConnectTransport::SendLineWaitsNow), and at the exit, where the
	 * release is one of the exit's own calls. An early send keeps the schedule. A refusal of the service's own is its
	 * answer, and one that found the resource gone a release. A release that ends without the service's word or with the
	 * service still too busy for it, or that cannot be sent once the API holder has shut down, is noted on the holder
	 * (FZizevaApi::GetUnsettledResources) and logged. The wait for a finalisation that may still land is not part of these
	 * seconds (FZizevaResourceReleases::FinalisationLandsWithinSeconds).
	 */
	static constexpr double ReleaseSeconds = 60.0;

	/** A release's failure that is a release all the same: the service's own not found (the resource is gone, released
	 *  before or removed). */
	static bool FoundGone(const FZizevaProtoError& Error);

	static TSharedRef<FZizevaUploader> Create(const TSharedRef<FZizevaApi>& InApi);

	/**
	 * Uploads one item. OnDone runs once on the game thread, unless the handle is cancelled or the uploader is
	 * released before the item reaches its finalisation; an item without bytes reports before Upload returns.
	 *
	 * An item with a digest whose content an earlier upload of this API holder left stored and unfinished (its
	 * finalisation ended without finishing it, and the service did not refuse it: FZizevaResourceReleases::KeepForResume)
	 * goes on from that upload's resource: it is finalised again, with no lookup first, since the service answers a
	 * finalisation of a resource it finished meanwhile with that resource, as it answered the first; the item is uploaded
	 * anew only when the service refuses that finalisation (it holds the resource without its bytes, no longer at all, or
	 * not for this sign-in). A finalisation without the service's word fails the item as the service away or busy does,
	 * and the resource waits for the next try.
	 */
	TSharedRef<FZizevaUploadHandle> Upload(const FString& ProjectId, const FString& FileName, const FString& ContentType, TArray<uint8> Bytes,
		const FString& ContentSha256, const TSharedPtr<FJsonObject>& Metadata, TFunction<void(const FZizevaUploadResult&)> OnDone);

	/**
	 * Uploads several items of one project and reports them together, one result per item in item order.
	 * Up to MaxBatchItems go out as one batch; more, or a service without batch uploads, go item by item.
	 * A batch in which no item goes out reports before UploadBatch returns.
	 */
	TSharedRef<FZizevaUploadHandle> UploadBatch(const FString& ProjectId, TArray<FZizevaUploadItem> Items, TFunction<void(const FZizevaBatchUploadResult&)> OnDone);

	/** The request for one item, as CreateUpload and CreateUploads send it. */
	static FZizevaResourcesV1CreateUploadRequest MakeCreateUploadRequest(const FString& ProjectId, const FZizevaUploadItem& Item);

	/**
	 * The failure text of a PUT: its HTTP status when it got an answer ("Upload PUT failed (500)"; a redirect, which the
	 * HTTP module cannot follow with the PUT's bytes, named as one), else why it got none (timed out, could not connect
	 * or stalled, cancelled).
	 */
	static FString PutFailureText(int32 Status, EHttpFailureReason Reason);

	/** Whether this uploader has learnt that the service lacks batch uploads. */
	bool IsBatchUnsupported() const { return bBatchUnsupported; }

private:
	/** The state of one batch, shared by its steps in flight. */
	struct FBatch
	{
		FString ProjectId;
		TArray<FZizevaUploadItem> Items;
		/** The indices of the items sent in CreateUploads, in request order. */
		TArray<int32> Pending;
		/** One per item: what it is of. */
		TArray<FZizevaUploadContent> Contents;
		/** One per item: it goes on from a resource an earlier upload of its content left. */
		TArray<bool> Resumed;
		/** One per item: the resource id once the item's PUT has succeeded, or the resource it goes on from while the service
	 *  holds its bytes unfinished. */
		TArray<FString> ResourceIds;
		FZizevaBatchUploadResult Result;
		TFunction<void(const FZizevaBatchUploadResult&)> OnDone;
		/** Items (item by item) or PUTs (batch) that have still to report. */
		int32 Remaining = 0;
		double PutStartSeconds = 0.0;
	};

	using FItemDone = TFunction<void(const FZizevaUploadResult&)>;

	explicit FZizevaUploader(const TSharedRef<FZizevaApi>& InApi);

	/** A handle for a new upload of this uploader. */
	TSharedRef<FZizevaUploadHandle> MakeHandle();

	/** Uploads one item, going on from a resource an earlier upload of the same content left when bMayResume. */
	void StartUpload(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ProjectId, FZizevaUploadItem Item, FItemDone OnDone, bool bMayResume = true);
	/** Goes on from ResourceId, taken for the item (FZizevaResourceReleases::TakeForResume): finalises it again, and
	 *  uploads the item anew when the service refuses that (GoesAnew). */
	void ResumeUpload(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ProjectId, FZizevaUploadItem Item, const FString& ResourceId, FItemDone OnDone);
	/** A finalisation of a resource an upload went on from ended with Result: the service refused it (it holds the resource
	 *  without its bytes, no longer at all, or not for this sign-in), so the item is uploaded anew. */
	static bool GoesAnew(const FZizevaUploadResult& Result);
	void PutBytes(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ResourceId, const FString& PutUrl, const TMap<FString, FString>& Headers,
		const FString& ContentType, TArray<uint8> Bytes, FItemDone OnDone);
	void Finalize(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ResourceId, const FZizevaUploadContent& Content, FItemDone OnDone);
	/** Releases a resource that no finalisation of can have reached the service. */
	void Release(const FString& ResourceId);
	/** Releases a resource whose finalisation (the call that sent it) may have reached the service, unless the service
	 *  finished it or that finalisation may still finish it. */
	void ReleaseUnlessFinished(const FString& ResourceId, const TSharedPtr<FConnectCallCore>& Finalisation);
	/** Release or ReleaseUnlessFinished (bLookUpFirst), through the API holder's record of releases while the holder
	 *  stands. */
	void ReleaseWith(const FString& ResourceId, bool bLookUpFirst, const TSharedPtr<FConnectCallCore>& Finalisation);
	/**
	 * Releases a resource of Content whose finalisation (Finalisation) ended with Error (bAnswered: an answer came;
	 * bLeftOut: the answer left the item out), which did not finish it: at once when the service refused it for good,
	 * else kept for a later upload of the same content (FZizevaResourceReleases::KeepForResume), and without a digest at
	 * once when the service was too busy for it or nothing of it went out, else unless the service finished it.
	 */
	void ReleaseAfterFinalisation(const FString& ResourceId, const FZizevaProtoError& Error, bool bAnswered, const TSharedPtr<FConnectCallCore>& Finalisation,
		const FZizevaUploadContent& Content, bool bLeftOut = false);
	/** The result of an item the service answered with an existing resource: a success, unless a release of that resource
	 *  may have reached the service. */
	FZizevaUploadResult ExistingResult(const FString& ResourceId, const FString& Url) const;

	void UploadEach(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ProjectId, TArray<FZizevaUploadItem> Items,
		TFunction<void(const FZizevaBatchUploadResult&)> OnDone, bool bMayResume = true);
	/** Uploads Items as one batch, each with a digest going on from what an earlier upload of its content left when
	 *  bMayResume. */
	void StartBatch(const TSharedRef<FZizevaUploadHandle>& Handle, const FString& ProjectId, TArray<FZizevaUploadItem> Items, TFunction<void(const FZizevaBatchUploadResult&)> OnDone,
		bool bMayResume);
	/** Sends the batch's CreateUploads for its Pending items (none: on to the finalisation of what it goes on from). */
	void CreateBatch(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch);
	/** Uploads anew, as one batch, the items of Indices whose resumed finalisation the service refused, then completes the
	 *  batch with their results. */
	void UploadAnew(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch, const TArray<int32>& Indices);
	/** Gives the resources the batch went on from, and has not finalised yet, back to the record of releases. */
	static void GiveBackResumed(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch);
	void PutBatch(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch, const FZizevaResourcesV1CreateUploadsResponse& Answer);
	void FinalizeBatch(const TSharedRef<FZizevaUploadHandle>& Handle, const TSharedRef<FBatch>& Batch);
	static void CompleteBatch(const TSharedRef<FBatch>& Batch, const TSharedRef<FZizevaUploadHandle>& Handle);
	static FZizevaUploadResult ResultFromItemError(const FZizevaResourcesV1UploadItemError& ItemError);

	TSharedRef<FZizevaApi> Api;
	bool bBatchUnsupported = false;
};
