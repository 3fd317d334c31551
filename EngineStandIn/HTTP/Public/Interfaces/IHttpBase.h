// What requests and responses have in common: the URL, the headers and the content.
#pragma once

#include "CoreMinimal.h"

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
};
