// A network address of the socket subsystem (an IPv4 address and a port here).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"
#include "SocketTypes.h"

class SOCKETS_API FInternetAddr
{
public:
	virtual ~FInternetAddr() = default;

	/** The address in network byte order, one byte per element. */
	virtual TArray<uint8> GetRawIp() const = 0;
	virtual void SetRawIp(const TArray<uint8>& RawAddr) = 0;

	/** The IPv4 address in host byte order (127.0.0.1 is 0x7F000001). */
	virtual void SetIp(uint32 InAddr) = 0;
	virtual void GetIp(uint32& OutAddr) const = 0;

	/** Sets the address from dotted text; bIsValid tells whether the text was a valid IPv4 address. */
	virtual void SetIp(const TCHAR* InAddr, bool& bIsValid) = 0;

	virtual void SetPort(int32 InPort) = 0;
	virtual int32 GetPort() const = 0;
	void GetPort(int32& OutPort) const { OutPort = GetPort(); }

	virtual void SetAnyAddress() = 0;
	virtual void SetBroadcastAddress() = 0;
	virtual void SetLoopbackAddress() = 0;

	/** "A.B.C.D", with ":Port" when bAppendPort. */
	virtual FString ToString(bool bAppendPort) const = 0;

	virtual bool operator==(const FInternetAddr& Other) const = 0;
	bool operator!=(const FInternetAddr& Other) const { return !(*this == Other); }

	virtual uint32 GetTypeHash() const = 0;
	virtual bool IsValid() const = 0;
	virtual TSharedRef<FInternetAddr> Clone() const = 0;
};
