// The releases of what the API holder's uploads made (FZizevaUploader): the deletion of each resource that a failed or
// cancelled upload leaves, looked up first wherever the service may have finished it, and what became of each. One record
// per resource, shared by every uploader of the holder, so that an upload answered with a finished resource knows
// whether a release of that resource is under way.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCall.h"
#include "Containers/Ticker.h"
#include "Templates/SharedPointer.h"

class FZizevaResourcesV1ResourcesServiceClient;
class IConnectInterceptor;
struct FZizevaSignIn;
struct FZizevaProtoError;
struct FZizevaProjectsV1ResourceRef;

/** Why a resource's release could not settle it, so that it may still be on the service. */
enum class EZizevaReleaseEnd : uint8
{
	/** Its lookup or deletion had no answer of the service's (none, or a front's instead), was cancelled at the exit, was
	 *  never sent, or was refused its sign-in (none, or one the service no longer knows), which says nothing of the
	 *  resource. */
	NoAnswer,
	/** The service was too busy for its lookup or deletion to the end of the release's time. */
	Busy,
	/** The service held it unfinished while a finalisation of it could still be carried out, which would finish it: it
	 *  is neither deleted nor known to be finished. */
	MayStillFinish,
	/** The service finished it after the upload that made it was cancelled, or a release's lookup found it finished, and no
	 *  upload of the holder uses it: it is left, not deleted (the service may have handed it to another upload of the same
	 *  bytes meanwhile), and noted for whoever clears up later, who finds it finished. */
	FinishedUnused,
};

/**
 * What an upload is of, as far as a later upload can tell it is of the same: the same bytes (their digest and size), of
 * the same type, for the same project. A later upload of the same content may go on from a resource an earlier one left
 * unfinished (FZizevaResourceReleases::KeepForResume). Known only for an upload that names its digest.
 */
struct FZizevaUploadContent
{
	FString ProjectId;
	/** Lower-case hex SHA-256 of the bytes. */
	FString ContentSha256;
	int64 Size = 0;
	FString ContentType;

	bool IsSet() const { return !ContentSha256.IsEmpty() && Size > 0; }
	bool IsSameAs(const FZizevaUploadContent& Other) const
	{
		return IsSet() && Size == Other.Size && ContentSha256.Equals(Other.ContentSha256, ESearchCase::IgnoreCase)
			&& ProjectId.Equals(Other.ProjectId, ESearchCase::CaseSensitive) && ContentType.Equals(Other.ContentType, ESearchCase::IgnoreCase);
	}
};

/** A resource whose release could not settle it (FZizevaResourceReleases::GetUnsettledResources). */
struct FZizevaUnsettledResource
{
	FString ResourceId;
	EZizevaReleaseEnd End = EZizevaReleaseEnd::NoAnswer;
	/** Until when a finalisation of it may still be carried out (FPlatformTime::Seconds); 0 when none was sent. Whoever
	 *  releases it later deletes it only after that, and only while the service holds it unfinished. */
	double MayFinishUntilSeconds = 0.0;
};

/**
 * A finished upload may be shared: the service hands a finished resource of the caller's to another upload of the same
 * bytes (CreateUpload's existing). So a release deletes only what is known unfinished: a resource no finalisation of
 * which can have reached the service is deleted at once (Release); one whose finalisation may have reached it is looked
 * up first (GetResource) and deleted only while the service holds it unfinished once that finalisation can no longer be
 * carried out (ReleaseUnlessFinished): at once when the service answered it itself, else FinalisationLandsWithinSeconds
 * after its last send. One the service finished is kept. Each call goes again while it finds the service away or busy (FZizevaUploader::ReleaseSeconds).
 * A resource whose bytes the store took and whose finalisation did not finish it is kept a while for a later upload of the
 * same content, which goes on from it rather than upload the bytes again (KeepForResume, TakeForResume). Game thread.
 */
class ZIZEVA_API FZizevaResourceReleases : public TSharedFromThis<FZizevaResourceReleases>
{
public:
	/**
	 * How long after its last send a finalisation is taken to be one the service will not carry out any more: the bound
	 * every call that may land late has (FConnectCallCore::MayLandWithinSeconds). A resource whose finalisation may still
	 * be carried out is not deleted before then, however unfinished the service holds it now: the finalisation could
	 * finish it while the deletion is on its way, and another upload of the same bytes be given it meanwhile.
	 */
	static constexpr double FinalisationLandsWithinSeconds = FConnectCallCore::MayLandWithinSeconds;

	/**
	 * How long a resource whose bytes the store took, and whose finalisation ended without finishing it, is kept for a later
	 * upload of the same content to finalise again, from that end: longer than the plugin's callers wait between two tries
	 * of an upload (the sync's backoff tops out at 30 s). Then it is released as any other.
	 */
	static constexpr double KeptForResumeSeconds = 60.0;
	/** How long NoteMadeAs keeps the sign-in of a resource of an upload that never said what became of it. */
	static constexpr double MadeAsKeptSeconds = 3600.0;

	static TSharedRef<FZizevaResourceReleases> Create();
	~FZizevaResourceReleases();

	/** Deletes a resource that no finalisation of can have reached the service. Nothing happens for one whose release is
	 *  under way or done, or that is known finished. */
	void Release(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);

	/**
	 * A resource that a finalisation may have reached (Finalisation, the call that sent it; null when it is not known):
	 * looked up first, and deleted only while the service holds it unfinished (IsUnfinished) once that finalisation can no
	 * longer be carried out (one on its way, or one that ended without the service's word, may land until
	 * FinalisationLandsWithinSeconds after its last send); until then it waits, and is looked up again then. One the service finished is kept
	 * (GetKeptResources), and one it no longer holds is released, once no finalisation of it can land: a lookup refused
	 * while one may still land (not found, not this sign-in's) is tried again then, and a release that cannot wait so long
	 * (the holder shut down) leaves it unsettled (MayStillFinish). Nothing happens for one whose release is under way or
	 * done, or that is known finished.
	 */
	void ReleaseUnlessFinished(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId,
		const TSharedPtr<FConnectCallCore>& Finalisation);

	/**
	 * A resource of an upload of Content whose bytes the store took and whose finalisation (Finalisation, the call that sent
	 * it) ended without finishing it, and not refused: kept for a later upload of the same content (TakeForResume) until
	 * KeptForResumeSeconds from now, then released. One that finalisation may have reached (bMayHaveReached; the service was
	 * not too busy for it, and something of it went out) is not looked up while it is kept (the upload that takes it up
	 * finalises it again, which the service answers with the resource if it finished it), then looked up and released as
	 * ReleaseUnlessFinished does, and not before that finalisation can no longer land; one it did not reach is deleted then.
	 * At the holder's shut-down no upload will go on from it any more, and it is released at once (or left, while that
	 * finalisation may still land). Nothing happens for one whose release is under way or done, or that is known finished.
	 */
	void KeepForResume(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId, const FZizevaUploadContent& Content,
		const TSharedPtr<FConnectCallCore>& Finalisation, bool bMayHaveReached);

	/**
	 * A resource kept for an upload of Content (KeepForResume), none of whose deletion may have gone out, for an upload of
	 * the same content to go on from; empty when there is none. It is the upload's from now: its release waits, and no other
	 * upload takes it, until the upload says what became of it (NoteResumed, Release, KeepForResume again,
	 * ReleaseUnlessFinished with the finalisation it sent) or gives it back (GiveBack).
	 */
	FString TakeForResume(const FZizevaUploadContent& Content);

	/** The upload that took the resource (TakeForResume) found it finished, or finished it: it is that upload's result now,
	 *  and no release of it follows. */
	void NoteResumed(const FString& ResourceId);

	/** The upload that took the resource gives it up without knowing more of it (its lookup had no answer, it was cancelled):
	 *  kept as before, on Client (null once the API holder has shut down). */
	void GiveBack(const TSharedPtr<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);

	/**
	 * Deletes a finished resource of the caller's own that it no longer wants (the viewport peek's picture it replaced),
	 * unless an upload of this holder was answered with it as an existing resource (it is in use): the service may have
	 * handed it to another upload of the same bytes. The deletion is recorded as any release's is, so that an upload
	 * answered with the resource meanwhile does not use it. Nothing happens for one whose release is under way or done.
	 * SignIn, when set, is put on each of the deletion's attempts: the sign-in of the user whose resource it is, when
	 * the session may have another (or none) by the time it goes again.
	 */
	void DeleteOwn(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId,
		const TSharedPtr<IConnectInterceptor>& SignIn = nullptr);

	/**
	 * The service said the resource is finished: an upload was answered with it as an existing resource of the caller's
	 * (bInUse: that upload uses it now), or a finalisation of it answered after its upload was cancelled. A release of it
	 * of which no deletion has gone out stops, and it is kept. False when a deletion of it may have reached the service,
	 * whatever became of the release since (deleted, found gone, without an answer): the service may not hold it for
	 * long, or holds it no more, and it must not be used.
	 */
	bool NoteFinished(const FString& ResourceId, bool bInUse);

	/**
	 * A finalisation of the resource answered with it, finished, after its upload was cancelled: NoteFinished, and what the
	 * holder made and nothing of it uses is noted among the unsettled resources (FinishedUnused) until an upload is answered
	 * with it. It is not deleted: the service may have handed it to another upload of the same bytes already.
	 */
	void NoteFinishedAfterCancel(const FString& ResourceId);

	/** The finalisation a release of the resource waits for has ended without finishing it (a cancelled upload's): one the
	 *  service answered itself can no longer land, and the resource is looked up again at once. */
	void NoteFinalisationEnded(const FString& ResourceId);

	/** A release that could not be sent at all (the API holder shut down): the resource may still be on the service, and a
	 *  finalisation of it (Finalisation, the call that sent it, when one may have reached the service) may still finish it. */
	void NoteUnreleased(const FString& ResourceId, const TSharedPtr<FConnectCallCore>& Finalisation = nullptr);

	/**
	 * No upload goes on from what is kept for a later upload of the same content any more (a run that signs off): each is
	 * released now, looked up first where its finalisation may have reached the service, or waits on only while that
	 * finalisation may still land.
	 */
	void ReleaseKept();

	/** The holder shut down: what is kept for a later upload is released (ReleaseKept), and the releases that wait for a
	 *  finalisation to run out go no further, and are left unsettled (MayStillFinish). */
	void Shutdown();

	/**
	 * The resources whose release could not settle them, in the order their releases ended, each once (EZizevaReleaseEnd
	 * says why), and those the service finished after their upload was cancelled, or that a release found finished, that
	 * nothing uses (FinishedUnused). They may still be on the service, as far as their upload got; whoever releases them
	 * later looks each up first too, and deletes it only after its MayFinishUntilSeconds, and only while the service holds
	 * it unfinished.
	 */
	TArray<FZizevaUnsettledResource> GetUnsettledResources() const;

	/** The ids of GetUnsettledResources. */
	TArray<FString> GetUnreleasedResources() const;

	/** The resources a release found finished, or that were finished after their upload was cancelled, and that no upload
	 *  has used since: kept on the service, which may hand them to another upload of the same bytes. They are among the
	 *  unsettled resources too (FinishedUnused). */
	TArray<FString> GetKeptResources() const;

	/** The service holds the resource unfinished: its processing status says that its upload was never finalised
	 *  ("uploading" or "uploaded"). Any other status, none included, is not known to be unfinished. */
	static bool IsUnfinished(const FZizevaProjectsV1ResourceRef& Resource);

	/** The session's sign-in as it is now (FZizevaOwed::CurrentSignIn): a release goes, each call of it, as the sign-in that
	 *  was the session's when it began, whatever sign-in the session has later (its user's resource is its user's to
	 *  release). Unset, a release goes as the session's sign-in of the moment. */
	void SetSignInSource(TFunction<TSharedPtr<FZizevaSignIn>()> InSource) { SignInSource = MoveTemp(InSource); }

	/** An upload made the resource as InSignIn (the sign-in it began in): whatever of it is released later goes as that
	 *  sign-in, not as the session's of the moment. Forgotten once its upload finishes it (NoteResumed), it is known finished
	 *  otherwise, or its release begins. */
	void NoteMadeAs(const FString& ResourceId, const TSharedPtr<FZizevaSignIn>& InSignIn);

private:
	enum class EStage : uint8
	{
		/** Its lookup is under way. */
		LookingUp,
		/** Found unfinished while a finalisation of it may still be carried out, or kept for a later upload of the same
		 *  content: looked up again (or, when no finalisation of it can have reached the service, deleted) once neither. */
		Waiting,
		/** Taken by an upload of the same content that goes on from it (TakeForResume). */
		Resuming,
		/** Its deletion is under way. */
		Deleting,
		/** Finished: kept on the service. */
		Kept,
		/** Its release ended without settling it (End says why). */
		Unreleased,
		/** Deleted, or found gone: the service no longer holds it. */
		Released,
	};

	struct FEntry
	{
		EStage Stage = EStage::LookingUp;
		/** The lookup or deletion under way; its completion is for this entry only while it is still this call. */
		TWeakPtr<FConnectCallCore> Call;
		/** The finalisation that may have reached the service, while it may be on its way. */
		TWeakPtr<FConnectCallCore> Finalisation;
		/** Until when a finalisation of it may still be carried out (FPlatformTime::Seconds); 0 when none may. */
		double MayFinishUntilSeconds = 0.0;
		/** Until when an earlier finalisation of it, whose place a later one took, may still be carried out. */
		double EarlierMayFinishUntilSeconds = 0.0;
		/** What its upload was of, when it is kept for a later upload of the same content (KeepForResume). */
		FZizevaUploadContent Content;
		/** Until when it is kept for such an upload (FPlatformTime::Seconds); 0 when it is not. */
		double KeptUntilSeconds = 0.0;
		/** A finalisation of it may have reached the service: it is looked up before it is deleted. */
		bool bMayBeFinished = false;
		/** The client its release goes on, while it waits (at the exit the API holder has let go of its clients). */
		TSharedPtr<FZizevaResourcesV1ResourcesServiceClient> Client;
		/** The wait of a Waiting entry. */
		FTSTicker::FDelegateHandle WaitTicker;
		/** A deletion of it may have reached the service. */
		bool bDeletionMayHaveGone = false;
		/** Kept and used by an upload since. */
		bool bInUse = false;
		/** Kept: finished after its upload gave it up (NoteFinishedAfterCancel, or found so by a release's lookup), and noted
		 *  among the unsettled resources while nothing uses it. */
		bool bFinishedLeft = false;
		/** Why an Unreleased entry's release ended. */
		EZizevaReleaseEnd End = EZizevaReleaseEnd::NoAnswer;
		/** When it became unreleased, for the order of GetUnsettledResources. */
		int32 EndedOrder = 0;
		/** The sign-in its release goes as (SetSignInSource), taken as it was first noted. */
		TSharedPtr<FZizevaSignIn> AsSignIn;
	};

	FZizevaResourceReleases() = default;

	/** Whether a release of the resource may begin: none is under way (an upload that took it gives it up), and it is
	 *  neither known finished nor released. */
	bool MayBegin(const FString& ResourceId) const;
	/** Makes Call, not yet started, the one under way for the resource, at Stage, with a release's sends and time. */
	void BeginCall(const TSharedRef<FConnectCallCore>& Call, const FString& ResourceId, EStage Stage);
	void StartDeletion(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId,
		const TSharedPtr<IConnectInterceptor>& SignIn = nullptr);
	void StartLookup(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);
	/** The resource is known unfinished now (a lookup found it so, or the store took its bytes and nothing finalised it):
	 *  deleted once no finalisation of it can be carried out any more and it is kept for no upload, waited for until then. */
	void DeleteOnceUnfinishing(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);
	/** What a wait of the resource ends with: waits on while a finalisation may still land or it is kept for an upload, then
	 *  looks it up again (deletes it, when no finalisation of it can have reached the service). */
	void EndWait(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);
	/** The entry waits until Until (FPlatformTime::Seconds), on Client, and then ends its wait (EndWait). */
	void WaitUntil(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId, FEntry& Entry, double Until);
	/** Until when the entry's finalisation may be carried out, as far as is known now. */
	static double MayFinishUntil(const FEntry& Entry);
	/** Finalisation (null: one not known, sent no later than now) may have reached the service: the entry waits for it. */
	static void NoteFinalisation(FEntry& Entry, const TSharedPtr<FConnectCallCore>& Finalisation);
	/** The entry of the resource while Call is the one under way for it; null otherwise. */
	/** The resource's entry; one made now, at Stage, goes as the sign-in SetSignInSource gives now. */
	FEntry& EntryOf(const FString& ResourceId, EStage Stage = EStage::LookingUp);
	FEntry* EntryOfCall(const FString& ResourceId, const FConnectCallCore* Call);
	void EndUnreleased(FEntry& Entry, EZizevaReleaseEnd End);
	/** The release can go no further while a finalisation of the resource may still land: it is left, unsettled. */
	void EndLeft(const FString& ResourceId, FEntry& Entry);
	void StopWait(FEntry& Entry);
	/** The lookup or deletion of the resource (Which, as the log names it) ended with Error; bAnswered: an HTTP answer
	 *  came. */
	void EndFailed(const FString& ResourceId, FEntry& Entry, const FZizevaProtoError& Error, bool bAnswered, const TCHAR* Which);

	/** One per resource whose release began or that was found finished; a release the service refused drops its entry
	 *  (the resource stays as it was), unless an earlier deletion of it may have reached the service (it is unsettled). */
	TMap<FString, FEntry> Entries;
	int32 EndedCount = 0;
	/** Shutdown was called: no release waits for a finalisation any more. */
	bool bShutDown = false;
	TFunction<TSharedPtr<FZizevaSignIn>()> SignInSource;
	/** NoteMadeAs: the sign-in each resource an upload made began in, and when it was noted (FPlatformTime::Seconds). */
	struct FMadeAs
	{
		TSharedPtr<FZizevaSignIn> SignIn;
		double NotedSeconds = 0.0;
	};
	TMap<FString, FMadeAs> MadeAs;
};
