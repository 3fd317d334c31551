// The process command line (arguments after the executable, joined with spaces).
#pragma once

#include "CoreTypes.h"

struct CORE_API FCommandLine
{
	static const TCHAR* Get();
	static const TCHAR* GetOriginal();
	static bool IsInitialized();

	/** Replaces the command line; the first call also sets the original. */
	static bool Set(const TCHAR* NewCommandLine);

	/** Appends text as it stands (include the leading space). */
	static void Append(const TCHAR* AppendString);

	/**
	 * Builds a command line from main's arguments (skipping the executable), quoting the value of an argument
	 * that holds spaces ("-Key=\"a b\"").
	 */
	static void BuildFromArgV(int32 ArgC, char** ArgV);
};
