// Internals shared by the text, number formatting and text formatter sources.
#pragma once

#include "Internationalization/Text.h"

#include <functional>

namespace UE::Text::Private
{
	struct FTextData
	{
		/** What the text shows. */
		FString Display;
		/** What the text was made from (the literal of LOCTEXT, or the formatted sources). */
		FString Source;
		FString Namespace;
		FString Key;
		/** Whether Namespace and Key identify a localizable literal. */
		bool bHasKey = false;
		uint32 Flags = 0;
	};

	/** An integer in English notation with the given options. */
	FString FormatIntegral(bool bNegative, uint64 Magnitude, const FNumberFormattingOptions& Options);
	/** A double in English notation with the given options (exact decimal rounding). */
	FString FormatFractional(double Value, const FNumberFormattingOptions& Options);

	enum class EPluralForm : uint8
	{
		Zero,
		One,
		Two,
		Few,
		Many,
		Other,
	};

	/** The English cardinal plural form of an argument value (one for exactly 1, other otherwise). */
	EPluralForm CardinalForm(const FFormatArgumentValue& Value);
	/** The English ordinal plural form (1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st ...). */
	EPluralForm OrdinalForm(const FFormatArgumentValue& Value);

	using FArgumentLookup = std::function<const FFormatArgumentValue*(const FString& Name, int32 Index)>;

	/** Formats a pattern; the lookup gets each argument's name and, for a name made only of digits, its index (else INDEX_NONE). */
	FString FormatPattern(const FString& Pattern, const FArgumentLookup& Lookup);
	/** Whether the pattern is well formed, and the argument names it uses in order of first use. */
	bool InspectPattern(const FString& Pattern, TArray<FString>* OutArgumentNames);
}
