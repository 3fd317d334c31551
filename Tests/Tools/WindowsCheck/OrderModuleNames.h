// A type of the module with a function whose name Windows defines as a macro that the engine's Windows wrapper leaves
// defined (GetUserName is GetUserNameW after the Windows headers).
#pragma once

#include "CoreMinimal.h"

class FOrderSessionForTheCheck
{
public:
	FString GetUserName() const { return UserName; }

private:
	FString UserName;
};
