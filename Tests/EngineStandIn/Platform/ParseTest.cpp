// Reading values and switches from command lines.
#include "PlatformTestSupport.h"

#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

#include <gtest/gtest.h>

using namespace PlatformTest;

TEST(Parse, ValueFindsKeysAsWholeWordsAndReadsQuotedValues)
{
	struct FCase
	{
		const TCHAR* Stream;
		const TCHAR* Match;
		bool bStopOnSeparator;
		bool bFound;
		const char* Value;
	};
	const FCase Cases[] = {
		{TEXT("-ZizevaStateDir=/tmp/state -log"), TEXT("ZizevaStateDir="), true, true, "/tmp/state"},
		{TEXT("-ZizevaStateDir=\"/tmp/my state\" -log"), TEXT("ZizevaStateDir="), true, true, "/tmp/my state"},
		{TEXT("-zizevastatedir=/a"), TEXT("ZizevaStateDir="), true, true, "/a"},
		{TEXT("-log -ZizevaStateDir=/a"), TEXT("ZizevaStateDir="), true, true, "/a"},
		{TEXT("-MyZizevaStateDir=/a"), TEXT("ZizevaStateDir="), true, false, ""},
		{TEXT("-Note=\"-ZizevaStateDir=/quoted\" -ZizevaStateDir=/real"), TEXT("ZizevaStateDir="), true, true, "/real"},
		{TEXT("-Key=a,b"), TEXT("Key="), true, true, "a"},
		{TEXT("-Key=a,b"), TEXT("Key="), false, true, "a,b"},
		{TEXT("-Key=f(x)"), TEXT("Key="), true, true, "f(x"},
		{TEXT("-Key=\"unterminated value"), TEXT("Key="), true, true, "unterminated value"},
		{TEXT("-Key="), TEXT("Key="), true, true, ""},
		{TEXT("-Other=1"), TEXT("Key="), true, false, ""},
		{TEXT(""), TEXT("Key="), true, false, ""},
	};
	for (const FCase& Case : Cases)
	{
		FString Value(TEXT("unchanged"));
		const bool bFound = FParse::Value(Case.Stream, Case.Match, Value, Case.bStopOnSeparator);
		EXPECT_EQ(bFound, Case.bFound) << FString(Case.Stream);
		EXPECT_EQ(U8(Value), Case.bFound ? Case.Value : "unchanged") << FString(Case.Stream);
	}

	TCHAR Buffer[5];
	EXPECT_TRUE(FParse::Value(TEXT("-Key=abcdefgh"), TEXT("Key="), Buffer, UE_ARRAY_COUNT(Buffer)));
	EXPECT_EQ(U8(FString(Buffer)), "abcd") << "truncated to the buffer";

	int32 Port = 0;
	EXPECT_TRUE(FParse::Value(TEXT("-Port=8080 -x"), TEXT("Port="), Port));
	EXPECT_EQ(Port, 8080);
	EXPECT_FALSE(FParse::Value(TEXT("-Port=abc"), TEXT("Port="), Port));
	double Ratio = 0.0;
	EXPECT_TRUE(FParse::Value(TEXT("-Ratio=0.25"), TEXT("Ratio="), Ratio));
	EXPECT_DOUBLE_EQ(Ratio, 0.25);
}

TEST(Parse, SwitchesAndBooleans)
{
	struct FCase
	{
		const TCHAR* Stream;
		const TCHAR* Param;
		bool bExpected;
	};
	const FCase Params[] = {
		{TEXT("-unattended -log"), TEXT("unattended"), true},
		{TEXT("-log -UNATTENDED"), TEXT("unattended"), true},
		{TEXT("/unattended"), TEXT("unattended"), true},
		{TEXT("-unattendedX"), TEXT("unattended"), false},
		{TEXT("x-unattended"), TEXT("unattended"), false},
		{TEXT("-Note=\"-unattended\""), TEXT("unattended"), false},
		{TEXT("unattended"), TEXT("unattended"), false},
	};
	for (const FCase& Case : Params)
	{
		EXPECT_EQ(FParse::Param(Case.Stream, Case.Param), Case.bExpected) << FString(Case.Stream);
	}

	struct FBoolCase
	{
		const TCHAR* Stream;
		bool bFound;
		bool bValue;
	};
	const FBoolCase Bools[] = {
		{TEXT("-Flag=true"), true, true},
		{TEXT("-Flag=On"), true, true},
		{TEXT("-Flag=yes"), true, true},
		{TEXT("-Flag=1"), true, true},
		{TEXT("-Flag=0"), true, false},
		{TEXT("-Flag=False"), true, false},
		{TEXT("-Other=true"), false, false},
	};
	for (const FBoolCase& Case : Bools)
	{
		bool bValue = false;
		EXPECT_EQ(FParse::Bool(Case.Stream, TEXT("Flag="), bValue), Case.bFound) << FString(Case.Stream);
		EXPECT_EQ(bValue, Case.bValue) << FString(Case.Stream);
	}

	const TCHAR* Line = TEXT("  zizeva.proto.traffic.dump 20");
	EXPECT_FALSE(FParse::Command(&Line, TEXT("zizeva.proto")));
	EXPECT_TRUE(FParse::Command(&Line, TEXT("ZIZEVA.PROTO.TRAFFIC.DUMP")));
	FString Token;
	EXPECT_TRUE(FParse::Token(Line, Token, false));
	EXPECT_EQ(U8(Token), "20");
}

TEST(CommandLine, BuiltFromArgumentsKeepsValuesWithSpacesReadable)
{
	char Exe[] = "host";
	char Dir[] = "-ZizevaStateDir=/tmp/a b";
	char Flag[] = "-unattended";
	char Loose[] = "loose words";
	char* Args[] = {Exe, Dir, Flag, Loose};
	FCommandLine::BuildFromArgV(4, Args);
	EXPECT_EQ(U8(FString(FCommandLine::Get())), "-ZizevaStateDir=\"/tmp/a b\" -unattended \"loose words\"");

	FString Value;
	EXPECT_TRUE(FParse::Value(FCommandLine::Get(), TEXT("ZizevaStateDir="), Value));
	EXPECT_EQ(U8(Value), "/tmp/a b");
	EXPECT_TRUE(FApp::IsUnattended());

	const TCHAR* Before = FCommandLine::Get();
	FCommandLine::Set(TEXT("-other"));
	EXPECT_EQ(U8(FString(Before)), "-ZizevaStateDir=\"/tmp/a b\" -unattended \"loose words\"") << "an earlier pointer stays readable";
	EXPECT_FALSE(FApp::IsUnattended());
	FCommandLine::Append(TEXT(" -more"));
	EXPECT_EQ(U8(FString(FCommandLine::Get())), "-other -more");
	FCommandLine::Set(TEXT(""));
}
