// English number formatting. Numbers are turned into their exact decimal digits and rounded on those
// digits, so a tie is a tie only when the value is exactly halfway (0.125 to two digits is a tie, 2.675
// is not, since the double lies just below it).
#include "TextPrivate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace UE::Text::Private
{
	namespace
	{
		constexpr TCHAR GroupSeparator = TEXT(',');
		constexpr TCHAR DecimalSeparator = TEXT('.');
		constexpr int32 GroupingSize = 3;
		// Enough for the exact expansion of any double's fraction (1074) and a sane cap for callers' wishes.
		constexpr int32 MaxFractionalDigitsAllowed = 1100;

		// Limits after clamping: both minimums are at least 0 and no greater than their maximums,
		// which the size arithmetic below depends on.
		struct FSanitizedOptions
		{
			bool bAlwaysSign;
			bool bUseGrouping;
			ERoundingMode RoundingMode;
			int32 MinIntegral;
			int32 MaxIntegral;
			int32 MinFractional;
			int32 MaxFractional;
		};

		FSanitizedOptions Sanitize(const FNumberFormattingOptions& Options)
		{
			FSanitizedOptions Out;
			Out.bAlwaysSign = Options.AlwaysSign;
			Out.bUseGrouping = Options.UseGrouping;
			Out.RoundingMode = Options.RoundingMode;
			Out.MaxIntegral = std::max(Options.MaximumIntegralDigits, 0);
			// When the limits conflict, the maximum wins for integral digits but the minimum wins
			// for fractional ones. With minimum 5 and maximum 3, the integral pair becomes 3 and
			// 3, the fractional pair 5 and 5.
			Out.MinIntegral = std::clamp(Options.MinimumIntegralDigits, 0, Out.MaxIntegral);
			Out.MaxFractional = std::clamp(Options.MaximumFractionalDigits, 0, MaxFractionalDigitsAllowed);
			Out.MinFractional = std::clamp(Options.MinimumFractionalDigits, 0, MaxFractionalDigitsAllowed);
			Out.MaxFractional = std::max(Out.MaxFractional, Out.MinFractional);
			return Out;
		}

		/** Adds one unit in the last place of a digit string; returns false when it carries out of the top. */
		bool IncrementDigits(std::string& Digits)
		{
			// Carries leftwards through nines: "1299" becomes "1300". "99" becomes "00" and
			// returns false, leaving the caller to put a '1' in front.
			for (size_t Index = Digits.size(); Index-- > 0;)
			{
				if (Digits[Index] == '9')
				{
					Digits[Index] = '0';
				}
				else
				{
					++Digits[Index];
					return true;
				}
			}
			return false;
		}

		enum class ERemainder : uint8
		{
			Zero,
			BelowHalf,
			Half,
			AboveHalf,
		};

		ERemainder ClassifyRemainder(const std::string& Dropped)
		{
			// Compares the dropped digits with one half by text alone: "" and "000" are Zero,
			// "4999" is BelowHalf, "500" is Half and "5001" is AboveHalf. This is reliable only
			// because the digits are exact.
			const size_t FirstNonZero = Dropped.find_first_not_of('0');
			if (FirstNonZero == std::string::npos)
			{
				return ERemainder::Zero;
			}
			if (Dropped[0] < '5')
			{
				return ERemainder::BelowHalf;
			}
			if (Dropped[0] > '5')
			{
				return ERemainder::AboveHalf;
			}
			return Dropped.find_first_not_of('0', 1) == std::string::npos ? ERemainder::Half : ERemainder::AboveHalf;
		}

		// Decides whether the magnitude grows by one unit in the last kept place. The sign matters
		// only for the two modes that round towards an infinity.
		bool ShouldRoundAway(ERoundingMode Mode, bool bNegative, ERemainder Remainder, char LastKeptDigit)
		{
			if (Remainder == ERemainder::Zero)
			{
				return false;
			}
			switch (Mode)
			{
			case HalfToEven:
				// A tie goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
				return Remainder == ERemainder::AboveHalf || (Remainder == ERemainder::Half && ((LastKeptDigit - '0') % 2) == 1);
			case HalfFromZero:
				return Remainder == ERemainder::AboveHalf || Remainder == ERemainder::Half;
			case HalfToZero:
				return Remainder == ERemainder::AboveHalf;
			case FromZero:
				return true;
			case ToZero:
				return false;
			case ToNegativeInfinity:
				// Growing the magnitude of a negative number lowers it: -1.2 becomes -2, while 1.2
				// becomes 1.
				return bNegative;
			case ToPositiveInfinity:
				return !bNegative;
			}
			return false;
		}

		/** Lays out sign, integral digits (padded, truncated and grouped) and fractional digits. */
		FString Compose(bool bNegative, std::string Integral, std::string Fractional, const FSanitizedOptions& Options)
		{
			// Drop leading zeros, then apply the integral digit limits.
			const size_t FirstNonZero = Integral.find_first_not_of('0');
			// A lone "0" becomes empty here, so 0.5 prints as ".5" when the minimum of integral
			// digits is 0.
			Integral = FirstNonZero == std::string::npos ? std::string() : Integral.substr(FirstNonZero);
			if (int32(Integral.size()) > Options.MaxIntegral)
			{
				// Keeps the lowest digits: 1234 with a maximum of 2 gives "34".
				Integral = Integral.substr(Integral.size() - size_t(Options.MaxIntegral));
			}
			if (int32(Integral.size()) < Options.MinIntegral)
			{
				Integral.insert(0, size_t(Options.MinIntegral) - Integral.size(), '0');
			}

			// Drop trailing fractional zeros down to the minimum, pad up to it.
			while (int32(Fractional.size()) > Options.MinFractional && !Fractional.empty() && Fractional.back() == '0')
			{
				Fractional.pop_back();
			}
			if (int32(Fractional.size()) < Options.MinFractional)
			{
				Fractional.append(size_t(Options.MinFractional) - Fractional.size(), '0');
			}
			// Zero with no minimum digits on either side would otherwise print as nothing or as a
			// bare sign.
			if (Integral.empty() && Fractional.empty())
			{
				Integral = "0";
			}

			FString Out;
			Out.Reserve(int32(Integral.size() + Integral.size() / 3 + Fractional.size() + 3));
			if (bNegative)
			{
				Out.AppendChar(TEXT('-'));
			}
			else if (Options.bAlwaysSign)
			{
				Out.AppendChar(TEXT('+'));
			}
			const int32 NumIntegral = int32(Integral.size());
			for (int32 Index = 0; Index < NumIntegral; ++Index)
			{
				const int32 Remaining = NumIntegral - Index;
				// A separator goes in wherever a multiple of three digits remains: 1234567 gets
				// one before '2' and one before '5'. Padding zeros are grouped too, so 7 with a
				// minimum of four digits gives "0,007".
				if (Options.bUseGrouping && Index > 0 && Remaining % GroupingSize == 0)
				{
					Out.AppendChar(GroupSeparator);
				}
				Out.AppendChar(TCHAR(Integral[size_t(Index)]));
			}
			if (!Fractional.empty())
			{
				Out.AppendChar(DecimalSeparator);
				for (const char Digit : Fractional)
				{
					Out.AppendChar(TCHAR(Digit));
				}
			}
			return Out;
		}
	}

	FString FormatIntegral(bool bNegative, uint64 Magnitude, const FNumberFormattingOptions& InOptions)
	{
		const FSanitizedOptions Options = Sanitize(InOptions);
		// Zero never carries a minus sign, whatever the caller passes.
		return Compose(bNegative && Magnitude != 0, std::to_string(Magnitude), std::string(), Options);
	}

	FString FormatFractional(double Value, const FNumberFormattingOptions& InOptions)
	{
		if (std::isnan(Value))
		{
			return FString(TEXT("NaN"));
		}
		// Negative zero is not less than zero, so it prints without a minus sign.
		const bool bNegative = Value < 0.0;
		const FSanitizedOptions Options = Sanitize(InOptions);
		if (std::isinf(Value))
		{
			FString Out;
			if (bNegative)
			{
				Out.AppendChar(TEXT('-'));
			}
			else if (Options.bAlwaysSign)
			{
				Out.AppendChar(TEXT('+'));
			}
			Out.AppendChar(TCHAR(0x221E));
			return Out;
		}

		// The exact decimal expansion: a double m * 2^e has at most max(0, 53 - exponent) fractional digits.
		const double Magnitude = std::fabs(Value);
		int Exponent = 0;
		// frexp gives the exponent for a fraction in [0.5, 1). For 0.125, which is 0.5 * 2^-2, the
		// precision is 53 + 2 + 1 = 56. It is never below 1, so a decimal point is printed for
		// large values as well.
		std::frexp(Magnitude, &Exponent);
		const int Precision = std::max(0, 53 - Exponent) + 1;
		// The first call only measures and the second writes. The extra byte holds the terminator
		// and is cut off again afterwards.
		const int Needed = std::snprintf(nullptr, 0, "%.*f", Precision, Magnitude);
		std::string Exact(size_t(Needed) + 1, '\0');
		std::snprintf(Exact.data(), Exact.size(), "%.*f", Precision, Magnitude);
		Exact.resize(size_t(Needed));

		const size_t Point = Exact.find('.');
		std::string Integral = Exact.substr(0, Point);
		std::string Fraction = Point == std::string::npos ? std::string() : Exact.substr(Point + 1);

		std::string Kept = Fraction.substr(0, std::min(Fraction.size(), size_t(Options.MaxFractional)));
		// Kept always has exactly MaxFractional digits, so the place of the decimal point is known
		// once the digits are joined.
		Kept.append(size_t(Options.MaxFractional) - Kept.size(), '0');
		const std::string Dropped = Fraction.size() > Kept.size() ? Fraction.substr(Kept.size()) : std::string();

		std::string Digits = Integral + Kept;
		const char LastKept = Digits.empty() ? '0' : Digits.back();
		// 0.125 to two digits: Kept is "12" and Dropped is a 5 followed by zeros, a tie.
		// HalfToEven keeps the even 2 and gives 0.12; HalfFromZero gives 0.13. With no fractional
		// digits kept, the last integral digit decides.
		if (ShouldRoundAway(Options.RoundingMode, bNegative, ClassifyRemainder(Dropped), LastKept))
		{
			if (!IncrementDigits(Digits))
			{
				// 9.999 to two digits: "999" rolls over to "000" and becomes "1000".
				Digits.insert(Digits.begin(), '1');
			}
		}
		// Counted from the right, because a carry may have added an integral digit: "1000" with
		// two kept digits splits into "10" and "00".
		const size_t NumIntegral = Digits.size() - Kept.size();
		return Compose(bNegative, Digits.substr(0, NumIntegral), Digits.substr(NumIntegral), Options);
	}

	EPluralForm CardinalForm(const FFormatArgumentValue& Value)
	{
		// Only a value of exactly 1 is One, so -1 and 1.5 are Other, as are arguments that are not
		// numbers.
		switch (Value.GetType())
		{
		case EFormatArgumentType::Int:
			return Value.GetIntValue() == 1 ? EPluralForm::One : EPluralForm::Other;
		case EFormatArgumentType::UInt:
			return Value.GetUIntValue() == 1 ? EPluralForm::One : EPluralForm::Other;
		case EFormatArgumentType::Float:
			return Value.GetFloatValue() == 1.0f ? EPluralForm::One : EPluralForm::Other;
		case EFormatArgumentType::Double:
			return Value.GetDoubleValue() == 1.0 ? EPluralForm::One : EPluralForm::Other;
		default:
			return EPluralForm::Other;
		}
	}

	EPluralForm OrdinalForm(const FFormatArgumentValue& Value)
	{
		uint64 Magnitude = 0;
		switch (Value.GetType())
		{
		case EFormatArgumentType::Int:
			// Negating in unsigned arithmetic also handles the lowest int64, whose magnitude does
			// not fit in an int64.
			Magnitude = Value.GetIntValue() < 0 ? uint64(0) - uint64(Value.GetIntValue()) : uint64(Value.GetIntValue());
			break;
		case EFormatArgumentType::UInt:
			Magnitude = Value.GetUIntValue();
			break;
		case EFormatArgumentType::Float:
		case EFormatArgumentType::Double:
		{
			const double Number = Value.GetType() == EFormatArgumentType::Float ? double(Value.GetFloatValue()) : Value.GetDoubleValue();
			// Fractions, NaN and infinities have no ordinal form. The upper bound keeps the cast
			// to uint64 in range.
			if (!std::isfinite(Number) || std::trunc(Number) != Number || std::fabs(Number) >= 1.0e18)
			{
				return EPluralForm::Other;
			}
			Magnitude = uint64(std::fabs(Number));
			break;
		}
		default:
			return EPluralForm::Other;
		}
		const uint64 Mod10 = Magnitude % 10;
		const uint64 Mod100 = Magnitude % 100;
		// Ordinals follow the last digit except in the teens: 1, 21 and 101 are One (1st, 21st,
		// 101st), but 11 and 111 are Other (11th, 111th). The tests for 2 and 3 work the same way.
		if (Mod10 == 1 && Mod100 != 11)
		{
			return EPluralForm::One;
		}
		if (Mod10 == 2 && Mod100 != 12)
		{
			return EPluralForm::Two;
		}
		if (Mod10 == 3 && Mod100 != 13)
		{
			return EPluralForm::Few;
		}
		return EPluralForm::Other;
	}
}
