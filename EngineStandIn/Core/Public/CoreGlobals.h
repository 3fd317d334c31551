// Engine-wide globals: the game thread, the log, the configuration cache and the ini file names.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogMacros.h"

class FConfigCacheIni;
class FOutputDeviceRedirector;
class ITransaction;

/** Every log line passes through GLog. */
extern CORE_API FOutputDeviceRedirector* GLog;

/** The configuration cache; may be null (then callers keep their defaults). */
extern CORE_API FConfigCacheIni* GConfig;

/** Ini file names to pass to GConfig. */
extern CORE_API FString GEngineIni;
extern CORE_API FString GEditorIni;
extern CORE_API FString GEditorPerProjectIni;
extern CORE_API FString GGameIni;
extern CORE_API FString GGameUserSettingsIni;
extern CORE_API FString GInputIni;

/** The undo step being recorded, or null when none is open (Misc/ITransaction.h). */
extern CORE_API ITransaction* GUndo;

/** True while an undo step is being undone or redone. */
extern CORE_API bool GIsTransacting;

extern CORE_API bool GIsEditor;
extern CORE_API bool GIsRunning;
extern CORE_API bool GIsAutomationTesting;

extern CORE_API uint32 GGameThreadId;
extern CORE_API bool GIsGameThreadIdInitialized;

/** True on the thread that started the engine (and anywhere before that thread is known). */
CORE_API bool IsInGameThread();

CORE_API bool IsEngineExitRequested();
CORE_API void RequestEngineExit(const TCHAR* ReasonString);
