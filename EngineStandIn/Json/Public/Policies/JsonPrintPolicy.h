// The base print policy: how the JSON writer puts characters, strings and numbers into its output.
#pragma once

#include "CoreMinimal.h"

namespace UE::Json::Private
{
	/** A double as "%.17g" (17 significant digits: integral values without a fraction, 0.1 as 0.10000000000000001). */
	JSON_API void AppendDouble(FString& Out, double Value);
	/** A float as "%g". */
	JSON_API void AppendFloat(FString& Out, float Value);
	JSON_API void AppendInt64(FString& Out, int64 Value);
	JSON_API void AppendUInt64(FString& Out, uint64 Value);
	/** The string in double quotes, with \" \\ \b \f \n \r \t and \u00XX for other control characters. */
	JSON_API void AppendQuotedString(FString& Out, const FString& Value);
}

template <class CharType>
struct TJsonPrintPolicy
{
	static inline void WriteChar(FString* Stream, CharType Char)
	{
		Stream->AppendChar(TCHAR(Char));
	}

	static inline void WriteString(FString* Stream, const FString& String)
	{
		Stream->Append(String);
	}

	static inline void WriteString(FString* Stream, const TCHAR* String)
	{
		Stream->Append(String);
	}

	static inline void WriteFloat(FString* Stream, float Value)
	{
		UE::Json::Private::AppendFloat(*Stream, Value);
	}

	static inline void WriteDouble(FString* Stream, double Value)
	{
		UE::Json::Private::AppendDouble(*Stream, Value);
	}
};
