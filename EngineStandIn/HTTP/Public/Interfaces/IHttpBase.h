// What requests and responses have in common: the URL, the headers and the content.
#pragma once

#include "CoreMinimal.h"

namespace EHttpRequestStatus
{
	enum Type
	{
		/** Not started with ProcessRequest yet. */
		NotStarted,
		/** Started and not yet completed. */
		Processing,
		/** Completed without a response: no connection, a timeout, or a cancel. */
		Failed,
		/** Completed with a response, whatever its status code. */
		Succeeded,
	};

	inline const TCHAR* ToString(Type Status)
	{
		switch (Status)
		{
		case NotStarted: return TEXT("NotStarted");
		case Processing: return TEXT("Processing");
		case Failed: return TEXT("Failed");
		case Succeeded: return TEXT("Succeeded");
		}
		return TEXT("Unknown");
	}

	inline bool IsFinished(Type Status)
	{
		return Status == Failed || Status == Succeeded;
	}
}

/** Why a request completed without a response. */
enum class EHttpFailureReason : uint8
{
	None = 0,
	ConnectionError,
	Cancelled,
	TimedOut,
	Other,
};

HTTP_API const TCHAR* LexToString(EHttpFailureReason Reason);

class HTTP_API IHttpBase
{
public:
	virtual ~IHttpBase() = default;

	/** The URL of the request (for a response, the URL that was requested). */
	virtual const FString& GetURL() const = 0;

	/** The value of one header, found ignoring letter case; empty when there is none. */
	virtual FString GetHeader(const FString& HeaderName) const = 0;

	/** Every header as one "Name: Value" string, in the order the headers were set or received. */
	virtual TArray<FString> GetAllHeaders() const = 0;

	/** The "Content-Type" header. */
	virtual FString GetContentType() const = 0;

	/** The number of content bytes. */
	virtual uint64 GetContentLength() const = 0;

	/** The content bytes as sent or received; a response's body is handed over undecoded. */
	virtual const TArray<uint8>& GetContent() const = 0;

	/** Where the request stands; a response reports the status of the request that received it. */
	virtual EHttpRequestStatus::Type GetStatus() const = 0;

	/** Why the request completed without a response; None otherwise. */
	virtual EHttpFailureReason GetFailureReason() const = 0;
};
