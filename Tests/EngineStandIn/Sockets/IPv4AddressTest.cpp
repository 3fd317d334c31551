#include <gtest/gtest.h>

#include "CoreMinimal.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "IPAddress.h"
#include "SocketSubsystem.h"
#include "StandIn/StandInStringPrinters.h"

TEST(IPv4AddressTest, ParsesOnlyFourDecimalOctetsAndPrintsThemBack)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bValid;
		uint32 Value;
	};
	const FCase Cases[] = {
		{TEXT("127.0.0.1"), true, 0x7F000001u},
		{TEXT("0.0.0.0"), true, 0u},
		{TEXT("255.255.255.255"), true, 0xFFFFFFFFu},
		{TEXT("10.1.2.3"), true, 0x0A010203u},
		{TEXT("256.0.0.1"), false, 0},
		{TEXT("1.2.3"), false, 0},
		{TEXT("1.2.3.4.5"), false, 0},
		{TEXT("1..3.4"), false, 0},
		{TEXT("1.2.3.4 "), false, 0},
		{TEXT("a.b.c.d"), false, 0},
		{TEXT("-1.2.3.4"), false, 0},
		{TEXT("0001.2.3.4"), false, 0},
		{TEXT(""), false, 0},
	};
	for (const FCase& Case : Cases)
	{
		FIPv4Address Parsed(9, 9, 9, 9);
		EXPECT_EQ(FIPv4Address::Parse(Case.Text, Parsed), Case.bValid) << TCHAR_TO_UTF8(Case.Text);
		if (Case.bValid)
		{
			EXPECT_EQ(Parsed.Value, Case.Value) << TCHAR_TO_UTF8(Case.Text);
			EXPECT_EQ(Parsed.ToString(), FString(Case.Text));
		}
		else
		{
			EXPECT_EQ(Parsed, FIPv4Address(9, 9, 9, 9)) << "a failed parse leaves the output alone";
		}
	}

	EXPECT_EQ(FIPv4Address::InternalLoopback.ToString(), TEXT("127.0.0.1"));
	EXPECT_TRUE(FIPv4Address::InternalLoopback.IsLoopbackAddress());
	EXPECT_EQ(FIPv4Address::InternalLoopback.A, 127);
	EXPECT_EQ(FIPv4Address::InternalLoopback.D, 1);
	EXPECT_EQ(FIPv4Address::Any.Value, 0u);
}

TEST(IPv4AddressTest, EndpointsConvertToTextAndSocketAddresses)
{
	const FIPv4Endpoint Endpoint(FIPv4Address::InternalLoopback, 47391);
	EXPECT_EQ(Endpoint.ToString(), TEXT("127.0.0.1:47391"));

	TSharedRef<FInternetAddr> Addr = Endpoint.ToInternetAddr();
	uint32 Ip = 0;
	Addr->GetIp(Ip);
	EXPECT_EQ(Ip, 0x7F000001u);
	EXPECT_EQ(Addr->GetPort(), 47391);
	EXPECT_EQ(Addr->ToString(true), TEXT("127.0.0.1:47391"));
	EXPECT_EQ(FIPv4Endpoint(Addr), Endpoint);

	struct FCase
	{
		const TCHAR* Text;
		bool bValid;
	};
	const FCase Cases[] = {
		{TEXT("127.0.0.1:0"), true},
		{TEXT("127.0.0.1:65535"), true},
		{TEXT("127.0.0.1:65536"), false},
		{TEXT("127.0.0.1:"), false},
		{TEXT("127.0.0.1"), false},
		{TEXT("127.0.0.1:8x"), false},
		{TEXT("localhost:80"), false},
	};
	for (const FCase& Case : Cases)
	{
		FIPv4Endpoint Parsed;
		EXPECT_EQ(FIPv4Endpoint::Parse(Case.Text, Parsed), Case.bValid) << TCHAR_TO_UTF8(Case.Text);
		if (Case.bValid)
		{
			EXPECT_EQ(Parsed.ToString(), FString(Case.Text));
		}
	}

	bool bValid = false;
	TSharedRef<FInternetAddr> FromText = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM)->CreateInternetAddr();
	FromText->SetIp(TEXT("10.0.0.7:8080"), bValid);
	EXPECT_TRUE(bValid);
	EXPECT_EQ(FromText->ToString(true), TEXT("10.0.0.7:8080"));
	FromText->SetIp(TEXT("10.0.0.7:99999"), bValid);
	EXPECT_FALSE(bValid);
}
