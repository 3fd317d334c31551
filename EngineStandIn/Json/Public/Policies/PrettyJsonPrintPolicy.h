// Print policy for readable JSON: CR LF line ends, one tab per nesting level, a space after each colon.
#pragma once

#include "Policies/JsonPrintPolicy.h"

template <class CharType>
struct TPrettyJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	static inline void WriteLineTerminator(FString* Stream)
	{
		// The editor's line terminator, whatever the host platform's is.
		Stream->Append(TEXT("\r\n"));
	}

	static inline void WriteTabs(FString* Stream, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Stream->AppendChar(TEXT('\t'));
		}
	}

	static inline void WriteSpace(FString* Stream)
	{
		Stream->AppendChar(TEXT(' '));
	}
};
