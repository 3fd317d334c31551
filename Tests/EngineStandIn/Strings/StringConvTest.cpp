/*
 * Checks conversions between TCHAR text, which is UTF-16 here, and UTF-8, ANSI and wchar_t. ToUtf8
 * and FromUtf8 carry explicit lengths in both directions, and the round-trip and invalid-input
 * tests are built on them. Valid text must survive unchanged, while input that cannot be
 * represented turns into '?' and leaves its neighbours intact.
 */
#include "Containers/StringConv.h"
#include "Containers/StringView.h"
#include "Containers/UnrealString.h"
#include "StandIn/StandInStringPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// Passes the length both ways, so a NUL inside the text does not end it. The bytes are copied
	// out while Converted still holds them.
	std::string ToUtf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), Converted.Length());
	}

	// The explicit size matters for the pseudo-random sweep, whose bytes can include zero.
	FString FromUtf8(const std::string& Bytes)
	{
		const FUTF8ToTCHAR Converted(Bytes.data(), static_cast<int32>(Bytes.size()));
		return FString(Converted.Length(), Converted.Get());
	}
}

TEST(StringConvTest, Utf8RoundTrips)
{
	struct FCase
	{
		const char* What;
		const TCHAR* Text;
		std::string Utf8;
	};
	// Covers UTF-8 sequences of one to four bytes. A hex escape swallows following hex digits, so
	// "b" sits in a separate literal after \x80, and the letters c and d after an escape are
	// written as \x63 and \x64.
	const FCase Cases[] = {
		{"ASCII", TEXT("plain ascii"), "plain ascii"},
		{"two-byte letters", TEXT("café Ünïcödé"), "caf\xC3\xA9 \xC3\x9Cn\xC3\xAF\x63\xC3\xB6\x64\xC3\xA9"},
		{"three-byte BMP", TEXT("日本語 €"), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x82\xAC"},
		{"surrogate pair (emoji)", TEXT("a😀b"), "a\xF0\x9F\x98\x80" "b"},
		{"highest code point", TEXT("\U0010FFFF"), "\xF4\x8F\xBF\xBF"},
		{"BMP edge before surrogates", TEXT("\uD7FF\uE000\uFFFD"), "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"},
		{"empty", TEXT(""), ""},
	};
	for (const FCase& Case : Cases)
	{
		const FString Text(Case.Text);
		EXPECT_EQ(ToUtf8(Text), Case.Utf8) << Case.What;
		EXPECT_TRUE(FromUtf8(Case.Utf8).Equals(Text)) << Case.What;
		// The macro's converted text lasts until the end of the full expression, so it is copied
		// into a std::string at once.
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Text)), Case.Utf8) << Case.What;
		EXPECT_TRUE(FString(UTF8_TO_TCHAR(Case.Utf8.c_str())).Equals(Text)) << Case.What;
		const auto Cast = StringCast<UTF8CHAR>(*Text, Text.Len());
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(Cast.Get()), Cast.Length()), Case.Utf8) << Case.What;
		EXPECT_TRUE(FString(reinterpret_cast<const UTF8CHAR*>(Case.Utf8.c_str())).Equals(Text)) << Case.What;
		EXPECT_TRUE(FString(FUtf8StringView(reinterpret_cast<const UTF8CHAR*>(Case.Utf8.data()), static_cast<int32>(Case.Utf8.size()))).Equals(Text)) << Case.What;
	}
	EXPECT_EQ(FTCHARToUTF8(TEXT("😀")).Length(), 4);
	EXPECT_EQ(FUTF8ToTCHAR("\xF0\x9F\x98\x80").Length(), 2) << "a supplementary character takes two TCHARs";
	// Null input gives a null result, not an empty string.
	EXPECT_EQ(FTCHARToUTF8(static_cast<const TCHAR*>(nullptr)).Get(), nullptr);
}

TEST(StringConvTest, InvalidInputBecomesBogusCharacters)
{
	struct FUtf8Case
	{
		const char* What;
		std::string Bytes;
		const TCHAR* Expected;
	};
	// The number of '?' is part of the contract. A cut-off sequence yields one for its bytes, so
	// E2 82 followed by A gives "?A", and E0 80 AF also gives one. C0 and FF cannot start a
	// sequence, so C0 AF gives two.
	const FUtf8Case Utf8Cases[] = {
		{"stray continuation byte", "a\x80" "b", TEXT("a?b")},
		{"truncated sequence before ASCII", "\xE2\x82" "A", TEXT("?A")},
		{"truncated sequence at the end", "ok\xF0\x9F\x98", TEXT("ok?")},
		{"overlong encoding", "\xC0\xAF", TEXT("??")},
		{"overlong three-byte", "\xE0\x80\xAF", TEXT("?")},
		{"UTF-8 encoded surrogate", "\xED\xA0\x80", TEXT("?")},
		{"beyond U+10FFFF", "\xF4\x90\x80\x80", TEXT("?")},
		{"invalid lead bytes", "\xFF\xFE", TEXT("??")},
		{"valid after invalid", "\xFF\xC3\xA9", TEXT("?é")},
	};
	for (const FUtf8Case& Case : Utf8Cases)
	{
		EXPECT_TRUE(FromUtf8(Case.Bytes).Equals(Case.Expected)) << Case.What << ": " << ToUtf8(FromUtf8(Case.Bytes));
	}

	// Unpaired surrogates in UTF-16 become '?' in UTF-8 and the text around them survives.
	const TCHAR LoneHigh[] = {u'a', 0xD83D, u'b', 0};
	const TCHAR LoneLow[] = {0xDE00, u'c', 0};
	const TCHAR HighAtEnd[] = {u'x', 0xD83D, 0};
	const TCHAR Reversed[] = {0xDE00, 0xD83D, 0};
	EXPECT_EQ(ToUtf8(FString(LoneHigh)), "a?b");
	EXPECT_EQ(ToUtf8(FString(LoneLow)), "?c");
	EXPECT_EQ(ToUtf8(FString(HighAtEnd)), "x?");
	EXPECT_EQ(ToUtf8(FString(Reversed)), "??");

	// Every byte sequence converts without failing; a fixed pseudo-random sweep.
	uint32 State = 12345;
	for (int32 Round = 0; Round < 2000; ++Round)
	{
		std::string Bytes;
		for (int32 Index = 0; Index < 12; ++Index)
		{
			// Unsigned arithmetic wraps by definition. The byte is taken from bits 16 to 23, since
			// the low bits of such a generator repeat quickly.
			State = State * 1103515245u + 12345u;
			Bytes.push_back(static_cast<char>((State >> 16) & 0xFF));
		}
		const FString Decoded = FromUtf8(Bytes);
		// Whatever was decoded is valid text now: it round-trips exactly.
		EXPECT_TRUE(FromUtf8(ToUtf8(Decoded)).Equals(Decoded));
	}
}

TEST(StringConvTest, AnsiAndWideConversions)
{
	// ANSI text is one character per byte; narrowing turns non-ASCII into '?'.
	EXPECT_EQ(FString("caf\xe9"), TEXT("café"));
	EXPECT_EQ(FString(ANSI_TO_TCHAR("plain")), TEXT("plain"));
	// The emoji is two TCHARs but narrows to a single '?', as does the one-TCHAR é.
	EXPECT_EQ(std::string(TCHAR_TO_ANSI(TEXT("café 😀"))), "caf? ?");
	EXPECT_EQ(std::string(StringCast<ANSICHAR>(TEXT("abc")).Get()), "abc");
	EXPECT_EQ(FString(StringCast<TCHAR>("abc", 2).Get()), TEXT("ab"));
	EXPECT_EQ(FString(4, "abcdef"), TEXT("abcd"));

	// wchar_t is UTF-32 here.
	EXPECT_EQ(FString(L"wide 😀"), TEXT("wide 😀"));
	// The emoji is one wchar_t, so its surrogate pair has to be joined on the way.
	EXPECT_EQ(std::wstring(TCHAR_TO_WCHAR(TEXT("wide 😀"))), std::wstring(L"wide 😀"));

	// A TCHAR-to-TCHAR cast is a copy.
	const auto Same = StringCast<TCHAR>(TEXT("same"));
	EXPECT_EQ(FString(Same.Get()), TEXT("same"));
	EXPECT_EQ(Same.Length(), 4);
}
