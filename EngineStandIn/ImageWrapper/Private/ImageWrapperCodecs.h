// The codecs behind the wrappers: plain functions over libpng and libjpeg-turbo. Each keeps the C
// libraries' long jumps inside itself; none throws or leaks on corrupt input.
#pragma once

#include "CoreMinimal.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ImageWrapperCodecs
{
	/** Raw pixel layouts the codecs read and write: 8 bits per channel. */
	enum class ELayout : uint8
	{
		RGBA,
		BGRA,
		Gray,
	};

	inline int32 BytesPerPixel(ELayout Layout)
	{
		return Layout == ELayout::Gray ? 1 : 4;
	}

	/** The largest raw image the wrappers hold: its bytes must fit the engine array's 32-bit size. */
	constexpr int64 MaxRawBytes = 0x7fffffff;

	struct FHeader
	{
		int32 Width = 0;
		int32 Height = 0;
		int32 BitDepth = 8;
		bool bGray = false;
	};

	/** Reads the size and channel kind from PNG bytes; false for bytes that are not a readable PNG header. */
	bool ReadPngHeader(const uint8* Data, int64 Size, FHeader& OutHeader, std::string& OutError);

	/** Decodes PNG bytes into tight rows of Layout; false on corrupt or truncated data. */
	bool DecodePng(const uint8* Data, int64 Size, ELayout Layout, std::vector<uint8>& OutPixels, FHeader& OutHeader, std::string& OutError);

	/** Encodes tight rows of Layout; ZlibLevel 0 (stored) to 9, or -1 for the library's default. */
	bool EncodePng(const uint8* Pixels, int32 Width, int32 Height, ELayout Layout, int32 ZlibLevel, std::vector<uint8>& OutBytes, std::string& OutError);

	bool ReadJpegHeader(const uint8* Data, int64 Size, FHeader& OutHeader, std::string& OutError);
	bool DecodeJpeg(const uint8* Data, int64 Size, ELayout Layout, std::vector<uint8>& OutPixels, FHeader& OutHeader, std::string& OutError);

	/** Encodes at Quality 1 to 100; a Gray layout makes a one-channel JPEG. */
	bool EncodeJpeg(const uint8* Pixels, int32 Width, int32 Height, ELayout Layout, int32 Quality, std::vector<uint8>& OutBytes, std::string& OutError);
}
