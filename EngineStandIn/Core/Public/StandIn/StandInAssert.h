// Test access to failed checks, ensures and Fatal log lines. The failure is logged first, then handed to
// the installed handler. A handler may record it and throw a test's own exception type; when the handler
// returns, a check or Fatal line still stops the process and an ensure returns false to its caller.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"

enum class EStandInFailureKind : uint8
{
	Check,
	Ensure,
	Fatal,
};

struct FStandInFailure
{
	EStandInFailureKind Kind = EStandInFailureKind::Check;
	/** The failed expression (empty for a Fatal log line). */
	FString Expression;
	FString File;
	int32 Line = 0;
	/** The formatted message of checkf/ensureMsgf, or the text of the Fatal line. */
	FString Message;
};

struct CORE_API FStandInAssert
{
	using FHandler = TFunction<void(const FStandInFailure&)>;

	/** Installs a handler for every thread; an unset handler restores the default. Returns the previous one. */
	static FHandler SetFailureHandler(FHandler Handler);
};
