// An IPv4 address as four octets A.B.C.D.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/TypeHash.h"

struct NETWORKING_API FIPv4Address
{
	union
	{
		/** The octets; A is the first one written ("A.B.C.D"). */
		struct
		{
#if PLATFORM_LITTLE_ENDIAN
			uint8 D;
			uint8 C;
			uint8 B;
			uint8 A;
#else
			uint8 A;
			uint8 B;
			uint8 C;
			uint8 D;
#endif
		};

		/** The address in host byte order (127.0.0.1 is 0x7F000001). */
		uint32 Value;
	};

	FIPv4Address()
		: Value(0)
	{
	}

	FIPv4Address(uint8 InA, uint8 InB, uint8 InC, uint8 InD)
		: Value(((uint32)InA << 24) | ((uint32)InB << 16) | ((uint32)InC << 8) | (uint32)InD)
	{
	}

	explicit FIPv4Address(uint32 InValue)
		: Value(InValue)
	{
	}

	bool operator==(const FIPv4Address& Other) const { return Value == Other.Value; }
	bool operator!=(const FIPv4Address& Other) const { return Value != Other.Value; }

	/** 127.0.0.0/8. */
	bool IsLoopbackAddress() const { return A == 127; }

	/** 224.0.0.0/4. */
	bool IsMulticastAddress() const { return A >= 224 && A <= 239; }

	/** "A.B.C.D". */
	FString ToString() const;

	friend uint32 GetTypeHash(const FIPv4Address& Address) { return Address.Value; }

	/** Reads "A.B.C.D": four decimal octets of 0 to 255. False (and OutAddress untouched) for anything else. */
	static bool Parse(const FString& AddressString, FIPv4Address& OutAddress);

	/** 0.0.0.0 */
	static const FIPv4Address Any;
	/** 127.0.0.1 */
	static const FIPv4Address InternalLoopback;
	/** 255.255.255.255 */
	static const FIPv4Address LanBroadcast;
};
