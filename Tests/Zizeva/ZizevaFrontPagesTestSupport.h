// The pages a front before the service (a proxy, a gateway, a load balancer) answers a call with in the service's place,
// read into the error a call ends with as the transport reads them, beside the service's own answers of the same codes.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCodes.h"
#include "Connect/ZizevaConnectInternal.h"
#include "ZizevaProtoResult.h"

#include <string>

namespace ZizevaFrontPages
{
	/** One answer: its status, and its body when it is JSON (none for a plain page). */
	struct FPage
	{
		int32 Status = 0;
		FString JsonBody;

		std::string Name() const
		{
			return "a front's " + std::to_string(Status) + (JsonBody.IsEmpty() ? std::string(" page") : " page " + std::string(TCHAR_TO_UTF8(*JsonBody)));
		}
	};

	/**
	 * The statuses the protocol's table names and a server error, each as a plain page and as two JSON pages that look
	 * like the protocol's error without being one: a code of the front's own as a number, and the code's name in capitals.
	 */
	inline TArray<FPage> All()
	{
		TArray<FPage> Pages;
		for (const int32 Status : {400, 401, 403, 404, 429, 500, 502, 503, 504})
		{
			const EZizevaConnectCode Code = ConnectCodes::FromHttpStatus(Status);
			const FString Name = ConnectCodes::ToString(Code).ToUpper();
			Pages.Add({Status, FString()});
			Pages.Add({Status, FString::Printf(TEXT("{\"code\":%d,\"message\":\"refused by the gateway\"}"), Status)});
			Pages.Add({Status, FString::Printf(TEXT("{\"code\":\"%s\",\"message\":\"refused by the gateway\"}"), *Name)});
		}
		return Pages;
	}

	/** The error a call ends with for Page, as the transport reads a failure status: the body's, when it is the protocol's
	 *  error, else the code its status gives, noted as read from that status. */
	inline FZizevaProtoError ErrorOf(const FPage& Page)
	{
		FZizevaProtoError Error;
		Error.Domain = EZizevaProtoErrorDomain::Rpc;
		Error.bAnswered = true;
		if (Page.JsonBody.IsEmpty() || !ConnectInternal::ParseConnectErrorJson(Page.JsonBody, Page.Status, Error))
		{
			ConnectCodes::SetFromHttpStatus(Error, Page.Status);
			Error.Message = FString::Printf(TEXT("HTTP %d"), Page.Status);
		}
		return Error;
	}

	/** The service's own error body of Code, as it answers a call it refuses or cannot carry out now. */
	inline FZizevaProtoError ServiceError(EZizevaConnectCode Code, int32 Status)
	{
		FZizevaProtoError Error;
		Error.Domain = EZizevaProtoErrorDomain::Rpc;
		Error.bAnswered = true;
		ConnectInternal::ParseConnectErrorJson(FString::Printf(TEXT("{\"code\":\"%s\",\"message\":\"the service's own\"}"), *ConnectCodes::ToString(Code)), Status, Error);
		return Error;
	}
}
