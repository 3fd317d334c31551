// Helpers for tests that run HTTP exchanges against the Node peers: pumping the game thread until a
// condition holds, and text conversions between engine strings and the peers' JSON.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/StandInGameThread.h"

#include <chrono>
#include <string>

namespace HttpTest
{
	/**
	 * Runs frames of the game thread (queued tasks, then the core ticker) until Condition holds or
	 * TimeoutSeconds of real time pass; between frames it blocks until work is queued for the game thread.
	 */
	template <typename FCondition>
	bool PumpUntil(FCondition&& Condition, double TimeoutSeconds = 10.0)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
		for (;;)
		{
			FStandInGameThread::PumpOnce(0.0f);
			if (Condition())
			{
				return true;
			}
			const double Left = std::chrono::duration<double>(Deadline - std::chrono::steady_clock::now()).count();
			if (Left <= 0.0)
			{
				return false;
			}
			FStandInGameThread::WaitForQueued(FMath::Min(Left, 0.05));
		}
	}

	/** Runs frames for a short real-time while, for checking that nothing (more) arrives. */
	inline void PumpFor(double Seconds)
	{
		PumpUntil([] { return false; }, Seconds);
	}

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
