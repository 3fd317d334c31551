#include "Interfaces/IPv4/IPv4Address.h"

const FIPv4Address FIPv4Address::Any(0, 0, 0, 0);
const FIPv4Address FIPv4Address::InternalLoopback(127, 0, 0, 1);
const FIPv4Address FIPv4Address::LanBroadcast(255, 255, 255, 255);

FString FIPv4Address::ToString() const
{
	return FString::Printf(TEXT("%i.%i.%i.%i"), (int32)A, (int32)B, (int32)C, (int32)D);
}

bool FIPv4Address::Parse(const FString& AddressString, FIPv4Address& OutAddress)
{
	uint32 Octets[4] = {0, 0, 0, 0};
	int32 Count = 0;
	int32 Digits = 0;
	for (int32 Index = 0; Index <= AddressString.Len(); ++Index)
	{
		const TCHAR Char = Index < AddressString.Len() ? AddressString[Index] : TEXT('.');
		if (Char >= TEXT('0') && Char <= TEXT('9'))
		{
			if (Count >= 4 || ++Digits > 3)
			{
				return false;
			}
			Octets[Count] = Octets[Count] * 10 + (uint32)(Char - TEXT('0'));
		}
		else if (Char == TEXT('.'))
		{
			if (Digits == 0 || Count >= 4 || Octets[Count] > 255)
			{
				return false;
			}
			++Count;
			Digits = 0;
		}
		else
		{
			return false;
		}
	}
	if (Count != 4)
	{
		return false;
	}
	OutAddress = FIPv4Address((uint8)Octets[0], (uint8)Octets[1], (uint8)Octets[2], (uint8)Octets[3]);
	return true;
}
