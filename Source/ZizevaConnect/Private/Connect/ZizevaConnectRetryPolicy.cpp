#include "Connect/ZizevaConnectRetryPolicy.h"

#include "Math/RandomStream.h"
#include "Math/UnrealMathUtility.h"

double FConnectRetryPolicy::ComputeBackoff(int32 RetryIndex, FRandomStream* Stream) const
{
	double Seconds = (double)InitialBackoff.GetTicks() * 1e-7;
	for (int32 Index = 0; Index < RetryIndex; ++Index)
	{
		Seconds *= Multiplier;
	}

	const double Cap = (double)MaxBackoff.GetTicks() * 1e-7;
	if (Cap > 0.0)
	{
		Seconds = FMath::Min(Cap, Seconds);
	}

	if (Jitter > 0.0)
	{
		const double Draw = Stream ? (double)Stream->GetFraction() : (double)FMath::FRand();
		Seconds *= Jitter * 2.0 * Draw + (1.0 - Jitter);
	}
	return FMath::Max(Seconds, 0.0);
}

void FConnectRetryPolicy::LeaveLineToCaller()
{
	for (const EZizevaConnectCode Code : {EZizevaConnectCode::Ok, EZizevaConnectCode::Unknown, EZizevaConnectCode::ResourceExhausted, EZizevaConnectCode::Unavailable})
	{
		RetryableCodes.Remove(static_cast<int32>(Code));
	}
}

void FConnectRideOut::SetWaits(FConnectRetryPolicy& Policy)
{
	Policy.InitialBackoff = FTimespan::FromSeconds(FirstWaitSeconds);
	Policy.Multiplier = 2.0;
	Policy.MaxBackoff = FTimespan::FromSeconds(LongestWaitSeconds);
}

double FConnectRideOut::WaitBefore(int32 RetryIndex)
{
	FConnectRetryPolicy Policy;
	SetWaits(Policy);
	return Policy.ComputeBackoff(RetryIndex, nullptr);
}
