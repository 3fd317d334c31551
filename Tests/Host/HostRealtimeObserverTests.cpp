// The host's realtime observer reads a publication's text and type as the plugin's channel does: UTF-8, a
// trailing zero byte dropped, "type" only when it is a string of a JSON object.
#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "HostRealtimeObserver.h"

TEST(HostRealtimeObserver, ReadsTextAndTypeOfPublications)
{
	const auto Bytes = [](const char* Text, bool bZero)
	{
		TArray<uint8> Data(reinterpret_cast<const uint8*>(Text), int32(std::strlen(Text)));
		if (bZero)
		{
			Data.Add(0);
		}
		return Data;
	};
	EXPECT_EQ(FHostRealtimeObserver::TextOf(Bytes("{\"type\":\"x\"}", true)), TEXT("{\"type\":\"x\"}"));
	EXPECT_EQ(FHostRealtimeObserver::TextOf(Bytes("\xc3\xa9t\xc3\xa9", false)), FString(TEXT("\u00e9t\u00e9")));
	EXPECT_EQ(FHostRealtimeObserver::TextOf(TArray<uint8>()), TEXT(""));

	struct FCase
	{
		const TCHAR* Json;
		const TCHAR* Type;
	};
	const FCase Cases[] = {
		{TEXT("{\"type\": \"presence:updated\", \"user_id\": \"u\"}"), TEXT("presence:updated")},
		{TEXT("{\"type\": 3}"), TEXT("3")},
		{TEXT("{\"name\": \"no type\"}"), TEXT("")},
		{TEXT("[\"type\"]"), TEXT("")},
		{TEXT("not json"), TEXT("")},
		{TEXT(""), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FHostRealtimeObserver::TypeOf(Case.Json), Case.Type) << TCHAR_TO_UTF8(Case.Json);
	}

	// A hostile publication nested 200,000 levels deep reads as one without a type.
	FString Deep = TEXT("{\"type\":\"x\",\"a\":");
	for (int32 Index = 0; Index < 200000; ++Index)
	{
		Deep += TEXT("[");
	}
	for (int32 Index = 0; Index < 200000; ++Index)
	{
		Deep += TEXT("]");
	}
	EXPECT_EQ(FHostRealtimeObserver::TypeOf(Deep + TEXT("}")), TEXT(""));
}
