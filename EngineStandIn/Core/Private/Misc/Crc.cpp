#include "Misc/Crc.h"

#include <zlib.h>

namespace
{
	struct FCrcTableBuilder
	{
		uint32 Table[256];

		constexpr FCrcTableBuilder()
			: Table()
		{
			for (uint32 Index = 0; Index < 256; ++Index)
			{
				uint32 Value = Index;
				for (int32 Bit = 0; Bit < 8; ++Bit)
				{
					Value = (Value & 1u) ? (Value >> 1) ^ 0xEDB88320u : (Value >> 1);
				}
				Table[Index] = Value;
			}
		}
	};

	constexpr FCrcTableBuilder GCrcTable;
}

const uint32 FCrc::CRCTable_DEPRECATED[256] = {
#define ZIZEVA_CRC_ROW(Base) GCrcTable.Table[Base + 0], GCrcTable.Table[Base + 1], GCrcTable.Table[Base + 2], GCrcTable.Table[Base + 3], \
	GCrcTable.Table[Base + 4], GCrcTable.Table[Base + 5], GCrcTable.Table[Base + 6], GCrcTable.Table[Base + 7]
	ZIZEVA_CRC_ROW(0), ZIZEVA_CRC_ROW(8), ZIZEVA_CRC_ROW(16), ZIZEVA_CRC_ROW(24), ZIZEVA_CRC_ROW(32), ZIZEVA_CRC_ROW(40), ZIZEVA_CRC_ROW(48), ZIZEVA_CRC_ROW(56),
	ZIZEVA_CRC_ROW(64), ZIZEVA_CRC_ROW(72), ZIZEVA_CRC_ROW(80), ZIZEVA_CRC_ROW(88), ZIZEVA_CRC_ROW(96), ZIZEVA_CRC_ROW(104), ZIZEVA_CRC_ROW(112), ZIZEVA_CRC_ROW(120),
	ZIZEVA_CRC_ROW(128), ZIZEVA_CRC_ROW(136), ZIZEVA_CRC_ROW(144), ZIZEVA_CRC_ROW(152), ZIZEVA_CRC_ROW(160), ZIZEVA_CRC_ROW(168), ZIZEVA_CRC_ROW(176), ZIZEVA_CRC_ROW(184),
	ZIZEVA_CRC_ROW(192), ZIZEVA_CRC_ROW(200), ZIZEVA_CRC_ROW(208), ZIZEVA_CRC_ROW(216), ZIZEVA_CRC_ROW(224), ZIZEVA_CRC_ROW(232), ZIZEVA_CRC_ROW(240), ZIZEVA_CRC_ROW(248),
#undef ZIZEVA_CRC_ROW
};

uint32 FCrc::MemCrc32(const void* InData, int32 Length, uint32 CRC)
{
	// The same CRC-32 (reflected 0xEDB88320, inverted in and out) as zlib's, which is many times faster than a
	// table walk a byte at a time over whole frames.
	if (!InData || Length <= 0)
	{
		return CRC;
	}
	return (uint32)crc32(CRC, static_cast<const Bytef*>(InData), (uInt)Length);
}
