// How a numeric widget turns its value into text and back.
#pragma once

#include "CoreMinimal.h"

// Defines the two-way conversion between a number and its text, and a default version that formats
// through FText and parses through a double. The digit limits are attributes read at each
// formatting, so a bound limit takes effect on the next ToString.
template <typename NumericType>
struct INumericTypeInterface
{
	virtual ~INumericTypeInterface() = default;

	virtual FString ToString(const NumericType& Value) const = 0;
	virtual TOptional<NumericType> FromString(const FString& InString, const NumericType& ExistingValue) = 0;
	// The empty bodies let an implementation without fractional digits ignore both limits.
	virtual void SetMinFractionalDigits(const TAttribute<TOptional<int32>>& NewValue) {}
	virtual void SetMaxFractionalDigits(const TAttribute<TOptional<int32>>& NewValue) {}
};

/** Plain numbers, with the fractional digits bounded by the widget's settings. */
template <typename NumericType>
struct TDefaultNumericTypeInterface : INumericTypeInterface<NumericType>
{
	virtual FString ToString(const NumericType& Value) const override
	{
		FNumberFormattingOptions Options;
		Options.UseGrouping = false;
		// The first Get reads the attribute, the second supplies the fallback when the optional is
		// unset. With no limits set, 0 to 6 digits are allowed, so 2 gets no fractional part.
		Options.MinimumFractionalDigits = MinFractionalDigits.Get().Get(0);
		Options.MaximumFractionalDigits = MaxFractionalDigits.Get().Get(6);
		return FText::AsNumber(Value, &Options).ToString();
	}

	virtual TOptional<NumericType> FromString(const FString& InString, const NumericType& ExistingValue) override
	{
		double Parsed = 0.0;
		if (!LexTryParseString(Parsed, *InString))
		{
			return TOptional<NumericType>();
		}
		// An integer NumericType drops the fraction here: 2.7 becomes 2. ExistingValue plays no
		// part in the result.
		return TOptional<NumericType>(NumericType(Parsed));
	}

	virtual void SetMinFractionalDigits(const TAttribute<TOptional<int32>>& NewValue) override { MinFractionalDigits = NewValue; }
	virtual void SetMaxFractionalDigits(const TAttribute<TOptional<int32>>& NewValue) override { MaxFractionalDigits = NewValue; }

	TAttribute<TOptional<int32>> MinFractionalDigits;
	TAttribute<TOptional<int32>> MaxFractionalDigits;
};
