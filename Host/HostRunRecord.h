// What host runs leave on the service until they sign off: each run's host session, its presence in its
// project and the edit lease of its sequence, kept in the state folder ("host-run.json") while the run lasts,
// and the resources of its uploads that it could not release. A run that could not sign off (killed with
// SIGKILL, its sign-off went unanswered, or a release of its uploads did) stays listed, so the next run with the
// same state folder knows what to clear. The record also locks the folder
// ("host-run.lock"), so that no second run uses it at the same time. A copy of the folder is not locked, so
// each run is listed with its host process (id, start time, pid namespace and machine) and the next run clears
// only what a run whose process has ended left; it leaves the others alone, and keeps them listed. Game thread.
#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"

class FHostRunRecord
{
public:
	/** One run, as far as it got: the session from the start, the project and sequence once it has them. */
	struct FRun
	{
		FString SessionId;
		FString ProjectId;
		FString SequenceGuid;
		/**
		 * The host process of the run: its id, its start as the system tells it (ProcessStartOf), the machine it
		 * ran on and the pid namespace its id belongs to (PidNamespaceOfThisProcess). Note fills them in; a record
		 * of an older host lacks them (id 0, empty start; empty namespace).
		 */
		uint32 ProcessId = 0;
		FString ProcessStart;
		FString Machine;
		FString PidNamespace;
		/** The resources of the run's uploads that its releases could not settle (NoteResources); a record of an older
		 *  host lists none. */
		TArray<FString> ResourceIds;
		/**
		 * The service the run used (the API URL the plugin took) and its signed-in user, once known: the next run clears
		 * only what a run of its own service and user left. A record of an older host lacks them, and so does a run
		 * killed before it knew them (the user): such a run counts as one of any service (user).
		 */
		FString Service;
		FString UserId;
		/** Until when (UTC) a finalisation of one of ResourceIds may still be carried out, which would finish it, for each
		 *  that one may: it is not deleted before then. */
		TMap<FString, FDateTime> MayFinishUntil;
	};

	/** A listed run that this run leaves alone, and why. */
	struct FKeptRun
	{
		FRun Run;
		FString Why;
	};

	/** Whether a listed run's host process still runs. */
	enum class EProcessState : uint8
	{
		Ended,
		Running,
		/** The run is from another machine or pid namespace, from an older host that did not note its process or
		 *  namespace, or this system does not say. */
		Unknown,
	};

	/** Runs the record keeps at most; a file with more is not read. */
	static constexpr int32 MaxRuns = 64;
	/** Characters of one id at most (the service's own bound of session ids). */
	static constexpr int32 MaxIdChars = 64;
	/** Characters of a machine name at most. */
	static constexpr int32 MaxMachineChars = 255;
	/** Resources of one run at most. */
	static constexpr int32 MaxResources = 128;
	/** Characters of a run's service URL at most. */
	static constexpr int32 MaxServiceChars = 2048;
	/** The record's file name inside the state folder. */
	static const TCHAR* const FileName;

	/**
	 * Opens the record of the state folder, making the folder (private to the user) when it is missing. Null
	 * with OutError when the folder is a file, cannot be made or written, is in use by another host run, or
	 * holds a record that cannot be read (it is left as it is).
	 */
	static TSharedPtr<FHostRunRecord> Open(const FString& StateDir, FString& OutError);
	~FHostRunRecord();

	/** The runs listed when the record was opened and not forgotten since whose host process has ended: earlier
	 *  runs that did not sign off, whose things this run clears. */
	const TArray<FRun>& GetLeftRuns() const { return LeftRuns; }

	/** The runs listed when the record was opened whose host process runs, or may run: this run leaves their
	 *  things alone, and they stay listed. */
	const TArray<FKeptRun>& GetKeptRuns() const { return KeptRuns; }

	/**
	 * Lists the run (or updates the listed run of its session, keeping its resources, and its service and user where Run
	 * names none) as a run of this process and writes the record; false with OutError when it cannot be written, or when
	 * it lists MaxRuns runs already: OutError then says what those runs are, as seen from Run's service and user (runs of
	 * them whose clears went unconfirmed, runs whose service the record does not name, runs of other services or users,
	 * runs whose host may still run), and what the user can do about each.
	 */
	bool Note(const FRun& Run, FString& OutError);

	/** A resource of a run's uploads to keep, and until when (UTC) a finalisation of it may still land (unset: none may). */
	struct FResource
	{
		FString Id;
		FDateTime MayFinishUntil;
	};

	/**
	 * Adds the resources to the listed run of the session (each once, up to MaxResources; of one given twice, the later
	 * time a finalisation of it may land is kept), and writes the record; false with OutError when the session's run is
	 * not listed or the record cannot be written. OutLeftOut counts the resources that found no room.
	 */
	bool NoteResources(const FString& SessionId, const TArray<FResource>& Resources, int32& OutLeftOut, FString& OutError);

	/** Whether a listed run was of this service and user: one that names neither (an older host's), or only what it
	 *  knew, counts as one; services compare as ServiceKey gives them. */
	static bool IsOf(const FRun& Run, const FString& Service, const FString& UserId);

	/**
	 * A service URL as two spellings of one service read alike: the scheme and host in lower case, the scheme's own port
	 * (80, 443) and a port's leading zeros left out, the slashes at the path's end too; an IPv4 address in any form the
	 * HTTP module takes for one (127.1) in dotted form, an IPv6 address in its short form (an IPv4 one written as IPv6 as
	 * IPv4), and localhost, 127.0.0.1 and [::1] alike as "localhost". The rest of the path keeps its letters.
	 */
	static FString ServiceKey(const FString& Url);

	/** Whether the record lists MaxRuns runs: a new run is listed only once some of them are forgotten. */
	bool IsFull() const { return Runs.Num() >= MaxRuns; }

	/** Whether the session's run is listed. */
	bool Lists(const FString& SessionId) const;

	/** The session's run left nothing on the service: it leaves the record (the file goes with the last run). */
	bool Forget(const FString& SessionId, FString& OutError);

	/** The record's text for these runs, and the runs of a record's text; false with OutError when the text is
	 *  no record, passes a bound or lists a session twice. */
	static FString Write(const TArray<FRun>& Runs);
	static bool Read(const FString& Text, TArray<FRun>& OutRuns, FString& OutError);

	/** Whether the host process of a listed run still runs; OutWhy says it in words for a run that is kept. */
	static EProcessState StateOf(const FRun& Run, FString& OutWhy);

	/**
	 * The start of a running process on this machine, as the system tells it (Linux: the boot and the clock
	 * tick the process started at), so that a later process of the same id is told from it. Empty when no such
	 * process runs (an exited one that was not reaped yet included) or the system does not say.
	 */
	static FString ProcessStartOf(uint32 ProcessId);

	/** The pid namespace this process runs in, as the system names it (Linux: "pid:[4026531836]"), so that a
	 *  process id of another namespace is not taken for one of this; empty when the system does not say. */
	static FString PidNamespaceOfThisProcess();

private:
	FHostRunRecord() = default;

	bool Save(FString& OutError) const;

	/** What a record with no room for the run says: what its runs are, as seen from the run's service and user, and what
	 *  the user can do. */
	FString FullRecordText(const FRun& Own) const;

	FString Path;
	int LockFd = -1;
	TArray<FRun> Runs;
	TArray<FRun> LeftRuns;
	TArray<FKeptRun> KeptRuns;
};
