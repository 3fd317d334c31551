// The shader compiling manager: shader jobs waiting, running or handed to external workers.
#pragma once

#include "CoreMinimal.h"

class ENGINE_API FShaderCompilingManager
{
public:
	/** Jobs not finished yet (queued or running). */
	int32 GetNumOutstandingJobs() const { return OutstandingJobs; }
	/** Jobs queued and not started. */
	int32 GetNumPendingJobs() const { return PendingJobs; }
	/** Jobs running on external workers. */
	int32 GetNumExternalJobs() const { return ExternalJobs; }
	/** Some job is queued, pending, running or external. */
	bool IsCompiling() const { return OutstandingJobs > 0 || PendingJobs > 0 || ExternalJobs > 0; }

	/** The stand-in's counts, set by tests. */
	int32 OutstandingJobs = 0;
	int32 PendingJobs = 0;
	int32 ExternalJobs = 0;
};

/** Null before the engine starts compiling shaders. */
extern ENGINE_API FShaderCompilingManager* GShaderCompilingManager;
