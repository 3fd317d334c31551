/*
 * Reads JSON values as C++ types, copies them and compares them. The base class's As methods call
 * the matching TryGet method and, when it fails, log an error and return a default. Integer reads
 * take one of two routes: the base class goes through the value's double reading and rounds it,
 * while the two text-holding classes parse their characters directly and refuse a fractional
 * value. The number helpers in the unnamed namespace leave their output untouched when they return
 * false. Duplicate and CompareEqual switch on Type and call themselves for array elements.
 */
#include "Dom/JsonValue.h"

#include "Dom/JsonObject.h"
#include "JsonGlobals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

const TArray<TSharedPtr<FJsonValue>> FJsonValue::EMPTY_ARRAY;
// One object is shared by every failed AsObject call. The pointer is const but the object behind
// it is not, so callers must treat it as read-only: a field set on it would show up in later
// failed reads.
const TSharedPtr<FJsonObject> FJsonValue::EMPTY_OBJECT(new FJsonObject());

namespace
{
	/** The string as ASCII, or false when it holds anything else (no number does). */
	bool ToAscii(const FString& String, std::string& Out)
	{
		Out.clear();
		Out.reserve(size_t(String.Len()));
		for (int32 Index = 0; Index < String.Len(); ++Index)
		{
			const TCHAR Char = String[Index];
			// A zero character is refused too, since strtod and atoi would stop at it and ignore
			// whatever follows.
			if (Char == 0 || Char > 0x7F)
			{
				return false;
			}
			Out.push_back(char(Char));
		}
		return true;
	}

	/** The engine's numeric test: an optional sign, then digits with at most one '.'. */
	bool IsNumericString(const std::string& Text)
	{
		if (Text.empty())
		{
			return false;
		}
		size_t Index = (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
		bool bHasDot = false;
		for (; Index < Text.size(); ++Index)
		{
			if (Text[Index] == '.')
			{
				if (bHasDot)
				{
					return false;
				}
				bHasDot = true;
			}
			else if (Text[Index] < '0' || Text[Index] > '9')
			{
				return false;
			}
		}
		return true;
	}

	/** A decimal number with at least one digit, an optional fraction and (when allowed) an exponent. */
	bool IsDecimalString(const std::string& Text, bool bAllowExponent)
	{
		// Unlike IsNumericString, this counts digits on both sides of the point together, so "5."
		// and ".5" pass while "-" and "." fail.
		size_t Index = (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) ? 1 : 0;
		size_t Digits = 0;
		while (Index < Text.size() && Text[Index] >= '0' && Text[Index] <= '9')
		{
			++Index;
			++Digits;
		}
		if (Index < Text.size() && Text[Index] == '.')
		{
			++Index;
			while (Index < Text.size() && Text[Index] >= '0' && Text[Index] <= '9')
			{
				++Index;
				++Digits;
			}
		}
		if (Digits == 0)
		{
			return false;
		}
		if (bAllowExponent && Index < Text.size() && (Text[Index] == 'e' || Text[Index] == 'E'))
		{
			++Index;
			if (Index < Text.size() && (Text[Index] == '-' || Text[Index] == '+'))
			{
				++Index;
			}
			size_t ExponentDigits = 0;
			while (Index < Text.size() && Text[Index] >= '0' && Text[Index] <= '9')
			{
				++Index;
				++ExponentDigits;
			}
			if (ExponentDigits == 0)
			{
				return false;
			}
		}
		// Anything left over, such as a space, a second point or an exponent that is not allowed,
		// makes the text invalid.
		return Index == Text.size();
	}

	// Tells whether a double can be cast to T without leaving its range. NaN fails every
	// comparison and is therefore refused.
	template <typename T>
	bool FitsInRange(double Value)
	{
		if constexpr (sizeof(T) == 8)
		{
			// 2^63 and 2^64 are exact doubles; the types' maxima are not.
			const double Limit = std::is_signed_v<T> ? 9223372036854775808.0 : 18446744073709551616.0;
			// The upper bound is exclusive here: converting the int64 maximum to double gives
			// 2^63, so an inclusive test would let 2^63 itself through and the cast would
			// overflow.
			return Value >= double(std::numeric_limits<T>::min()) && Value < Limit;
		}
		else
		{
			return Value >= double(std::numeric_limits<T>::min()) && Value <= double(std::numeric_limits<T>::max());
		}
	}

	/** A number value as an integer type: rounded half away from zero, refused outside the type's range. */
	template <typename T>
	bool ConvertNumber(const FJsonValue& Value, T& OutNumber)
	{
		double Double = 0.0;
		// The range is tested before rounding, so for int8 126.5 becomes 127 but 127.4 is refused,
		// and for unsigned types -0.4 is refused rather than rounded to 0. The limits are whole
		// numbers, so rounding cannot carry an accepted value past them.
		if (Value.TryGetNumber(Double) && FitsInRange<T>(Double))
		{
			OutNumber = static_cast<T>(std::round(Double));
			return true;
		}
		return false;
	}

	/** A string as an integer type: it must hold an integral number inside the type's range. */
	template <typename T>
	bool ParseInteger(const FString& String, bool bAllowExponent, T& OutNumber)
	{
		std::string Text;
		if (!ToAscii(String, Text) || !IsDecimalString(Text, bAllowExponent))
		{
			return false;
		}
		const bool bNegative = Text[0] == '-';
		const size_t DigitsStart = (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
		// IsDecimalString has already guaranteed at least one digit, so this test is never
		// satisfied by a bare sign.
		if (Text.find_first_not_of("0123456789", DigitsStart) == std::string::npos)
		{
			// Plain digits: exact, whatever the size.
			uint64 Magnitude = 0;
			for (size_t Index = DigitsStart; Index < Text.size(); ++Index)
			{
				const uint64 Digit = uint64(Text[Index] - '0');
				// Checks before multiplying that Magnitude * 10 + Digit still fits. With
				// 1844674407370955161 so far, a next digit 5 gives exactly the uint64 maximum and
				// passes; a 6 lowers the quotient to 1844674407370955160 and is refused.
				if (Magnitude > (std::numeric_limits<uint64>::max() - Digit) / 10)
				{
					return false;
				}
				Magnitude = Magnitude * 10 + Digit;
			}
			if (bNegative)
			{
				if constexpr (std::is_signed_v<T>)
				{
					// The negative side reaches one further than the positive: for int8, "-128"
					// has magnitude 128, which equals 127 + 1 and passes, while "-129" is refused.
					if (Magnitude > uint64(std::numeric_limits<T>::max()) + 1)
					{
						return false;
					}
					// Negating in unsigned arithmetic wraps instead of overflowing, so even the
					// magnitude 2^63 turns into the int64 minimum.
					OutNumber = static_cast<T>(int64(0 - Magnitude));
					return true;
				}
				else
				{
					// An unsigned type accepts "-0" but no other negative number.
					if (Magnitude != 0)
					{
						return false;
					}
					OutNumber = 0;
					return true;
				}
			}
			if (Magnitude > uint64(std::numeric_limits<T>::max()))
			{
				return false;
			}
			OutNumber = static_cast<T>(Magnitude);
			return true;
		}
		// With a fraction or an exponent: the value must still be integral.
		const double Double = std::strtod(Text.c_str(), nullptr);
		// "12.0" gives 12 and, with exponents allowed, "1e3" gives 1000; "1.5" is refused by the
		// trunc test and "1e999", which strtod turns into infinity, by the finite test.
		if (!std::isfinite(Double) || std::trunc(Double) != Double || !FitsInRange<T>(Double))
		{
			return false;
		}
		OutNumber = static_cast<T>(Double);
		return true;
	}

	// Parses text as a double. The flag also picks the grammar: number text from a document may
	// carry an exponent, while an ordinary string may not, so "1e5" reads as 100000 for the former
	// and fails for the latter.
	bool ParseDouble(const FString& String, bool bAllowExponent, double& OutNumber)
	{
		std::string Text;
		if (!ToAscii(String, Text))
		{
			return false;
		}
		if (bAllowExponent ? !IsDecimalString(Text, true) : !IsNumericString(Text))
		{
			return false;
		}
		OutNumber = std::strtod(Text.c_str(), nullptr);
		return true;
	}

	/** The engine's string-to-bool: "true", "yes", "on" in any case, or a non-zero integer. */
	bool StringToBool(const FString& String)
	{
		if (String.Equals(TEXT("true"), ESearchCase::IgnoreCase) || String.Equals(TEXT("yes"), ESearchCase::IgnoreCase) || String.Equals(TEXT("on"), ESearchCase::IgnoreCase))
		{
			return true;
		}
		std::string Text;
		if (!ToAscii(String, Text))
		{
			return false;
		}
		// atoi reads a leading integer and stops at the first other character, so "-1" and "2x"
		// are true, while "0.9", "false" and the empty string are false.
		return std::atoi(Text.c_str()) != 0;
	}

	/** "%f" without trailing zeros (and without the point when nothing follows it); -0 reads as 0. */
	FString SanitizeFloat(double Value)
	{
		// Negative zero compares equal to 0.0, so this assignment drops its sign before printing.
		if (Value == 0.0)
		{
			Value = 0.0;
		}
		// The largest double has 309 digits before the point under "%f"; with a sign, the point
		// and six decimals it still fits.
		char Buffer[400];
		std::snprintf(Buffer, sizeof(Buffer), "%f", Value);
		std::string Text(Buffer);
		// Requiring a point keeps the loop from eating the zeros of a whole number: "100.000000"
		// is cut to "100." and then to "100", and "1.500000" to "1.5". Infinity and NaN texts are
		// left as printed.
		if (Text.find('.') != std::string::npos && IsNumericString(Text))
		{
			while (!Text.empty() && Text.back() == '0')
			{
				Text.pop_back();
			}
			if (!Text.empty() && Text.back() == '.')
			{
				Text.pop_back();
			}
		}
		FString Out;
		Out.Reserve(int32(Text.size()));
		for (const char Char : Text)
		{
			Out.AppendChar(TCHAR(Char));
		}
		return Out;
	}
}

// ---------------------------------------------------------------------------------------------------------
// FJsonValue

double FJsonValue::AsNumber() const
{
	// This default is what the caller receives after the error is logged. A real 0 and a failed
	// read look the same in the result; call TryGetNumber to tell them apart.
	double Number = 0.0;
	if (!TryGetNumber(Number))
	{
		ErrorMessage(TEXT("Number"));
	}
	return Number;
}

FString FJsonValue::AsString() const
{
	FString String;
	if (!TryGetString(String))
	{
		ErrorMessage(TEXT("String"));
	}
	return String;
}

bool FJsonValue::AsBool() const
{
	bool Bool = false;
	if (!TryGetBool(Bool))
	{
		ErrorMessage(TEXT("Boolean"));
	}
	return Bool;
}

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const
{
	// Starts at the static empty array because the method returns a reference, which must not
	// refer to a local.
	const TArray<TSharedPtr<FJsonValue>>* Array = &EMPTY_ARRAY;
	if (!TryGetArray(Array))
	{
		ErrorMessage(TEXT("Array"));
	}
	return *Array;
}

const TSharedPtr<FJsonObject>& FJsonValue::AsObject() const
{
	const TSharedPtr<FJsonObject>* Object = &EMPTY_OBJECT;
	if (!TryGetObject(Object))
	{
		ErrorMessage(TEXT("Object"));
	}
	return *Object;
}

// Goes through the double overload and narrows, so digits beyond float precision are rounded away.
bool FJsonValue::TryGetNumber(float& OutNumber) const
{
	double Double = 0.0;
	if (TryGetNumber(Double))
	{
		OutNumber = static_cast<float>(Double);
		return true;
	}
	return false;
}

// The integer overloads below share one route: the double reading, a range check, then rounding. A
// value of 2.5 therefore reads as 3.
bool FJsonValue::TryGetNumber(int8& OutNumber) const { return ConvertNumber(*this, OutNumber); }
bool FJsonValue::TryGetNumber(int16& OutNumber) const { return ConvertNumber(*this, OutNumber); }
bool FJsonValue::TryGetNumber(int32& OutNumber) const { return ConvertNumber(*this, OutNumber); }
bool FJsonValue::TryGetNumber(int64& OutNumber) const { return ConvertNumber(*this, OutNumber); }
bool FJsonValue::TryGetNumber(uint8& OutNumber) const { return ConvertNumber(*this, OutNumber); }
bool FJsonValue::TryGetNumber(uint16& OutNumber) const { return ConvertNumber(*this, OutNumber); }
bool FJsonValue::TryGetNumber(uint32& OutNumber) const { return ConvertNumber(*this, OutNumber); }
bool FJsonValue::TryGetNumber(uint64& OutNumber) const { return ConvertNumber(*this, OutNumber); }

void FJsonValue::ErrorMessage(const FString& InType) const
{
	UE_LOG(LogJson, Error, TEXT("Json Value of type '%s' used as a '%s'."), *GetType(), *InType);
}

TSharedPtr<FJsonValue> FJsonValue::Duplicate(const TSharedPtr<FJsonValue>& Src)
{
	// The explicit conversion to a pointer-to-const selects the other overload; passing Src
	// unchanged would call this one again without end.
	return Duplicate(TSharedPtr<const FJsonValue>(Src));
}

// Builds a new value of the same kind from what the TryGet methods report, so the copy does not
// share its value objects with the source array or scalar.
TSharedPtr<FJsonValue> FJsonValue::Duplicate(const TSharedPtr<const FJsonValue>& Src)
{
	// A null pointer stays null rather than becoming a JSON null, which keeps empty array slots
	// empty in the copy.
	if (!Src.IsValid())
	{
		return TSharedPtr<FJsonValue>();
	}
	switch (Src->Type)
	{
	case EJson::Boolean:
	{
		bool Bool = false;
		Src->TryGetBool(Bool);
		return MakeShared<FJsonValueBoolean>(Bool);
	}
	case EJson::Number:
	{
		// Number text also carries the type Number, so the type alone cannot tell the two classes
		// apart. Copying it as a double would lose its spelling and digits: 9007199254740993 would
		// become 9007199254740992.
		if (const FJsonValueNumberString* NumberString = dynamic_cast<const FJsonValueNumberString*>(Src.Get()))
		{
			FString Text;
			NumberString->TryGetString(Text);
			return MakeShared<FJsonValueNumberString>(MoveTemp(Text));
		}
		double Number = 0.0;
		Src->TryGetNumber(Number);
		return MakeShared<FJsonValueNumber>(Number);
	}
	case EJson::String:
	{
		FString String;
		Src->TryGetString(String);
		return MakeShared<FJsonValueString>(MoveTemp(String));
	}
	case EJson::Object:
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Src->TryGetObject(Object) && Object->IsValid())
		{
			TSharedPtr<FJsonObject> Copy = MakeShared<FJsonObject>();
			FJsonObject::Duplicate(*Object, Copy);
			return MakeShared<FJsonValueObject>(Copy);
		}
		// An object value that holds no object is copied as such, not as an object with no
		// members.
		return MakeShared<FJsonValueObject>(TSharedPtr<FJsonObject>());
	}
	case EJson::Array:
	{
		TArray<TSharedPtr<FJsonValue>> Copy;
		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		if (Src->TryGetArray(Array))
		{
			Copy.Reserve(Array->Num());
			for (const TSharedPtr<FJsonValue>& Element : *Array)
			{
				Copy.Add(Duplicate(Element));
			}
		}
		return MakeShared<FJsonValueArray>(MoveTemp(Copy));
	}
	// A value of type None also comes back as a JSON null, so here the copy's type can differ from
	// the source's.
	case EJson::None:
	case EJson::Null:
	default:
		return MakeShared<FJsonValueNull>();
	}
}

// Deep equality. Types must match first, so the number 1 and the string "1" differ, and the
// readings below are made on two values of the same type.
bool FJsonValue::CompareEqual(const FJsonValue& Lhs, const FJsonValue& Rhs)
{
	if (Lhs.Type != Rhs.Type)
	{
		return false;
	}
	switch (Lhs.Type)
	{
	case EJson::None:
	case EJson::Null:
		return true;
	case EJson::String:
		return Lhs.AsString() == Rhs.AsString();
	case EJson::Number:
		// Compared as doubles, so number text "1.0" equals the number 1, and two long texts that
		// round to the same double are equal as well.
		return Lhs.AsNumber() == Rhs.AsNumber();
	case EJson::Boolean:
		return Lhs.AsBool() == Rhs.AsBool();
	case EJson::Array:
	{
		const TArray<TSharedPtr<FJsonValue>>& LhsArray = Lhs.AsArray();
		const TArray<TSharedPtr<FJsonValue>>& RhsArray = Rhs.AsArray();
		if (LhsArray.Num() != RhsArray.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < LhsArray.Num(); ++Index)
		{
			const TSharedPtr<FJsonValue>& A = LhsArray[Index];
			const TSharedPtr<FJsonValue>& B = RhsArray[Index];
			// Two null elements count as equal, but a null pointer and a JSON null value do not.
			// The validity test must come first, as the recursion dereferences both.
			if (A.IsValid() != B.IsValid() || (A.IsValid() && !CompareEqual(*A, *B)))
			{
				return false;
			}
		}
		return true;
	}
	case EJson::Object:
	{
		const TSharedPtr<FJsonObject>& LhsObject = Lhs.AsObject();
		const TSharedPtr<FJsonObject>& RhsObject = Rhs.AsObject();
		if (LhsObject.IsValid() != RhsObject.IsValid())
		{
			return false;
		}
		if (!LhsObject.IsValid())
		{
			return true;
		}
		// With equal member counts, finding each left key on the right is enough to show that
		// neither side has an extra one. Member order plays no part.
		if (LhsObject->Values.Num() != RhsObject->Values.Num())
		{
			return false;
		}
		for (const auto& Pair : LhsObject->Values)
		{
			const TSharedPtr<FJsonValue>* Other = RhsObject->Values.Find(Pair.Key);
			if (Other == nullptr || Pair.Value.IsValid() != Other->IsValid() || (Pair.Value.IsValid() && !CompareEqual(*Pair.Value, **Other)))
			{
				return false;
			}
		}
		return true;
	}
	}
	return false;
}

// ---------------------------------------------------------------------------------------------------------
// FJsonValueString

bool FJsonValueString::TryGetNumber(double& OutDouble) const { return ParseDouble(Value, false, OutDouble); }

bool FJsonValueString::TryGetNumber(float& OutDouble) const
{
	double Double = 0.0;
	if (ParseDouble(Value, false, Double))
	{
		OutDouble = static_cast<float>(Double);
		return true;
	}
	return false;
}

// These overloads parse the text instead of using the base class's rounding, so the string "2.5"
// fails as an integer although the number 2.5 gives 3, and long 64-bit values stay exact.
bool FJsonValueString::TryGetNumber(int8& OutValue) const { return ParseInteger(Value, false, OutValue); }
bool FJsonValueString::TryGetNumber(int16& OutValue) const { return ParseInteger(Value, false, OutValue); }
bool FJsonValueString::TryGetNumber(int32& OutValue) const { return ParseInteger(Value, false, OutValue); }
bool FJsonValueString::TryGetNumber(int64& OutValue) const { return ParseInteger(Value, false, OutValue); }
bool FJsonValueString::TryGetNumber(uint8& OutValue) const { return ParseInteger(Value, false, OutValue); }
bool FJsonValueString::TryGetNumber(uint16& OutValue) const { return ParseInteger(Value, false, OutValue); }
bool FJsonValueString::TryGetNumber(uint32& OutValue) const { return ParseInteger(Value, false, OutValue); }
bool FJsonValueString::TryGetNumber(uint64& OutValue) const { return ParseInteger(Value, false, OutValue); }

bool FJsonValueString::TryGetBool(bool& OutBool) const
{
	// Any string has a truth value, so this never fails and AsBool logs no error for strings;
	// unrecognised text is simply false.
	OutBool = StringToBool(Value);
	return true;
}

// ---------------------------------------------------------------------------------------------------------
// FJsonValueNumber

bool FJsonValueNumber::TryGetString(FString& OutString) const
{
	// At most six decimals survive: 0.1234567 becomes "0.123457". This text is therefore not a way
	// to round-trip a number.
	OutString = SanitizeFloat(Value);
	return true;
}

// ---------------------------------------------------------------------------------------------------------
// FJsonValueNumberString

bool FJsonValueNumberString::TryGetNumber(double& OutDouble) const { return ParseDouble(Value, true, OutDouble); }

bool FJsonValueNumberString::TryGetNumber(float& OutDouble) const
{
	double Double = 0.0;
	if (ParseDouble(Value, true, Double))
	{
		OutDouble = static_cast<float>(Double);
		return true;
	}
	return false;
}

// Exponents are allowed here, as the text may come straight from a document. Exact parsing matters
// at the edges: "9223372036854775807" fits int64, whereas the same number held as a double is 2^63
// and is refused.
bool FJsonValueNumberString::TryGetNumber(int8& OutValue) const { return ParseInteger(Value, true, OutValue); }
bool FJsonValueNumberString::TryGetNumber(int16& OutValue) const { return ParseInteger(Value, true, OutValue); }
bool FJsonValueNumberString::TryGetNumber(int32& OutValue) const { return ParseInteger(Value, true, OutValue); }
bool FJsonValueNumberString::TryGetNumber(int64& OutValue) const { return ParseInteger(Value, true, OutValue); }
bool FJsonValueNumberString::TryGetNumber(uint8& OutValue) const { return ParseInteger(Value, true, OutValue); }
bool FJsonValueNumberString::TryGetNumber(uint16& OutValue) const { return ParseInteger(Value, true, OutValue); }
bool FJsonValueNumberString::TryGetNumber(uint32& OutValue) const { return ParseInteger(Value, true, OutValue); }
bool FJsonValueNumberString::TryGetNumber(uint64& OutValue) const { return ParseInteger(Value, true, OutValue); }

bool FJsonValueNumberString::TryGetBool(bool& OutBool) const
{
	OutBool = StringToBool(Value);
	return true;
}
