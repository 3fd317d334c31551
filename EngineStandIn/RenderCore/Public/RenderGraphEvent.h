// Names of render-graph passes and graphs.
#pragma once

#include "CoreMinimal.h"

class FRDGEventName
{
public:
	FRDGEventName() = default;
	explicit FRDGEventName(const TCHAR* InName)
		: Name(InName ? InName : TEXT(""))
	{
	}

	const TCHAR* GetTCHAR() const { return *Name; }

private:
	FString Name;
};

#define RDG_EVENT_NAME(Format, ...) FRDGEventName(*FString::Printf(TEXT(Format), ##__VA_ARGS__))
