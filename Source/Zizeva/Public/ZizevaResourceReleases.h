// The releases of what the API holder's uploads made (FZizevaUploader): the deletion of each resource that a failed or
// cancelled upload leaves, looked up first wherever the service may have finished it, and what became of each. One record
// per resource, shared by every uploader of the holder, so that an upload answered with a finished resource knows
// whether a release of that resource is under way.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class FConnectCallCore;
class FZizevaResourcesV1ResourcesServiceClient;
struct FZizevaProtoError;
struct FZizevaProjectsV1ResourceRef;

/**
 * A finished upload may be shared: the service hands a finished resource of the caller's to another upload of the same
 * bytes (CreateUpload's existing). So a release deletes only what is known unfinished: a resource no finalisation of
 * which can have reached the service is deleted at once (Release); one whose finalisation may have reached it is looked
 * up first (GetResource) and deleted only while the service holds it unfinished (ReleaseUnlessFinished); one the service
 * finished is kept. Each call goes again while it finds the service away (FZizevaUploader::ReleaseSeconds). Game thread.
 */
class ZIZEVA_API FZizevaResourceReleases : public TSharedFromThis<FZizevaResourceReleases>
{
public:
	static TSharedRef<FZizevaResourceReleases> Create();

	/** Deletes a resource that no finalisation of can have reached the service. Nothing happens for one whose release is
	 *  under way or done, or that is known finished. */
	void Release(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);

	/**
	 * A resource that a finalisation may have reached: looked up first, and deleted only while the service holds it
	 * unfinished (IsUnfinished). One it finished is kept (GetKeptResources), and one it no longer holds is released.
	 * Nothing happens for one whose release is under way or done, or that is known finished.
	 */
	void ReleaseUnlessFinished(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);

	/**
	 * Deletes a finished resource of the caller's own that it no longer wants (the viewport peek's picture it replaced),
	 * unless an upload of this holder was answered with it as an existing resource (it is in use): the service may have
	 * handed it to another upload of the same bytes. The deletion is recorded as any release's is, so that an upload
	 * answered with the resource meanwhile does not use it. Nothing happens for one whose release is under way or done.
	 */
	void DeleteOwn(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);

	/**
	 * The service said the resource is finished: an upload was answered with it as an existing resource of the caller's
	 * (bInUse: that upload uses it now), or a finalisation of it answered after its upload was cancelled. A release of it
	 * of which no deletion has gone out stops, and it is kept. False when a deletion of it may have reached the service:
	 * the service may not hold it for long, and it must not be used.
	 */
	bool NoteFinished(const FString& ResourceId, bool bInUse);

	/** A release that could not be sent at all (the API holder shut down): the resource may still be on the service. */
	void NoteUnreleased(const FString& ResourceId);

	/**
	 * The resources whose release ended without the service's word, in the order they ended, each once: no answer, or a
	 * front's instead, to the last send of its lookup or its deletion; cancelled at the exit; or not sent. They may still
	 * be on the service, as far as their upload got; whoever releases them later looks each up first too.
	 */
	TArray<FString> GetUnreleasedResources() const;

	/** The resources a release found finished, or that were finished after their upload was cancelled, and that no upload
	 *  has used since: kept on the service, which may hand them to another upload of the same bytes. */
	TArray<FString> GetKeptResources() const;

	/** The service holds the resource unfinished: its processing status says that its upload was never finalised
	 *  ("uploading" or "uploaded"). Any other status, none included, is not known to be unfinished. */
	static bool IsUnfinished(const FZizevaProjectsV1ResourceRef& Resource);

private:
	enum class EStage : uint8
	{
		/** Its lookup is under way. */
		LookingUp,
		/** Its deletion is under way. */
		Deleting,
		/** Finished: kept on the service. */
		Kept,
		/** Its release ended without the service's word. */
		Unreleased,
		/** Deleted, or found gone: the service no longer holds it. */
		Released,
	};

	struct FEntry
	{
		EStage Stage = EStage::LookingUp;
		/** The lookup or deletion under way; its completion is for this entry only while it is still this call. */
		TWeakPtr<FConnectCallCore> Call;
		/** A deletion of it may have reached the service. */
		bool bDeletionMayHaveGone = false;
		/** Kept and used by an upload since. */
		bool bInUse = false;
		/** When it became unreleased, for the order of GetUnreleasedResources. */
		int32 EndedOrder = 0;
	};

	FZizevaResourceReleases() = default;

	/** Whether a release of the resource may begin: none is under way, and it is neither known finished nor released. */
	bool MayBegin(const FString& ResourceId) const;
	/** Makes Call, not yet started, the one under way for the resource, at Stage, with a release's sends and time. */
	void BeginCall(const TSharedRef<FConnectCallCore>& Call, const FString& ResourceId, EStage Stage);
	void StartDeletion(const TSharedRef<FZizevaResourcesV1ResourcesServiceClient>& Client, const FString& ResourceId);
	/** The entry of the resource while Call is the one under way for it; null otherwise. */
	FEntry* EntryOfCall(const FString& ResourceId, const FConnectCallCore* Call);
	void EndUnreleased(FEntry& Entry);
	/** The lookup or deletion of the resource (Which, as the log names it) ended with Error. */
	void EndFailed(const FString& ResourceId, FEntry& Entry, const FZizevaProtoError& Error, const TCHAR* Which);

	/** One per resource whose release began or that was found finished; a release the service refused drops its entry
	 *  (the resource stays as it was). */
	TMap<FString, FEntry> Entries;
	int32 EndedCount = 0;
};
