// Outside text as a line shows it: one line for every common reader, nothing a terminal acts on, cut short with a
// mark past its bound.
#include "ZizevaOutsideText.h"

#include "ProtoTestUtil.h"

#include <gtest/gtest.h>

using ZizevaProtoTest::Utf8;

namespace
{
	/** What ends a line for Python's str.splitlines() (and other Unicode-aware readers). */
	bool EndsALine(uint32 Code)
	{
		return Code == 0x0A || Code == 0x0B || Code == 0x0C || Code == 0x0D || (Code >= 0x1C && Code <= 0x1E) || Code == 0x85 || Code == 0x2028 || Code == 0x2029;
	}

	/** What a terminal or a text layout acts on: the C0 and C1 controls, DEL, and the bidirectional marks and controls. */
	bool Steers(uint32 Code)
	{
		const bool bBidiMark = Code == 0x200E || Code == 0x200F || Code == 0x061C;
		return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F) || bBidiMark || (Code >= 0x202A && Code <= 0x202E) || (Code >= 0x2066 && Code <= 0x2069);
	}
}

TEST(OutsideText, ShowsEveryLineEndAndControlAsAQuestionMark)
{
	// Every UTF-16 code unit alone: what ends a line or steers a terminal is '?', anything else stays.
	for (uint32 Code = 1; Code <= 0xFFFF; ++Code)
	{
		if (Code >= 0xD800 && Code <= 0xDFFF)
		{
			continue;
		}
		const FString Text = FString::ChrN(1, TCHAR(Code));
		const FString Shown = ZizevaOutsideText::OneLine(Text);
		const bool bReplaced = EndsALine(Code) || Steers(Code);
		ASSERT_EQ(Utf8(Shown), Utf8(bReplaced ? FString(TEXT("?")) : Text)) << "U+" << std::hex << Code;
	}
}

TEST(OutsideText, ForgedLinesStayOnTheLineThatNamesThem)
{
	struct FCase
	{
		const TCHAR* Text;
		const TCHAR* Shown;
	};
	const FCase Cases[] = {
		{TEXT("boom\u2028Done: forged"), TEXT("boom?Done: forged")},
		{TEXT("boom\u2029Done: forged"), TEXT("boom?Done: forged")},
		{TEXT("boom\u0085Done: forged"), TEXT("boom?Done: forged")},
		{TEXT("boom\r\nDone: forged"), TEXT("boom??Done: forged")},
		// A terminal's CSI as one C1 character and as ESC [, an OSC that sets the window's title, a bell.
		{TEXT("boom\u009B2J"), TEXT("boom?2J")},
		{TEXT("boom\x1B[2J\x1B]0;pwned\x07"), TEXT("boom?[2J?]0;pwned?")},
		// Text that would read right to left from here on, and an isolate.
		{TEXT("invoice \u202Efdp.exe"), TEXT("invoice ?fdp.exe")},
		{TEXT("\u2067name\u2069"), TEXT("?name?")},
		// The right-to-left, left-to-right and Arabic letter marks, which reorder the neutral characters beside them.
		{TEXT("file\u200F.exe.txt"), TEXT("file?.exe.txt")},
		{TEXT("\u200Eid: 42"), TEXT("?id: 42")},
		{TEXT("cost \u061C-5"), TEXT("cost ?-5")},
		// Letters of any script stay, a character outside the BMP too.
		{TEXT("R\u00E9sum\u00E9 \u65E5\u672C \U0001F3AC"), TEXT("R\u00E9sum\u00E9 \u65E5\u672C \U0001F3AC")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(ZizevaOutsideText::OneLine(Case.Text)), Utf8(Case.Shown));
	}
}

TEST(OutsideText, IsCutShortWithAMarkAndNeverInsideACharacter)
{
	struct FCase
	{
		FString Text;
		int32 MaxChars;
		FString Shown;
	};
	const FCase Cases[] = {
		{TEXT("abcdef"), 6, TEXT("abcdef")},
		{TEXT("abcdef"), 3, TEXT("abc...")},
		{TEXT("abcdef"), 0, TEXT("...")},
		{TEXT(""), 3, TEXT("")},
		// The cut would fall between the two halves of U+1F3AC: the character goes whole.
		{TEXT("ab\U0001F3ACcd"), 3, TEXT("ab...")},
		{TEXT("ab\U0001F3ACcd"), 4, TEXT("ab\U0001F3AC...")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(ZizevaOutsideText::OneLine(Case.Text, Case.MaxChars)), Utf8(Case.Shown)) << Utf8(Case.Text) << " at " << Case.MaxChars;
	}
	// A megabyte of a service's message is a line of the default bound and its mark.
	const FString Long = FString::ChrN(1000000, TEXT('x'));
	EXPECT_EQ(ZizevaOutsideText::OneLine(Long).Len(), ZizevaOutsideText::DefaultMaxChars + 3);
	EXPECT_TRUE(ZizevaOutsideText::OneLine(Long).EndsWith(TEXT("...")));
}

TEST(OutsideText, CountsCharactersNotUtf16Units)
{
	const auto Units = [](std::initializer_list<uint32> Codes)
	{
		FString Text;
		for (const uint32 Code : Codes)
		{
			Text.AppendChar(TCHAR(Code));
		}
		return Text;
	};
	struct FCase
	{
		const char* Name;
		FString Text;
		int32 Characters;
	};
	const FCase Cases[] = {
		{"empty", FString(), 0},
		{"plain", TEXT("abc"), 3},
		{"a pair is one", TEXT("a\U0001F3ACb"), 3},
		{"pairs in a row", TEXT("\U0001F3AC\U0001F3AC"), 2},
		{"a lone high half", Units({'a', 0xD83C}), 2},
		{"a low half before a high one", Units({0xDFAC, 0xD83C}), 2},
		{"U+0000 counts", Units({'a', 0, 'b'}), 3},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaOutsideText::NumCharacters(Case.Text), Case.Characters) << Case.Name;
	}
}

TEST(OutsideText, TakesTheFirstCharactersWithoutSplittingAPair)
{
	struct FCase
	{
		FString Text;
		int32 MaxChars;
		FString Kept;
	};
	FString LoneHigh(TEXT("ab"));
	LoneHigh.AppendChar(TCHAR(0xD83C));
	LoneHigh += TEXT("c");
	const FCase Cases[] = {
		{TEXT("abcdef"), 6, TEXT("abcdef")},
		{TEXT("abcdef"), 10, TEXT("abcdef")},
		{TEXT("abcdef"), 3, TEXT("abc")},
		{TEXT("abcdef"), 0, TEXT("")},
		{TEXT(""), 3, TEXT("")},
		{TEXT("ab\U0001F3ACcd"), 3, TEXT("ab\U0001F3AC")},
		{TEXT("ab\U0001F3ACcd"), 2, TEXT("ab")},
		{TEXT("\U0001F3AC\U0001F3AC\U0001F3AC"), 3, TEXT("\U0001F3AC\U0001F3AC\U0001F3AC")},
		{TEXT("\U0001F3AC\U0001F3AC\U0001F3AC"), 2, TEXT("\U0001F3AC\U0001F3AC")},
		// A unit that pairs with none is a character of its own.
		{LoneHigh, 3, LoneHigh.Left(3)},
		{LoneHigh, 4, LoneHigh},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(ZizevaOutsideText::LeftCharacters(Case.Text, Case.MaxChars)), Utf8(Case.Kept)) << Utf8(Case.Text) << " at " << Case.MaxChars;
	}
}
