// Fuzzes the loopback listener's reading of the browser's redirect: the input is the request head as the
// listener received it from the socket. It yields a code, a state and an error, or nothing; it must not
// crash, and whatever it yields is text of the head.
#include "CoreMinimal.h"
#include "StandIn/StandInGameThread.h"
#include "ZizevaAuthFlowPrivate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FStandInGameThread::MarkCurrentThread();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	// The listener reads at most 8 KiB; longer inputs only test the same code on more text.
	if (Size > (1 << 20))
	{
		return 0;
	}
	const ZizevaAuthFlowPrivate::FRedirectValues Values = ZizevaAuthFlowPrivate::ReadRedirect(TArrayView<const uint8>(Data, int32(Size)));
	if (Values.Code.Len() + Values.State.Len() + Values.Error.Len() > int32(Size) * 2)
	{
		__builtin_trap();
	}
	return 0;
}
