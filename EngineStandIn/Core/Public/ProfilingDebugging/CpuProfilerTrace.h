// CPU trace scopes. There is no trace session here, so a scope marks the code and costs nothing.
#pragma once

#define TRACE_CPUPROFILER_EVENT_SCOPE(Name)
#define TRACE_CPUPROFILER_EVENT_SCOPE_STR(NameStr)
#define TRACE_CPUPROFILER_EVENT_SCOPE_TEXT(Name)
