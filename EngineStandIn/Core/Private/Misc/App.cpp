#include "Misc/App.h"

#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "StandIn/StandInInternal.h"
#include "StandIn/StandInStringUtil.h"

#include <atomic>
#include <mutex>

namespace
{
	struct FAppState
	{
		std::mutex Mutex;
		const TCHAR* ProjectName = TEXT("");
		std::atomic<int32> Unattended{-1}; // -1: from the command line
		double CurrentTime = 0.0;
		double DeltaTime = 1.0 / 30.0;

		static FAppState& Get()
		{
			static FAppState* State = new FAppState();
			return *State;
		}
	};
}

const TCHAR* FApp::GetProjectName()
{
	FAppState& State = FAppState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return State.ProjectName;
}

bool FApp::HasProjectName()
{
	const TCHAR* Name = GetProjectName();
	return Name && *Name;
}

void FApp::SetProjectName(const TCHAR* InProjectName)
{
	FAppState& State = FAppState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.ProjectName = StandIn::Intern(StandIn::ToStd(InProjectName));
}

const TCHAR* FApp::GetBuildVersion()
{
	return TEXT("++UE5+Release-5.6-CL-0");
}

FString FApp::GetBranchName()
{
	return FString(TEXT("++UE5+Release-5.6"));
}

FGuid FApp::GetInstanceId()
{
	static const FGuid InstanceId = FGuid::NewGuid();
	return InstanceId;
}

FGuid FApp::GetSessionId()
{
	static const FGuid SessionId = FGuid::NewGuid();
	return SessionId;
}

FString FApp::GetInstanceName()
{
	return FString(TEXT("StandIn"));
}

bool FApp::IsUnattended()
{
	const int32 Override = FAppState::Get().Unattended.load();
	if (Override >= 0)
	{
		return Override != 0;
	}
	return FParse::Param(FCommandLine::Get(), TEXT("UNATTENDED"));
}

void FApp::SetUnattended(bool bInUnattended)
{
	FAppState::Get().Unattended.store(bInUnattended ? 1 : 0);
}

double FApp::GetCurrentTime()
{
	FAppState& State = FAppState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return State.CurrentTime;
}

void FApp::SetCurrentTime(double Seconds)
{
	FAppState& State = FAppState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.CurrentTime = Seconds;
}

double FApp::GetDeltaTime()
{
	FAppState& State = FAppState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return State.DeltaTime;
}

void FApp::SetDeltaTime(double Seconds)
{
	FAppState& State = FAppState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.DeltaTime = Seconds;
}
