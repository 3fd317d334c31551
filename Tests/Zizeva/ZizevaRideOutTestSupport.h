// What the suites read of the ride-out schedule: the waits between the sends of something that went again while the
// service or the upload store was away or too busy for it.
#pragma once

#include "Connect/ZizevaConnectRetryPolicy.h"
#include "CoreMinimal.h"
#include "Math/UnrealMathUtility.h"

#include <gtest/gtest.h>

namespace ZizevaRideOutTest
{
	/**
	 * The waits between the sends at SentAt (seconds, oldest first) are those of the ride-out (FConnectRideOut): the first
	 * wait, then each doubled up to the longest, every one within a fifth of its length either way, give or take Slack (how
	 * late the test sees a send). bLastCut: the last may be shorter, sent as the time ran out.
	 */
	inline void ExpectWaits(const TArray<double>& SentAt, bool bLastCut, double Slack)
	{
		ASSERT_GE(SentAt.Num(), 4) << "it did not go again";
		for (int32 Index = 1; Index < SentAt.Num(); ++Index)
		{
			const double Wait = SentAt[Index] - SentAt[Index - 1];
			const double Nominal = FMath::Min(FConnectRideOut::FirstWaitSeconds * FMath::Pow(2.0, double(Index - 1)), FConnectRideOut::LongestWaitSeconds);
			EXPECT_LE(Wait, Nominal * 1.2 + Slack) << "the wait before send " << Index + 1;
			if (!bLastCut || Index + 1 < SentAt.Num())
			{
				EXPECT_GE(Wait, Nominal * 0.8 - Slack) << "the wait before send " << Index + 1;
			}
		}
	}
}
