// Sending pictures to the service: the send component with its targets (a whiteboard, a storyboard, a scene or
// the project's gallery), the sends of the viewport, of a frame and of pictures other parts hand over, and the
// small viewport peek picture that people on the web see. Game thread only.
#pragma once

#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "Misc/Optional.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "Textures/SlateIcon.h"
#include "ZizevaUploader.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaSend, Log, All);

class FConnectCallCore;
struct FZizevaSignIn;
class FJsonObject;
class FJsonValue;
class FLevelEditorViewportClient;
struct FZizevaCapturePayload;
struct FZizevaEditorServices;

/** Where pictures go. */
enum class EZizevaSendTargetKind : uint8
{
	/** No target; sending refuses. */
	None = 0,
	/** The project's gallery: pictures are only uploaded. */
	Gallery = 1,
	/** A document of kind "whiteboard". */
	Whiteboard = 2,
	/** A document of kind "storyboard". */
	Storyboard = 3,
	/** A scene of the project: the picture becomes the scene's image. */
	Scene = 4,
};

/** One place pictures go. Two targets are equal when kind and ids are (ids ignoring case). */
struct FZizevaSendTarget
{
	EZizevaSendTargetKind Kind = EZizevaSendTargetKind::None;
	/** The document of a whiteboard or storyboard. */
	FString DocumentId;
	/** The storyboard panel to place on; may be empty. */
	FString PanelId;
	/** The scene of a scene target. */
	FString SceneId;
	/** What the user sees the target called. */
	FString Label;
	/** The whiteboard position to place at, when set. */
	bool bHasViewCentre = false;
	FVector2D ViewCentre = FVector2D(0.0, 0.0);

	bool operator==(const FZizevaSendTarget& Other) const;
	bool operator!=(const FZizevaSendTarget& Other) const { return !(*this == Other); }
};

/**
 * What a send keeps from the moment it is asked until it ends: the project and the place it was sent to, its turn
 * among the sends (a send asked later has a higher one), and the user who asked. A change of the send project meanwhile
 * changes none of it.
 */
struct FZizevaSendOrder
{
	FString ProjectId;
	FZizevaSendTarget Target;
	uint64 Turn = 0;
	/** The signed-in user the send is for (FZizevaEditorServices::UserId); empty when the sign-in's user was not known
	 *  yet. Its placements go only as that user (FZizevaEditorServices::GoesOnlyAs), and so does what it owes. */
	FString UserId;
	/** The sign-in it was asked in. */
	TSharedPtr<FZizevaSignIn> SignIn;
};

/** The target a send goes to by default, and whether it is the remembered last send. */
struct FZizevaSendTargets
{
	FZizevaSendTarget Default;
	bool bDefaultIsLast = false;
};

/** A document of the send project, as the service listed it. */
struct FZizevaSendDocument
{
	FString Id;
	FString Kind;
	FString Title;
};

/** A project offered for sending. */
struct FZizevaSendProject
{
	FString Id;
	FString Name;
};

/** What one target resolution reads: the user's browser, the cached documents, the last send and the marker. */
struct FZizevaSendTargetState
{
	FString Surface;
	FString Field;
	bool bAway = false;
	bool bHasView = false;
	FVector2D ViewCentre = FVector2D(0.0, 0.0);
	TArray<FZizevaSendDocument> Documents;
	FZizevaSendTarget LastTarget;
	FString MarkerSceneId;
	FString MarkerSceneLabel;
	bool bForMarker = false;
};

/** One picture to send: its pass name (e.g. "beauty"), its encoded PNG or JPEG bytes and their MIME type. */
struct FZizevaSendPicture
{
	FString Name;
	TArray<uint8> Bytes;
	FString ContentType;
};

/** One uploaded picture to place. */
struct FZizevaSendImage
{
	FString ResourceId;
	FString Label;
	/** May be null. */
	TSharedPtr<FJsonObject> Facts;
};

/**
 * The send component. One exists while the editor runs; the editor module makes it and keeps it in the services
 * holder. Completions hold it weakly and do nothing once it is gone.
 */
class FZizevaSend : public TSharedFromThis<FZizevaSend>
{
public:
	explicit FZizevaSend(const TSharedPtr<FZizevaEditorServices>& InServices);
	~FZizevaSend();

	FZizevaSend(const FZizevaSend&) = delete;
	FZizevaSend& operator=(const FZizevaSend&) = delete;

	// The project pictures go to

	/** The linked project, else the project picked in the Send menu (may be empty). */
	FString ResolveProjectId() const;
	/** The picked project's name while it is used, else the linked project's name. */
	FString ResolveProjectName() const;
	/** Not linked, and a project is picked for sending. */
	bool IsUsingPickedProject() const;
	/** Remembers the project picked for sending in the user's preferences and broadcasts the change. */
	void SetSendProject(const FString& Id, const FString& Name);
	/** Creates a project named after the Unreal project and picks it for sending. */
	void CreateSendProject();

	// Caches

	/** Lists the send project's documents again (one call at a time; an answer for another project is dropped). */
	void FetchDocuments();
	/** Lists the user's most recently updated projects for the picker (one call at a time). */
	void FetchProjects();
	/** The cached document with the id (ignoring case), or null. */
	const FZizevaSendDocument* FindDocument(const FString& Id) const;
	const TArray<FZizevaSendDocument>& GetDocuments() const { return Documents; }
	const TArray<FZizevaSendProject>& GetProjects() const { return Projects; }

	// What the user's own browser shows

	/** Stores what the browser shows; a document that is not cached yet makes the documents listed again. */
	void SetRemoteView(const FString& InSurface, const FString& InSceneId, const FString& InField, bool bInAway, bool bInHasView, const FVector2D& InViewCentre);
	/** Forgets what the browser shows. */
	void ResetTarget();
	/** The surface the user's own browser shows, as presence last told; empty while no browser is known. */
	const FString& GetBrowserSurface() const { return Surface; }
	/** Forgets the documents, the last send and the browser, then lists the new send project's documents. */
	void ResetForProject();

	// Targets

	/** The browser's view, the documents and the last send; no marker. */
	FZizevaSendTargetState SnapshotState() const;
	/** Where a send goes by default in that state. */
	static FZizevaSendTargets ResolveTargets(const FZizevaSendTargetState& State);
	/** The default target of a general send. */
	FZizevaSendTargets GetTargets() const;
	/** The default target of a marker's send; a marker bound to a scene sends to it unless the browser shows a document or the gallery. */
	FZizevaSendTargets GetTargetsForMarker(const FString& MarkerSceneId) const;
	/** The entries of the send menus: the gallery, then the whiteboards, then the storyboards. */
	TArray<FZizevaSendTarget> ListTargetEntries() const;
	/** What the user's browser shows, for the toolbars; empty when no browser is known. */
	FText TargetLabel() const;
	/** "Scene <n>" by the scene's place in position order, else "Scene". */
	FString SceneTargetName(const FString& SceneId) const;
	const FZizevaSendTarget& GetLastTarget() const { return LastTarget; }

	// Sending

	/** A send to the target, into the send project as it is now, asked after every send before it. */
	FZizevaSendOrder MakeOrder(const FZizevaSendTarget& Target);
	/** Captures the level viewport (with the focused sequence's passes when there are more than beauty) and sends it. */
	void SendViewport(const FZizevaSendTarget& Target);
	/** Captures the frame (ticks) of the open sequence and sends it; all of the sequence's passes or beauty alone. */
	void SendFrame(int64 Frame, const FString& Label, const FGuid& MarkerId, const FZizevaSendTarget& Target, bool bAllPasses);
	/** Uploads the pictures one after another, then places the first on the target: a send asked now. */
	void SendPictures(TArray<FZizevaSendPicture> Pictures, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendTarget& Target, const FString& Label, const FString& Kind);
	/** SendPictures for a send asked earlier (its pictures rendered or captured since), into its project and place. */
	void SendPictures(TArray<FZizevaSendPicture> Pictures, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendOrder& Order, const FString& Label, const FString& Kind);
	/** Sends the passes of a capture, beauty first. */
	void SendCapture(const FZizevaCapturePayload& Capture, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendOrder& Order, const FString& Label, const FString& Kind);
	/**
	 * How long a send's upload goes again while it finds the service or the upload store away or too busy for it
	 * (FZizevaUploadResult::ReadAway), counted from the first such answer, on the calls' ride-out schedule
	 * (FConnectRideOut: after 1 and 2 s, then every 4 s), the last send going as the time ends. As long as a placement's
	 * deadline: what a user waiting on the send's toast is asked to wait. A refusal fails the send at once.
	 */
	static constexpr double UploadRideOutSeconds = 30.0;

	/** One upload into the project; without one, Done fails at once (and no handle comes back). The upload is kept until
	 *  it reports, and cancelled at the shut-down. It is not sent again. */
	TSharedPtr<FZizevaUploadHandle> Upload(const FString& ProjectId, const FString& FileName, const FString& ContentType, TArray<uint8> Bytes, const FString& Hash,
		const TSharedPtr<FJsonObject>& Metadata, TFunction<void(const FZizevaUploadResult&)> Done);
	/** Upload under the base name with the extension and MIME type of the bytes' image type. */
	TSharedPtr<FZizevaUploadHandle> UploadEncoded(const FString& ProjectId, const FString& BaseName, TArray<uint8> Bytes, const FString& Hash, const TSharedPtr<FJsonObject>& Metadata,
		TFunction<void(const FZizevaUploadResult&)> Done);
	/**
	 * Places uploaded pictures in the send's project: a gallery keeps the uploads, a scene takes the first as its image, a
	 * document gets the first placed. What a placement sets (a scene's picture, a storyboard panel) takes the picture of the
	 * send asked last: a send overtaken by a later one whose placement may have set it is not placed, and a placement
	 * waiting to go again gives way to a later one (FConnectCallCore::Supersedes). A placement that an earlier one without
	 * Zizeva's answer may still undo is owed once more (FZizevaOwed) when that one can no longer land, as the user who sent
	 * it, whatever sign-in the session has by then: a scene is read first and set again only while it shows the earlier
	 * send's picture; a later send to the same place takes its place.
	 */
	void PlaceOnTarget(const FZizevaSendOrder& Order, const TArray<FZizevaSendImage>& Images);
	/** The result toast; a successful send to anything but a scene is remembered as the last target. */
	void ReportSendResult(bool bOk, const FString& Error, const FZizevaSendOrder& Order);
	/** Deletes an upload that is no longer wanted, unless another upload was answered with it (FZizevaResourceReleases::DeleteOwn),
	 *  as the sign-in it was made for (FZizevaEditorServices::GoesAsSignIn): SignIn, or the session's current one. */
	void DeleteUpload(const FString& ResourceId, const TSharedPtr<FZizevaSignIn>& SignIn = nullptr);
	/** While the viewport looks through an actor: the marker under the playhead and its frame into the facts. */
	void AddPlayheadMarkerFacts(const TSharedPtr<FJsonObject>& Facts) const;

	// Viewport peek

	/** Starts or stops taking the peek picture every 3 seconds. */
	void SetPeekEnabled(bool bRun);
	bool IsPeekRunning() const { return PeekTicker.IsValid(); }
	bool IsPeekUploading() const { return bPeekUploading; }
	/** One peek: captures the viewport small and uploads it when it changed. Always true. */
	bool TickPeek(float DeltaTime);
	/** The address of the current peek picture; empty when there is none. */
	const FString& GetPeekUrl() const { return PeekUrl; }
	const FString& GetPeekResourceId() const { return PeekResourceId; }
	/** The session's sign-in has ended (FZizevaEditorServices::EndSignIn): the peek picture is its user's, and is deleted
	 *  as that sign-in; one on its way up is deleted so once it is up. The next sign-in's peek starts anew. */
	void EndPeekSignIn();

	/** Stops the peek, cancels the uploads on their way (the uploader releases what they made), deletes the current peek
	 *  picture and lets go of the services. */
	void Shutdown();

private:
	struct FSendRun;
	/** One picture of a send on its way up, and the wait of its series while the service or the store is away or busy. */
	struct FSendUpload
	{
		FString ProjectId;
		FString FileName;
		FString ContentType;
		TArray<uint8> Bytes;
		FString Hash;
		TSharedPtr<FJsonObject> Metadata;
		/** Runs once with the last result; OutOfTime (why it was still away when the time was up) empty unless it ran out. */
		TFunction<void(const FZizevaUploadResult& Result, const FString& OutOfTime)> Done;
		FZizevaUploadRideOut RideOut = FZizevaUploadRideOut(UploadRideOutSeconds);
		FTSTicker::FDelegateHandle Wait;
	};

	void OnDocumentsListed(bool bOk, const FString& ForProject, TArray<FZizevaSendDocument> Listed, const FString& Error);
	void RunStep(const TSharedRef<FSendRun>& Run);
	/** Uploads a picture of a send, sending it again while it finds the service or the store away or too busy for it,
	 *  within UploadRideOutSeconds; then runs its Done once. */
	void SendUpload(const TSharedRef<FSendUpload>& Step);
	void OnSendUploaded(const TSharedRef<FSendUpload>& Step, const FZizevaUploadResult& Result);
	/** Whether an upload can go into the project now (else Upload fails at once). */
	bool CanUpload(const FString& ProjectId) const;
	/** One placement of a send's first picture. */
	void Place(const FZizevaSendOrder& Order, const FZizevaSendImage& Image, int32 Uploaded);
	/** What follows a placement's end: the record of what it may have set, the toast, and the one more owed when an earlier
	 *  placement may still undo it. PlacedOn: the target as placed. */
	void EndPlacement(const FZizevaSendOrder& Order, const FZizevaSendImage& Image, int32 Uploaded, const FConnectCallCore& Call, bool bOk,
		const FZizevaProtoError& Error, const FZizevaSendTarget& PlacedOn);
	/** A later send of what the send sets (ThingKey) may have set it: its placement goes, was placed, or may have been. */
	bool IsOvertaken(const FString& Thing, uint64 Turn) const;
	/** What the placement of a send sets, for a scene or a storyboard panel; empty for a placement that only adds (a
	 *  whiteboard's block, a new storyboard panel) and for the gallery. */
	static FString ThingKey(const FZizevaSendOrder& Order);
	void OnPeekUploaded(const FZizevaUploadResult& Result, const FString& Hash, const FString& ProjectId, const TSharedRef<FZizevaSignIn>& SignIn);
	void BroadcastChanged() const;
	bool HasApi() const;

	TSharedPtr<FZizevaEditorServices> Services;
	TSharedPtr<FZizevaUploader> Uploader;
	/** The uploads of sends and of the peek on their way, until they report. */
	TArray<TSharedRef<FZizevaUploadHandle>> Uploads;
	/** The send uploads waiting to go again, until they go; dropped at the shut-down. */
	TArray<TSharedRef<FSendUpload>> UploadWaits;

	TArray<FZizevaSendDocument> Documents;
	bool bFetchingDocuments = false;
	TArray<FZizevaSendProject> Projects;
	bool bFetchingProjects = false;

	// What the user's own browser shows, as presence last told.
	FString Surface;
	FString SceneId;
	FString Field;
	bool bAway = false;
	bool bHasView = false;
	FVector2D ViewCentre = FVector2D(0.0, 0.0);

	/** The target of the last successful send; never a scene. */
	FZizevaSendTarget LastTarget;

	/** The operation ids of the placements that add a picture (a whiteboard's block, a new storyboard panel) and ended
	 *  without the service's word, by picture and place: a send of the same picture to the same place carries the same one
	 *  again. */
	TMap<FString, FString> UnconfirmedOpIds;

	/** A placement of a send on what it sets. */
	struct FSetting
	{
		uint64 Turn = 0;
		TWeakPtr<FConnectCallCore> Call;
		/** It may have set the thing: it goes, it was placed, or it ended without Zizeva's word on it. */
		bool bMaySet = true;
	};
	/** What the placements of sends may have done to one thing they set. */
	struct FThing
	{
		/** Those on their way, and the latest of those ended that may have set it. */
		TArray<FSetting> Settings;
		/** Until when (FPlatformTime::Seconds) a placement of it that ended with a send of it on its way may still land. */
		double MayLandUntilSeconds = 0.0;
		/** Of the pictures such placements would set, until when each may still land. */
		TMap<FString, double> MayLand;
	};
	/** By ThingKey. */
	TMap<FString, FThing> Things;
	/** What the word owed to set a thing once more is about (FZizevaOwedWord::Thing). */
	static FString AgainThing(const FString& Thing);
	/** Owes the placement of Image on the order's thing once more, at UntilSeconds (FPlatformTime::Seconds), when the earlier
	 *  placements of it that may land late (Record.MayLand) can no longer. */
	void OwePlaceAgain(const FZizevaSendOrder& Order, const FZizevaSendImage& Image, const FThing& Record, double UntilSeconds);
	/** A send that has not said its word yet: the pictures it uploaded so far, and its placement once that went. */
	struct FUnsaid
	{
		TArray<FString> ResourceIds;
		TWeakPtr<FConnectCallCore> Placement;
		/** Where its placement goes, for the log. */
		FString Label;
	};
	/** By the send's turn (FZizevaSendOrder::Turn); a send's word ends its entry. What the shut-down cuts short is
	 *  released: each picture no placement can have used is deleted, and the one a placement on its way or without the
	 *  service's word may have placed is noted unreleased on the API holder. */
	TMap<uint64, FUnsaid> Unsaid;
	/** The turn of the latest send asked. */
	uint64 LastTurn = 0;
	/** Shutdown began: a placement it ends says nothing of its own. */
	bool bShutDown = false;

	FTSTicker::FDelegateHandle PeekTicker;
	FString PeekUrl;
	FString PeekResourceId;
	/** Content hash and project of the last peek picture that was uploaded. */
	FString PeekHash;
	FString PeekProjectId;
	bool bPeekUploading = false;
};

namespace ZizevaSend
{
	/**
	 * The level the user works in, as sends, syncs and link notes report it: the name of the package holding
	 * the editor world's persistent level (the world's own package without one), e.g. "/Game/Maps/Main"; empty
	 * without an editor or an editor world.
	 */
	FString GetLevelName();

	/** "Send → <label>" of the default target (cut to 24 characters, " (last)" for the last send), or "Send". */
	FText SendButtonLabel(const FZizevaSendTargets& Targets);
	/** The scene icon for scenes, the send icon for everything else. */
	FSlateIcon TargetIcon(const FZizevaSendTarget& Target);
	/** What the send menus show when there is nothing but the gallery. */
	FText NoTargetsText();
	/** The tooltip of the send menus' refresh entry. */
	FText RefreshTargetsTip();
	/** The gallery, labelled "Gallery". */
	FZizevaSendTarget MakeGalleryTarget();
	/** The document's title, else the fallback. */
	FString DocumentLabel(const FZizevaSendDocument& Document, const FString& Fallback);

	/** The level and, with a perspective level viewport, its camera in metres and degrees. */
	TSharedPtr<FJsonObject> ViewportFacts();
	/** The label of the actor the perspective level viewport looks through; empty when none. */
	FString ViewportCameraLabel();
	/** The current level viewport when it is perspective, else the first perspective one, else null. */
	FLevelEditorViewportClient* FindPerspectiveViewport();
	/** [X, Y, Z] as JSON numbers. */
	TArray<TSharedPtr<FJsonValue>> MakeJsonVector(double X, double Y, double Z);

	/** Whether a peek picture with the hash goes up for the project, given the last one uploaded. */
	bool ShouldUploadPeek(const FString& Hash, const FString& ProjectId, const FString& LastHash, const FString& LastProjectId);
}
