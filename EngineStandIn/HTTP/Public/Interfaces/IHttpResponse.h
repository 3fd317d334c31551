// A received HTTP response: status code, headers and the raw body.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpBase.h"

namespace EHttpResponseCodes
{
	enum Type
	{
		Unknown = 0,
		Ok = 200,
		NoContent = 204,
		Moved = 301,
		Redirect = 302,
		BadRequest = 400,
		Denied = 401,
		Forbidden = 403,
		NotFound = 404,
		RequestTimeout = 408,
		Conflict = 409,
		TooManyRequests = 429,
		ServerError = 500,
		BadGateway = 502,
		ServiceUnavail = 503,
		GatewayTimeout = 504,
	};

	/** True for the 2xx statuses. */
	inline bool IsOk(int32 StatusCode)
	{
		return StatusCode >= 200 && StatusCode <= 299;
	}
}

class HTTP_API IHttpResponse : public IHttpBase
{
public:
	/** The HTTP status code of the answer. */
	virtual int32 GetResponseCode() const = 0;

	/** The body read as UTF-8 text. */
	virtual FString GetContentAsString() const = 0;
};
