#include "IPAddressBSD.h"

#include "Containers/StringConv.h"

#include <arpa/inet.h>
#include <cstring>

FInternetAddrBSD::FInternetAddrBSD()
{
	std::memset(&Addr, 0, sizeof(Addr));
	Addr.sin_family = AF_INET;
}

TArray<uint8> FInternetAddrBSD::GetRawIp() const
{
	TArray<uint8> Raw;
	const uint8* Bytes = reinterpret_cast<const uint8*>(&Addr.sin_addr.s_addr);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Raw.Add(Bytes[Index]);
	}
	return Raw;
}

void FInternetAddrBSD::SetRawIp(const TArray<uint8>& RawAddr)
{
	if (RawAddr.Num() == 4)
	{
		std::memcpy(&Addr.sin_addr.s_addr, RawAddr.GetData(), 4);
	}
}

void FInternetAddrBSD::SetIp(uint32 InAddr)
{
	Addr.sin_addr.s_addr = htonl(InAddr);
}

void FInternetAddrBSD::GetIp(uint32& OutAddr) const
{
	OutAddr = ntohl(Addr.sin_addr.s_addr);
}

void FInternetAddrBSD::SetIp(const TCHAR* InAddr, bool& bIsValid)
{
	bIsValid = false;
	if (InAddr == nullptr)
	{
		return;
	}
	// An optional ":port" follows the address.
	FString Text(InAddr);
	FString Port;
	int32 Colon = INDEX_NONE;
	if (Text.FindLastChar(TEXT(':'), Colon))
	{
		Port = Text.Mid(Colon + 1);
		Text.LeftInline(Colon);
		if (Port.IsEmpty() || Port.Len() > 5)
		{
			return;
		}
		for (int32 Index = 0; Index < Port.Len(); ++Index)
		{
			if (Port[Index] < TEXT('0') || Port[Index] > TEXT('9'))
			{
				return;
			}
		}
	}
	in_addr Parsed;
	if (inet_pton(AF_INET, TCHAR_TO_UTF8(*Text), &Parsed) != 1)
	{
		return;
	}
	if (!Port.IsEmpty())
	{
		const int32 PortNumber = FCString::Atoi(*Port);
		if (PortNumber > 65535)
		{
			return;
		}
		Addr.sin_port = htons((uint16)PortNumber);
	}
	Addr.sin_addr = Parsed;
	bIsValid = true;
}

void FInternetAddrBSD::SetPort(int32 InPort)
{
	Addr.sin_port = htons((uint16)InPort);
}

int32 FInternetAddrBSD::GetPort() const
{
	return ntohs(Addr.sin_port);
}

void FInternetAddrBSD::SetAnyAddress()
{
	Addr.sin_addr.s_addr = htonl(INADDR_ANY);
}

void FInternetAddrBSD::SetBroadcastAddress()
{
	Addr.sin_addr.s_addr = htonl(INADDR_BROADCAST);
}

void FInternetAddrBSD::SetLoopbackAddress()
{
	Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

FString FInternetAddrBSD::ToString(bool bAppendPort) const
{
	const uint32 Ip = ntohl(Addr.sin_addr.s_addr);
	FString Result = FString::Printf(TEXT("%u.%u.%u.%u"), (Ip >> 24) & 0xFF, (Ip >> 16) & 0xFF, (Ip >> 8) & 0xFF, Ip & 0xFF);
	if (bAppendPort)
	{
		Result += FString::Printf(TEXT(":%d"), GetPort());
	}
	return Result;
}

bool FInternetAddrBSD::operator==(const FInternetAddr& Other) const
{
	uint32 OtherIp = 0;
	Other.GetIp(OtherIp);
	uint32 Ip = 0;
	GetIp(Ip);
	return Ip == OtherIp && GetPort() == Other.GetPort();
}

uint32 FInternetAddrBSD::GetTypeHash() const
{
	uint32 Ip = 0;
	GetIp(Ip);
	return HashCombine(::GetTypeHash(Ip), ::GetTypeHash(GetPort()));
}

bool FInternetAddrBSD::IsValid() const
{
	return Addr.sin_addr.s_addr != 0;
}

TSharedRef<FInternetAddr> FInternetAddrBSD::Clone() const
{
	TSharedRef<FInternetAddrBSD> Copy = MakeShared<FInternetAddrBSD>();
	Copy->Addr = Addr;
	return Copy;
}
