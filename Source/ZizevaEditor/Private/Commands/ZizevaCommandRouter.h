// The host command router: runs the commands the service sends this editor over the realtime channel and
// reports exactly one result per command back through the host command service, and that result again when the
// service sends the command again. It keeps the accepted commands until they are reported, arms a timeout for each, lets a command run only in the editor session it
// is meant for and, where it needs one, on the linked sequence, and hands it to the handler of its name. The
// argument readers and the operations that open sequences and levels and move the playhead are shared with
// the sequence switcher and the scripting library. Game thread only; every asynchronous callback holds the
// router weakly.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "ZizevaSpanMath.h"
#include "ZizevaOwed.h"
#include "ZizevaSyncTypes.h"
#include "ZizevaUploader.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

class AActor;
class FJsonObject;
class FJsonValue;
class UMovieSceneSequence;
class UMovieSceneZizevaSection;
class UMovieSceneZizevaTrack;
struct FZizevaEditorServices;
struct FZizevaHostCommand;

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaCommand, Log, All);

/** What OpenSequence did: the opened sequence, or the error code and message; a notice does not stop the open. */
struct FZizevaOpenSequenceResult
{
	/** The sequence opened in its asset editor; unset on failure. */
	TWeakObjectPtr<UMovieSceneSequence> Sequence;
	/** Error code on failure, empty on success. */
	FString Code;
	/** Error message on failure, empty on success. */
	FString Message;
	/** A remark about the open (the requested level was not there); empty otherwise. */
	FString Notice;
};

class FZizevaCommandRouter : public TSharedFromThis<FZizevaCommandRouter>
{
public:
	/** The failure message of a command that needs services the editor module has not made. */
	static constexpr const TCHAR* NotInitialised = TEXT("Zizeva is not initialised.");

	/** A command accepted and not yet reported. */
	struct FPendingCommand
	{
		FString CommandId;
		/** Where the result goes: the command's project, else the linked project, else nowhere. */
		FString ProjectId;
		/** The user signed in as the command came (empty while the sign-in's user was not known), and that sign-in: its
		 *  result goes only as that user. */
		FString UserId;
		TSharedPtr<FZizevaSignIn> SignIn;
		/** Sent as "warning" with a successful result. */
		FString Warning;
		FTSTicker::FDelegateHandle TimeoutTicker;
		/** Ends the work the command started that would go on without it (an upload, a render); run when its time is up,
		 *  so that what it reports is what happened. Unset when its work ended with its result, or cannot outlive it. */
		TFunction<void()> EndWork;
	};

	/** The markers of the sequence Sequencer shows, with their time base. */
	struct FFocusedMarkers
	{
		TArray<FZizevaMarker> Markers;
		/** End of the last marker span, in ticks. */
		int64 EndFrame = 0;
		ZizevaSpanMath::FZizevaRational TickResolution;
	};

	/** How many results of commands are remembered, so that a command delivered again is not run twice. */
	static constexpr int32 MaxReportedIds = 256;

	// What a command may carry. No editor session sends more; a command past a bound is refused with
	// INVALID_ARGS before its handler runs (a command id past MaxTextChars is dropped with a warning).

	/** The argument object's size: its names and texts in characters, and one more for each value. */
	static constexpr int32 MaxArgumentChars = 512 * 1024;
	/** Elements of one list argument ("passes", "paths", "marker_ids", "markerIds"). */
	static constexpr int32 MaxListElements = 4096;
	/** One id, path or name argument, one element of a list argument, and the command id. */
	static constexpr int32 MaxTextChars = 4096;
	/** The name of a marker that "marker.add" makes. */
	static constexpr int32 MaxMarkerNameChars = 1024;

	/** A router over the services: its own uploader when they hold an API, bound to their host commands. */
	static TSharedRef<FZizevaCommandRouter> Create(const TSharedPtr<FZizevaEditorServices>& InServices);

	~FZizevaCommandRouter();

	/** Takes one host command event: keeps it or drops it, arms its timeout, checks it and runs its handler. */
	void Dispatch(const FZizevaHostCommand& Command);

	/**
	 * Reports the result of a pending command once: the entry and its timeout go, a failure is toasted, and the result is
	 * kept and owed to the service when the command has a project (FZizevaOwed: it goes as the user the command came for,
	 * through busy answers, sign-outs and other users' sign-ins, until the service takes it). Nothing for a command no
	 * longer pending.
	 */
	void ReportResult(const FString& CommandId, bool bOk, const FString& ErrorCode, const FString& Message, const TSharedPtr<FJsonObject>& Result);

	/** Unbinds the router, removes every timeout and drops the pending commands unreported. */
	void Shutdown();

	/** True for the twelve command names this editor runs, ignoring case. */
	static bool IsKnownCommand(const FString& Name);
	/** True for the commands that run without a linked sequence: opening a sequence or a level, selecting
	 *  actors and placing the viewport camera. */
	static bool RunsWithoutLink(const FString& Name);
	/** The timeout of a command in seconds: 60 for 0 or less, else at most 600. */
	static int32 TimeoutFor(int32 TimeoutSeconds);

	/** Whether the router has the command pending (ignoring case). */
	bool IsPending(const FString& CommandId) const;

	// Argument readers. A null argument object reads like an empty one; names ignore letter case.

	/** False with a message naming the argument and its bound when the arguments pass one of the bounds above. */
	static bool CheckArgumentBounds(const TSharedPtr<FJsonObject>& Args, FString& OutError);

	/** Exactly one of "frame" (ticks) and "seconds" as a JSON number; seconds become ticks. */
	static bool ParseFrameArg(const TSharedPtr<FJsonObject>& Args, const ZizevaSpanMath::FZizevaRational& TickResolution, int64& OutFrame, FString& OutError);
	/** "key_id" (required), "marker_id" (optional) and, when bNeedSeconds, "seconds" (0 or more). */
	static bool ParseKeyArgs(const TSharedPtr<FJsonObject>& Args, bool bNeedSeconds, FGuid& OutKeyId, FGuid& OutMarkerId, double& OutSeconds, FString& OutError);
	/** "passes" with "beauty" first and no name twice; empty when no list was sent. */
	static TArray<FString> ParsePassesArg(const TSharedPtr<FJsonObject>& Args);
	/** The "marker_ids" array, else the "markerIds" array, else null. Valid while the argument object is. */
	static const TArray<TSharedPtr<FJsonValue>>* GetMarkerIdsArg(const TSharedPtr<FJsonObject>& Args);
	/** Everything, marked as asked for by the user unless "keep_refined" is true. */
	static FZizevaRecapture ReadRecaptureArg(const TSharedPtr<FJsonObject>& Args);
	/**
	 * "width" as a JSON number, clamped to 16..8192 pixels before it becomes an integer; below 1 (0 when absent)
	 * lets the capture take the viewport's width. False with a message when "width" is there but not a number.
	 */
	static bool ParseWidthArg(const TSharedPtr<FJsonObject>& Args, int32& OutWidth, FString& OutError);
	/** The text elements of "paths", then "path": trimmed, no blanks, no path twice (ignoring case). */
	static TArray<FString> ReadActorPaths(const TSharedPtr<FJsonObject>& Args);
	/** The level text trimmed; an object path becomes its package name. */
	static FString LevelPackageName(const FString& Level);
	/** True, with the trimmed "sequence_guid" in OutTarget, when the arguments name a sequence other than the
	 *  focused one (FocusedGuid, empty when the focused sequence has no marker track). */
	static bool TargetsOtherSequence(const TSharedPtr<FJsonObject>& Args, const FString& FocusedGuid, FString& OutTarget);
	/** The name of a loaded sequence whose marker track carries the GUID; empty when there is none. */
	static FString FindSequenceNameByGuid(const FString& GuidText);

	// Operations shared with the sequence switcher and the scripting library.

	/** Opens the linked sequence named by GUID (or the path) in its asset editor, in its level when that exists. */
	static FZizevaOpenSequenceResult OpenSequence(const FString& Path, const FString& GuidText, const FString& LevelText);
	/** Puts the playhead of the followed Sequencer on the marker; the frame is written only on success. */
	static bool SeekToMarker(const TSharedPtr<FZizevaEditorServices>& InServices, const FString& MarkerIdText, int64& InOutFrame, FString& OutCode, FString& OutMessage);
	/**
	 * Waits until the followed Sequencer shows the sequence: polls every 0.1 s, at most 50 times, then calls
	 * OnDone with whether it did. Stops without calling OnDone when the services go or StillWanted (when bound)
	 * answers false.
	 */
	static void TickPending(const TSharedPtr<FZizevaEditorServices>& InServices, TWeakObjectPtr<UMovieSceneSequence> Sequence, TFunction<bool()> StillWanted,
		TFunction<void(bool bFocused)> OnDone);
	/** The markers of the sequence the followed Sequencer shows; false with the reason when there are none to read. */
	static bool ReadFocusedMarkers(const TSharedPtr<FZizevaEditorServices>& InServices, FFocusedMarkers& OutMarkers, FString& OutReason);
	/** Makes the level the open one when it is another existing map, after offering to save; false on refusal. */
	static bool LoadLevelIfNeeded(const FString& Level, FString& OutCode, FString& OutMessage);
	/** The package name of the editor world's map; empty without an editor or world. */
	static FString CurrentLevelPackageName();
	/** The actor with that object path, in memory or in the editor world; null when there is none. */
	static AActor* FindActorByPath(const FString& Path);
	/** Restores the editor's main window and brings it to the front. */
	static void BringEditorToFront();
	/** Runs the function on the editor's next tick; at once without an editor. */
	static void DeferToNextTick(TFunction<void()> Function);

	// The key commands' lookups.

	/** The marker section of the followed Sequencer's focused sequence that holds the key (and is the marker
	 *  named, when MarkerId is set); null with the error code and message otherwise. */
	static UMovieSceneZizevaSection* ResolveKeySection(const TSharedPtr<FZizevaEditorServices>& InServices, const FGuid& KeyId, const FGuid& MarkerId, FString& OutCode, FString& OutMessage);
	/** ResolveKeySection on a track and the marker source's unavailable reason. */
	static UMovieSceneZizevaSection* FindKeySection(UMovieSceneZizevaTrack* Track, const FString& UnavailableReason, const FGuid& KeyId, const FGuid& MarkerId, FString& OutCode, FString& OutMessage);
	/** Marks the section's marker for the sync: through the Sequencer's track editor, else the sync service. */
	static void MarkKeyDirty(const TSharedPtr<FZizevaEditorServices>& InServices, const UMovieSceneZizevaSection* Section, const FZizevaRecapture& Recapture);

	// Pictures.

	/**
	 * Captures the level viewport (Width pixels wide; 0 or less for the viewport's own width) and uploads it to
	 * the linked project as one picture. OnDone gets the outcome once: ok, the error text, the resource id. An upload the
	 * service or the upload store is away or too busy for (FZizevaUploadResult::ReadAway) goes again on the sync's backoff
	 * series for UploadRideOutSeconds from the first such answer; a shut-down cancels it through the uploader.
	 */
	void HandleViewportCapture(int32 Width, TFunction<void(bool bOk, const FString& Error, const FString& ResourceId)> OnDone);
	/** How long a viewport capture's upload rides out the service away or too busy for it: within a command's time. */
	static constexpr double UploadRideOutSeconds = 30.0;

	/** The capture passes this editor knows, ignoring case. */
	static bool IsKnownPass(const FString& Pass);

	/** The number of polls TickPending makes before it gives up. */
	static constexpr int32 MaxFocusPolls = 50;
	/** Seconds between two polls. */
	static constexpr float FocusPollSeconds = 0.1f;

private:
	using FHandler = void (FZizevaCommandRouter::*)(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);

	/** One row of the command table. */
	struct FCommandRow
	{
		const TCHAR* Name;
		bool bNeedsLink;
		bool bNextTick;
		/** Null while this editor has no handler for the command. */
		FHandler Handler;
	};

	/**
	 * A command's result as it goes to the service, or went: owed to the service (FZizevaOwed) until the service takes it,
	 * and kept, so that the command sent again is answered with it rather than run again.
	 */
	struct FCommandReport
	{
		FString CommandId;
		/** Empty when the result has nowhere to go (no project). */
		FZizevaHostsV1ReportCommandResultRequest Request;
		/** The user it goes as (FPendingCommand::UserId), and the sign-in the command came in. */
		FString UserId;
		TSharedPtr<FZizevaSignIn> SignIn;
	};

	FZizevaCommandRouter() = default;

	static const FCommandRow* FindCommand(const FString& Name);

	/** Text from a command as a message or a log line repeats it: cut short with "..." past 200 characters. */
	static FString Echo(const FString& Text);

	/** The linked-sequence guard: false, after reporting the refusal, when the command may not run. */
	bool PassesLinkGuard(const FZizevaHostCommand& Command, bool bLinked, const FString& ProjectId);

	static bool ReportTimeout(TWeakPtr<FZizevaCommandRouter> WeakRouter, FString CommandId);
	static void RunDeferred(TWeakPtr<FZizevaCommandRouter> WeakRouter, FString CommandId, FString Name, TSharedPtr<FJsonObject> Args);
	static bool IsStillPending(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId);
	static void CompleteSequenceOpen(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId, const TSharedPtr<FJsonObject>& Args, bool bFocused);
	void AwaitOpenedSequence(const FString& CommandId, TWeakObjectPtr<UMovieSceneSequence> Sequence, const TSharedPtr<FJsonObject>& Args);

	/** The result kept for the command id (ignoring case); null when there is none. */
	TSharedPtr<FCommandReport> FindReport(const FString& CommandId) const;
	/** Keeps the result of a command that has just ended, dropping the oldest past MaxReportedIds. */
	void KeepReport(const TSharedRef<FCommandReport>& Report);
	/** Owes the kept result to its project (FZizevaOwed), unless it has none, the API is gone, or it is owed already. */
	void SendReport(const TSharedRef<FCommandReport>& Report);

	// Handlers: each reports its command's result itself.
	void HandleSequenceSeek(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleViewportSetCamera(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleSequenceOpen(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleLevelOpen(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleActorSelect(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleMarkerAdd(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	/** The key arguments and the section that holds the key; null after reporting why there is none. */
	UMovieSceneZizevaSection* ReadKeyCommand(const FString& CommandId, const TSharedPtr<FJsonObject>& Args, bool bNeedSeconds, FGuid& OutKeyId, double& OutSeconds);
	void HandleKeyMove(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleKeySetStill(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleSequenceCapture(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void RunViewportCapture(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleRenderClip(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);
	void HandleRenderCancel(const FString& CommandId, const TSharedPtr<FJsonObject>& Args);

	/** Marker ids as a JSON array of hyphenated upper-case GUID texts. */
	static TSharedRef<FJsonValue> GuidList(const TArray<FGuid>& Ids);

	/**
	 * The markers the arguments list ("marker_ids", else "markerIds"), each once in the order of first mention;
	 * false with the offending text when one is not a GUID or not a marker of the focused sequence. OutPresent
	 * says whether a non-empty list was sent.
	 */
	static bool ReadMarkerIdList(const TSharedPtr<FJsonObject>& Args, const FFocusedMarkers& Focused, TArray<FGuid>& OutIds, bool& OutPresent, FString& OutMissing);

	static void CompleteCapture(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId, const TArray<FGuid>& Asked, bool bSetPasses, bool bOk,
		const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed);
	static void CompleteViewportCapture(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId, bool bOk, const FString& Error, const FString& ResourceId);
	static void CompleteRenderClip(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId, bool bOk, const FString& Error, const TArray<FGuid>& Rendered);

	/** One capture command that set the holder's capture passes has ended: the last one empties them. */
	void ReleaseCommandPasses();

	void ReportFailure(const FString& CommandId, const FString& ErrorCode, const FString& Message);
	void ReportSuccess(const FString& CommandId, const TSharedPtr<FJsonObject>& Result);

	TSharedPtr<FZizevaEditorServices> Services;
	TSharedPtr<FZizevaUploader> Uploader;
	/** One viewport capture's upload: what goes again, and where its ride-out stands. */
	struct FCaptureUpload
	{
		FString ProjectId;
		FString FileName;
		FString ContentType;
		TArray<uint8> Bytes;
		FString Hash;
		TSharedPtr<FJsonObject> Metadata;
		TFunction<void(bool bOk, const FString& Error, const FString& ResourceId)> OnDone;
		TSharedPtr<FZizevaUploadHandle> Handle;
		FZizevaUploadRideOut RideOut = FZizevaUploadRideOut(UploadRideOutSeconds);
		FTSTicker::FDelegateHandle Wait;
	};
	/** The viewport captures' uploads on their way or waiting to go again, cancelled at shut-down. */
	TArray<TSharedRef<FCaptureUpload>> CaptureUploads;
	/** HandleViewportCapture's work: the upload it started, null when it reported at once. */
	TSharedPtr<FCaptureUpload> StartViewportCapture(int32 Width, TFunction<void(bool bOk, const FString& Error, const FString& ResourceId)> OnDone);
	void SendCaptureUpload(const TSharedRef<FCaptureUpload>& Step);
	/** Ends the upload without its report: cancelled through the uploader, which releases what it made or notes it. */
	void EndCaptureUpload(const TSharedRef<FCaptureUpload>& Step);
	/** Keyed by command id, ignoring case. */
	TMap<FString, TSharedPtr<FPendingCommand>> Pending;
	FDelegateHandle HostCommandHandle;
	/** The results of the commands that ended last, oldest first, at most MaxReportedIds. */
	TArray<TSharedRef<FCommandReport>> Reports;
	/** The capture passes the running capture commands put into the holder, and how many such commands run. */
	TArray<FString> CommandPasses;
	int32 PassCommandsRunning = 0;
};
