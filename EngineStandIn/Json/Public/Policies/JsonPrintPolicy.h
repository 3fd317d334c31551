// The base print policy: how the JSON writer puts characters, strings and numbers into its output.
#pragma once

#include "CoreMinimal.h"

#include <string>

namespace UE::Json::Private
{
	/** What a writer writes into before it hands the text to its string (appending grows geometrically). */
	using FOutputBuffer = std::basic_string<TCHAR>;

	/** A double as "%.17g" (17 significant digits: integral values without a fraction, 0.1 as 0.10000000000000001). */
	JSON_API void AppendDouble(FOutputBuffer& Out, double Value);
	/** A float as "%g". */
	JSON_API void AppendFloat(FOutputBuffer& Out, float Value);
	JSON_API void AppendInt64(FOutputBuffer& Out, int64 Value);
	JSON_API void AppendUInt64(FOutputBuffer& Out, uint64 Value);
	/** The string in double quotes, with \" \\ \b \f \n \r \t and \u00XX for other control characters. */
	JSON_API void AppendQuotedString(FOutputBuffer& Out, const FString& Value);
}

template <class CharType>
struct TJsonPrintPolicy
{
	using FStream = UE::Json::Private::FOutputBuffer;

	static inline void WriteChar(FStream* Stream, CharType Char)
	{
		Stream->push_back(TCHAR(Char));
	}

	static inline void WriteString(FStream* Stream, const FString& String)
	{
		Stream->append(*String, size_t(String.Len()));
	}

	static inline void WriteString(FStream* Stream, const TCHAR* String)
	{
		Stream->append(String);
	}

	static inline void WriteFloat(FStream* Stream, float Value)
	{
		UE::Json::Private::AppendFloat(*Stream, Value);
	}

	static inline void WriteDouble(FStream* Stream, double Value)
	{
		UE::Json::Private::AppendDouble(*Stream, Value);
	}
};
