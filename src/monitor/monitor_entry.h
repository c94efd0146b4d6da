// The monitor's start and stop. The spooler's headers declare the start, InitializePrintMonitor2.
#pragma once

#include "platform/spooler_api.h"

extern const MONITOR2 g_MonitorFunctionTable;

// Frees the ports, the channel wrapper and the handle, unless a job call stays inside the monitor for more
// than a few seconds. Does nothing for any handle but g_pLocalMonitor.
void WINAPI KVQZShutdown(HANDLE hMonitor);
