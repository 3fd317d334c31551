// URL encoding helpers of the HTTP module.
#pragma once

#include "CoreMinimal.h"

class HTTP_API FGenericPlatformHttp
{
public:
	/**
	 * Percent-encodes the UTF-8 bytes of the text, leaving only the unreserved characters A-Z, a-z, 0-9,
	 * "-", "_", "." and "~" as they are.
	 */
	static FString UrlEncode(const FStringView UnencodedString);

	/** Decodes "%XX" escapes (as UTF-8 bytes) and "+" as a space; an escape that is not two hex digits stays as it is. */
	static FString UrlDecode(const FStringView EncodedString);
};
