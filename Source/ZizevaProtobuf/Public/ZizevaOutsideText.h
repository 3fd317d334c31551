// Text that came from outside the plugin (a service's message, a name or id it sent, a file's content) as a log
// line or a message shows it.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaOutsideText
{
	/** How much of a service's text a log line repeats unless the caller says otherwise. */
	constexpr int32 DefaultMaxChars = 300;

	/**
	 * Whether the character stays as it is in shown text: false for what ends a line for some common reader or
	 * steers a terminal or the direction of text (the C0 controls, DEL, the C1 controls U+0080 to U+009F with
	 * U+0085, the line and paragraph separators U+2028 and U+2029, the bidirectional marks U+200E, U+200F and
	 * U+061C, and the bidirectional embeddings, overrides and isolates U+202A to U+202E and U+2066 to U+2069).
	 */
	ZIZEVAPROTOBUF_API bool IsShownAsIs(TCHAR Char);

	/**
	 * Text as a line shows it: on one line for every common reader and inert on a terminal, each character that
	 * IsShownAsIs refuses as '?', at most MaxChars characters (never half of a surrogate pair) and then "..." where
	 * it was cut.
	 */
	ZIZEVAPROTOBUF_API FString OneLine(const FString& Text, int32 MaxChars = DefaultMaxChars);

	/** How many characters the text holds, as a limit in characters counts them: a surrogate pair (TCHAR is UTF-16 on
	 *  Windows and here) is one, and so is a unit that pairs with none. */
	ZIZEVAPROTOBUF_API int32 NumCharacters(const FString& Text);

	/** The text's first MaxChars characters as NumCharacters counts them, the whole text when it holds no more: a
	 *  surrogate pair is never split. */
	ZIZEVAPROTOBUF_API FString LeftCharacters(const FString& Text, int32 MaxChars);
}
