// Fuzzes the host's reading of a sequence file: the input is the file's text (UTF-8). A file is read whole
// or refused with a reason, and a refused file leaves the sequence untouched.
#include "CoreMinimal.h"
#include "HostSequence.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FStandInGameThread::MarkCurrentThread();
	FStandInLog::SetEchoToStderr(false);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size > (1 << 20))
	{
		return 0;
	}
	const FString Text(int32(Size), reinterpret_cast<const UTF8CHAR*>(Data));
	FHostSequence Sequence;
	Sequence.Name = TEXT("untouched");
	FString Error;
	if (!FHostSequence::Parse(Text, Sequence, Error))
	{
		if (Error.IsEmpty() || Sequence.Name != TEXT("untouched"))
		{
			__builtin_trap();
		}
		return 0;
	}
	// What was read is consistent: each marker's keys lie within its span.
	for (const FHostMarker& Marker : Sequence.Markers)
	{
		for (const FHostKey& Key : Marker.Keys)
		{
			if (Key.Frame < Marker.Start || Key.Frame >= Marker.End)
			{
				__builtin_trap();
			}
		}
	}
	return 0;
}
