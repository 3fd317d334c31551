// The image wrapper module: PNG and JPEG through the engine's interface, checked against libpng and
// libjpeg read directly, and refusals of bad input.
#include <gtest/gtest.h>

#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace
{
	IImageWrapperModule& Module()
	{
		return FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
	}

	// A 5 x 3 image whose every pixel differs, in B, G, R, A order.
	constexpr int32 W = 5;
	constexpr int32 H = 3;

	TArray<uint8> TestBgra()
	{
		TArray<uint8> Pixels;
		for (int32 Y = 0; Y < H; ++Y)
		{
			for (int32 X = 0; X < W; ++X)
			{
				Pixels.Add(uint8(10 + X * 40));  // B
				Pixels.Add(uint8(20 + Y * 70));  // G
				Pixels.Add(uint8(200 - X * 30)); // R
				Pixels.Add(uint8(255 - X - Y));  // A
			}
		}
		return Pixels;
	}

	TArray<uint8> Swizzle(const TArray<uint8>& Bgra)
	{
		TArray<uint8> Rgba = Bgra;
		for (int32 Index = 0; Index < Rgba.Num(); Index += 4)
		{
			Swap(Rgba[Index], Rgba[Index + 2]);
		}
		return Rgba;
	}

	TArray<uint8> Encode(EImageFormat Format, const TArray<uint8>& Pixels, int32 Width, int32 Height, ERGBFormat Layout, int32 Quality = 0)
	{
		TSharedPtr<IImageWrapper> Wrapper = Module().CreateImageWrapper(Format);
		EXPECT_TRUE(Wrapper.IsValid());
		EXPECT_TRUE(Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), Width, Height, Layout, 8));
		return TArray<uint8>(Wrapper->GetCompressed(Quality));
	}

	// libpng's own reader, independent of the wrapper.
	std::vector<uint8> ReadPngDirectly(const TArray<uint8>& Bytes, uint32 Format, png_uint_32& OutWidth, png_uint_32& OutHeight)
	{
		png_image Image{};
		Image.version = PNG_IMAGE_VERSION;
		EXPECT_TRUE(png_image_begin_read_from_memory(&Image, Bytes.GetData(), size_t(Bytes.Num())));
		OutWidth = Image.width;
		OutHeight = Image.height;
		Image.format = Format;
		std::vector<uint8> Pixels(PNG_IMAGE_SIZE(Image));
		EXPECT_TRUE(png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr));
		return Pixels;
	}

	// libjpeg's own reader: the channel count and the pixels as RGB or grey.
	std::vector<uint8> ReadJpegDirectly(const TArray<uint8>& Bytes, int& OutComponents, int& OutWidth, int& OutHeight)
	{
		jpeg_decompress_struct Info;
		jpeg_error_mgr Error;
		Info.err = jpeg_std_error(&Error);
		jpeg_create_decompress(&Info);
		jpeg_mem_src(&Info, Bytes.GetData(), static_cast<unsigned long>(Bytes.Num()));
		jpeg_read_header(&Info, TRUE);
		OutComponents = Info.num_components;
		jpeg_start_decompress(&Info);
		OutWidth = int(Info.output_width);
		OutHeight = int(Info.output_height);
		const size_t Stride = size_t(Info.output_width) * size_t(Info.output_components);
		std::vector<uint8> Pixels(Stride * Info.output_height);
		while (Info.output_scanline < Info.output_height)
		{
			JSAMPROW Row = Pixels.data() + Stride * Info.output_scanline;
			jpeg_read_scanlines(&Info, &Row, 1);
		}
		jpeg_finish_decompress(&Info);
		jpeg_destroy_decompress(&Info);
		return Pixels;
	}

	// A PNG that holds only a valid signature and header chunk declaring the given size.
	TArray<uint8> PngHeaderOnly(uint32 Width, uint32 Height)
	{
		TArray<uint8> Bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
		uint8 Chunk[17] = {'I', 'H', 'D', 'R',
			uint8(Width >> 24), uint8(Width >> 16), uint8(Width >> 8), uint8(Width),
			uint8(Height >> 24), uint8(Height >> 16), uint8(Height >> 8), uint8(Height),
			8, 6, 0, 0, 0};
		Bytes.Append(Chunk, 17);
		const uLong Crc = crc32(0, Chunk, 17);
		Bytes.Append({uint8(Crc >> 24), uint8(Crc >> 16), uint8(Crc >> 8), uint8(Crc)});
		return Bytes;
	}
}

TEST(ImageWrapper, LoadsByNameAndMakesWrappersOnlyForPngAndJpeg)
{
	EXPECT_TRUE(FModuleManager::Get().ModuleExists(TEXT("ImageWrapper")));
	EXPECT_TRUE(Module().CreateImageWrapper(EImageFormat::PNG).IsValid());
	EXPECT_TRUE(Module().CreateImageWrapper(EImageFormat::JPEG).IsValid());
	EXPECT_TRUE(Module().CreateImageWrapper(EImageFormat::GrayscaleJPEG).IsValid());
	EXPECT_FALSE(Module().CreateImageWrapper(EImageFormat::BMP).IsValid());
	EXPECT_FALSE(Module().CreateImageWrapper(EImageFormat::EXR).IsValid());
}

TEST(ImageWrapper, DetectsFormatFromSignature)
{
	const TArray<uint8> Png = Encode(EImageFormat::PNG, TestBgra(), W, H, ERGBFormat::BGRA);
	const TArray<uint8> Jpeg = Encode(EImageFormat::JPEG, TestBgra(), W, H, ERGBFormat::BGRA);
	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
		EImageFormat Expected;
	};
	const FCase Cases[] = {
		{"png", Png, EImageFormat::PNG},
		{"jpeg", Jpeg, EImageFormat::JPEG},
		{"empty", {}, EImageFormat::Invalid},
		{"png signature only", TArray<uint8>(Png.GetData(), 8), EImageFormat::Invalid},
		{"jpeg marker only", {0xFF, 0xD8, 0xFF}, EImageFormat::Invalid},
		{"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, EImageFormat::Invalid},
		{"bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, EImageFormat::Invalid},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Module().DetectImageFormat(Case.Bytes.GetData(), Case.Bytes.Num()), Case.Expected) << Case.Name;
	}
	EXPECT_EQ(Module().DetectImageFormat(nullptr, 100), EImageFormat::Invalid);
}

TEST(ImageWrapper, PngKeepsEveryPixelAndChannelOrder)
{
	const TArray<uint8> Bgra = TestBgra();
	const TArray<uint8> Rgba = Swizzle(Bgra);

	// Written from B, G, R, A and from R, G, B, A, the file holds the same colours.
	for (const auto& [Layout, Pixels] : {std::pair{ERGBFormat::BGRA, Bgra}, std::pair{ERGBFormat::RGBA, Rgba}})
	{
		const TArray<uint8> Png = Encode(EImageFormat::PNG, Pixels, W, H, Layout);
		png_uint_32 Width = 0, Height = 0;
		const std::vector<uint8> Direct = ReadPngDirectly(Png, PNG_FORMAT_RGBA, Width, Height);
		EXPECT_EQ(Width, png_uint_32(W));
		EXPECT_EQ(Height, png_uint_32(H));
		EXPECT_EQ(TArray<uint8>(Direct.data(), int32(Direct.size())), Rgba);

		TSharedPtr<IImageWrapper> Reader = Module().CreateImageWrapper(EImageFormat::PNG);
		ASSERT_TRUE(Reader->SetCompressed(Png.GetData(), Png.Num()));
		EXPECT_EQ(Reader->GetWidth(), W);
		EXPECT_EQ(Reader->GetHeight(), H);
		EXPECT_EQ(Reader->GetBitDepth(), 8);
		TArray<uint8> Back;
		ASSERT_TRUE(Reader->GetRaw(ERGBFormat::BGRA, 8, Back));
		EXPECT_EQ(Back, Bgra);
		ASSERT_TRUE(Reader->GetRaw(ERGBFormat::RGBA, 8, Back));
		EXPECT_EQ(Back, Rgba);
	}
}

TEST(ImageWrapper, GreyPngIsOneChannelAndExpandsToColour)
{
	TArray<uint8> Grey;
	for (int32 Index = 0; Index < W * H; ++Index)
	{
		Grey.Add(uint8(Index * 17));
	}
	const TArray<uint8> Png = Encode(EImageFormat::PNG, Grey, W, H, ERGBFormat::Gray, -3);
	png_uint_32 Width = 0, Height = 0;
	const std::vector<uint8> Direct = ReadPngDirectly(Png, PNG_FORMAT_GRAY, Width, Height);
	EXPECT_EQ(TArray<uint8>(Direct.data(), int32(Direct.size())), Grey);

	TSharedPtr<IImageWrapper> Reader = Module().CreateImageWrapper(EImageFormat::PNG);
	ASSERT_TRUE(Reader->SetCompressed(Png.GetData(), Png.Num()));
	EXPECT_EQ(Reader->GetFormat(), ERGBFormat::Gray);
	TArray<uint8> Back;
	ASSERT_TRUE(Reader->GetRaw(ERGBFormat::Gray, 8, Back));
	EXPECT_EQ(Back, Grey);
	ASSERT_TRUE(Reader->GetRaw(ERGBFormat::BGRA, 8, Back));
	ASSERT_EQ(Back.Num(), W * H * 4);
	EXPECT_EQ(Back[4 * 7 + 0], Grey[7]);
	EXPECT_EQ(Back[4 * 7 + 2], Grey[7]);
	EXPECT_EQ(Back[4 * 7 + 3], 255);
}

TEST(ImageWrapper, PngQualityPicksTheCompressionLevel)
{
	// A smooth 64 x 64 image compresses well; stored, it is at least as large as its pixels.
	TArray<uint8> Pixels;
	for (int32 Index = 0; Index < 64 * 64; ++Index)
	{
		Pixels.Append({uint8(Index % 64), uint8(Index / 64), 128, 255});
	}
	const TArray<uint8> Default = Encode(EImageFormat::PNG, Pixels, 64, 64, ERGBFormat::BGRA, 0);
	const TArray<uint8> Stored = Encode(EImageFormat::PNG, Pixels, 64, 64, ERGBFormat::BGRA, int32(EImageCompressionQuality::Uncompressed));
	const TArray<uint8> Level9 = Encode(EImageFormat::PNG, Pixels, 64, 64, ERGBFormat::BGRA, -9);
	EXPECT_GE(Stored.Num(), Pixels.Num());
	EXPECT_LT(Default.Num(), Stored.Num() / 4);
	EXPECT_LE(Level9.Num(), Default.Num());
	for (const TArray<uint8>* Bytes : {&Default, &Stored, &Level9})
	{
		png_uint_32 Width = 0, Height = 0;
		const std::vector<uint8> Direct = ReadPngDirectly(*Bytes, PNG_FORMAT_BGRA, Width, Height);
		EXPECT_EQ(TArray<uint8>(Direct.data(), int32(Direct.size())), Pixels);
	}
}

TEST(ImageWrapper, JpegHoldsTheColoursWithinItsLoss)
{
	// One flat colour per image: JPEG keeps it to within a few levels.
	TArray<uint8> Bgra;
	for (int32 Index = 0; Index < 32 * 16; ++Index)
	{
		Bgra.Append({40, 120, 220, 255}); // B, G, R, A
	}
	const TArray<uint8> Jpeg = Encode(EImageFormat::JPEG, Bgra, 32, 16, ERGBFormat::BGRA, 95);
	ASSERT_GT(Jpeg.Num(), 3);
	int Components = 0, Width = 0, Height = 0;
	const std::vector<uint8> Rgb = ReadJpegDirectly(Jpeg, Components, Width, Height);
	EXPECT_EQ(Components, 3);
	EXPECT_EQ(Width, 32);
	EXPECT_EQ(Height, 16);
	EXPECT_NEAR(Rgb[0], 220, 3);
	EXPECT_NEAR(Rgb[1], 120, 3);
	EXPECT_NEAR(Rgb[2], 40, 3);

	TSharedPtr<IImageWrapper> Reader = Module().CreateImageWrapper(EImageFormat::JPEG);
	ASSERT_TRUE(Reader->SetCompressed(Jpeg.GetData(), Jpeg.Num()));
	EXPECT_EQ(Reader->GetWidth(), 32);
	EXPECT_EQ(Reader->GetHeight(), 16);
	TArray<uint8> Back;
	ASSERT_TRUE(Reader->GetRaw(ERGBFormat::BGRA, 8, Back));
	ASSERT_EQ(Back.Num(), 32 * 16 * 4);
	EXPECT_NEAR(Back[0], 40, 3);
	EXPECT_NEAR(Back[1], 120, 3);
	EXPECT_NEAR(Back[2], 220, 3);
	EXPECT_EQ(Back[3], 255);

	// Higher quality costs more bytes on a busy picture.
	TArray<uint8> Noise;
	uint32 Seed = 12345;
	for (int32 Index = 0; Index < 64 * 64 * 4; ++Index)
	{
		Seed = Seed * 1103515245u + 12345u;
		Noise.Add(uint8(Seed >> 24));
	}
	EXPECT_LT(Encode(EImageFormat::JPEG, Noise, 64, 64, ERGBFormat::BGRA, 10).Num(), Encode(EImageFormat::JPEG, Noise, 64, 64, ERGBFormat::BGRA, 95).Num());
}

TEST(ImageWrapper, GreyJpegHasOneComponent)
{
	TArray<uint8> Grey;
	Grey.Init(90, 16 * 16);
	TSharedPtr<IImageWrapper> Wrapper = Module().CreateImageWrapper(EImageFormat::GrayscaleJPEG);
	EXPECT_FALSE(Wrapper->SetRaw(TestBgra().GetData(), W * H * 4, W, H, ERGBFormat::BGRA, 8));
	ASSERT_TRUE(Wrapper->SetRaw(Grey.GetData(), Grey.Num(), 16, 16, ERGBFormat::Gray, 8));
	const TArray<uint8> Jpeg(Wrapper->GetCompressed(0));
	int Components = 0, Width = 0, Height = 0;
	const std::vector<uint8> Pixels = ReadJpegDirectly(Jpeg, Components, Width, Height);
	EXPECT_EQ(Components, 1);
	EXPECT_NEAR(Pixels[0], 90, 2);
}

TEST(ImageWrapper, SetRawHonoursRowPitchAndRefusesShortOrUnsupportedInput)
{
	// Rows padded to 24 bytes: the padding never reaches the file.
	const TArray<uint8> Bgra = TestBgra();
	TArray<uint8> Padded;
	for (int32 Y = 0; Y < H; ++Y)
	{
		Padded.Append(Bgra.GetData() + Y * W * 4, W * 4);
		Padded.Append({0xEE, 0xEE, 0xEE, 0xEE});
	}
	TSharedPtr<IImageWrapper> Wrapper = Module().CreateImageWrapper(EImageFormat::PNG);
	ASSERT_TRUE(Wrapper->SetRaw(Padded.GetData(), Padded.Num(), W, H, ERGBFormat::BGRA, 8, 24));
	const TArray<uint8> Png(Wrapper->GetCompressed(0));
	png_uint_32 Width = 0, Height = 0;
	const std::vector<uint8> Direct = ReadPngDirectly(Png, PNG_FORMAT_BGRA, Width, Height);
	EXPECT_EQ(TArray<uint8>(Direct.data(), int32(Direct.size())), Bgra);

	struct FCase
	{
		const char* Name;
		int64 Size;
		int32 Width;
		int32 Height;
		ERGBFormat Format;
		int32 BitDepth;
		int32 Pitch;
	};
	const FCase Refused[] = {
		{"one byte short", W * H * 4 - 1, W, H, ERGBFormat::BGRA, 8, 0},
		{"pitch below a row", W * H * 4, W, H, ERGBFormat::BGRA, 8, W * 4 - 1},
		{"zero width", W * H * 4, 0, H, ERGBFormat::BGRA, 8, 0},
		{"negative height", W * H * 4, W, -1, ERGBFormat::BGRA, 8, 0},
		{"16 bits", W * H * 8, W, H, ERGBFormat::RGBA, 16, 0},
		{"float", W * H * 16, W, H, ERGBFormat::RGBAF, 32, 0},
		{"invalid", W * H * 4, W, H, ERGBFormat::Invalid, 8, 0},
		{"too large", W * H * 4, 40000, 40000, ERGBFormat::BGRA, 8, 0},
	};
	TArray<uint8> Big;
	Big.SetNumZeroed(W * H * 16);
	for (const FCase& Case : Refused)
	{
		TSharedPtr<IImageWrapper> Refusing = Module().CreateImageWrapper(EImageFormat::PNG);
		EXPECT_FALSE(Refusing->SetRaw(Big.GetData(), Case.Size, Case.Width, Case.Height, Case.Format, Case.BitDepth, Case.Pitch)) << Case.Name;
		EXPECT_EQ(Refusing->GetCompressed(0).Num(), 0) << Case.Name;
	}
	EXPECT_FALSE(Module().CreateImageWrapper(EImageFormat::PNG)->SetRaw(nullptr, 60, W, H, ERGBFormat::BGRA, 8));
}

TEST(ImageWrapper, RefusesBadCompressedData)
{
	const TArray<uint8> Png = Encode(EImageFormat::PNG, TestBgra(), W, H, ERGBFormat::BGRA);
	const TArray<uint8> Jpeg = Encode(EImageFormat::JPEG, TestBgra(), W, H, ERGBFormat::BGRA);

	// Not readable at all: SetCompressed says so.
	struct FCase
	{
		const char* Name;
		EImageFormat Format;
		TArray<uint8> Bytes;
	};
	const FCase Unreadable[] = {
		{"empty png", EImageFormat::PNG, {}},
		{"jpeg bytes to png", EImageFormat::PNG, Jpeg},
		{"png bytes to jpeg", EImageFormat::JPEG, Png},
		{"png cut in the header", EImageFormat::PNG, TArray<uint8>(Png.GetData(), 20)},
		{"jpeg cut after its marker", EImageFormat::JPEG, TArray<uint8>(Jpeg.GetData(), 4)},
		{"garbage", EImageFormat::PNG, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
		{"png declaring 60000 x 60000", EImageFormat::PNG, PngHeaderOnly(60000, 60000)},
	};
	for (const FCase& Case : Unreadable)
	{
		TSharedPtr<IImageWrapper> Wrapper = Module().CreateImageWrapper(Case.Format);
		EXPECT_FALSE(Wrapper->SetCompressed(Case.Bytes.GetData(), Case.Bytes.Num())) << Case.Name;
		TArray<uint8> Raw;
		EXPECT_FALSE(Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw)) << Case.Name;
	}

	// A sound header over a damaged body: the header reads, the pixels do not.
	TArray<uint8> Damaged = Png;
	Damaged.SetNum(Png.Num() - 20);
	TSharedPtr<IImageWrapper> Wrapper = Module().CreateImageWrapper(EImageFormat::PNG);
	ASSERT_TRUE(Wrapper->SetCompressed(Damaged.GetData(), Damaged.Num()));
	TArray<uint8> Raw;
	EXPECT_FALSE(Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw));

	// Only 8 bits per channel come out.
	ASSERT_TRUE(Wrapper->SetCompressed(Png.GetData(), Png.Num()));
	EXPECT_FALSE(Wrapper->GetRaw(ERGBFormat::RGBA, 16, Raw));
	EXPECT_FALSE(Wrapper->GetRaw(ERGBFormat::RGBAF, 32, Raw));
}
