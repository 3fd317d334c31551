// What the sign-in flow's source files share.
#pragma once

#include "CoreMinimal.h"
#include "Logging/LogMacros.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaAuth, Log, All);

namespace ZizevaAuthFlowPrivate
{
	/** The OAuth client of the plugin: a public native client, so there is no secret. */
	inline const TCHAR* ClientId = TEXT("zizeva-unreal-plugin");
	inline const TCHAR* Scopes = TEXT("openid offline_access zizeva.read zizeva.generate");
}
