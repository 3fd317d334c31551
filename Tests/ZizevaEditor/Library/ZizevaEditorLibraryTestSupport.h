// What the scripting library's tests share.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/StandInLog.h"

#include <string>

namespace ZizevaLibraryTest
{
	/** The library's warnings the capture caught since the last call, joined by " | "; empties the capture. */
	inline std::string TakeWarnings(FStandInLogCapture& Log)
	{
		std::string Joined;
		for (const FStandInLogLine& Line : Log.GetLines(FName(TEXT("LogZizevaScripting")), ELogVerbosity::Warning))
		{
			Joined += (Joined.empty() ? "" : " | ") + std::string(TCHAR_TO_UTF8(*Line.Text));
		}
		Log.Clear();
		return Joined;
	}
}
