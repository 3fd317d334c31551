// Memory compression by format name: NAME_Zlib (RFC 1950) and NAME_Gzip (RFC 1952), both over zlib.
#pragma once

#include "CoreTypes.h"
#include "Misc/CompressionFlags.h"
#include "UObject/NameTypes.h"

struct CORE_API FCompression
{
	/** An upper bound of the compressed size of UncompressedSize bytes. */
	static int32 CompressMemoryBound(FName FormatName, int32 UncompressedSize, ECompressionFlags Flags = COMPRESS_NoFlags, int32 CompressionData = 0);
	static int32 GetMaximumCompressedSize(FName FormatName, int32 UncompressedSize, ECompressionFlags Flags = COMPRESS_NoFlags, int32 CompressionData = 0);

	/**
	 * Compresses into CompressedBuffer, which holds CompressedSize bytes; on success CompressedSize becomes
	 * the compressed length. False for an unknown format or a buffer that is too small.
	 */
	static bool CompressMemory(FName FormatName, void* CompressedBuffer, int32& CompressedSize, const void* UncompressedBuffer, int32 UncompressedSize, ECompressionFlags Flags = COMPRESS_NoFlags, int32 CompressionData = 0);

	/**
	 * Inflates into UncompressedBuffer, which must come out exactly UncompressedSize bytes long. False for an
	 * unknown format, corrupt or truncated input, or a size other than UncompressedSize.
	 */
	static bool UncompressMemory(FName FormatName, void* UncompressedBuffer, int64 UncompressedSize, const void* CompressedBuffer, int64 CompressedSize, ECompressionFlags Flags = COMPRESS_NoFlags, uintptr_t CompressionData = 0);

	static bool IsFormatValid(FName FormatName);
};
