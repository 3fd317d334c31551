/*
 * Carries log lines from the logging calls to the output devices and keeps the verbosity of each
 * category. FMsg::LogString hands a message to the single redirector, which passes it under its
 * lock to the registered devices; the stderr writer is there from the start. Categories enter
 * themselves in a shared registry when constructed, which lets a verbosity be changed by name. A
 * log capture is one more device that stores lines for later queries, and it must be taken off the
 * redirector before it is deleted.
 */
#include "Logging/LogMacros.h"

#include "CoreGlobals.h"
#include "Misc/OutputDevice.h"
#include "Misc/OutputDeviceRedirector.h"
#include "StandIn/StandInFailure.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInStringUtil.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

DEFINE_LOG_CATEGORY(LogTemp);
DEFINE_LOG_CATEGORY(LogCore);
DEFINE_LOG_CATEGORY(LogOutputDevice);

namespace
{
	// Indexed by verbosity level, from NoLogging at 0 to VeryVerbose at 7. ToString and
	// ParseLogVerbosityFromString both depend on this order.
	const TCHAR* const GVerbosityNames[] = {
		TEXT("NoLogging"), TEXT("Fatal"), TEXT("Error"), TEXT("Warning"), TEXT("Display"), TEXT("Log"), TEXT("Verbose"), TEXT("VeryVerbose"),
	};

	/** Every live category, so that a verbosity can be set by name. Never destroyed: categories outlive static destruction order. */
	struct FCategoryRegistry
	{
		std::mutex Mutex;
		std::vector<FLogCategoryBase*> Categories;

		static FCategoryRegistry& Get()
		{
			// Created on first use, so a category constructed during static initialization in
			// another source finds the registry ready.
			static FCategoryRegistry* Registry = new FCategoryRegistry();
			return *Registry;
		}
	};

	std::atomic<bool> GEchoToStderr{true};

	/** Writes each line to stderr in the engine's form. */
	class FOutputDeviceStdErr final : public FOutputDevice
	{
	public:
		virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			if (!GEchoToStderr.load(std::memory_order_relaxed))
			{
				return;
			}
			// The line and its newline go out in a single fwrite, so they are not written as
			// separate pieces.
			std::string Line = StandIn::ToUtf8(FStandInLog::FormatLine(Category, Verbosity, FString(V)));
			Line.push_back('\n');
			std::fwrite(Line.data(), 1, Line.size(), stderr);
		}
		virtual void Flush() override { std::fflush(stderr); }
		virtual bool CanBeUsedOnAnyThread() const override { return true; }
		virtual bool CanBeUsedOnMultipleThreads() const override { return true; }
	};
}

const TCHAR* ToString(ELogVerbosity::Type Verbosity)
{
	// Masking drops any flag bits stored beside the level. The range check then keeps an unknown
	// level from reading past the name table.
	const int32 Level = Verbosity & ELogVerbosity::VerbosityMask;
	if (Level < ELogVerbosity::NumVerbosity)
	{
		return GVerbosityNames[Level];
	}
	return TEXT("UknownVerbosity");
}

// Ignores case. Text that matches nothing gives NoLogging, so a caller cannot tell a misspelt name
// from "NoLogging" itself.
ELogVerbosity::Type ParseLogVerbosityFromString(const FString& VerbosityString)
{
	const std::u16string Text = StandIn::ToStd(VerbosityString);
	for (int32 Level = 0; Level < ELogVerbosity::NumVerbosity; ++Level)
	{
		if (StandIn::EqualsIgnoreCase(Text, GVerbosityNames[Level]))
		{
			return ELogVerbosity::Type(Level);
		}
	}
	if (StandIn::EqualsIgnoreCase(Text, u"All"))
	{
		return ELogVerbosity::All;
	}
	return ELogVerbosity::NoLogging;
}

// The starting level is capped by the compile-time level: a default of Verbose (6) with a
// compile-time limit of Warning (3) starts at 3. DefaultVerbosity keeps the value as passed.
FLogCategoryBase::FLogCategoryBase(const TCHAR* InCategoryName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity)
	: Verbosity(uint8(std::min<int32>(InDefaultVerbosity & ELogVerbosity::VerbosityMask, InCompileTimeVerbosity)))
	, DefaultVerbosity(InDefaultVerbosity)
	, CompileTimeVerbosity(InCompileTimeVerbosity)
	, CategoryName(InCategoryName)
{
	FCategoryRegistry& Registry = FCategoryRegistry::Get();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	Registry.Categories.push_back(this);
}

// Leaves the registry under its lock, so SetCategoryVerbosity cannot reach a destroyed category
// through a stale pointer.
FLogCategoryBase::~FLogCategoryBase()
{
	FCategoryRegistry& Registry = FCategoryRegistry::Get();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	Registry.Categories.erase(std::remove(Registry.Categories.begin(), Registry.Categories.end(), this), Registry.Categories.end());
}

void FLogCategoryBase::SetVerbosity(ELogVerbosity::Type NewVerbosity)
{
	// Applies the same cap as the constructor, so a category cannot be raised above its
	// compile-time level at run time.
	Verbosity.store(uint8(std::min<int32>(NewVerbosity & ELogVerbosity::VerbosityMask, CompileTimeVerbosity)), std::memory_order_relaxed);
}

void FMsg::LogString(const ANSICHAR* File, int32 Line, const FLogCategoryName& Category, ELogVerbosity::Type Verbosity, const FString& Message)
{
	FOutputDeviceRedirector* Log = FOutputDeviceRedirector::Get();
	Log->Serialize(*Message, Verbosity, Category);
	if ((Verbosity & ELogVerbosity::VerbosityMask) == ELogVerbosity::Fatal)
	{
		// The message is sent and flushed before the failure is reported, so it is already out if
		// reporting ends the process.
		Log->Flush();
		FStandInFailure Failure;
		Failure.Kind = EStandInFailureKind::Fatal;
		Failure.File = StandIn::FStringFromUtf8(File ? File : "");
		Failure.Line = Line;
		Failure.Message = Message;
		StandIn::ReportFailure(Failure);
	}
}

// FOutputDevice

FOutputDevice::~FOutputDevice() = default;

// The Log overloads differ only in what they fill in: level Log and category NAME_None where the
// caller gives none. All end in the device's own Serialize.
void FOutputDevice::Log(const TCHAR* S)
{
	Serialize(S, ELogVerbosity::Log, NAME_None);
}

void FOutputDevice::Log(ELogVerbosity::Type Verbosity, const TCHAR* S)
{
	Serialize(S, Verbosity, NAME_None);
}

void FOutputDevice::Log(const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Str)
{
	Serialize(Str, Verbosity, Category);
}

void FOutputDevice::Log(const FString& S)
{
	Serialize(*S, ELogVerbosity::Log, NAME_None);
}

void FOutputDevice::Log(ELogVerbosity::Type Verbosity, const FString& S)
{
	Serialize(*S, Verbosity, NAME_None);
}

void FOutputDevice::Log(const FName& Category, ELogVerbosity::Type Verbosity, const FString& S)
{
	Serialize(*S, Verbosity, Category);
}

// FOutputDeviceRedirector

struct FOutputDeviceRedirector::FImpl
{
	// Recursive because the lock is held while devices write. A device that logs or changes the
	// device list from its Serialize locks it again on the same thread, which would deadlock with
	// a plain mutex.
	std::recursive_mutex Mutex;
	std::vector<FOutputDevice*> Devices;
};

FOutputDeviceRedirector::FOutputDeviceRedirector()
	: Impl(new FImpl())
{
}

FOutputDeviceRedirector::~FOutputDeviceRedirector()
{
	// Frees the list but not the devices, which are held as plain pointers and stay with whoever
	// added them.
	delete Impl;
}

FOutputDeviceRedirector* FOutputDeviceRedirector::Get()
{
	// Never destroyed: lines may still be logged while static objects are torn down.
	static FOutputDeviceRedirector* Instance = []()
	{
		FOutputDeviceRedirector* Redirector = new FOutputDeviceRedirector();
		Redirector->AddOutputDevice(new FOutputDeviceStdErr());
		return Redirector;
	}();
	return Instance;
}

// Null is ignored and a device is listed once however often it is added, so no line reaches it
// twice through repeated calls.
void FOutputDeviceRedirector::AddOutputDevice(FOutputDevice* OutputDevice)
{
	if (!OutputDevice)
	{
		return;
	}
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	if (std::find(Impl->Devices.begin(), Impl->Devices.end(), OutputDevice) == Impl->Devices.end())
	{
		Impl->Devices.push_back(OutputDevice);
	}
}

// Waits for a Serialize or Flush running on another thread, since these hold the same lock.
// Removing a device that is not listed does nothing.
void FOutputDeviceRedirector::RemoveOutputDevice(FOutputDevice* OutputDevice)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Devices.erase(std::remove(Impl->Devices.begin(), Impl->Devices.end(), OutputDevice), Impl->Devices.end());
}

bool FOutputDeviceRedirector::IsRedirectingTo(FOutputDevice* OutputDevice)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	return std::find(Impl->Devices.begin(), Impl->Devices.end(), OutputDevice) != Impl->Devices.end();
}

void FOutputDeviceRedirector::Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	// A copy: a device may add or remove devices while it writes.
	const std::vector<FOutputDevice*> Devices = Impl->Devices;
	for (FOutputDevice* Device : Devices)
	{
		Device->Serialize(Data, Verbosity, Category);
	}
}

// Time is not passed on; the line is handled as if it had been given without one.
void FOutputDeviceRedirector::Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category, const double Time)
{
	Serialize(Data, Verbosity, Category);
}

void FOutputDeviceRedirector::Flush()
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	for (FOutputDevice* Device : Impl->Devices)
	{
		Device->Flush();
	}
}

// Only flushes. The devices stay registered, and later lines still reach them.
void FOutputDeviceRedirector::TearDown()
{
	Flush();
}

// Test access

struct FStandInLogCapture::FImpl final : public FOutputDevice
{
	// Guards Lines separately from the redirector's lock, because the query methods read them
	// without taking that one.
	mutable std::mutex Mutex;
	TArray<FStandInLogLine> Lines;
	bool bRunning = false;

	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
	{
		// The line is built before locking, so the lock covers only the append. Flag bits are
		// masked off so that level comparisons in GetLines work.
		FStandInLogLine Line;
		Line.Category = Category;
		Line.Verbosity = ELogVerbosity::Type(Verbosity & ELogVerbosity::VerbosityMask);
		Line.Text = FString(V);
		std::lock_guard<std::mutex> Lock(Mutex);
		Lines.Add(MoveTemp(Line));
	}
	virtual bool CanBeUsedOnAnyThread() const override { return true; }
	virtual bool CanBeUsedOnMultipleThreads() const override { return true; }
};

FStandInLogCapture::FStandInLogCapture()
	: Impl(new FImpl())
{
	Start();
}

FStandInLogCapture::~FStandInLogCapture()
{
	// Must come before the delete: once removed, the device gets no further lines from other
	// threads, and a write in progress there has finished.
	Stop();
	delete Impl;
}

void FStandInLogCapture::Start()
{
	FOutputDeviceRedirector::Get()->AddOutputDevice(Impl);
}

// Captured lines are kept and can still be read. Start resumes and appends to them.
void FStandInLogCapture::Stop()
{
	FOutputDeviceRedirector::Get()->RemoveOutputDevice(Impl);
}

void FStandInLogCapture::Clear()
{
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	Impl->Lines.Empty();
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep logging.
TArray<FStandInLogLine> FStandInLogCapture::GetLines() const
{
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	return Impl->Lines;
}

TArray<FStandInLogLine> FStandInLogCapture::GetLines(FName Category, ELogVerbosity::Type MaxVerbosity) const
{
	TArray<FStandInLogLine> Result;
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	for (const FStandInLogLine& Line : Impl->Lines)
	{
		// NAME_None accepts any category. Lower numbers are more severe, so a maximum of Warning
		// (3) keeps Error (2) and Fatal (1) but drops Display (4).
		if ((Category == NAME_None || Line.Category == Category) && Line.Verbosity <= MaxVerbosity)
		{
			Result.Add(Line);
		}
	}
	return Result;
}

// Case-sensitive search within single lines; a fragment that spans two logged lines is not found.
// An empty fragment matches as soon as one line exists.
bool FStandInLogCapture::Contains(const FString& Fragment) const
{
	const std::u16string Needle = StandIn::ToStd(Fragment);
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	for (const FStandInLogLine& Line : Impl->Lines)
	{
		if (StandIn::ToStd(Line.Text).find(Needle) != std::u16string::npos)
		{
			return true;
		}
	}
	return false;
}

void FStandInLog::SetEchoToStderr(bool bEcho)
{
	// Affects only the stderr device; captures and other devices still get their lines.
	GEchoToStderr.store(bEcho);
}

bool FStandInLog::GetEchoToStderr()
{
	return GEchoToStderr.load();
}

bool FStandInLog::SetCategoryVerbosity(FName Category, ELogVerbosity::Type Verbosity)
{
	FCategoryRegistry& Registry = FCategoryRegistry::Get();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	bool bFound = false;
	// Does not stop at the first match, since several categories may share a name. True means one
	// was found, though its level may have been capped by SetVerbosity.
	for (FLogCategoryBase* Each : Registry.Categories)
	{
		if (Each->GetCategoryName() == Category)
		{
			Each->SetVerbosity(Verbosity);
			bFound = true;
		}
	}
	return bFound;
}

// Leaves out the parts that say nothing: LogTemp at Warning gives "LogTemp: Warning: text", at Log
// it gives "LogTemp: text", and without a category just "text".
FString FStandInLog::FormatLine(FName Category, ELogVerbosity::Type Verbosity, const FString& Text)
{
	FString Line;
	if (Category != NAME_None)
	{
		Line += Category.ToString();
		Line += TEXT(": ");
	}
	const ELogVerbosity::Type Level = ELogVerbosity::Type(Verbosity & ELogVerbosity::VerbosityMask);
	if (Level != ELogVerbosity::Log)
	{
		Line += ToString(Level);
		Line += TEXT(": ");
	}
	Line += Text;
	return Line;
}
