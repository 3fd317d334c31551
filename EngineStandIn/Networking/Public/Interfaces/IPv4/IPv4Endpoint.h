// An IPv4 address and a port.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"
#include "Templates/TypeHash.h"
#include "Interfaces/IPv4/IPv4Address.h"

class FInternetAddr;

struct NETWORKING_API FIPv4Endpoint
{
	FIPv4Address Address;
	uint16 Port = 0;

	FIPv4Endpoint() = default;

	FIPv4Endpoint(const FIPv4Address& InAddress, uint16 InPort)
		: Address(InAddress)
		, Port(InPort)
	{
	}

	/** The IPv4 address and port of a socket subsystem address. */
	explicit FIPv4Endpoint(const TSharedPtr<FInternetAddr>& InternetAddr);
	explicit FIPv4Endpoint(const TSharedRef<FInternetAddr>& InternetAddr);
	explicit FIPv4Endpoint(const FInternetAddr& InternetAddr);

	bool operator==(const FIPv4Endpoint& Other) const { return Address == Other.Address && Port == Other.Port; }
	bool operator!=(const FIPv4Endpoint& Other) const { return !(*this == Other); }

	/** A new socket subsystem address with this address and port. */
	TSharedRef<FInternetAddr> ToInternetAddr() const;
	TSharedRef<FInternetAddr> ToInternetAddrIPV4() const { return ToInternetAddr(); }

	/** "A.B.C.D:Port". */
	FString ToString() const;

	friend uint32 GetTypeHash(const FIPv4Endpoint& Endpoint)
	{
		return HashCombine(GetTypeHash(Endpoint.Address), GetTypeHash(Endpoint.Port));
	}

	/** Reads "A.B.C.D:Port" (port 0 to 65535). False (and OutEndpoint untouched) for anything else. */
	static bool Parse(const FString& EndpointString, FIPv4Endpoint& OutEndpoint);

	/** 0.0.0.0:0 */
	static const FIPv4Endpoint Any;
};
