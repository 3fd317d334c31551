// An IPv4 address over a sockaddr_in.
#pragma once

#include "IPAddress.h"

#include <netinet/in.h>

class FInternetAddrBSD final : public FInternetAddr
{
public:
	FInternetAddrBSD();

	TArray<uint8> GetRawIp() const override;
	void SetRawIp(const TArray<uint8>& RawAddr) override;
	void SetIp(uint32 InAddr) override;
	void GetIp(uint32& OutAddr) const override;
	void SetIp(const TCHAR* InAddr, bool& bIsValid) override;
	void SetPort(int32 InPort) override;
	int32 GetPort() const override;
	void SetAnyAddress() override;
	void SetBroadcastAddress() override;
	void SetLoopbackAddress() override;
	FString ToString(bool bAppendPort) const override;
	bool operator==(const FInternetAddr& Other) const override;
	uint32 GetTypeHash() const override;
	bool IsValid() const override;
	TSharedRef<FInternetAddr> Clone() const override;

	const sockaddr_in& GetSockAddr() const { return Addr; }
	void SetSockAddr(const sockaddr_in& InAddr) { Addr = InAddr; }

private:
	sockaddr_in Addr;
};
