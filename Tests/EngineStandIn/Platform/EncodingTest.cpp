// Base64 (standard and URL-safe, padded and not), gzip/zlib compression, and the engine's random stream.
#include "PlatformTestSupport.h"

#include "Math/RandomStream.h"
#include "Misc/Base64.h"
#include "Misc/Compression.h"
#include "StandIn/StandInLog.h"

#include <gtest/gtest.h>

using namespace PlatformTest;

namespace
{
	TArray<uint8> Bytes(std::initializer_list<uint8> List)
	{
		TArray<uint8> Result;
		for (uint8 Byte : List)
		{
			Result.Add(Byte);
		}
		return Result;
	}

	TArray<uint8> BytesOf(const char* Text)
	{
		TArray<uint8> Result;
		for (const char* P = Text; *P; ++P)
		{
			Result.Add((uint8)*P);
		}
		return Result;
	}
}

TEST(Base64, EncodesWithPaddingInEitherAlphabet)
{
	struct FCase
	{
		TArray<uint8> Input;
		EBase64Mode Mode;
		const char* Expected;
	};
	const FCase Cases[] = {
		{BytesOf(""), EBase64Mode::Standard, ""},
		{BytesOf("f"), EBase64Mode::Standard, "Zg=="},
		{BytesOf("fo"), EBase64Mode::Standard, "Zm8="},
		{BytesOf("foo"), EBase64Mode::Standard, "Zm9v"},
		{BytesOf("foobar"), EBase64Mode::Standard, "Zm9vYmFy"},
		{BytesOf("hello world"), EBase64Mode::Standard, "aGVsbG8gd29ybGQ="},
		{Bytes({0xFB, 0xFF, 0xFE}), EBase64Mode::Standard, "+//+"},
		{Bytes({0xFB, 0xFF, 0xFE}), EBase64Mode::UrlSafe, "-__-"},
		{Bytes({0xFB, 0xFF}), EBase64Mode::UrlSafe, "-_8="},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(U8(FBase64::Encode(Case.Input, Case.Mode)), Case.Expected);
		TArray<uint8> Decoded;
		ASSERT_TRUE(FBase64::Decode(FBase64::Encode(Case.Input, Case.Mode), Decoded, Case.Mode)) << Case.Expected;
		EXPECT_EQ(Decoded, Case.Input) << Case.Expected;
	}
	EXPECT_EQ(U8(FBase64::Encode(FString(TEXT("h\u00e9")))), "aMOp") << "text is encoded as UTF-8";
	FString Text;
	ASSERT_TRUE(FBase64::Decode(TEXT("aMOp"), Text));
	EXPECT_EQ(U8(Text), "h\xC3\xA9");
}

TEST(Base64, DecodesUnpaddedTextAndRejectsAnythingElse)
{
	struct FCase
	{
		const TCHAR* Text;
		EBase64Mode Mode;
		bool bValid;
		TArray<uint8> Expected;
	};
	const FCase Cases[] = {
		{TEXT("Zg"), EBase64Mode::Standard, true, BytesOf("f")},
		{TEXT("Zm8"), EBase64Mode::Standard, true, BytesOf("fo")},
		{TEXT("aGVsbG8gd29ybGQ"), EBase64Mode::Standard, true, BytesOf("hello world")},
		{TEXT("-__-"), EBase64Mode::UrlSafe, true, Bytes({0xFB, 0xFF, 0xFE})},
		{TEXT("-_8"), EBase64Mode::UrlSafe, true, Bytes({0xFB, 0xFF})},
		{TEXT(""), EBase64Mode::Standard, true, BytesOf("")},
		{TEXT("-__-"), EBase64Mode::Standard, false, {}},
		{TEXT("+//+"), EBase64Mode::UrlSafe, false, {}},
		{TEXT("Z"), EBase64Mode::Standard, false, {}},
		{TEXT("Zm9vY"), EBase64Mode::Standard, false, {}},
		{TEXT("Zg="), EBase64Mode::Standard, false, {}},
		{TEXT("Zg==="), EBase64Mode::Standard, false, {}},
		{TEXT("Z=g="), EBase64Mode::Standard, false, {}},
		{TEXT("Zm9v YmFy"), EBase64Mode::Standard, false, {}},
		{TEXT("Zm9v\nYmFy"), EBase64Mode::Standard, false, {}},
		{TEXT("Zm9v!"), EBase64Mode::Standard, false, {}},
	};
	for (const FCase& Case : Cases)
	{
		TArray<uint8> Decoded = Bytes({0x42});
		const bool bDecoded = FBase64::Decode(FString(Case.Text), Decoded, Case.Mode);
		EXPECT_EQ(bDecoded, Case.bValid) << FString(Case.Text);
		if (Case.bValid)
		{
			EXPECT_EQ(Decoded, Case.Expected) << FString(Case.Text);
			EXPECT_EQ(FBase64::GetDecodedDataSize(FString(Case.Text)), (uint32)Case.Expected.Num()) << FString(Case.Text);
		}
		else
		{
			EXPECT_EQ(Decoded, Bytes({0x42})) << "a failed decode leaves the output alone";
		}
	}
}

TEST(Compression, GzipAndZlibRoundTripAndReadOtherEncoders)
{
	// The failures below are logged as warnings; keep the run quiet.
	FStandInLog::SetEchoToStderr(false);
	struct FRestoreEcho { ~FRestoreEcho() { FStandInLog::SetEchoToStderr(true); } } RestoreEcho;
	TArray<uint8> Input;
	for (int32 Index = 0; Index < 20000; ++Index)
	{
		Input.Add((uint8)("the quick brown fox "[Index % 20] ^ (Index / 997)));
	}
	for (FName Format : {FName(NAME_Gzip), FName(NAME_Zlib)})
	{
		int32 CompressedSize = FCompression::CompressMemoryBound(Format, Input.Num());
		TArray<uint8> Compressed;
		Compressed.SetNumUninitialized(CompressedSize);
		ASSERT_TRUE(FCompression::CompressMemory(Format, Compressed.GetData(), CompressedSize, Input.GetData(), Input.Num())) << Format.ToString();
		ASSERT_LT(CompressedSize, Input.Num());
		Compressed.SetNum(CompressedSize);
		if (Format == NAME_Gzip)
		{
			EXPECT_EQ(Compressed[0], 0x1F);
			EXPECT_EQ(Compressed[1], 0x8B);
		}
		else
		{
			EXPECT_EQ(Compressed[0], 0x78);
		}

		TArray<uint8> Output;
		Output.SetNumZeroed(Input.Num());
		ASSERT_TRUE(FCompression::UncompressMemory(Format, Output.GetData(), Output.Num(), Compressed.GetData(), Compressed.Num()));
		EXPECT_EQ(Output, Input);

		// The declared size must be exact, and damaged input fails.
		TArray<uint8> Larger;
		Larger.SetNumZeroed(Input.Num() + 1);
		EXPECT_FALSE(FCompression::UncompressMemory(Format, Larger.GetData(), Larger.Num(), Compressed.GetData(), Compressed.Num()));
		EXPECT_FALSE(FCompression::UncompressMemory(Format, Output.GetData(), Output.Num() - 1, Compressed.GetData(), Compressed.Num()));
		EXPECT_FALSE(FCompression::UncompressMemory(Format, Output.GetData(), Output.Num(), Compressed.GetData(), Compressed.Num() / 2));
		TArray<uint8> Corrupt = Compressed;
		Corrupt[Corrupt.Num() / 2] ^= 0x5A;
		Corrupt[Corrupt.Num() - 3] ^= 0xFF;
		EXPECT_FALSE(FCompression::UncompressMemory(Format, Output.GetData(), Output.Num(), Corrupt.GetData(), Corrupt.Num()));

		int32 TooSmall = 16;
		EXPECT_FALSE(FCompression::CompressMemory(Format, Compressed.GetData(), TooSmall, Input.GetData(), Input.Num()));
	}

	// Streams written by another encoder (Python's gzip and zlib modules).
	const TArray<uint8> FromGzip = Bytes({0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x57, 0xC8, 0x40, 0x27, 0x01, 0xE3, 0x51, 0x3D, 0x8D, 0x17, 0x00, 0x00, 0x00});
	const TArray<uint8> FromZlib = Bytes({0x78, 0x9C, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x57, 0xC8, 0x40, 0x27, 0x01, 0x68, 0x03, 0x08, 0xB1});
	const TArray<uint8> Expected = BytesOf("hello hello hello hello");
	TArray<uint8> Output;
	Output.SetNumZeroed(Expected.Num());
	ASSERT_TRUE(FCompression::UncompressMemory(NAME_Gzip, Output.GetData(), Output.Num(), FromGzip.GetData(), FromGzip.Num()));
	EXPECT_EQ(Output, Expected);
	ASSERT_TRUE(FCompression::UncompressMemory(NAME_Zlib, Output.GetData(), Output.Num(), FromZlib.GetData(), FromZlib.Num()));
	EXPECT_EQ(Output, Expected);
	EXPECT_FALSE(FCompression::UncompressMemory(NAME_Zlib, Output.GetData(), Output.Num(), FromGzip.GetData(), FromGzip.Num())) << "the format must match";
	EXPECT_FALSE(FCompression::UncompressMemory(FName(TEXT("Brotli")), Output.GetData(), Output.Num(), FromGzip.GetData(), FromGzip.Num()));
	EXPECT_EQ(FCompression::CompressMemoryBound(FName(TEXT("Brotli")), 10), 0);
}

TEST(RandomStream, FollowsTheEngineGenerator)
{
	FRandomStream Stream(0);
	EXPECT_EQ(Stream.GetUnsignedInt(), 907633515u);
	EXPECT_EQ(Stream.GetUnsignedInt(), 2641306770u);
	EXPECT_EQ(Stream.GetUnsignedInt(), 4111285669u);

	Stream.Reset();
	EXPECT_FLOAT_EQ(Stream.GetFraction(), 0.2113248109817505f);
	EXPECT_FLOAT_EQ(Stream.FRand(), 0.6149771213531494f);

	FRandomStream Seeded(42);
	EXPECT_FLOAT_EQ(Seeded.GetFraction(), 0.131058931350708f);
	EXPECT_EQ(Seeded.GetInitialSeed(), 42);

	FRandomStream A(7), B(7);
	for (int32 Index = 0; Index < 100; ++Index)
	{
		const int32 Value = A.RandRange(-3, 3);
		EXPECT_EQ(Value, B.RandRange(-3, 3));
		EXPECT_GE(Value, -3);
		EXPECT_LE(Value, 3);
		const float Fraction = A.GetFraction();
		B.GetFraction();
		EXPECT_GE(Fraction, 0.0f);
		EXPECT_LT(Fraction, 1.0f);
	}
	EXPECT_EQ(A.RandHelper(0), 0);
	EXPECT_EQ(FRandomStream().GetCurrentSeed(), 0);
}

TEST(BytesToHex, TwoDigitsPerByteInEitherCase)
{
	const uint8 Data[] = {0x00, 0x0A, 0xB1, 0xFF};
	EXPECT_EQ(BytesToHex(Data, 4), TEXT("000AB1FF"));
	EXPECT_EQ(BytesToHexLower(Data, 4), TEXT("000ab1ff"));
	EXPECT_EQ(BytesToHexLower(Data, 0), TEXT(""));
	EXPECT_EQ(BytesToHexLower(nullptr, 3), TEXT(""));
}
