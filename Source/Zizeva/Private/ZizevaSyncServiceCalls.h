// How the sync service starts one of its own RPCs: with the default deadline, and with an answer that only
// reaches the service while it still exists.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCall.h"
#include "ZizevaApi.h"

class FZizevaSyncService;

namespace ZizevaSyncCalls
{
	/** Why a step fails while the service lacks its session, API or link. */
	const TCHAR* const NotInitialised = TEXT("Zizeva is not initialised.");

	/** Starts Call with Timeout; OnResult(Service, Result) runs on the game thread unless the service is gone by then. */
	template <typename Req, typename Resp, typename HandlerType>
	void Start(const TSharedRef<FConnectCall<Req, Resp>>& Call, const TWeakPtr<FZizevaSyncService>& Weak, HandlerType&& OnResult,
		FTimespan Timeout = FZizevaApi::DefaultDeadline())
	{
		Call->Timeout = Timeout;
		Call->OnComplete.AddLambda([Weak, OnResult = Forward<HandlerType>(OnResult)](const TProtoResult<Resp>& Result)
		{
			if (const TSharedPtr<FZizevaSyncService> Service = Weak.Pin())
			{
				OnResult(*Service, Result);
			}
		});
		Call->Start();
	}
}
