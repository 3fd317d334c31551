// AsyncTask: run a function on a named thread. Work for the game thread is queued in order and runs when
// the core ticker ticks; work for any other thread runs on a pool of worker threads.
#pragma once

#include "CoreTypes.h"
#include "Async/TaskGraphInterfaces.h"
#include "Templates/Function.h"

CORE_API void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function);
