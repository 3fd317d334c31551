// The shader compiling manager: shader jobs waiting or running.
#pragma once

#include "CoreMinimal.h"

class ENGINE_API FShaderCompilingManager
{
public:
	/** Jobs not finished yet (queued or running). */
	int32 GetNumOutstandingJobs() const { return OutstandingJobs; }
	/** Jobs queued and not started. */
	int32 GetNumPendingJobs() const { return PendingJobs; }
	/** Jobs still to finish, wherever they run. */
	int32 GetNumRemainingJobs() const { return OutstandingJobs; }
	/** Some job is queued or running. */
	bool IsCompiling() const { return OutstandingJobs > 0 || PendingJobs > 0; }

private:
	friend struct FStandInSceneCaptures;

	int32 OutstandingJobs = 0;
	int32 PendingJobs = 0;
};

/** Null before the engine starts compiling shaders. */
extern ENGINE_API FShaderCompilingManager* GShaderCompilingManager;
