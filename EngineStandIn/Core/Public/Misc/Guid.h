// A 128-bit globally unique identifier, four 32-bit parts A, B, C, D.
#pragma once

#include "CoreTypes.h"
#include "Containers/StringView.h"
#include "Containers/UnrealString.h"
#include "Misc/AssertionMacros.h"

/** The text forms of a GUID. */
enum class EGuidFormats
{
	/** 32 upper-case hex digits: 00000000000000000000000000000000 */
	Digits,
	/** 32 lower-case hex digits */
	DigitsLower,
	/** 00000000-0000-0000-0000-000000000000 (upper case) */
	DigitsWithHyphens,
	/** 00000000-0000-0000-0000-000000000000 (lower case) */
	DigitsWithHyphensLower,
	/** {00000000-0000-0000-0000-000000000000} */
	DigitsWithHyphensInBraces,
	/** (00000000-0000-0000-0000-000000000000) */
	DigitsWithHyphensInParentheses,
	/** {0x00000000,0x0000,0x0000,{0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00}} */
	HexValuesInBraces,
	/** 00000000-00000000-00000000-00000000 */
	UniqueObjectGuid,
	/** 22 characters of URL-safe base64 without padding: AQsMCQ0PAAUKCgQEBAgADQ */
	Short,
	/** 25 characters of base 36: 1DPF6ARFCM4XH5RMWPU8TGR0J */
	Base36Encoded,
};

struct CORE_API FGuid
{
public:
	constexpr FGuid() : A(0), B(0), C(0), D(0) {}
	constexpr FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

	/** Parses any text form; an unreadable text gives the invalid (all-zero) GUID. */
	explicit FGuid(const FString& InGuidStr)
	{
		if (!Parse(InGuidStr, *this))
		{
			Invalidate();
		}
	}

	friend bool operator==(const FGuid& X, const FGuid& Y)
	{
		return ((X.A ^ Y.A) | (X.B ^ Y.B) | (X.C ^ Y.C) | (X.D ^ Y.D)) == 0;
	}

	friend bool operator!=(const FGuid& X, const FGuid& Y)
	{
		return !(X == Y);
	}

	friend bool operator<(const FGuid& X, const FGuid& Y)
	{
		return ((X.A < Y.A) ? true : ((X.A > Y.A) ? false :
			((X.B < Y.B) ? true : ((X.B > Y.B) ? false :
			((X.C < Y.C) ? true : ((X.C > Y.C) ? false :
			((X.D < Y.D) ? true : false)))))));
	}

	uint32& operator[](int32 Index)
	{
		checkSlow(Index >= 0 && Index < 4);
		switch (Index)
		{
		case 0: return A;
		case 1: return B;
		case 2: return C;
		default: return D;
		}
	}

	const uint32& operator[](int32 Index) const
	{
		checkSlow(Index >= 0 && Index < 4);
		switch (Index)
		{
		case 0: return A;
		case 1: return B;
		case 2: return C;
		default: return D;
		}
	}

	/** Appends the text form (hyphenated upper-case digits unless told otherwise). */
	void AppendString(FString& Out, EGuidFormats Format = EGuidFormats::DigitsWithHyphens) const;

	void Invalidate() { A = B = C = D = 0; }
	bool IsValid() const { return ((A | B | C | D) != 0); }

	/** The text form; 32 upper-case hex digits by default. */
	FString ToString() const { return ToString(EGuidFormats::Digits); }
	FString ToString(EGuidFormats Format) const
	{
		FString Result;
		AppendString(Result, Format);
		return Result;
	}

	friend uint32 GetTypeHash(const FGuid& Guid)
	{
		uint64 Hash = 0xcbf29ce484222325ull;
		const uint32 Parts[4] = {Guid.A, Guid.B, Guid.C, Guid.D};
		for (uint32 Part : Parts)
		{
			Hash = (Hash ^ Part) * 0x100000001b3ull;
			Hash ^= Hash >> 29;
		}
		return (uint32)(Hash ^ (Hash >> 32));
	}

	friend FString LexToString(const FGuid& Value) { return Value.ToString(); }
	friend void LexFromString(FGuid& Result, const TCHAR* String) { FGuid::Parse(FString(String), Result); }

	/** A new random GUID (version 4 layout is not guaranteed, as in the engine). */
	static FGuid NewGuid();

	/** The same GUID for the same text and seed on every run and every machine. */
	static FGuid NewDeterministicGuid(FStringView ObjectPath, uint64 Seed = 0);

	/** Reads any of the text forms, telling them apart by length and punctuation. */
	static bool Parse(const FString& GuidString, FGuid& OutGuid);

	/** Reads exactly one text form (letters of either case). */
	static bool ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid);

public:
	uint32 A;
	uint32 B;
	uint32 C;
	uint32 D;
};
