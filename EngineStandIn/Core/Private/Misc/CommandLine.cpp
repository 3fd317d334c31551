#include "Misc/CommandLine.h"

#include "StandIn/StandInInternal.h"
#include "StandIn/StandInStringUtil.h"

#include <atomic>
#include <mutex>
#include <string>

namespace
{
	struct FCommandLineState
	{
		std::mutex Mutex;
		std::atomic<const TCHAR*> Current{nullptr};
		const TCHAR* Original = nullptr;

		static FCommandLineState& Get()
		{
			static FCommandLineState* State = new FCommandLineState();
			return *State;
		}
	};
}

const TCHAR* FCommandLine::Get()
{
	const TCHAR* Current = FCommandLineState::Get().Current.load();
	return Current ? Current : TEXT("");
}

const TCHAR* FCommandLine::GetOriginal()
{
	FCommandLineState& State = FCommandLineState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return State.Original ? State.Original : TEXT("");
}

bool FCommandLine::IsInitialized()
{
	return FCommandLineState::Get().Current.load() != nullptr;
}

bool FCommandLine::Set(const TCHAR* NewCommandLine)
{
	FCommandLineState& State = FCommandLineState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	// Interned, so that a pointer from an earlier Get() stays readable.
	const TCHAR* Stored = StandIn::Intern(StandIn::ToStd(NewCommandLine));
	if (!State.Original)
	{
		State.Original = Stored;
	}
	State.Current.store(Stored);
	return true;
}

void FCommandLine::Append(const TCHAR* AppendString)
{
	FCommandLineState& State = FCommandLineState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	const TCHAR* Current = State.Current.load();
	const std::u16string Text = StandIn::ToStd(Current) + StandIn::ToStd(AppendString);
	const TCHAR* Stored = StandIn::Intern(Text);
	if (!State.Original)
	{
		State.Original = Stored;
	}
	State.Current.store(Stored);
}

void FCommandLine::BuildFromArgV(int32 ArgC, char** ArgV)
{
	std::u16string Line;
	for (int32 Index = 1; Index < ArgC; ++Index)
	{
		std::u16string Argument = StandIn::FromUtf8(ArgV[Index] ? ArgV[Index] : "");
		if (Argument.find(u' ') != std::u16string::npos)
		{
			const size_t Equals = Argument.find(u'=');
			if (Equals != std::u16string::npos)
			{
				Argument = Argument.substr(0, Equals + 1) + u"\"" + Argument.substr(Equals + 1) + u"\"";
			}
			else
			{
				Argument = u"\"" + Argument + u"\"";
			}
		}
		if (!Line.empty())
		{
			Line.push_back(u' ');
		}
		Line += Argument;
	}
	Set(Line.c_str());
}
