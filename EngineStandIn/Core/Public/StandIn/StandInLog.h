// Test access to the log: capture the lines written while a capture is running, silence stderr, and set
// category verbosities by name.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

struct FStandInLogLine
{
	FName Category;
	ELogVerbosity::Type Verbosity = ELogVerbosity::Log;
	FString Text;
};

/** Records every line written to GLog between Start and Stop (the constructor starts it, the destructor stops it). */
class CORE_API FStandInLogCapture
{
public:
	FStandInLogCapture();
	~FStandInLogCapture();

	FStandInLogCapture(const FStandInLogCapture&) = delete;
	FStandInLogCapture& operator=(const FStandInLogCapture&) = delete;

	void Start();
	void Stop();
	void Clear();

	/** A copy of the lines captured so far, in the order they were written. */
	TArray<FStandInLogLine> GetLines() const;

	/** The captured lines of one category (all categories for NAME_None) at or above a verbosity. */
	TArray<FStandInLogLine> GetLines(FName Category, ELogVerbosity::Type MaxVerbosity = ELogVerbosity::All) const;

	/** True when some captured line's text contains Fragment (case-sensitive). */
	bool Contains(const FString& Fragment) const;

private:
	struct FImpl;
	FImpl* Impl;
};

struct CORE_API FStandInLog
{
	/** Whether log lines are also written to stderr (on by default). */
	static void SetEchoToStderr(bool bEcho);
	static bool GetEchoToStderr();

	/** Sets the run-time verbosity of every category of that name; false when no such category exists. */
	static bool SetCategoryVerbosity(FName Category, ELogVerbosity::Type Verbosity);

	/** The engine's line form: "LogCategory: Warning: text" ("LogCategory: text" at Log verbosity). */
	static FString FormatLine(FName Category, ELogVerbosity::Type Verbosity, const FString& Text);
};
