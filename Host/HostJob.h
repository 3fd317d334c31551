// The plugin's main job, run by the headless host step by step: sign in, create a project, link the sequence,
// hold its edit lease, capture and upload a still per marker and sync the markers, read back the service's
// view, and report the realtime events that arrive. Every step prints what happened; the first step that
// fails ends the job with its reason. Whatever the outcome, the job signs off before it finishes.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "HostSequence.h"

class FHostFrameCapture;
class IConnectActiveCall;
class FHostMarkerSource;
class FHostRealtimeObserver;
struct FZizevaEditorServices;

class FHostJob : public TSharedFromThis<FHostJob>
{
public:
	struct FOptions
	{
		/** Name of the project the job creates. */
		FString ProjectName;
		/** Longest wait of any single step, in seconds. */
		double StepTimeoutSeconds = 60.0;
		/** How long to wait for realtime events after the sync. */
		double RealtimeWaitSeconds = 10.0;
	};

	static TSharedRef<FHostJob> Create(const TSharedRef<FZizevaEditorServices>& InServices, const TSharedRef<const FHostSequence>& InSequence, const FOptions& InOptions);
	~FHostJob();

	/** Starts the first step; the core ticker drives the rest. */
	void Start();

	/**
	 * Ends the job early (its time is up, or the host was told to stop) with Reason: it signs off as after a
	 * failure and then finishes.
	 */
	void Stop(const FString& Reason);

	/** Finished: the job succeeded or failed and has signed off. */
	bool IsFinished() const { return bFinished; }
	bool Succeeded() const { return bFinished && FailReason.IsEmpty(); }
	const FString& GetFailReason() const { return FailReason; }

	/** The report's last line: "Done: ..." or "FAILED: <reason>". */
	FString Verdict() const;

	/** Longest wait for the sign-off's calls (and for the calls it must follow), in seconds. */
	static constexpr double SignOffSeconds = 5.0;

	/** Writes one line of the job's report to standard output. */
	static void Say(const FString& Line);

private:
	FHostJob(const TSharedRef<FZizevaEditorServices>& InServices, const TSharedRef<const FHostSequence>& InSequence, const FOptions& InOptions);

	// The steps, in order.
	void SignIn();
	void FetchUser();
	void CreateProject();
	void ConnectRealtime();
	void AnnounceHost();
	void LinkSequence();
	void HoldLease();
	void SyncMarkers();
	void ReadServiceView();
	void AwaitRealtimeEvents();

	/**
	 * Leaves the service as the editor does when it closes, after success and failure alike: once an announce
	 * or a lease claim still on its way has answered, the presence and the host session are cleared and the
	 * lease is released; the job finishes when those calls have answered or SignOffSeconds have passed.
	 */
	void SignOff();
	void SendSignOff();

	void Fail(const FString& Reason);

	/** Polls Condition every tick until it holds (then Then runs) or the step's time is up (then the job fails). */
	void WaitFor(const FString& What, double TimeoutSeconds, TFunction<bool()> Condition, TFunction<void()> Then, bool bFailOnTimeout = true);
	bool HandleTick(float DeltaTime);

	FString MarkerName(const FGuid& MarkerId) const;
	void BindEvents();
	/** What the editor module does not wire yet: the sync service's still and op-id sinks, link states and
	 *  scene removals to the scene mirror. */
	void WireServices();

	TSharedRef<FZizevaEditorServices> Services;
	TSharedRef<const FHostSequence> Sequence;
	FOptions Options;
	TSharedPtr<FHostMarkerSource> Source;
	TSharedPtr<FHostFrameCapture> Capture;
	TSharedPtr<FHostRealtimeObserver> Observer;

	FString UserId;
	FString ProjectId;
	bool bFinished = false;
	bool bSigningOff = false;
	FString FailReason;
	FString SignOffSummary;
	/** The host session and presence were sent (and may still be on their way); whether both have answered. */
	bool bAnnounced = false;
	TFunction<bool()> AnnounceAnswered;
	/** The calls the API made, for the sign-off's wait. */
	TArray<TWeakPtr<IConnectActiveCall>> Calls;

	struct FWait
	{
		FString What;
		double StartedAt = 0.0;
		double Timeout = 0.0;
		double LastProgressAt = 0.0;
		bool bFailOnTimeout = true;
		TFunction<bool()> Condition;
		TFunction<void()> Then;
	};
	TOptional<FWait> Wait;
	FTSTicker::FDelegateHandle TickHandle;

	/** Stills captured, by marker. */
	struct FStill
	{
		int64 Frame = 0;
		int32 Bytes = 0;
		FString Sha256;
	};
	TMap<FGuid, TArray<FStill>> Stills;
	int32 RealtimeEvents = 0;
	bool bSyncDone = false;
	bool bSyncOk = false;
	FString SyncError;
	TArray<FGuid> Delivered;
	TArray<FGuid> Failed;
};
