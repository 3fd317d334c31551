// Reading values out of command lines and command strings.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct FGuid;
class FName;

struct CORE_API FParse
{
	/**
	 * Finds Match (for example "Key=") in Stream, ignoring case and quoted text, at the start of a word, and
	 * reads the value after it: up to the closing quote when it starts with a quote, else up to a space (or,
	 * with bShouldStopOnSeparator, also a comma or closing parenthesis).
	 */
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator = true, const TCHAR** OptStreamGotTo = nullptr);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, TCHAR* Value, int32 MaxLen, bool bShouldStopOnSeparator = true, const TCHAR** OptStreamGotTo = nullptr);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FName& Name);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint64& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int64& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint8& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int8& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint16& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int16& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, float& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, double& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FGuid& Guid);

	/** Reads Match's value as a boolean ("1", "True", "Yes", "On" are true); false when Match is absent. */
	static bool Bool(const TCHAR* Stream, const TCHAR* Match, bool& OnOff);

	/** True when "-Param" or "/Param" is a whole word of Stream (ignoring case). */
	static bool Param(const TCHAR* Stream, const TCHAR* Param);

	/** True when Stream starts with the word Match (ignoring case); advances Stream past it and spaces. */
	static bool Command(const TCHAR** Stream, const TCHAR* Match, bool bParseMightTriggerExecution = true);

	/** Reads the next word (or quoted text) and advances Stream. */
	static bool Token(const TCHAR*& Str, FString& Arg, bool bUseEscape);
	static bool Token(const TCHAR*& Str, TCHAR* Result, int32 MaxLen, bool bUseEscape);
};
