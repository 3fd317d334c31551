#include "Interfaces/IPv4/IPv4Endpoint.h"

#include "IPAddress.h"
#include "SocketSubsystem.h"

const FIPv4Endpoint FIPv4Endpoint::Any(FIPv4Address(0, 0, 0, 0), 0);

FIPv4Endpoint::FIPv4Endpoint(const FInternetAddr& InternetAddr)
{
	uint32 Ip = 0;
	InternetAddr.GetIp(Ip);
	Address = FIPv4Address(Ip);
	Port = (uint16)InternetAddr.GetPort();
}

FIPv4Endpoint::FIPv4Endpoint(const TSharedPtr<FInternetAddr>& InternetAddr)
{
	if (InternetAddr.IsValid())
	{
		*this = FIPv4Endpoint(*InternetAddr);
	}
}

FIPv4Endpoint::FIPv4Endpoint(const TSharedRef<FInternetAddr>& InternetAddr)
	: FIPv4Endpoint(*InternetAddr)
{
}

TSharedRef<FInternetAddr> FIPv4Endpoint::ToInternetAddr() const
{
	TSharedRef<FInternetAddr> Result = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM)->CreateInternetAddr();
	Result->SetIp(Address.Value);
	Result->SetPort(Port);
	return Result;
}

FString FIPv4Endpoint::ToString() const
{
	return FString::Printf(TEXT("%s:%i"), *Address.ToString(), (int32)Port);
}

bool FIPv4Endpoint::Parse(const FString& EndpointString, FIPv4Endpoint& OutEndpoint)
{
	int32 Colon = INDEX_NONE;
	if (!EndpointString.FindLastChar(TEXT(':'), Colon))
	{
		return false;
	}
	FIPv4Address ParsedAddress;
	if (!FIPv4Address::Parse(EndpointString.Left(Colon), ParsedAddress))
	{
		return false;
	}
	const FString PortText = EndpointString.Mid(Colon + 1);
	if (PortText.IsEmpty() || PortText.Len() > 5)
	{
		return false;
	}
	int32 ParsedPort = 0;
	for (int32 Index = 0; Index < PortText.Len(); ++Index)
	{
		const TCHAR Char = PortText[Index];
		if (Char < TEXT('0') || Char > TEXT('9'))
		{
			return false;
		}
		ParsedPort = ParsedPort * 10 + (Char - TEXT('0'));
	}
	if (ParsedPort > 65535)
	{
		return false;
	}
	OutEndpoint = FIPv4Endpoint(ParsedAddress, (uint16)ParsedPort);
	return true;
}
