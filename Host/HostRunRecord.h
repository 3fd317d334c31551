// What host runs leave on the service until they sign off: each run's host session, its presence in its
// project and the edit lease of its sequence, kept in the state folder ("host-run.json") while the run lasts.
// A run that could not sign off (killed with SIGKILL, or its sign-off went unanswered) stays listed, so the
// next run with the same state folder knows what to clear. The record also locks the folder
// ("host-run.lock"), so that no run clears what a running one holds. Game thread.
#pragma once

#include "CoreMinimal.h"

class FHostRunRecord
{
public:
	/** One run, as far as it got: the session from the start, the project and sequence once it has them. */
	struct FRun
	{
		FString SessionId;
		FString ProjectId;
		FString SequenceGuid;
	};

	/** Runs the record keeps at most; a file with more is not read. */
	static constexpr int32 MaxRuns = 64;
	/** Characters of one id at most (the service's own bound of session ids). */
	static constexpr int32 MaxIdChars = 64;
	/** The record's file name inside the state folder. */
	static const TCHAR* const FileName;

	/**
	 * Opens the record of the state folder, making the folder (private to the user) when it is missing. Null
	 * with OutError when the folder is a file, cannot be made or written, is in use by another host run, or
	 * holds a record that cannot be read (it is left as it is).
	 */
	static TSharedPtr<FHostRunRecord> Open(const FString& StateDir, FString& OutError);
	~FHostRunRecord();

	/** The runs listed when the record was opened and not forgotten since: earlier runs that did not sign off. */
	const TArray<FRun>& GetLeftRuns() const { return LeftRuns; }

	/** Lists the run (or updates the listed run of its session) and writes the record; false with OutError when
	 *  it cannot be written or is full. */
	bool Note(const FRun& Run, FString& OutError);

	/** The session's run left nothing on the service: it leaves the record (the file goes with the last run). */
	bool Forget(const FString& SessionId, FString& OutError);

	/** The record's text for these runs, and the runs of a record's text; false with OutError when the text is
	 *  no record or passes a bound. */
	static FString Write(const TArray<FRun>& Runs);
	static bool Read(const FString& Text, TArray<FRun>& OutRuns, FString& OutError);

private:
	FHostRunRecord() = default;

	bool Save(FString& OutError) const;

	FString Path;
	int LockFd = -1;
	TArray<FRun> Runs;
	TArray<FRun> LeftRuns;
};
