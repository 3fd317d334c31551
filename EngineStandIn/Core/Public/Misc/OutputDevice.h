// An output device: something that log lines and command output are written to.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

#include <type_traits>

// Defines the interface through which text, with a verbosity and a category, reaches a log
// destination. A concrete device must supply the three-argument Serialize; the timed one forwards
// to it unless overridden. The formatting templates build a complete FString first and then pass
// it to the matching Log overload.
class CORE_API FOutputDevice
{
public:
	FOutputDevice() = default;
	FOutputDevice(FOutputDevice&&) = default;
	FOutputDevice(const FOutputDevice&) = default;
	FOutputDevice& operator=(FOutputDevice&&) = default;
	FOutputDevice& operator=(const FOutputDevice&) = default;
	virtual ~FOutputDevice();

	/** Writes one message. */
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category, const double Time)
	{
		// The time is dropped here, so a device that needs it must override this overload as well.
		Serialize(V, Verbosity, Category);
	}

	// Flush and TearDown do nothing by default; a device that buffers output or holds resources
	// overrides them.
	virtual void Flush() {}
	virtual void TearDown() {}
	// Both threading answers default to false, so a device has to opt in by overriding them.
	virtual bool CanBeUsedOnAnyThread() const { return false; }
	virtual bool CanBeUsedOnMultipleThreads() const { return false; }
	virtual bool IsMemoryOnly() const { return false; }

	void SetSuppressEventTag(bool bInSuppressEventTag) { bSuppressEventTag = bInSuppressEventTag; }
	FORCEINLINE bool GetSuppressEventTag() const { return bSuppressEventTag; }
	void SetAutoEmitLineTerminator(bool bInAutoEmitLineTerminator) { bAutoEmitLineTerminator = bInAutoEmitLineTerminator; }
	FORCEINLINE bool GetAutoEmitLineTerminator() const { return bAutoEmitLineTerminator; }

	void Log(const TCHAR* S);
	void Log(ELogVerbosity::Type Verbosity, const TCHAR* S);
	void Log(const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Str);
	void Log(const FString& S);
	void Log(ELogVerbosity::Type Verbosity, const FString& S);
	void Log(const FName& Category, ELogVerbosity::Type Verbosity, const FString& S);

	// type_identity_t keeps Fmt out of template deduction, so Types come from Args alone and the
	// format string's type follows from them.
	template <typename... Types>
	void Logf(UE::Core::TCheckedFormatString<TCHAR, std::type_identity_t<Types>...> Fmt, Types... Args)
	{
		Log(FString::Printf(Fmt, Args...));
	}

	template <typename... Types>
	void Logf(ELogVerbosity::Type Verbosity, UE::Core::TCheckedFormatString<TCHAR, std::type_identity_t<Types>...> Fmt, Types... Args)
	{
		Log(Verbosity, FString::Printf(Fmt, Args...));
	}

	template <typename... Types>
	void CategorizedLogf(const FName& Category, ELogVerbosity::Type Verbosity, UE::Core::TCheckedFormatString<TCHAR, std::type_identity_t<Types>...> Fmt, Types... Args)
	{
		Log(Category, Verbosity, FString::Printf(Fmt, Args...));
	}

protected:
	bool bSuppressEventTag = false;
	bool bAutoEmitLineTerminator = true;
};

/** An output device that drops everything. */
class CORE_API FOutputDeviceNull : public FOutputDevice
{
public:
	// Overriding this overload is enough, since the inherited timed one ends up here. It also
	// hides the timed overload by name, so that one is reached through an FOutputDevice reference.
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override {}
};
