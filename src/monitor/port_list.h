// The monitor's ports, which are the subkeys of "Ports" in the spooler's key for this monitor.
#pragma once

#include "monitor/monitor_handle.h"

// *list becomes a counted block of terminated names with one more NUL at its end; without any port it is
// left alone. Returns a Win32 error code.
DWORD ReadPortNamesFromRegistry(MONITORINIT* monitorInit, wchar_t** list);

BOOL CreateDefaultPort(MONITORINIT* monitorInit);

// Appends a port with its registry values to the monitor's list. Null when the name is unusable or memory is
// short.
PortEntry* KVQZCreatePortEntry(MonitorHandle* monitor, const wchar_t* name);

// Ignores case. The caller holds g_SplSem.
PortEntry* FindPort(PortEntry* first, const wchar_t* name);
