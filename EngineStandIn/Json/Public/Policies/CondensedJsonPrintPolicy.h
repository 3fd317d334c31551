// Print policy for the most compact JSON: no line breaks, no indentation, no spaces.
#pragma once

#include "Policies/JsonPrintPolicy.h"

template <class CharType>
struct TCondensedJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	static inline void WriteLineTerminator(UE::Json::Private::FOutputBuffer* Stream)
	{
	}

	static inline void WriteTabs(UE::Json::Private::FOutputBuffer* Stream, int32 Count)
	{
	}

	static inline void WriteSpace(UE::Json::Private::FOutputBuffer* Stream)
	{
	}
};
