#include "Misc/Compression.h"

#include "Logging/LogMacros.h"
#include "Math/NumericLimits.h"

#include <zlib.h>

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogCompression, Log, All);

namespace
{
	enum class EFormat
	{
		Unknown,
		Zlib,
		Gzip,
	};

	EFormat FormatOf(FName FormatName)
	{
		if (FormatName == NAME_Zlib)
		{
			return EFormat::Zlib;
		}
		if (FormatName == NAME_Gzip)
		{
			return EFormat::Gzip;
		}
		return EFormat::Unknown;
	}

	int32 LevelFor(ECompressionFlags Flags)
	{
		if (Flags & COMPRESS_BiasSpeed)
		{
			return Z_BEST_SPEED;
		}
		if (Flags & COMPRESS_BiasSize)
		{
			return Z_BEST_COMPRESSION;
		}
		return Z_DEFAULT_COMPRESSION;
	}

	int32 WindowBitsFor(EFormat Format)
	{
		// 15 bits of window; +16 asks zlib for the gzip wrapper.
		return Format == EFormat::Gzip ? 15 + 16 : 15;
	}
}

bool FCompression::IsFormatValid(FName FormatName)
{
	return FormatOf(FormatName) != EFormat::Unknown;
}

int32 FCompression::CompressMemoryBound(FName FormatName, int32 UncompressedSize, ECompressionFlags Flags, int32 CompressionData)
{
	const EFormat Format = FormatOf(FormatName);
	if (Format == EFormat::Unknown || UncompressedSize < 0)
	{
		UE_LOG(LogCompression, Error, TEXT("CompressMemoryBound: unknown format or bad size"));
		return 0;
	}
	// The zlib bound plus the larger gzip header and trailer.
	const uLong Bound = compressBound((uLong)UncompressedSize) + (Format == EFormat::Gzip ? 18 : 0);
	return Bound > 0x7fffffffUL ? 0x7fffffff : (int32)Bound;
}

int32 FCompression::GetMaximumCompressedSize(FName FormatName, int32 UncompressedSize, ECompressionFlags Flags, int32 CompressionData)
{
	return CompressMemoryBound(FormatName, UncompressedSize, Flags, CompressionData);
}

bool FCompression::CompressMemory(FName FormatName, void* CompressedBuffer, int32& CompressedSize, const void* UncompressedBuffer, int32 UncompressedSize, ECompressionFlags Flags, int32 CompressionData)
{
	const EFormat Format = FormatOf(FormatName);
	if (Format == EFormat::Unknown || CompressedSize < 0 || UncompressedSize < 0 || (!UncompressedBuffer && UncompressedSize > 0))
	{
		return false;
	}

	z_stream Stream;
	std::memset(&Stream, 0, sizeof(Stream));
	if (deflateInit2(&Stream, LevelFor(Flags), Z_DEFLATED, WindowBitsFor(Format), 8, Z_DEFAULT_STRATEGY) != Z_OK)
	{
		return false;
	}
	Stream.next_in = (Bytef*)UncompressedBuffer;
	Stream.avail_in = (uInt)UncompressedSize;
	Stream.next_out = (Bytef*)CompressedBuffer;
	Stream.avail_out = (uInt)CompressedSize;
	const int Result = deflate(&Stream, Z_FINISH);
	const uLong Written = Stream.total_out;
	deflateEnd(&Stream);
	if (Result != Z_STREAM_END)
	{
		return false;
	}
	CompressedSize = (int32)Written;
	return true;
}

bool FCompression::UncompressMemory(FName FormatName, void* UncompressedBuffer, int64 UncompressedSize, const void* CompressedBuffer, int64 CompressedSize, ECompressionFlags Flags, uintptr_t CompressionData)
{
	const EFormat Format = FormatOf(FormatName);
	// One zlib pass takes at most 4 GiB each way.
	const int64 MaxPass = (int64)MAX_uint32;
	if (Format == EFormat::Unknown || CompressedSize < 0 || UncompressedSize < 0 || CompressedSize > MaxPass || UncompressedSize > MaxPass
		|| (!CompressedBuffer && CompressedSize > 0))
	{
		return false;
	}

	z_stream Stream;
	std::memset(&Stream, 0, sizeof(Stream));
	if (inflateInit2(&Stream, WindowBitsFor(Format)) != Z_OK)
	{
		return false;
	}
	Stream.next_in = (Bytef*)CompressedBuffer;
	Stream.avail_in = (uInt)CompressedSize;
	Stream.next_out = (Bytef*)UncompressedBuffer;
	Stream.avail_out = (uInt)UncompressedSize;
	int Result = inflate(&Stream, Z_FINISH);
	const uLong Produced = Stream.total_out;
	if (Result == Z_BUF_ERROR && Stream.avail_out == 0)
	{
		// The output is full: the stream is only right if it ends exactly here.
		uint8 Probe = 0;
		Stream.next_out = &Probe;
		Stream.avail_out = 1;
		Result = inflate(&Stream, Z_FINISH);
		if (Stream.avail_out == 0)
		{
			Result = Z_BUF_ERROR; // more data than the declared size
		}
	}
	inflateEnd(&Stream);
	if (Result != Z_STREAM_END)
	{
		UE_LOG(LogCompression, Warning, TEXT("UncompressMemory failed: zlib result %d"), Result);
		return false;
	}
	if (Produced != (uLong)UncompressedSize)
	{
		UE_LOG(LogCompression, Warning, TEXT("UncompressMemory failed: mismatched uncompressed size. Expected: %lld, Got: %llu"), (long long)UncompressedSize, (unsigned long long)Produced);
		return false;
	}
	return true;
}
