// The HTTP module: makes requests and runs them. Transfers run on a worker thread; every completion is
// delivered on the game thread, through the game-thread queue that the core ticker drains.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpRequest.h"
#include "Modules/ModuleInterface.h"

class FHttpManager;

class HTTP_API FHttpModule : public IModuleInterface
{
public:
	/** The module, loaded on first use. */
	static FHttpModule& Get();

	/** A new request, not started. */
	virtual TSharedRef<IHttpRequest, ESPMode::ThreadSafe> CreateRequest();

	/** Seconds allowed to establish a connection; a request still connecting then ends as a connection error. Each
	 *  request takes the whole seconds of it as it is processed, and fails a check where they are not above 0. */
	float GetHttpConnectionTimeout() const { return HttpConnectionTimeout; }

	/** Seconds a request may go without receiving or sending anything once it is connected; it then ends as a
	 *  connection error. */
	float GetHttpActivityTimeout() const { return HttpActivityTimeout; }

	/** Seconds allowed for a whole request when it sets no timeout of its own (it then ends as timed out); 0 means
	 *  no limit. */
	float GetHttpTotalTimeout() const { return HttpTotalTimeout; }

	FHttpManager& GetHttpManager();

	virtual void StartupModule() override;
	virtual void ShutdownModule() override;

private:
	float HttpConnectionTimeout = 30.0f;
	float HttpActivityTimeout = 30.0f;
	float HttpTotalTimeout = 0.0f;
	FHttpManager* HttpManager = nullptr;
};
