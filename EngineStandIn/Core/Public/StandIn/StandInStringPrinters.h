// Test helper: lets GoogleTest print FString, FStringView and FName values (as UTF-8) in failure messages,
// and streams FString into test messages.
// Include it in a test file; plugin code never includes it.
#pragma once

#include "Containers/StringConv.h"
#include "Containers/StringView.h"
#include "Containers/UnrealString.h"
#include "UObject/NameTypes.h"

#include <ostream>

inline void PrintTo(const FString& Value, std::ostream* Stream)
{
	*Stream << '"' << TCHAR_TO_UTF8(*Value) << '"';
}

inline void PrintTo(FStringView Value, std::ostream* Stream)
{
	*Stream << '"' << FTCHARToUTF8(Value.GetData(), Value.Len()).Get() << '"';
}

/** Lets test messages stream strings: EXPECT_TRUE(...) << Text. */
inline std::ostream& operator<<(std::ostream& Stream, const FString& Value)
{
	return Stream << TCHAR_TO_UTF8(*Value);
}

inline void PrintTo(const FName& Value, std::ostream* Stream)
{
	*Stream << "FName(" << TCHAR_TO_UTF8(*Value.ToString()) << ')';
}
