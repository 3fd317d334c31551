// The worker that runs the module's transfers: one thread driving a libcurl multi handle.
#pragma once

#include "CoreMinimal.h"
#include "CurlHttp.h"

class FHttpManager
{
public:
	FHttpManager();
	~FHttpManager();

	FHttpManager(const FHttpManager&) = delete;
	FHttpManager& operator=(const FHttpManager&) = delete;

	/** Hands a started round to the worker. */
	void AddTransfer(TSharedRef<FCurlHttpRequest> Request, std::shared_ptr<FCurlRound> Round, FCurlRequestSnapshot Snapshot);

	/** Wakes the worker so that it drops the transfers whose round was aborted. */
	void WakeUp();

	/** Aborts every transfer and stops the worker; their completions are still delivered as cancelled. */
	void Shutdown();

private:
	struct FImpl;
	FImpl* Impl;
};
