#include "Misc/AssertionMacros.h"

#include "Containers/UnrealString.h"
#include "Logging/LogMacros.h"
#include "Misc/OutputDeviceRedirector.h"
#include "StandIn/StandInAssert.h"
#include "StandIn/StandInFailure.h"
#include "StandIn/StandInStringUtil.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
	struct FFailureHandler
	{
		std::mutex Mutex;
		FStandInAssert::FHandler Handler;

		static FFailureHandler& Get()
		{
			static FFailureHandler* Instance = new FFailureHandler();
			return *Instance;
		}
	};

	FString FormatVarArgs(const TCHAR* Format, va_list Args)
	{
		FString Message;
		if (Format && *Format)
		{
			Message.AppendfV(Format, Args);
		}
		return Message;
	}

	FStandInFailure MakeFailure(EStandInFailureKind Kind, const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, FString&& Message)
	{
		FStandInFailure Failure;
		Failure.Kind = Kind;
		Failure.Expression = StandIn::FStringFromUtf8(Expr ? Expr : "");
		Failure.File = StandIn::FStringFromUtf8(File ? File : "");
		Failure.Line = Line;
		Failure.Message = MoveTemp(Message);
		return Failure;
	}

	void LogFailure(const TCHAR* Title, const FStandInFailure& Failure)
	{
		FString Text = FString::Printf(TEXT("%s: %s [File:%s] [Line: %d]"), Title, *Failure.Expression, *Failure.File, Failure.Line);
		if (!Failure.Message.IsEmpty())
		{
			Text += TEXT("\n");
			Text += Failure.Message;
		}
		FOutputDeviceRedirector* Log = FOutputDeviceRedirector::Get();
		Log->Serialize(*Text, ELogVerbosity::Error, LogOutputDevice.GetCategoryName());
		Log->Flush();
	}
}

namespace StandIn
{
	void ReportFailure(const FStandInFailure& Failure)
	{
		FStandInAssert::FHandler Handler;
		{
			FFailureHandler& State = FFailureHandler::Get();
			std::lock_guard<std::mutex> Lock(State.Mutex);
			Handler = State.Handler;
		}
		if (Handler)
		{
			Handler(Failure);
		}
		if (Failure.Kind != EStandInFailureKind::Ensure)
		{
			FOutputDeviceRedirector::Get()->Flush();
			std::fflush(stderr);
			std::abort();
		}
	}
}

FStandInAssert::FHandler FStandInAssert::SetFailureHandler(FHandler Handler)
{
	FFailureHandler& State = FFailureHandler::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	FHandler Previous = MoveTemp(State.Handler);
	State.Handler = MoveTemp(Handler);
	return Previous;
}

void FDebug::CheckFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Format, ...)
{
	va_list Args;
	va_start(Args, Format);
	FString Message = FormatVarArgs(Format, Args);
	va_end(Args);

	const FStandInFailure Failure = MakeFailure(EStandInFailureKind::Check, Expr, File, Line, MoveTemp(Message));
	LogFailure(TEXT("Assertion failed"), Failure);
	StandIn::ReportFailure(Failure);
	std::abort(); // ReportFailure does not return for a check
}

bool FDebug::EnsureFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Format, ...)
{
	va_list Args;
	va_start(Args, Format);
	FString Message = FormatVarArgs(Format, Args);
	va_end(Args);

	const FStandInFailure Failure = MakeFailure(EStandInFailureKind::Ensure, Expr, File, Line, MoveTemp(Message));
	LogFailure(TEXT("Ensure condition failed"), Failure);
	StandIn::ReportFailure(Failure);
	return false;
}
