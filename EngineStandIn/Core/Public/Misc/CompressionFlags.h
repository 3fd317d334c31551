// Flags for FCompression.
#pragma once

#include "CoreTypes.h"

// Bit flags grouped in four-bit fields, which the mask values select.
enum ECompressionFlags
{
	COMPRESS_NoFlags = 0x00,
	COMPRESS_None = 0x00,
	COMPRESS_DeprecatedFormatFlagsMask = 0x0F,
	COMPRESS_BiasMemory = 0x10,
	// Same bit as COMPRESS_BiasMemory; the two cannot be told apart.
	COMPRESS_BiasSize = 0x10,
	COMPRESS_BiasSpeed = 0x20,
	COMPRESS_SourceIsPadded = 0x80,
	COMPRESS_OptionsFlagsMask = 0xF0,
	COMPRESS_ForPackaging = 0x100,
	COMPRESS_ForPurposeMask = 0xF00,
};
