// Print policy for readable JSON: CR LF line ends, one tab per nesting level, a space after each colon.
#pragma once

#include "Policies/JsonPrintPolicy.h"

template <class CharType>
struct TPrettyJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	static inline void WriteLineTerminator(UE::Json::Private::FOutputBuffer* Stream)
	{
		// The editor's line terminator, whatever the host platform's is.
		Stream->append(TEXT("\r\n"));
	}

	static inline void WriteTabs(UE::Json::Private::FOutputBuffer* Stream, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Stream->push_back(TEXT('\t'));
		}
	}

	static inline void WriteSpace(UE::Json::Private::FOutputBuffer* Stream)
	{
		Stream->push_back(TEXT(' '));
	}
};
