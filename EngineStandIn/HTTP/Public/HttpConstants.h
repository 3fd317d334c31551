// Values of the request options the HTTP module understands.
#pragma once

#include "CoreTypes.h"

struct FHttpConstants
{
	/** Option value of "HttpVersion": HTTP/1.1 only. */
	static constexpr const TCHAR* VERSION_1_1 = TEXT("1.1");

	/** Option value of "HttpVersion": HTTP/2 over TLS where the server offers it, HTTP/1.1 otherwise. */
	static constexpr const TCHAR* VERSION_2TLS = TEXT("2TLS");
};
