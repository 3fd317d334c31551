// Reading and writing the engine's text form of values.
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn::Private
{
	const TCHAR* SkipWhitespace(const TCHAR* Buffer);

	/** A double-quoted string with backslash escapes; null when Buffer is not at a quote or the quote is
	 *  not closed. */
	const TCHAR* ReadQuotedString(const TCHAR* Buffer, FString& Out);

	/** A quoted string, or a run of name characters (letters, digits, _ - +, and . / : with
	 *  bDottedNames). Null on an unclosed quote; Out is empty when nothing could be read. */
	const TCHAR* ReadToken(const TCHAR* Buffer, FString& Out, bool bDottedNames = false);

	/** "..." with \\ \" \' \n \r \t escaped. */
	FString QuoteString(const FString& Value);

	/** Skips one value of a struct or container text (quoted strings and parentheses whole), stopping at
	 *  the ',' or ')' that ends it. */
	const TCHAR* SkipValue(const TCHAR* Buffer);

	/** The name as the editor shows it: "bShowToasts" reads "Show Toasts", "CaptureLongEdge" reads
	 *  "Capture Long Edge". */
	FString NameToDisplayString(const FString& Name, bool bIsBool);
}
