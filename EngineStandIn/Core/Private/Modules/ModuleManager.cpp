#include "Modules/ModuleManager.h"

#include "CoreGlobals.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "StandIn/StandInModules.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogModuleManager, Log, All);

namespace
{
	struct FModuleEntry
	{
		FName Name;
		IModuleInterface* Module = nullptr;
		int32 LoadOrder = 0;
	};
}

namespace
{
	struct FOffThreadLoads
	{
		std::mutex Mutex;
		TArray<FString> Names;

		static FOffThreadLoads& Get()
		{
			static FOffThreadLoads* Instance = new FOffThreadLoads();
			return *Instance;
		}
	};

	/**
	 * A load off the game thread is logged and remembered for the tests. The engine loads and starts modules
	 * on the game thread only; a worker may only get a module that is already loaded.
	 */
	void NoteLoadOffGameThread(FName InModuleName)
	{
		UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Attempting to load '%s' outside the main thread. Please call LoadModule on the main/game thread only. You can use GetModule or GetModuleChecked instead, those are safe to call outside the game thread."),
			*InModuleName.ToString());
		FOffThreadLoads& Loads = FOffThreadLoads::Get();
		std::lock_guard<std::mutex> Lock(Loads.Mutex);
		Loads.Names.Add(InModuleName.ToString());
	}
}

TArray<FString> FStandInModules::TakeLoadsOffGameThread()
{
	FOffThreadLoads& Loads = FOffThreadLoads::Get();
	std::lock_guard<std::mutex> Lock(Loads.Mutex);
	TArray<FString> Names = MoveTemp(Loads.Names);
	Loads.Names.Reset();
	return Names;
}

struct FModuleManager::FImpl
{
	mutable std::recursive_mutex Mutex;
	std::vector<std::pair<FName, FInitializeStaticallyLinkedModule>> Factories;
	std::vector<FModuleEntry> Loaded;
	int32 NextLoadOrder = 1;
	/** Set once UnloadModulesAtShutdown has begun: no module loads after that. */
	bool bShutdownBegun = false;

	FModuleEntry* FindLoaded(FName Name)
	{
		for (FModuleEntry& Entry : Loaded)
		{
			if (Entry.Name == Name)
			{
				return &Entry;
			}
		}
		return nullptr;
	}

	const FInitializeStaticallyLinkedModule* FindFactory(FName Name) const
	{
		for (const auto& Factory : Factories)
		{
			if (Factory.first == Name)
			{
				return &Factory.second;
			}
		}
		return nullptr;
	}
};

FModuleManager::FModuleManager()
	: Impl(new FImpl())
{
}

FModuleManager::~FModuleManager()
{
	delete Impl;
}

FModuleManager& FModuleManager::Get()
{
	// Never destroyed: module libraries register while they load and may be unloaded in any order.
	static FModuleManager* Instance = new FModuleManager();
	return *Instance;
}

void FModuleManager::RegisterStaticallyLinkedModule(const FName InModuleName, const FInitializeStaticallyLinkedModule& InInitializerDelegate)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	for (auto& Factory : Impl->Factories)
	{
		if (Factory.first == InModuleName)
		{
			Factory.second = InInitializerDelegate;
			return;
		}
	}
	Impl->Factories.emplace_back(InModuleName, InInitializerDelegate);
}

IModuleInterface* FModuleManager::LoadModule(const FName InModuleName)
{
	EModuleLoadResult Result;
	return LoadModuleWithFailureReason(InModuleName, Result);
}

IModuleInterface& FModuleManager::LoadModuleChecked(const FName InModuleName)
{
	ensureMsgf(IsInGameThread(), TEXT("LoadModuleChecked('%s') called outside the game thread"), *InModuleName.ToString());
	IModuleInterface* Module = LoadModule(InModuleName);
	checkf(Module, TEXT("Module '%s' could not be loaded"), *InModuleName.ToString());
	return *Module;
}

IModuleInterface* FModuleManager::LoadModuleWithFailureReason(const FName InModuleName, EModuleLoadResult& OutFailureReason)
{
	if (!IsInGameThread())
	{
		NoteLoadOffGameThread(InModuleName);
	}
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	if (FModuleEntry* Existing = Impl->FindLoaded(InModuleName))
	{
		OutFailureReason = EModuleLoadResult::Success;
		return Existing->Module;
	}
	// A module that shut down, or one that would start after the others shut down, would be used with what it
	// depends on gone: a module needed at the exit is loaded at start-up, and one asked for at the exit is got, not
	// loaded.
	checkf(!Impl->bShutdownBegun, TEXT("Attempted to load module '%s' after the modules' shut-down began. Load the modules a module needs in its StartupModule, and query for an already-loaded module (GetModule) during the shutdown phase."),
		*InModuleName.ToString());
	const FInitializeStaticallyLinkedModule* Factory = Impl->FindFactory(InModuleName);
	if (!Factory || !*Factory)
	{
		UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Unable to load module '%s' because the module could not be found."), *InModuleName.ToString());
		OutFailureReason = EModuleLoadResult::FileNotFound;
		return nullptr;
	}
	IModuleInterface* Module = (*Factory)();
	if (!Module)
	{
		OutFailureReason = EModuleLoadResult::FailedToInitialize;
		return nullptr;
	}
	// The module counts as loaded while it starts, so that GetModule and IsModuleLoaded see it.
	Impl->Loaded.push_back({InModuleName, Module, 0});
	Module->StartupModule();
	// Modules loaded by this one's StartupModule got a lower order and so shut down after it.
	if (FModuleEntry* Entry = Impl->FindLoaded(InModuleName))
	{
		Entry->LoadOrder = Impl->NextLoadOrder++;
	}
	OutFailureReason = EModuleLoadResult::Success;
	return Module;
}

bool FModuleManager::IsModuleLoaded(const FName InModuleName) const
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	return Impl->FindLoaded(InModuleName) != nullptr;
}

bool FModuleManager::ModuleExists(const TCHAR* ModuleName) const
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	return Impl->FindFactory(FName(ModuleName)) != nullptr;
}

IModuleInterface* FModuleManager::GetModule(const FName InModuleName)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	FModuleEntry* Entry = Impl->FindLoaded(InModuleName);
	return Entry ? Entry->Module : nullptr;
}

bool FModuleManager::UnloadModule(const FName InModuleName, bool bIsShutdown)
{
	IModuleInterface* Module = nullptr;
	{
		std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
		FModuleEntry* Entry = Impl->FindLoaded(InModuleName);
		if (!Entry)
		{
			return false;
		}
		Module = Entry->Module;
	}
	Module->ShutdownModule();
	{
		std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
		Impl->Loaded.erase(std::remove_if(Impl->Loaded.begin(), Impl->Loaded.end(), [Module](const FModuleEntry& Entry) { return Entry.Module == Module; }), Impl->Loaded.end());
	}
	delete Module;
	return true;
}

void FModuleManager::UnloadModulesAtShutdown()
{
	std::vector<FModuleEntry> ToUnload;
	{
		std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
		Impl->bShutdownBegun = true;
		for (const FModuleEntry& Entry : Impl->Loaded)
		{
			if (Entry.Module->SupportsAutomaticShutdown())
			{
				ToUnload.push_back(Entry);
			}
		}
	}
	std::stable_sort(ToUnload.begin(), ToUnload.end(), [](const FModuleEntry& A, const FModuleEntry& B) { return A.LoadOrder > B.LoadOrder; });
	for (const FModuleEntry& Entry : ToUnload)
	{
		Entry.Module->PreUnloadCallback();
	}
	for (const FModuleEntry& Entry : ToUnload)
	{
		UE_LOG(LogModuleManager, Verbose, TEXT("Shutting down and abandoning module %s (%d)"), *Entry.Name.ToString(), Entry.LoadOrder);
		UnloadModule(Entry.Name, true);
	}
}

void FModuleManager::GetLoadedModuleNames(TArray<FName>& OutNames) const
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	std::vector<FModuleEntry> Sorted = Impl->Loaded;
	std::stable_sort(Sorted.begin(), Sorted.end(), [](const FModuleEntry& A, const FModuleEntry& B) { return A.LoadOrder < B.LoadOrder; });
	OutNames.Reset();
	for (const FModuleEntry& Entry : Sorted)
	{
		OutNames.Add(Entry.Name);
	}
}
