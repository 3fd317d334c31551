#include "CentrifugeProtocol.h"

#include "ZizevaProtoWire.h"

namespace CentrifugeProtocol
{
	const TCHAR* const ClientName = TEXT("ue-test");
	const TCHAR* const ClientVersion = TEXT("0.1");

	FString TypeName(const TCHAR* Name)
	{
		return FString(TEXT("centrifugal.centrifuge.protocol.")) + Name;
	}

	namespace
	{
		/**
		 * The capacity a publication's data is read into. glibc's malloc tends to put a block of the same size
		 * right after it, and when the size is about a multiple of 4 KiB the two start 16 bytes past a 4 KiB
		 * multiple apart; its memcpy between blocks so placed runs at a twentieth of its speed on some CPUs.
		 * The copy each listener receives is such a copy, so a cache line more keeps the blocks apart.
		 */
		int32 DataCapacity(int32 Size)
		{
			return Size >= 4096 && Size % 4096 < 48 ? Size + 64 : Size;
		}
	}

	bool DecodePublication(TArrayView<const uint8> Bytes, TArray<uint8>& OutData, uint64& OutOffset)
	{
		FProtoReader Reader(Bytes);
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				return false;
			}
			if (Field == 4 && WireType == WireLengthDelimited)
			{
				TArrayView<const uint8> Data;
				if (!Reader.ReadLengthDelimited(Data))
				{
					return false;
				}
				OutData.Reset(DataCapacity(Data.Num()));
				OutData.Append(Data.GetData(), Data.Num());
			}
			else if (Field == 6 && WireType == WireVarint)
			{
				if (!Reader.ReadVarint(OutOffset))
				{
					return false;
				}
			}
			else if (!Reader.SkipField(WireType))
			{
				return false;
			}
		}
		return true;
	}

	bool DecodeClientInfo(TArrayView<const uint8> Bytes, FZizevaCentrifugeClientInfo& Out)
	{
		FProtoReader Reader(Bytes);
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				return false;
			}
			bool bRead = false;
			if (WireType == WireLengthDelimited && Field >= 1 && Field <= 4)
			{
				switch (Field)
				{
				case 1: bRead = Reader.ReadString(Out.User); break;
				case 2: bRead = Reader.ReadString(Out.Client); break;
				case 3: bRead = Reader.ReadBytes(Out.ConnInfo); break;
				default: bRead = Reader.ReadBytes(Out.ChanInfo); break;
				}
			}
			else
			{
				bRead = Reader.SkipField(WireType);
			}
			if (!bRead)
			{
				return false;
			}
		}
		return true;
	}

	bool DecodeJoinLeaveInfo(TArrayView<const uint8> Bytes, FZizevaCentrifugeClientInfo& Out)
	{
		FProtoReader Reader(Bytes);
		bool bHasInfo = false;
		while (!Reader.AtEnd())
		{
			uint32 Field = 0;
			uint8 WireType = 0;
			if (!Reader.ReadTag(Field, WireType))
			{
				break;
			}
			if (Field == 1 && WireType == WireLengthDelimited)
			{
				TArrayView<const uint8> InfoBytes;
				if (!Reader.ReadLengthDelimited(InfoBytes))
				{
					break;
				}
				Out = FZizevaCentrifugeClientInfo();
				bHasInfo = DecodeClientInfo(InfoBytes, Out);
			}
			else if (!Reader.SkipField(WireType))
			{
				break;
			}
		}
		return bHasInfo;
	}
}
