// Keys of the engine configuration's [HTTP] section, set for a test's scope. The HTTP module reads them when it
// starts, so it starts again as they are set, and again once they are removed at the scope's end.
#pragma once

#include "CoreMinimal.h"
#include "Misc/ConfigCacheIni.h"
#include "Modules/ModuleManager.h"

#include <initializer_list>

namespace ZizevaTest
{
	class FScopedHttpConfig
	{
	public:
		/** Each key set to its value, or removed where it has none. */
		explicit FScopedHttpConfig(std::initializer_list<TPair<const TCHAR*, TOptional<double>>> InKeys)
		{
			for (const TPair<const TCHAR*, TOptional<double>>& Key : InKeys)
			{
				Keys.Add(Key.Key);
				if (Key.Value.IsSet())
				{
					GConfig->SetDouble(TEXT("HTTP"), Key.Key, Key.Value.GetValue(), GEngineIni);
				}
				else
				{
					GConfig->RemoveKey(TEXT("HTTP"), Key.Key, GEngineIni);
				}
			}
			RestartModule();
		}

		~FScopedHttpConfig()
		{
			for (const FString& Key : Keys)
			{
				GConfig->RemoveKey(TEXT("HTTP"), *Key, GEngineIni);
			}
			RestartModule();
		}

		FScopedHttpConfig(const FScopedHttpConfig&) = delete;
		FScopedHttpConfig& operator=(const FScopedHttpConfig&) = delete;

	private:
		static void RestartModule()
		{
			const FName Http(TEXT("HTTP"));
			FModuleManager::Get().UnloadModule(Http);
			FModuleManager::Get().LoadModule(Http);
		}

		TArray<FString> Keys;
	};
}
