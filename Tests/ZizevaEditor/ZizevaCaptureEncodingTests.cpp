// Encoding of captured frames: depth to grey, which passes are JPEG, the encoders and the transcoder read back
// through libpng and libjpeg, a frame record encoded into its letterboxed passes with hashes and object boxes,
// and the object-id map readers (stencil-map test, listed objects, boxes).
#include "HAL/UnrealMemory.h"
#include "IImageWrapper.h"
#include "RHIGPUReadback.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInStringPrinters.h"
#include "ZizevaCaptureTestSupport.h"
#include "ZizevaFrameCapture.h"
#include "ZizevaSyncService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include <stdlib.h>
#include <unistd.h>

namespace
{
	using ZizevaCaptureTest::Decode;

	/** A gradient frame so that encoders have something to compress. */
	TArray<FColor> Gradient(FIntPoint Size)
	{
		TArray<FColor> Pixels;
		for (int32 Y = 0; Y < Size.Y; ++Y)
		{
			for (int32 X = 0; X < Size.X; ++X)
			{
				// At the 64 x 36 size used below, none of the channels wraps: the largest values
				// are 252, 245, 98 and 189. Alpha varies as well, so a lost alpha channel would
				// show in the PNG comparison.
				Pixels.Add(FColor((uint8)(X * 4), (uint8)(Y * 7), (uint8)(X + Y), (uint8)(X * 3)));
			}
		}
		return Pixels;
	}

	/** A finished readback holding the bytes. */
	TSharedPtr<FReadbackState> Readback(FIntPoint Size, int32 BytesPerPixel, TArray<uint8> Pixels)
	{
		TSharedPtr<FReadbackState> State = MakeShared<FReadbackState>();
		State->Size = Size;
		State->BytesPerPixel = BytesPerPixel;
		State->Pixels = MoveTemp(Pixels);
		// The flags start out as a successful readback. Tests for failures change bDone or bFailed
		// on the returned state.
		State->bDone = true;
		return State;
	}

	// A finished readback of one colour, four bytes a pixel. The bytes are laid out blue, green,
	// red, alpha, so byte 2 of a pixel is its red value.
	TSharedPtr<FReadbackState> ColorReadback(FIntPoint Size, FColor Color)
	{
		TArray<uint8> Bytes;
		for (int32 Index = 0; Index < Size.X * Size.Y; ++Index)
		{
			Bytes.Append({Color.B, Color.G, Color.R, Color.A});
		}
		return Readback(Size, 4, MoveTemp(Bytes));
	}

	// A finished depth readback with 16 bytes a pixel: the depth is the first float and the other
	// 12 bytes stay zero. Depths must hold one value for each pixel of Size, as the buffer is
	// sized from Depths and not from Size.
	TSharedPtr<FReadbackState> DepthReadback(FIntPoint Size, const TArray<float>& Depths)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumZeroed(Depths.Num() * 16);
		for (int32 Index = 0; Index < Depths.Num(); ++Index)
		{
			FMemory::Memcpy(Bytes.GetData() + Index * 16, &Depths[Index], sizeof(float));
		}
		return Readback(Size, 16, MoveTemp(Bytes));
	}

	/** An 8 x 6 frame whose 8 x 4 picture sits between bars of one row above and below. */
	FZizevaCaptureLayout LetterboxLayout()
	{
		FZizevaCaptureLayout Layout;
		Layout.OutputSize = FIntPoint(8, 6);
		Layout.RenderSize = FIntPoint(8, 4);
		// The rect's maximum is exclusive, so rows 1 to 4 hold the picture and rows 0 and 5 are
		// the bars.
		Layout.DestRect = FIntRect(0, 1, 8, 5);
		return Layout;
	}

	// An object as the scene facts list it. Parent 0 stands for no parent, and the label follows
	// the id.
	FZizevaFactsObject Object(int32 Id, int32 Parent = 0, float Coverage = 0.0f)
	{
		FZizevaFactsObject Result;
		Result.Id = Id;
		Result.Parent = Parent;
		Result.Coverage = Coverage;
		Result.Label = FString::Printf(TEXT("Object%d"), Id);
		return Result;
	}

	// The ids in list order, so that a comparison checks both which objects are listed and how
	// they are sorted.
	TArray<int32> IdsOf(const TArray<FZizevaFactsObject>& Objects)
	{
		TArray<int32> Ids;
		for (const FZizevaFactsObject& Entry : Objects)
		{
			Ids.Add(Entry.Id);
		}
		return Ids;
	}

	/** The digest sha256sum prints for the bytes. */
	std::string Sha256Sum(const TArray<uint8>& Bytes)
	{
		// mkstemp writes the final name over the X characters, so the path has to be a writable
		// array and not a string literal.
		char Path[] = "/tmp/zizeva-pass-XXXXXX";
		const int Descriptor = mkstemp(Path);
		EXPECT_GE(Descriptor, 0);
		if (Descriptor < 0)
		{
			return std::string();
		}
		// The bytes must be written in full and the descriptor closed before the tool reads the
		// file, or the digest would be that of other content.
		EXPECT_EQ(write(Descriptor, Bytes.GetData(), Bytes.Num()), (ssize_t)Bytes.Num());
		close(Descriptor);
		std::string Output;
		// An outside tool computes the digest, so the hashes under test are not compared with
		// their own implementation.
		if (FILE* Pipe = popen((std::string("sha256sum ") + Path).c_str(), "r"))
		{
			char Buffer[128];
			while (fgets(Buffer, sizeof(Buffer), Pipe))
			{
				Output += Buffer;
			}
			pclose(Pipe);
		}
		unlink(Path);
		// The tool prints 64 hex digits and then the file name. If the pipe did not open, Output
		// is empty and so is the result, which matches no real digest.
		return Output.substr(0, 64);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Pure helpers
// ---------------------------------------------------------------------------------------------------------

TEST(ZizevaCaptureEncoding, DepthIsGreyFromNearestToFarthestWithBackgroundWhite)
{
	const float Inf = std::numeric_limits<float>::infinity();
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	struct FCase
	{
		TArray<float> Depths;
		TArray<uint8> Grey;
	};
	// Grey is the depth's place between the nearest and farthest usable value: 200 between 100 and
	// 300 gives 127.5, rounded to 128. Equal depths have no range to divide by and read 0. Zero,
	// negative and non-finite depths are background: they turn white and do not stretch the range,
	// so 1 in the fifth row is still the nearest.
	const FCase Cases[] = {
		{{100.0f, 200.0f, 300.0f}, {0, 128, 255}},
		{{500.0f, 500.0f}, {0, 0}},
		{{100.0f, 300.0f, 1.0e7f, -1.0f}, {0, 255, 255, 255}},
		{{}, {}},
		{{0.0f, Inf, NaN, -Inf, 1.0e6f, 999999.0f, 1.0f}, {255, 255, 255, 255, 255, 255, 0}},
		{{50.0f}, {0}},
	};
	for (const FCase& Case : Cases)
	{
		// The nine old values outnumber the depths in every case, so the call has to resize the
		// output as well as fill it, down to nothing for the empty input.
		TArray<uint8> Grey = {7, 7, 7, 7, 7, 7, 7, 7, 7};
		ZizevaFrameCapture::NormaliseDepth(Case.Depths, Grey);
		EXPECT_EQ(Grey, Case.Grey) << ::testing::PrintToString(Case.Depths);
	}
}

TEST(ZizevaCaptureEncoding, OnlyBeautyAndClayAreJpegAndOnlyWhenAsked)
{
	struct FCase
	{
		const TCHAR* Pass;
		bool bJpeg;
		bool bUses;
	};
	// Pass names match whatever their case. Depth and object ids stay PNG even when JPEG is asked
	// for, since lossy compression would alter values that are read as data.
	const FCase Cases[] = {{TEXT("beauty"), true, true}, {TEXT("clay"), true, true}, {TEXT("BEAUTY"), true, true}, {TEXT("Clay"), true, true},
		{TEXT("depth"), true, false}, {TEXT("object_id"), true, false}, {TEXT("beauty"), false, false}, {TEXT("clay"), false, false}, {TEXT(""), true, false}};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaFrameCapture::UsesJpeg(Case.Pass, Case.bJpeg), Case.bUses) << TCHAR_TO_UTF8(Case.Pass) << " " << Case.bJpeg;
	}
}

TEST(ZizevaCaptureEncoding, EncodersWriteImagesTheServiceRecognises)
{
	const FIntPoint Size(64, 36);
	const TArray<FColor> Pixels = Gradient(Size);

	TArray<uint8> Jpeg;
	FString Error;
	ASSERT_TRUE(ZizevaFrameCapture::EncodeJpeg(Pixels, Size, Jpeg, Error)) << Error;
	EXPECT_EQ(FZizevaSyncService::ImageType(Jpeg).MimeType, TEXT("image/jpeg"));
	EXPECT_EQ(FZizevaSyncService::ImageSize(Jpeg), Size);

	TArray<uint8> Png;
	ASSERT_TRUE(ZizevaFrameCapture::EncodePng(Pixels, Size, Png, Error)) << Error;
	EXPECT_EQ(FZizevaSyncService::ImageType(Png).MimeType, TEXT("image/png"));
	EXPECT_EQ(FZizevaSyncService::ImageSize(Png), Size);
	// PNG keeps every pixel, alpha included.
	TArray<uint8> Raw;
	FIntPoint Decoded;
	ASSERT_TRUE(Decode(Png, EImageFormat::PNG, ERGBFormat::BGRA, Raw, Decoded));
	EXPECT_EQ(Decoded, Size);
	// The length is asserted first because the comparison below reads that many bytes from both
	// buffers. They can be compared directly, since FColor lies in memory in the same blue, green,
	// red, alpha order as the decoded data.
	ASSERT_EQ(Raw.Num(), Pixels.Num() * 4);
	EXPECT_EQ(FMemory::Memcmp(Raw.GetData(), Pixels.GetData(), Raw.Num()), 0);

	TArray<uint8> Transcoded;
	ASSERT_TRUE(ZizevaFrameCapture::TranscodePngToJpeg(Png, Transcoded, Error)) << Error;
	// JPEG is lossy, so the transcoded picture is checked by type and size and not by its pixels.
	EXPECT_EQ(FZizevaSyncService::ImageType(Transcoded).MimeType, TEXT("image/jpeg"));
	EXPECT_EQ(FZizevaSyncService::ImageSize(Transcoded), Size);

	// A grey image has one byte a pixel, so four values make 2 x 2. They must come back exactly,
	// because depth and id maps use this encoder.
	TArray<uint8> Grey = {0, 64, 128, 255};
	TArray<uint8> GreyPng;
	ASSERT_TRUE(ZizevaFrameCapture::EncodeGreyPng(Grey, FIntPoint(2, 2), GreyPng, Error)) << Error;
	ASSERT_TRUE(Decode(GreyPng, EImageFormat::PNG, ERGBFormat::Gray, Raw, Decoded));
	EXPECT_EQ(Raw, Grey);
	EXPECT_EQ(Decoded, FIntPoint(2, 2));
}

TEST(ZizevaCaptureEncoding, EncoderFailuresSayWhatFailedAndLeaveTheOutputAlone)
{
	const TArray<uint8> Kept = {1, 2, 3};
	// The output starts with known bytes. They must survive the failures below, which shows that
	// an encoder does not clear or half fill it before it gives up.
	TArray<uint8> Out = Kept;
	FString Error;
	// Fewer pixels than the size asks for.
	EXPECT_FALSE(ZizevaFrameCapture::EncodeJpeg(Gradient(FIntPoint(4, 4)), FIntPoint(64, 36), Out, Error));
	EXPECT_EQ(Error, TEXT("JPEG encode rejected the pixel buffer"));
	// An empty picture is an error of its own: zero pixels match a size of 0 x 0, yet the encoder
	// refuses them.
	EXPECT_FALSE(ZizevaFrameCapture::EncodePng({}, FIntPoint(0, 0), Out, Error));
	EXPECT_EQ(Error, TEXT("PNG encode rejected the pixel buffer"));
	EXPECT_FALSE(ZizevaFrameCapture::EncodeGreyPng({1, 2}, FIntPoint(2, 2), Out, Error));
	EXPECT_EQ(Error, TEXT("PNG encode rejected the grey buffer"));
	EXPECT_FALSE(ZizevaFrameCapture::EncodeImage(Gradient(FIntPoint(2, 2)), FIntPoint(2, 2), EImageFormat::BMP, 0, Out, Error));
	EXPECT_EQ(Error, TEXT("No PNG image wrapper"));
	EXPECT_EQ(Out, Kept);

	// What is not a PNG does not transcode.
	TArray<uint8> Jpeg;
	ASSERT_TRUE(ZizevaFrameCapture::EncodeJpeg(Gradient(FIntPoint(8, 8)), FIntPoint(8, 8), Jpeg, Error));
	// The inputs are nothing, a valid image of another type, and a PNG signature with no image
	// behind it. The last shows that a right signature is not enough: the decode itself has to
	// succeed.
	const TArray<uint8> NotPng[] = {{}, Jpeg, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}};
	for (const TArray<uint8>& Bytes : NotPng)
	{
		EXPECT_FALSE(ZizevaFrameCapture::TranscodePngToJpeg(Bytes, Out, Error));
		EXPECT_EQ(Error, TEXT("PNG decode failed"));
	}
	EXPECT_EQ(Out, Kept);
}

// ---------------------------------------------------------------------------------------------------------
// A frame record
// ---------------------------------------------------------------------------------------------------------

TEST(ZizevaCaptureEncoding, ALetterboxedFrameDeliversEveryPassAtTheOutputSizeWithItsBars)
{
	const FIntPoint Read(8, 4);
	const TSharedPtr<FZizevaCaptureResult> Record = MakeShared<FZizevaCaptureResult>();
	Record->Layout = LetterboxLayout();
	Record->ReadSize = Read;
	// Alpha 0 in the readback: delivered pictures are opaque.
	Record->BeautyReadback = ColorReadback(Read, FColor(200, 100, 50, 0));
	Record->ClayReadback = ColorReadback(Read, FColor(128, 128, 128, 255));
	TArray<float> Depths;
	for (int32 Index = 0; Index < 32; ++Index)
	{
		// The upper two picture rows are near and the lower two far, so they must come out as 0
		// and 255.
		Depths.Add(Index < 16 ? 100.0f : 300.0f);
	}
	Record->DepthReadback = DepthReadback(Read, Depths);
	Record->MaxStencilId = 2;
	Record->bObjectIdPass = true;
	// Object 1 fills the left half, object 2 one pixel at (5, 2).
	for (int32 Y = 0; Y < Read.Y; ++Y)
	{
		for (int32 X = 0; X < Read.X; ++X)
		{
			Record->Stencil.Add(X < 4 ? 1 : (X == 5 && Y == 2 ? 2 : 0));
		}
	}
	Record->StencilSize = Read;
	// The objects are given out of order, and 9 has no pixel in the map. This lets the result
	// below show both the sorting and the removal.
	Record->Payload.Facts.Objects = {Object(2, 1), Object(1), Object(9)};

	ZizevaFrameCapture::EncodePass(Record);

	EXPECT_TRUE(Record->bIsEncoded);
	EXPECT_TRUE(Record->Error.IsEmpty()) << TCHAR_TO_UTF8(*Record->Error);
	// Encoding takes the readbacks and the id map out of the record, so a caller cannot read them
	// from it afterwards.
	EXPECT_FALSE(Record->BeautyReadback || Record->ClayReadback || Record->DepthReadback || Record->ObjectIdReadback);
	EXPECT_TRUE(Record->Stencil.IsEmpty());
	TArray<FString> Passes;
	Record->Payload.Passes.GetKeys(Passes);
	// TMap lists keys in the order they were added while none is removed, so this also fixes the
	// order in which the passes are delivered.
	EXPECT_EQ(Passes, TArray<FString>({TEXT("beauty"), TEXT("clay"), TEXT("depth"), TEXT("object_id")}));
	ASSERT_EQ(Record->Payload.Hashes.Num(), 4);
	for (const TPair<FString, TArray<uint8>>& Pass : Record->Payload.Passes)
	{
		// The hash covers the encoded file bytes, not the pixels, and is written as lower-case
		// hex.
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Record->Payload.Hashes[Pass.Key])), Sha256Sum(Pass.Value)) << TCHAR_TO_UTF8(*Pass.Key);
	}

	TArray<uint8> Raw;
	FIntPoint Size;
	ASSERT_TRUE(Decode(Record->Payload.Passes[TEXT("beauty")], EImageFormat::PNG, ERGBFormat::BGRA, Raw, Size));
	ASSERT_EQ(Size, FIntPoint(8, 6));
	for (int32 Y = 0; Y < 6; ++Y)
	{
		// Rows 0 and 5 are opaque black bars. The picture rows have alpha 255 although the
		// readback had 0.
		const FColor Expected = Y == 0 || Y == 5 ? FColor(0, 0, 0, 255) : FColor(200, 100, 50, 255);
		const FColor* Row = reinterpret_cast<const FColor*>(Raw.GetData()) + Y * 8;
		EXPECT_EQ(Row[0], Expected) << Y;
		EXPECT_EQ(Row[7], Expected) << Y;
	}

	ASSERT_TRUE(Decode(Record->Payload.Passes[TEXT("depth")], EImageFormat::PNG, ERGBFormat::Gray, Raw, Size));
	ASSERT_EQ(Size, FIntPoint(8, 6));
	// The bars are white in the depth pass, the same as background. Output row 1 is picture row 0
	// with the near depth, and output row 3 is picture row 2 with the far one.
	EXPECT_EQ(Raw[0], 255);
	EXPECT_EQ(Raw[8], 0);
	EXPECT_EQ(Raw[8 * 3], 255);
	EXPECT_EQ(Raw[8 * 5 + 3], 255);

	ASSERT_TRUE(Decode(Record->Payload.Passes[TEXT("object_id")], EImageFormat::PNG, ERGBFormat::Gray, Raw, Size));
	ASSERT_EQ(Size, FIntPoint(8, 6));
	// The id pass stores the ids themselves as grey values, with 0 in the bars. Picture pixel (5,
	// 2) moves down by the one bar row and lands at (5, 3).
	TArray<uint8> Expected;
	Expected.SetNumZeroed(48);
	for (int32 Y = 1; Y < 5; ++Y)
	{
		FMemory::Memset(Expected.GetData() + Y * 8, 1, 4);
	}
	Expected[3 * 8 + 5] = 2;
	EXPECT_EQ(Raw, Expected);

	// Listed by coverage with boxes in output fractions; the unseen object drops out and the parent stays.
	const TArray<FZizevaFactsObject>& Objects = Record->Payload.Facts.Objects;
	ASSERT_EQ(IdsOf(Objects), TArray<int32>({1, 2}));
	// Coverage is a share of the picture without its bars: 16 of 32 pixels give 0.5, where the
	// full output of 48 would give a third.
	EXPECT_FLOAT_EQ(Objects[0].Coverage, 0.5f);
	EXPECT_TRUE(Objects[0].bHasBox);
	// Boxes, unlike coverage, are fractions of the whole output with its bars: picture rows 0 to 3
	// are output rows 1 to 4, hence 1/6 to 5/6.
	EXPECT_EQ(Objects[0].Box, FBox2D(FVector2D(0.0, 1.0 / 6.0), FVector2D(0.5, 5.0 / 6.0)));
	EXPECT_EQ(Objects[1].Parent, 1);
	EXPECT_EQ(Objects[1].Box, FBox2D(FVector2D(5.0 / 8.0, 3.0 / 6.0), FVector2D(6.0 / 8.0, 4.0 / 6.0)));
}

TEST(ZizevaCaptureEncoding, AJpegFrameDeliversJpegColourPassesAndPngMaps)
{
	const FIntPoint Read(64, 36);
	const TSharedPtr<FZizevaCaptureResult> Record = MakeShared<FZizevaCaptureResult>();
	Record->Layout.OutputSize = Read;
	Record->Layout.RenderSize = Read;
	Record->Layout.DestRect = FIntRect(0, 0, 64, 36);
	Record->ReadSize = Read;
	Record->bJpeg = true;
	Record->BeautyReadback = ColorReadback(Read, FColor(10, 20, 30, 255));
	Record->ClayReadback = ColorReadback(Read, FColor(90, 90, 90, 255));
	TArray<float> Depths;
	Depths.Init(250.0f, 64 * 36);
	Record->DepthReadback = DepthReadback(Read, Depths);

	ZizevaFrameCapture::EncodePass(Record);

	ASSERT_TRUE(Record->IsSuccess());
	EXPECT_EQ(FZizevaSyncService::ImageType(Record->Payload.Passes[TEXT("beauty")]).MimeType, TEXT("image/jpeg"));
	EXPECT_EQ(FZizevaSyncService::ImageType(Record->Payload.Passes[TEXT("clay")]).MimeType, TEXT("image/jpeg"));
	EXPECT_EQ(FZizevaSyncService::ImageType(Record->Payload.Passes[TEXT("depth")]).MimeType, TEXT("image/png"));
	EXPECT_EQ(FZizevaSyncService::ImageSize(Record->Payload.Passes[TEXT("beauty")]), Read);
	// No ids at all: no object-id pass.
	EXPECT_FALSE(Record->Payload.Passes.Contains(TEXT("object_id")));

	// Letterboxed, the JPEG has black bars around the picture.
	const TSharedPtr<FZizevaCaptureResult> Boxed = MakeShared<FZizevaCaptureResult>();
	Boxed->Layout.OutputSize = FIntPoint(64, 48);
	Boxed->Layout.RenderSize = Read;
	// The picture's 36 rows sit between two bars of 6 rows each in an output of 48.
	Boxed->Layout.DestRect = FIntRect(0, 6, 64, 42);
	Boxed->ReadSize = Read;
	Boxed->bJpeg = true;
	Boxed->BeautyReadback = ColorReadback(Read, FColor(240, 240, 240, 0));
	ZizevaFrameCapture::EncodePass(Boxed);
	TArray<uint8> Raw;
	FIntPoint Size;
	ASSERT_TRUE(Decode(Boxed->Payload.Passes[TEXT("beauty")], EImageFormat::JPEG, ERGBFormat::BGRA, Raw, Size));
	ASSERT_EQ(Size, FIntPoint(64, 48));
	// Each index picks the red byte in column 32: row 1 in the upper bar, row 24 in the picture,
	// row 46 in the lower bar. The limits leave room for JPEG loss, which also blurs the bar edges
	// because the 8-row blocks straddle them.
	EXPECT_LT(Raw[(1 * 64 + 32) * 4 + 2], 16);
	EXPECT_GT(Raw[(24 * 64 + 32) * 4 + 2], 224);
	EXPECT_LT(Raw[(46 * 64 + 32) * 4 + 2], 16);
}

TEST(ZizevaCaptureEncoding, AFailedBeautyReadbackFailsTheFrameWithoutOtherPasses)
{
	const FIntPoint Read(8, 4);
	struct FCase
	{
		const char* Name;
		TSharedPtr<FReadbackState> Beauty;
		FIntPoint ReadSize;
	};
	TSharedPtr<FReadbackState> Failed = ColorReadback(Read, FColor::White);
	Failed->bFailed = true;
	TSharedPtr<FReadbackState> Pending = ColorReadback(Read, FColor::White);
	Pending->bDone = false;
	// Three rows instead of four give 96 bytes where the read size asks for 128.
	TSharedPtr<FReadbackState> Short = ColorReadback(FIntPoint(8, 3), FColor::White);
	// The two size cases carry a good readback, so the size alone must fail them. For -8 x -4 the
	// product is 32, the right pixel count, so checking the product would not be enough.
	const FCase Cases[] = {{"missing", nullptr, Read}, {"failed", Failed, Read}, {"not done", Pending, Read}, {"short", Short, Read},
		{"no size", ColorReadback(Read, FColor::White), FIntPoint(0, 4)}, {"negative size", ColorReadback(Read, FColor::White), FIntPoint(-8, -4)}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TSharedPtr<FZizevaCaptureResult> Record = MakeShared<FZizevaCaptureResult>();
		Record->Layout = LetterboxLayout();
		Record->ReadSize = Case.ReadSize;
		Record->BeautyReadback = Case.Beauty;
		// Clay, depth and ids are all usable here, so the empty pass list shows that a bad beauty
		// readback alone stops the whole frame.
		Record->ClayReadback = ColorReadback(Read, FColor::White);
		Record->DepthReadback = DepthReadback(Read, TArray<float>({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
		Record->Stencil.Init(1, 32);
		Record->StencilSize = Read;
		Record->bObjectIdPass = true;
		Record->MaxStencilId = 1;
		Record->Payload.Facts.Objects = {Object(1)};

		ZizevaFrameCapture::EncodePass(Record);

		EXPECT_EQ(Record->Error, TEXT("Short pixel readback"));
		EXPECT_FALSE(Record->IsSuccess());
		EXPECT_TRUE(Record->Payload.Passes.IsEmpty());
		EXPECT_TRUE(Record->Payload.Hashes.IsEmpty());
		EXPECT_TRUE(Record->bIsEncoded);
		// The other readbacks are let go on failure too, so a failed frame does not hold on to
		// them.
		EXPECT_FALSE(Record->ClayReadback || Record->DepthReadback);
		// The ids were never taken, so no object has a box.
		EXPECT_EQ(Record->Stencil.Num(), 32);
		ASSERT_EQ(Record->Payload.Facts.Objects.Num(), 1);
		EXPECT_FALSE(Record->Payload.Facts.Objects[0].bHasBox);
	}
}

TEST(ZizevaCaptureEncoding, UnusableSidePassesAreLeftOutWithoutFailingTheFrame)
{
	const FIntPoint Read(8, 4);
	const TSharedPtr<FZizevaCaptureResult> Record = MakeShared<FZizevaCaptureResult>();
	Record->Layout = LetterboxLayout();
	Record->ReadSize = Read;
	Record->BeautyReadback = ColorReadback(Read, FColor::White);
	// Half the rows are missing, which would fail the frame if this were beauty; a short clay
	// readback just leaves its pass out.
	Record->ClayReadback = ColorReadback(FIntPoint(8, 2), FColor::White);
	// A depth readback of another size.
	Record->DepthReadback = DepthReadback(FIntPoint(4, 4), TArray<float>({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
	// Ids read back from the id target: red bytes of a 4-byte readback, mostly above the highest given id.
	TArray<uint8> IdBytes;
	for (int32 Index = 0; Index < 32; ++Index)
	{
		// 20 of the 32 ids are 200 while the highest given id is 3. More than half are foreign, so
		// the whole map is rejected and not just those pixels.
		const uint8 Id = Index < 20 ? 200 : 1;
		IdBytes.Append({0, 0, Id, 255});
	}
	Record->ObjectIdReadback = Readback(Read, 4, IdBytes);
	Record->MaxStencilId = 3;
	Record->bObjectIdPass = true;
	Record->Payload.Facts.Objects = {Object(3), Object(1)};

	ZizevaFrameCapture::EncodePass(Record);

	EXPECT_TRUE(Record->IsSuccess());
	TArray<FString> Passes;
	Record->Payload.Passes.GetKeys(Passes);
	EXPECT_EQ(Passes, TArray<FString>({TEXT("beauty")}));
	// A foreign map lists the objects as if there were no map: by id, without coverage or boxes.
	ASSERT_EQ(IdsOf(Record->Payload.Facts.Objects), TArray<int32>({1, 3}));
	for (const FZizevaFactsObject& Entry : Record->Payload.Facts.Objects)
	{
		EXPECT_FALSE(Entry.bHasBox);
		EXPECT_EQ(Entry.Coverage, 0.0f);
	}

	// The same ids when most of them are plausible give the pass from the readback's own size.
	IdBytes.Reset();
	for (int32 Index = 0; Index < 32; ++Index)
	{
		// Now 12 of 32 are foreign, under half, so the map is accepted.
		IdBytes.Append({0, 0, (uint8)(Index < 12 ? 200 : 1), 255});
	}
	const TSharedPtr<FZizevaCaptureResult> Plausible = MakeShared<FZizevaCaptureResult>();
	Plausible->Layout = LetterboxLayout();
	Plausible->ReadSize = Read;
	Plausible->BeautyReadback = ColorReadback(Read, FColor::White);
	Plausible->ObjectIdReadback = Readback(Read, 4, IdBytes);
	Plausible->MaxStencilId = 3;
	Plausible->bObjectIdPass = true;
	Plausible->Payload.Facts.Objects = {Object(1)};
	ZizevaFrameCapture::EncodePass(Plausible);
	EXPECT_TRUE(Plausible->Payload.Passes.Contains(TEXT("object_id")));
	ASSERT_EQ(Plausible->Payload.Facts.Objects.Num(), 1);
	// The foreign pixels still count in the total: id 1 has 20 of all 32 pixels, not 20 of 20.
	EXPECT_FLOAT_EQ(Plausible->Payload.Facts.Objects[0].Coverage, 20.0f / 32.0f);
	EXPECT_TRUE(Plausible->Payload.Facts.Objects[0].bHasBox);
}

TEST(ZizevaCaptureEncoding, DepthMatchedMasksArePaintedOverTheIdsOfTheirSize)
{
	const FIntPoint Read(4, 2);
	auto Encode = [&](FIntPoint MatchSize)
	{
		const TSharedPtr<FZizevaCaptureResult> Record = MakeShared<FZizevaCaptureResult>();
		Record->Layout.OutputSize = Read;
		Record->Layout.RenderSize = Read;
		Record->Layout.DestRect = FIntRect(0, 0, 4, 2);
		Record->ReadSize = Read;
		Record->BeautyReadback = ColorReadback(Read, FColor::White);
		// Pixels 0 and 1 start as object 1. The first mask claims pixels 1 and 2 and the later one
		// pixel 2, so the map ends as 1, 2, 3 and then zeros.
		Record->Stencil = {1, 1, 0, 0, 0, 0, 0, 0};
		Record->StencilSize = Read;
		Record->MaxStencilId = 3;
		Record->MatchSize = MatchSize;
		FZizevaMatchedMask First{2, TBitArray<>(false, 8)};
		First.Mask[1] = true;
		First.Mask[2] = true;
		FZizevaMatchedMask Later{3, TBitArray<>(false, 8)};
		Later.Mask[2] = true;
		// The order of the masks decides overlaps: a later mask paints over an earlier one.
		Record->MatchedMasks = {First, Later};
		Record->Payload.Facts.Objects = {Object(1), Object(2), Object(3)};
		ZizevaFrameCapture::EncodePass(Record);
		return Record;
	};

	// Pixel 1 goes to 2, pixel 2 to the later mask's 3.
	const TSharedPtr<FZizevaCaptureResult> Matched = Encode(Read);
	ASSERT_EQ(IdsOf(Matched->Payload.Facts.Objects), TArray<int32>({1, 2, 3}));
	for (const FZizevaFactsObject& Entry : Matched->Payload.Facts.Objects)
	{
		EXPECT_FLOAT_EQ(Entry.Coverage, 1.0f / 8.0f) << Entry.Id;
	}
	// Pixel 2 of the first row in a 4 x 2 frame spans 2/4 to 3/4 across and 0 to 1/2 down.
	EXPECT_EQ(Matched->Payload.Facts.Objects[2].Box, FBox2D(FVector2D(0.5, 0.0), FVector2D(0.75, 0.5)));

	// Masks of another size are not painted.
	EXPECT_EQ(IdsOf(Encode(FIntPoint(2, 2))->Payload.Facts.Objects), TArray<int32>({1}));
}

// ---------------------------------------------------------------------------------------------------------
// Object-id maps
// ---------------------------------------------------------------------------------------------------------

TEST(ZizevaObjectIdMaps, BoxesCoverEachValueInOutputFractions)
{
	FZizevaCaptureLayout Layout;
	Layout.OutputSize = FIntPoint(8, 4);
	// The picture is 4 x 4 and sits between side bars of two columns, so map columns shift right
	// by 2 in the output.
	Layout.DestRect = FIntRect(2, 0, 6, 4);
	TArray<uint8> Map;
	Map.SetNumZeroed(16);
	Map[1 * 4 + 1] = 5;
	Map[2 * 4 + 2] = 5;
	Map[3 * 4 + 3] = 7;

	// The list starts with one valid box. The call must replace it by 256 entries, indexed by id,
	// in which ids without pixels are invalid; 0 has no box although it fills most of the map.
	TArray<FBox2D> Boxes = {FBox2D(FVector2D(0, 0), FVector2D(1, 1))};
	ZizevaFrameCapture::ComputeStencilBoxes(Map, FIntPoint(4, 4), Layout, Boxes);
	ASSERT_EQ(Boxes.Num(), 256);
	EXPECT_FALSE(Boxes[0].bIsValid);
	EXPECT_FALSE(Boxes[9].bIsValid);
	ASSERT_TRUE(Boxes[5].bIsValid);
	// The two pixels of id 5 lie at (1, 1) and (2, 2). With the shift of 2 they span columns 3 to
	// 5 of 8 and rows 1 to 3 of 4.
	EXPECT_EQ(Boxes[5], FBox2D(FVector2D(0.375, 0.25), FVector2D(0.625, 0.75)));
	EXPECT_EQ(Boxes[7].Max, FVector2D(0.75, 1.0));

	// A smaller map spans the whole destination rect.
	const TArray<uint8> Small = {0, 0, 0, 5};
	ZizevaFrameCapture::ComputeStencilBoxes(Small, FIntPoint(2, 2), Layout, Boxes);
	// Each pixel of a 2 x 2 map covers 2 x 2 output pixels. The one at (1, 1) therefore spans
	// columns 4 to 6 of 8 and rows 2 to 4 of 4.
	EXPECT_EQ(Boxes[5], FBox2D(FVector2D(0.5, 0.5), FVector2D(0.75, 1.0)));

	// Maps or layouts that do not hold together give no box at all.
	FZizevaCaptureLayout Empty = Layout;
	Empty.DestRect = FIntRect(2, 0, 2, 4);
	const struct
	{
		FIntPoint Size;
		FZizevaCaptureLayout Layout;
	} Bad[] = {{FIntPoint(4, 5), Layout}, {FIntPoint(0, 4), Layout}, {FIntPoint(4, 4), Empty}};
	// The map has 16 bytes, so 4 x 5 does not fit it. The first case also starts with the valid
	// box left by the call above, which must be gone afterwards.
	for (const auto& Case : Bad)
	{
		ZizevaFrameCapture::ComputeStencilBoxes(Map, Case.Size, Case.Layout, Boxes);
		ASSERT_EQ(Boxes.Num(), 256);
		EXPECT_FALSE(Boxes.ContainsByPredicate([](const FBox2D& Box) { return Box.bIsValid; }));
	}
}

TEST(ZizevaObjectIdMaps, AStencilMapHasAtMostHalfForeignValues)
{
	TArray<uint8> Box;
	Box.SetNumZeroed(16);
	Box[5] = 5;
	Box[10] = 5;
	Box[15] = 7;
	TArray<uint8> Shaded;
	for (int32 Index = 0; Index < 16; ++Index)
	{
		// The values run from 40 to 220, as in a shaded picture, so none is 0 or an id up to 2.
		Shaded.Add((uint8)(40 + Index * 12));
	}
	struct FCase
	{
		const char* Name;
		TArray<uint8> Map;
		int32 MaxId;
		bool bStencil;
	};
	// A value is foreign when it is neither 0 nor an id up to the highest. Zeros count in the
	// total: 3 foreign of 16 pass, though no other value is set. 255 stands for the ids past 254,
	// so it is accepted with a highest id of 300 and foreign with 254.
	const FCase Cases[] = {{"box map, highest 7", Box, 7, true}, {"box map, highest 2", Box, 2, true}, {"shaded picture", Shaded, 2, false},
		{"shared id past 254", {255, 255, 254, 0}, 300, true}, {"shared id at most 254", {255, 255, 255, 0}, 254, false}, {"empty", {}, 0, true},
		{"exactly half foreign", {9, 9, 1, 0}, 1, true}, {"over half foreign", {9, 9, 9, 0}, 1, false}};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaFrameCapture::IsStencilMap(Case.Map, Case.MaxId), Case.bStencil) << Case.Name;
	}
}

TEST(ZizevaObjectIdMaps, ListedObjectsFollowCoverageWithinTheCapAndKeepListedParents)
{
	// Two of 1, five of 3, ten of 255, three of 0.
	TArray<uint8> Map;
	Map.Append({1, 1});
	Map.Append({3, 3, 3, 3, 3});
	for (int32 Index = 0; Index < 10; ++Index)
	{
		Map.Add(255);
	}
	Map.Append({0, 0, 0});
	TArray<FZizevaFactsObject> Objects = {Object(1), Object(2), Object(3), Object(255), Object(255)};
	ZizevaFrameCapture::ListObjects(Map, Objects);
	// Of 20 pixels, 3 has five and 1 has two. Object 2 has none and drops out. 255 has the most
	// but is shared by several objects, so its pixels cannot be credited to one of them.
	ASSERT_EQ(IdsOf(Objects), TArray<int32>({3, 1}));
	EXPECT_FLOAT_EQ(Objects[0].Coverage, 0.25f);
	EXPECT_FLOAT_EQ(Objects[1].Coverage, 0.1f);

	// 254 own ids painted once each and 46 objects sharing 255: only the own ids list.
	Map.Reset();
	Objects.Reset();
	for (int32 Id = 1; Id <= 254; ++Id)
	{
		Map.Add((uint8)Id);
		Objects.Add(Object(Id));
	}
	for (int32 Index = 0; Index < 46; ++Index)
	{
		Map.Add(255);
		Objects.Add(Object(255));
	}
	ZizevaFrameCapture::ListObjects(Map, Objects);
	// The cap follows from the byte map: ids 1 to 254 are own ids and 255 is shared.
	EXPECT_EQ(Objects.Num(), 254);
	EXPECT_FALSE(Objects.ContainsByPredicate([](const FZizevaFactsObject& Entry) { return Entry.Id == 255; }));
	// Equal coverage keeps the order they came in.
	EXPECT_EQ(Objects[0].Id, 1);
	EXPECT_EQ(Objects[253].Id, 254);

	// Parents that are listed stay; the shared id, an unlisted object and the object itself read 0.
	Objects = {Object(1, 3), Object(2, 1), Object(3, 2), Object(4, 255), Object(5, 5)};
	ZizevaFrameCapture::ListObjects(TArray<uint8>({1, 2, 3, 4, 5}), Objects);
	TArray<int32> Parents;
	for (const FZizevaFactsObject& Entry : Objects)
	{
		Parents.Add(Entry.Parent);
	}
	EXPECT_EQ(Parents, TArray<int32>({3, 1, 2, 0, 0}));

	// Object 2 has no pixel, so it is not listed, and object 1 must not keep pointing at it.
	Objects = {Object(1, 2), Object(2)};
	ZizevaFrameCapture::ListObjects(TArray<uint8>({1, 1, 0}), Objects);
	ASSERT_EQ(IdsOf(Objects), TArray<int32>({1}));
	EXPECT_EQ(Objects[0].Parent, 0);

	// Without a map: every own id, by id, with no coverage.
	Objects = {Object(3, 0, 0.5f), Object(255), Object(1), Object(2), Object(0), Object(-4)};
	ZizevaFrameCapture::ListObjects({}, Objects);
	EXPECT_EQ(IdsOf(Objects), TArray<int32>({1, 2, 3}));
	EXPECT_FALSE(Objects.ContainsByPredicate([](const FZizevaFactsObject& Entry) { return Entry.Coverage != 0.0f; }));
}

TEST(ZizevaObjectIdMaps, MasksPaintOnlyInsideTheMap)
{
	TBitArray<> Mask(false, 6);
	Mask[0] = true;
	Mask[5] = true;
	// The map has four entries and the mask six bits, so the set bit 5 lies outside and must be
	// ignored instead of being written past the end.
	TArray<uint8> Bytes = {0, 0, 0, 0};
	ZizevaFrameCapture::PaintMask(Bytes, Mask, 9);
	EXPECT_EQ(Bytes, TArray<uint8>({9, 0, 0, 0}));
	// Ids above 255 need the 16-bit map. Here the map is the longer one, and its entry 6, past the
	// end of the mask, keeps its value.
	TArray<uint16> Wide = {1, 1, 1, 1, 1, 1, 1};
	ZizevaFrameCapture::PaintMask(Wide, Mask, 300);
	EXPECT_EQ(Wide, TArray<uint16>({300, 1, 1, 1, 1, 300, 1}));
}
