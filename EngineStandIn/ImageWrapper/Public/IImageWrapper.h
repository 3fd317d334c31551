// An image wrapper: holds one image, either compressed (PNG or JPEG bytes) or raw (pixels), and converts
// between the two.
#pragma once

#include "CoreMinimal.h"

/** Compressed image formats. */
enum class EImageFormat : int8
{
	Invalid = -1,
	PNG = 0,
	JPEG,
	GrayscaleJPEG,
	BMP,
	ICO,
	EXR,
	ICNS,
	TGA,
	HDR,
	TIFF,
	DDS,
	UEJPEG,
	GrayscaleUEJPEG,
};

/** Channel layouts of raw pixels. */
enum class ERGBFormat : int8
{
	Invalid = -1,
	RGBA = 0,
	BGRA = 1,
	Gray = 2,
	RGBAF = 3,
	BGRE = 4,
	GrayF = 5,
};

/** Qualities every compressed format understands; a format may take further values. */
enum class EImageCompressionQuality : uint8
{
	Default = 0,
	Uncompressed = 1,
};

class IImageWrapper
{
public:
	virtual ~IImageWrapper() = default;

	/** Takes compressed bytes and reads the image's header; false when they are not an image of this format. */
	virtual bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) = 0;

	/**
	 * Takes raw pixels of InWidth x InHeight in InFormat at InBitDepth bits per channel. InBytesPerRow 0 means
	 * rows without padding. False when the format is not one this wrapper can compress or the size is short.
	 */
	virtual bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight, const ERGBFormat InFormat, const int32 InBitDepth, const int32 InBytesPerRow = 0) = 0;

	/** Whether SetRaw accepts this layout. */
	virtual bool CanSetRawFormat(const ERGBFormat InFormat, const int32 InBitDepth) const = 0;

	/**
	 * The raw image compressed. For PNG, Quality 0 is the default compression, 1 (Uncompressed) stores, and
	 * -1 to -9 pick that compression level; for JPEG, 0 is the default quality (85) and 1 to 100 the quality.
	 * Empty when there is no raw image.
	 */
	virtual TArray64<uint8> GetCompressed(int32 Quality = 0) = 0;

	/** The image as raw pixels in InFormat at InBitDepth; decodes the compressed bytes when needed. */
	virtual bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray64<uint8>& OutRawData) = 0;

	/** The same into an array with 32-bit size. */
	bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray<uint8>& OutRawData)
	{
		TArray64<uint8> Raw;
		if (!GetRaw(InFormat, InBitDepth, Raw))
		{
			return false;
		}
		OutRawData = MoveTemp(Raw);
		return true;
	}

	virtual int64 GetWidth() const = 0;
	virtual int64 GetHeight() const = 0;
	virtual int32 GetBitDepth() const = 0;
	virtual ERGBFormat GetFormat() const = 0;
};
