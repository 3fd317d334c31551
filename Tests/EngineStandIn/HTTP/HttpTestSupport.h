// Helpers for tests that run HTTP exchanges against the Node peers: the game-thread pump of the test
// support, and text conversions between engine strings and the peers' JSON.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/StandInGameThread.h"
#include "ZizevaTestPump.h"

#include <string>

namespace HttpTest
{
	using ZizevaTest::PumpFor;
	using ZizevaTest::PumpUntil;

	inline std::string ToStd(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	inline FString FromStd(const std::string& Text)
	{
		return FString(UTF8_TO_TCHAR(Text.c_str()));
	}

	inline std::string BytesToStd(const TArray<uint8>& Bytes)
	{
		return std::string((const char*)Bytes.GetData(), (size_t)Bytes.Num());
	}

	inline TArray<uint8> StdToBytes(const std::string& Text)
	{
		TArray<uint8> Bytes;
		Bytes.Append((const uint8*)Text.data(), (int32)Text.size());
		return Bytes;
	}
}
