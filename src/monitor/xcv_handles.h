// The handles through which a port UI talks to the monitor. A handle that comes from outside may be closed
// already, or may have outlived its monitor, so it is looked up before it is followed.
#pragma once

#include "monitor/monitor_handle.h"

struct XcvHandle {
    DWORD signature;
    DWORD size;                 // of the whole block
    XcvHandle* next;            // of the same monitor
    wchar_t* name;              // lies right behind the record
    ACCESS_MASK grantedAccess;  // no command needs a right, since all of them only read
    MonitorHandle* monitor;     // null once the monitor has shut down
    XcvHandle* nextOpen;        // of the whole process
};

BOOL WINAPI XcvOpenPort(HANDLE hMonitor, const wchar_t* objectName, ACCESS_MASK grantedAccess, HANDLE* phXcv);

// Answers TRUE for any handle.
extern "C" BOOL WINAPI XcvClosePort(HANDLE hXcv);

// The monitor of an open handle, or null. The caller holds g_SplSem for as long as it uses the answer.
MonitorHandle* MonitorOf(const XcvHandle* handle);

// Cuts the handles of a monitor that is about to be freed loose from it. They stay open.
void DetachXcvHandles(MonitorHandle* monitor);
