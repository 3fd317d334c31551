/*
 * Checks FString, and FStringView alongside it, for comparison, searching, splitting, editing and
 * number conversion. Most tests run tables of inputs and expected results, then add single checks
 * for state that carries from one call to the next. FString's == ignores case, and EXPECT_EQ uses
 * it, so the checks that care about case go through Equals, which is case-sensitive by default.
 * Edge cases such as empty text, out-of-range positions and embedded NULs are part of the expected
 * behaviour.
 */
#include "Containers/Map.h"
#include "Containers/StringView.h"
#include "Containers/UnrealString.h"
#include "StandIn/StandInStringPrinters.h"

#include <gtest/gtest.h>

TEST(StringTest, EqualityAndHashingIgnoreCaseUnlessAsked)
{
	const FString Mixed = TEXT("Content-Type");
	EXPECT_TRUE(Mixed == TEXT("content-type"));
	EXPECT_TRUE(TEXT("CONTENT-TYPE") == Mixed);
	EXPECT_TRUE(Mixed == FString(TEXT("cOnTeNt-TyPe")));
	EXPECT_FALSE(Mixed != TEXT("content-type"));
	EXPECT_FALSE(Mixed.Equals(TEXT("content-type"))) << "Equals is case-sensitive by default";
	EXPECT_TRUE(Mixed.Equals(TEXT("content-type"), ESearchCase::IgnoreCase));
	// Strings that compare equal must hash equally, or a map lookup with another spelling would
	// miss its entry.
	EXPECT_EQ(GetTypeHash(Mixed), GetTypeHash(FString(TEXT("CONTENT-TYPE"))));
	EXPECT_NE(GetTypeHash(Mixed), GetTypeHash(FString(TEXT("Content-Typ"))));
	EXPECT_LT(Mixed.Compare(TEXT("content-type")), 0) << "'C' orders before 'c' case-sensitively";
	EXPECT_EQ(Mixed.Compare(TEXT("content-type"), ESearchCase::IgnoreCase), 0);
	// By character code 'B' (66) comes before 'a' (97), so this holds only because < ignores case.
	EXPECT_TRUE(FString(TEXT("apple")) < FString(TEXT("Banana")));
	EXPECT_TRUE(FString() == TEXT(""));
	EXPECT_TRUE(FString().IsEmpty());
	// Dereferencing an empty string gives a readable terminator, not null, even though its
	// character array has no elements.
	EXPECT_EQ(*FString(), FString(TEXT("")));
	EXPECT_EQ(FString().Len(), 0);
	EXPECT_EQ(FString(TEXT("x")).GetCharArray().Num(), 2) << "the character array holds the terminator";
	// An empty string stores no terminator, so Len cannot be computed as Num() - 1 without
	// handling this case.
	EXPECT_EQ(FString().GetCharArray().Num(), 0);

	// Non-ASCII letters are not folded, as in the engine.
	EXPECT_FALSE(FString(TEXT("É")) == TEXT("é"));

	// Views compare ignoring case with ==.
	EXPECT_TRUE(FStringView(TEXT("Abc")) == TEXT("aBC"));
	EXPECT_TRUE(FStringView(Mixed) == TEXT("CONTENT-TYPE"));
	// On views, as on FString, == ignores case and Equals does not.
	EXPECT_FALSE(FStringView(TEXT("Abc")).Equals(TEXT("abc")));
}

TEST(StringTest, AnExplicitLengthKeepsEveryCharacterNulIncluded)
{
	// Neither array ends with a terminator, so the explicit length is what stops the read.
	const TCHAR Wide[] = {TEXT('a'), 0, TEXT('b')};
	const char Narrow[] = {'a', 0, 'b'};
	const FString FromWide(3, Wide);
	const FString FromAnsi(3, Narrow);
	const FString FromUtf8(3, reinterpret_cast<const UTF8CHAR*>(Narrow));
	const FString FromView(FStringView(Wide, 3));
	// Starts at the NUL itself: treating a first character of 0 as empty text would lose the 'b'.
	const FString FromLeadingNul(2, Wide + 1);
	for (const FString* String : {&FromWide, &FromAnsi, &FromUtf8, &FromView})
	{
		// ASSERT ends the test here, so the indexing below cannot run past a string that came out
		// too short.
		ASSERT_EQ(String->Len(), 3);
		EXPECT_EQ((*String)[1], 0);
		EXPECT_EQ((*String)[2], TEXT('b'));
	}
	EXPECT_EQ(FromLeadingNul.Len(), 2);
	EXPECT_EQ(FromLeadingNul[1], TEXT('b'));

	// Comparison looks past the NUL.
	const TCHAR Other[] = {TEXT('A'), 0, TEXT('c')};
	// Differs from FromWide, ignoring case, only after the NUL: 'b' against 'c'. A comparison that
	// stopped at the NUL would call them equal.
	const FString Different(3, Other);
	EXPECT_FALSE(FromWide.Equals(Different, ESearchCase::IgnoreCase));
	EXPECT_FALSE(FromWide == Different);
	EXPECT_LT(FromWide.Compare(Different, ESearchCase::IgnoreCase), 0);
	EXPECT_TRUE(FromWide.Equals(FString(3, Wide)));
	EXPECT_LT(FString(TEXT("a")).Compare(FromWide), 0) << "a prefix orders first";
	EXPECT_GT(FromWide.Compare(FString(TEXT("a"))), 0);
}

TEST(StringTest, SearchTable)
{
	// The dots are at 3, 7 and 13, "Two" starts at 4 and "two" at 14, and the length is 17.
	const FString Haystack = TEXT("one.Two.three.two");
	struct FCase
	{
		const TCHAR* Needle;
		ESearchCase::Type Case;
		ESearchDir::Type Dir;
		// INDEX_NONE searches the whole string. Going forward this is the first index tried; going
		// backward it is the limit before which the match must end.
		int32 Start;
		int32 Expected;
	};
	// Backward from 16, the match at 14 would end at 17 and does not fit, so 4 is found; from 17
	// it fits. A start of -20 is treated as 0, and a start of 100 finds nothing.
	const FCase Cases[] = {
		{TEXT("two"), ESearchCase::IgnoreCase, ESearchDir::FromStart, INDEX_NONE, 4},
		{TEXT("two"), ESearchCase::CaseSensitive, ESearchDir::FromStart, INDEX_NONE, 14},
		{TEXT("two"), ESearchCase::IgnoreCase, ESearchDir::FromEnd, INDEX_NONE, 14},
		{TEXT("Two"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, INDEX_NONE, 4},
		{TEXT("two"), ESearchCase::IgnoreCase, ESearchDir::FromStart, 5, 14},
		{TEXT("two"), ESearchCase::IgnoreCase, ESearchDir::FromEnd, 16, 4},
		{TEXT("two"), ESearchCase::IgnoreCase, ESearchDir::FromEnd, 17, 14},
		{TEXT("."), ESearchCase::IgnoreCase, ESearchDir::FromEnd, INDEX_NONE, 13},
		{TEXT("four"), ESearchCase::IgnoreCase, ESearchDir::FromStart, INDEX_NONE, INDEX_NONE},
		{TEXT("one.two.three.two.x"), ESearchCase::IgnoreCase, ESearchDir::FromStart, INDEX_NONE, INDEX_NONE},
		{TEXT("ONE"), ESearchCase::IgnoreCase, ESearchDir::FromStart, -20, 0},
		{TEXT("one"), ESearchCase::IgnoreCase, ESearchDir::FromStart, 100, INDEX_NONE},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Haystack.Find(Case.Needle, Case.Case, Case.Dir, Case.Start), Case.Expected) << TCHAR_TO_UTF8(Case.Needle) << " from " << Case.Start;
	}
	EXPECT_EQ(FString().Find(TEXT("x")), INDEX_NONE);
	EXPECT_TRUE(Haystack.Contains(TEXT("THREE")));
	EXPECT_FALSE(Haystack.Contains(TEXT("THREE"), ESearchCase::CaseSensitive));

	int32 Index = 0;
	EXPECT_TRUE(Haystack.FindChar(TEXT('.'), Index));
	EXPECT_EQ(Index, 3);
	EXPECT_TRUE(Haystack.FindLastChar(TEXT('.'), Index));
	EXPECT_EQ(Index, 13);
	// A failed search overwrites Index, which held 13, with INDEX_NONE.
	EXPECT_FALSE(Haystack.FindChar(TEXT('#'), Index));
	EXPECT_EQ(Index, INDEX_NONE);
	// The predicate compares exactly, so the lowercase t at 14 is passed over.
	EXPECT_EQ(Haystack.FindLastCharByPredicate([](TCHAR C) { return C == TEXT('T'); }), 4);

	EXPECT_TRUE(Haystack.StartsWith(TEXT("ONE.")));
	EXPECT_FALSE(Haystack.StartsWith(TEXT("ONE."), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Haystack.EndsWith(TEXT(".TWO")));
	// An empty suffix does not count as a match.
	EXPECT_FALSE(Haystack.EndsWith(TEXT("")));
	EXPECT_FALSE(FString(TEXT("ab")).EndsWith(TEXT("abc")));

	EXPECT_TRUE(FString(TEXT("Token.json")).MatchesWildcard(TEXT("*.JSON")));
	EXPECT_TRUE(FString(TEXT("a1b")).MatchesWildcard(TEXT("a?b")));
	// A '?' stands for exactly one character and cannot match nothing.
	EXPECT_FALSE(FString(TEXT("ab")).MatchesWildcard(TEXT("a?b")));
}

TEST(StringTest, SplitTrimReplaceTables)
{
	struct FSplitCase
	{
		const TCHAR* Input;
		const TCHAR* Separator;
		ESearchDir::Type Dir;
		bool bFound;
		const TCHAR* Left;
		const TCHAR* Right;
	};
	// FromStart cuts at the first separator and FromEnd at the last, so "a=b=c" gives "a" and
	// "b=c", or "a=b" and "c". A separator at either edge leaves an empty half and still counts as
	// found.
	const FSplitCase SplitCases[] = {
		{TEXT("key=value"), TEXT("="), ESearchDir::FromStart, true, TEXT("key"), TEXT("value")},
		{TEXT("a=b=c"), TEXT("="), ESearchDir::FromStart, true, TEXT("a"), TEXT("b=c")},
		{TEXT("a=b=c"), TEXT("="), ESearchDir::FromEnd, true, TEXT("a=b"), TEXT("c")},
		{TEXT("Bearer xyz"), TEXT("BEARER "), ESearchDir::FromStart, true, TEXT(""), TEXT("xyz")},
		{TEXT("no separator"), TEXT("="), ESearchDir::FromStart, false, TEXT("keep"), TEXT("keep")},
		{TEXT("trailing="), TEXT("="), ESearchDir::FromStart, true, TEXT("trailing"), TEXT("")},
	};
	for (const FSplitCase& Case : SplitCases)
	{
		// Both outputs start with a known value, so the row without a separator proves that a
		// failed split leaves them alone.
		FString Left = TEXT("keep");
		FString Right = TEXT("keep");
		EXPECT_EQ(FString(Case.Input).Split(Case.Separator, &Left, &Right, ESearchCase::IgnoreCase, Case.Dir), Case.bFound) << TCHAR_TO_UTF8(Case.Input);
		EXPECT_TRUE(Left.Equals(Case.Left)) << TCHAR_TO_UTF8(Case.Input) << " left " << TCHAR_TO_UTF8(*Left);
		EXPECT_TRUE(Right.Equals(Case.Right)) << TCHAR_TO_UTF8(Case.Input) << " right " << TCHAR_TO_UTF8(*Right);
	}
	// The source may be one of the outputs.
	FString Path = TEXT("dir/file");
	// Path is read and overwritten by the same call, so the left half must not be written while
	// the source is still needed. A null output means that half is not wanted.
	EXPECT_TRUE(Path.Split(TEXT("/"), &Path, nullptr));
	EXPECT_EQ(Path, TEXT("dir"));

	struct FTrimCase
	{
		const TCHAR* Input;
		const TCHAR* Start;
		const TCHAR* End;
		const TCHAR* Both;
	};
	// Whitespace here includes tabs, line breaks, the no-break space U+00A0 and the ideographic
	// space U+3000. Spaces between words stay.
	const FTrimCase TrimCases[] = {
		{TEXT("  a b  "), TEXT("a b  "), TEXT("  a b"), TEXT("a b")},
		{TEXT("\t\r\n x \n"), TEXT("x \n"), TEXT("\t\r\n x"), TEXT("x")},
		{TEXT("   "), TEXT(""), TEXT(""), TEXT("")},
		{TEXT(""), TEXT(""), TEXT(""), TEXT("")},
		{TEXT("\u00A0nbsp\u3000"), TEXT("nbsp\u3000"), TEXT("\u00A0nbsp"), TEXT("nbsp")},
	};
	for (const FTrimCase& Case : TrimCases)
	{
		const FString Input(Case.Input);
		EXPECT_TRUE(Input.TrimStart().Equals(Case.Start)) << TCHAR_TO_UTF8(Case.Input);
		EXPECT_TRUE(Input.TrimEnd().Equals(Case.End)) << TCHAR_TO_UTF8(Case.Input);
		EXPECT_TRUE(Input.TrimStartAndEnd().Equals(Case.Both)) << TCHAR_TO_UTF8(Case.Input);
		// Trims a copy, because Input is still needed untrimmed for the view check below.
		FString Inline = Input;
		Inline.TrimStartAndEndInline();
		EXPECT_TRUE(Inline.Equals(Case.Both));
		EXPECT_TRUE(FString(FStringView(Input).TrimStartAndEnd()).Equals(Case.Both));
	}
	EXPECT_EQ(FString(TEXT("\"quoted\"")).TrimQuotes(), TEXT("quoted"));

	struct FReplaceCase
	{
		const TCHAR* Input;
		const TCHAR* From;
		const TCHAR* To;
		ESearchCase::Type Case;
		// Number of replacements that ReplaceInline must report.
		int32 Count;
		const TCHAR* Expected;
	};
	// The scan goes on after the matched text and does not look at what it inserted: "aaa" with
	// "aa" to "b" gives "ba" and one replacement, and "x" to "xx" ends after one. An empty search
	// text replaces nothing.
	const FReplaceCase ReplaceCases[] = {
		{TEXT("a.b.c"), TEXT("."), TEXT("/"), ESearchCase::IgnoreCase, 2, TEXT("a/b/c")},
		{TEXT("Hello hello"), TEXT("HELLO"), TEXT("bye"), ESearchCase::IgnoreCase, 2, TEXT("bye bye")},
		{TEXT("Hello hello"), TEXT("hello"), TEXT("bye"), ESearchCase::CaseSensitive, 1, TEXT("Hello bye")},
		{TEXT("aaa"), TEXT("aa"), TEXT("b"), ESearchCase::IgnoreCase, 1, TEXT("ba")},
		{TEXT("abc"), TEXT("b"), TEXT(""), ESearchCase::IgnoreCase, 1, TEXT("ac")},
		{TEXT("abc"), TEXT(""), TEXT("x"), ESearchCase::IgnoreCase, 0, TEXT("abc")},
		{TEXT("x"), TEXT("x"), TEXT("xx"), ESearchCase::IgnoreCase, 1, TEXT("xx")},
		{TEXT("remove"), TEXT("remove"), TEXT(""), ESearchCase::IgnoreCase, 1, TEXT("")},
		{TEXT(""), TEXT("a"), TEXT("b"), ESearchCase::IgnoreCase, 0, TEXT("")},
	};
	for (const FReplaceCase& Case : ReplaceCases)
	{
		FString Text(Case.Input);
		// Replace returns a new string and leaves Text as it was, so it has to be checked before
		// ReplaceInline modifies Text.
		EXPECT_TRUE(Text.Replace(Case.From, Case.To, Case.Case).Equals(Case.Expected)) << TCHAR_TO_UTF8(Case.Input);
		EXPECT_EQ(Text.ReplaceInline(Case.From, Case.To, Case.Case), Case.Count) << TCHAR_TO_UTF8(Case.Input);
		EXPECT_TRUE(Text.Equals(Case.Expected)) << TCHAR_TO_UTF8(Case.Input);
		// Shows that the terminator sits at the new end after the text has grown or shrunk.
		EXPECT_EQ(Text.Len(), FCString::Strlen(*Text));
	}
	FString Chars = TEXT("a\\b\\c");
	Chars.ReplaceCharInline(TEXT('\\'), TEXT('/'));
	EXPECT_EQ(Chars, TEXT("a/b/c"));
}

TEST(StringTest, ParseIntoArrayTable)
{
	struct FCase
	{
		const TCHAR* Input;
		const TCHAR* Delim;
		bool bCullEmpty;
		TArray<FString> Expected;
	};
	// Without culling, "a,,b," gives four pieces, the last one empty, and "," gives two empty
	// ones, yet an empty input gives none. Delimiters match case-sensitively, so "aXbxc" splits
	// only at the lowercase x. An empty delimiter yields no pieces, not the whole input.
	const FCase Cases[] = {
		{TEXT("a,b,c"), TEXT(","), true, {TEXT("a"), TEXT("b"), TEXT("c")}},
		{TEXT("a,,b,"), TEXT(","), true, {TEXT("a"), TEXT("b")}},
		{TEXT("a,,b,"), TEXT(","), false, {TEXT("a"), TEXT(""), TEXT("b"), TEXT("")}},
		{TEXT(",a"), TEXT(","), false, {TEXT(""), TEXT("a")}},
		{TEXT(""), TEXT(","), false, {}},
		{TEXT(","), TEXT(","), false, {TEXT(""), TEXT("")}},
		{TEXT("abc"), TEXT(","), false, {TEXT("abc")}},
		{TEXT("a::b:c"), TEXT("::"), true, {TEXT("a"), TEXT("b:c")}},
		{TEXT("aXbxc"), TEXT("x"), true, {TEXT("aXb"), TEXT("c")}},
		{TEXT("abc"), TEXT(""), true, {}},
	};
	for (const FCase& Case : Cases)
	{
		// The leftover element must be gone afterwards: the call replaces the array's contents and
		// does not append.
		TArray<FString> Out = {TEXT("stale")};
		EXPECT_EQ(FString(Case.Input).ParseIntoArray(Out, Case.Delim, Case.bCullEmpty), Case.Expected.Num()) << TCHAR_TO_UTF8(Case.Input);
		EXPECT_EQ(Out, Case.Expected) << TCHAR_TO_UTF8(Case.Input);
	}

	TArray<FString> Lines;
	// CR, LF and CRLF each end a line, and empty lines are dropped by default.
	FString(TEXT("one\r\ntwo\n\nthree\rfour")).ParseIntoArrayLines(Lines);
	// The extra parentheses keep the commas inside the braces from splitting the macro's
	// arguments.
	EXPECT_EQ(Lines, (TArray<FString>{TEXT("one"), TEXT("two"), TEXT("three"), TEXT("four")}));
	// A CRLF pair counts as one break, so two pairs in a row leave exactly one empty line.
	FString(TEXT("one\r\n\r\ntwo")).ParseIntoArrayLines(Lines, false);
	EXPECT_EQ(Lines, (TArray<FString>{TEXT("one"), TEXT(""), TEXT("two")}));
	TArray<FString> Words;
	// The extra delimiter is used in addition to whitespace, and runs of separators or spaces at
	// the ends add no empty words.
	FString(TEXT(" alpha\tbeta  gamma;delta ")).ParseIntoArrayWS(Words, TEXT(";"));
	EXPECT_EQ(Words, (TArray<FString>{TEXT("alpha"), TEXT("beta"), TEXT("gamma"), TEXT("delta")}));

	EXPECT_EQ(FString::Join(TArray<FString>{TEXT("a"), TEXT("b"), TEXT("c")}, TEXT(", ")), TEXT("a, b, c"));
	EXPECT_EQ(FString::Join(TArray<FString>(), TEXT(",")), TEXT(""));
	EXPECT_EQ(FString::JoinBy(TArray<int32>{1, 2}, TEXT("+"), [](int32 V) { return FString::FromInt(V); }), TEXT("1+2"));
}

TEST(StringTest, SubstringsAndEditing)
{
	const FString Text = TEXT("abcdef");
	struct FCase
	{
		FString Actual;
		const TCHAR* Expected;
	};
	// Counts and positions out of range are clamped, not rejected. Mid(-2, 4) covers positions -2
	// to 1, of which 0 and 1 exist, so it returns "ab" and not four characters. The / operator
	// leaves exactly one slash between the parts, whether neither or one of them brings its own,
	// and adds none after an empty left side.
	const FCase Cases[] = {
		{Text.Left(2), TEXT("ab")},
		{Text.Left(-1), TEXT("")},
		{Text.Left(99), TEXT("abcdef")},
		{Text.LeftChop(2), TEXT("abcd")},
		{Text.LeftChop(99), TEXT("")},
		{Text.Right(2), TEXT("ef")},
		{Text.Right(99), TEXT("abcdef")},
		{Text.RightChop(2), TEXT("cdef")},
		{Text.RightChop(-3), TEXT("abcdef")},
		{Text.Mid(2), TEXT("cdef")},
		{Text.Mid(2, 3), TEXT("cde")},
		{Text.Mid(4, 99), TEXT("ef")},
		{Text.Mid(99, 2), TEXT("")},
		{Text.Mid(-2, 4), TEXT("ab")},
		{Text.Mid(2, -1), TEXT("")},
		{Text.ToUpper(), TEXT("ABCDEF")},
		{FString(TEXT("MiXeD-1é")).ToLower(), TEXT("mixed-1é")},
		{Text.Reverse(), TEXT("fedcba")},
		{FString(TEXT("7")).LeftPad(3), TEXT("  7")},
		{FString(TEXT("7")).RightPad(3), TEXT("7  ")},
		{FString::Chr(TEXT('x')), TEXT("x")},
		{FString::ChrN(3, TEXT('-')), TEXT("---")},
		{FString(TEXT("dir")) / TEXT("file"), TEXT("dir/file")},
		{FString(TEXT("dir/")) / TEXT("file"), TEXT("dir/file")},
		{FString(TEXT("dir")) / TEXT("/file"), TEXT("dir/file")},
		{FString() / TEXT("file"), TEXT("file")},
		{FString(TEXT("a")) + TEXT("b") + FString(TEXT("c")), TEXT("abc")},
		{TEXT("x") + FString(TEXT("y")), TEXT("xy")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_TRUE(Case.Actual.Equals(Case.Expected)) << TCHAR_TO_UTF8(*Case.Actual) << " vs " << TCHAR_TO_UTF8(Case.Expected);
		EXPECT_EQ(Case.Actual.Len(), FCString::Strlen(Case.Expected));
	}

	FString Edit = TEXT("prefix-body-suffix");
	// Prefix removal ignores case by default. The second call returns false because the prefix is
	// already gone.
	EXPECT_TRUE(Edit.RemoveFromStart(TEXT("PREFIX-")));
	EXPECT_FALSE(Edit.RemoveFromStart(TEXT("prefix-")));
	EXPECT_TRUE(Edit.RemoveFromEnd(TEXT("-suffix")));
	EXPECT_EQ(Edit, TEXT("body"));
	Edit.InsertAt(0, TEXT('['));
	// Inserting at Len() is allowed and appends.
	Edit.InsertAt(Edit.Len(), FString(TEXT("]!")));
	EXPECT_EQ(Edit, TEXT("[body]!"));
	// Removing the bracket and one trailing character turns "[body]!" into "body]"; taking two
	// characters from index 1 then leaves "od". Chopping 5 from those 2 empties the string without
	// failing.
	Edit.RemoveAt(0, 1);
	Edit.LeftChopInline(1);
	EXPECT_EQ(Edit, TEXT("body]"));
	Edit.MidInline(1, 2);
	EXPECT_EQ(Edit, TEXT("od"));
	Edit.RightChopInline(5);
	EXPECT_TRUE(Edit.IsEmpty());
	EXPECT_EQ(*Edit, FString(TEXT("")));

	FString Appended;
	Appended += TEXT("a");
	Appended += FString(TEXT("b"));
	Appended += TEXT('c');
	Appended.AppendChar(TEXT('d'));
	Appended.AppendInt(-12);
	// The count limits the copy to "xy".
	Appended.Append(TEXT("xyz"), 2);
	Appended += FStringView(TEXT("view")).Left(1);
	// The source pointer lies in the string's own buffer, which may move as it grows. Text is
	// "abcd-12xyv" at this point, so the character added is 'a'.
	Appended.Append(*Appended, 1); // from itself
	EXPECT_EQ(Appended, TEXT("abcd-12xyva"));

	FString Chars = TEXT("abc");
	Chars[1] = TEXT('X');
	EXPECT_EQ(Chars, TEXT("aXc"));
	EXPECT_EQ(FString(2, TEXT("abcdef")), TEXT("ab"));
	EXPECT_EQ(FString::ConstructFromPtrSize(TEXT("abc"), 0), TEXT(""));
}

TEST(StringTest, NumbersAndLexConversions)
{
	struct FSanitizeCase
	{
		double Value;
		int32 MinDigits;
		const TCHAR* Expected;
	};
	// MinDigits is the least number of decimals kept: 2.5 with 3 becomes "2.500", and 100.0 with 0
	// loses its point. Negative zero drops its sign, and 1e-7 is too small to show, leaving "0.0".
	const FSanitizeCase SanitizeCases[] = {
		{1.0, 1, TEXT("1.0")},
		{0.25, 1, TEXT("0.25")},
		{-3.5, 1, TEXT("-3.5")},
		{100.0, 0, TEXT("100")},
		{2.5, 3, TEXT("2.500")},
		{-0.0, 1, TEXT("0.0")},
		{1e-7, 1, TEXT("0.0")},
		{123456789.125, 1, TEXT("123456789.125")},
	};
	for (const FSanitizeCase& Case : SanitizeCases)
	{
		EXPECT_EQ(FString::SanitizeFloat(Case.Value, Case.MinDigits), Case.Expected) << Case.Value;
	}
	EXPECT_EQ(FString::FromInt(-7), TEXT("-7"));
	EXPECT_EQ(LexToString(true), TEXT("true"));
	EXPECT_EQ(LexToString(int64(-9000000000)), TEXT("-9000000000"));
	// Lies above the int64 maximum of about 9.22e18, so going through a signed type would print a
	// negative number.
	EXPECT_EQ(LexToString(uint64(18000000000000000000ull)), TEXT("18000000000000000000"));
	EXPECT_EQ(LexToString(1.5f), TEXT("1.5"));
	EXPECT_EQ(LexToSanitizedString(0.1), TEXT("0.1"));
	EXPECT_EQ(LexToSanitizedString(1.0 / 3.0), TEXT("0.3333333333333333"));

	struct FNumericCase
	{
		const TCHAR* Text;
		bool bNumeric;
	};
	// Accepts an optional sign, digits and at most one point. Exponents, spaces and hex prefixes
	// are refused, so IsNumeric is narrower than the double parser checked further down, which
	// takes "-2.5e3".
	const FNumericCase NumericCases[] = {
		{TEXT("123"), true}, {TEXT("-1.5"), true}, {TEXT("+7"), true}, {TEXT(""), false}, {TEXT("1.2.3"), false},
		{TEXT("1e5"), false}, {TEXT(" 1"), false}, {TEXT("0x10"), false}, {TEXT(".5"), true},
	};
	for (const FNumericCase& Case : NumericCases)
	{
		EXPECT_EQ(FString(Case.Text).IsNumeric(), Case.bNumeric) << TCHAR_TO_UTF8(Case.Text);
	}

	struct FIntCase
	{
		const TCHAR* Text;
		bool bParses;
		int32 Value;
	};
	// The whole text must be a number within range: 2147483647 parses and 2147483648 does not, and
	// neither trailing letters nor leading spaces are tolerated.
	const FIntCase IntCases[] = {
		{TEXT("42"), true, 42}, {TEXT("-42"), true, -42}, {TEXT("+5"), true, 5}, {TEXT("2147483647"), true, 2147483647},
		{TEXT("2147483648"), false, 0}, {TEXT("-2147483649"), false, 0}, {TEXT("1.5"), false, 0}, {TEXT("12abc"), false, 0},
		{TEXT(""), false, 0}, {TEXT("-"), false, 0}, {TEXT(" 1"), false, 0}, {TEXT("99999999999999999999999999"), false, 0},
	};
	for (const FIntCase& Case : IntCases)
	{
		int32 Value = 0;
		EXPECT_EQ(LexTryParseString(Value, Case.Text), Case.bParses) << TCHAR_TO_UTF8(Case.Text);
		// The output is compared only after a successful parse; the 0 in failing rows is a filler.
		if (Case.bParses)
		{
			EXPECT_EQ(Value, Case.Value);
		}
	}
	uint64 Big = 0;
	EXPECT_TRUE(LexTryParseString(Big, TEXT("18446744073709551615")));
	EXPECT_EQ(Big, 18446744073709551615ull);
	// One more than the uint64 maximum fails, and "-1" is refused instead of wrapping round to
	// that maximum.
	EXPECT_FALSE(LexTryParseString(Big, TEXT("18446744073709551616")));
	EXPECT_FALSE(LexTryParseString(Big, TEXT("-1")));
	uint8 Byte = 0;
	EXPECT_FALSE(LexTryParseString(Byte, TEXT("256")));

	double Double = 0.0;
	EXPECT_TRUE(LexTryParseString(Double, TEXT("-2.5e3")));
	EXPECT_EQ(Double, -2500.0);
	EXPECT_TRUE(LexTryParseString(Double, TEXT("0.1")));
	// Exact equality is intended: parsing must give the same double as the compiler does for the
	// literal.
	EXPECT_EQ(Double, 0.1);
	// Refused here, although C's strtod would accept it.
	EXPECT_FALSE(LexTryParseString(Double, TEXT("nan")));
	EXPECT_FALSE(LexTryParseString(Double, TEXT("1.5x")));
	EXPECT_FALSE(LexTryParseString(Double, TEXT("")));

	bool bValue = false;
	EXPECT_TRUE(LexTryParseString(bValue, TEXT("TRUE")));
	EXPECT_TRUE(bValue);
	// bValue is true from the previous parse, so reading false afterwards proves that "off" was
	// stored.
	EXPECT_TRUE(LexTryParseString(bValue, TEXT("off")));
	EXPECT_FALSE(bValue);
	EXPECT_FALSE(LexTryParseString(bValue, TEXT("maybe")));

	int32 FromString = 0;
	// LexFromString is the lenient counterpart of LexTryParseString: it skips leading spaces and
	// stops at the first character that does not belong to the number, so "  17xyz" gives 17.
	LexFromString(FromString, TEXT("  17xyz"));
	EXPECT_EQ(FromString, 17);
	float Float = 0.0f;
	LexFromString(Float, FString(TEXT("0.5")));
	EXPECT_EQ(Float, 0.5f);
	EXPECT_TRUE(FString(TEXT("Yes")).ToBool());
}
