// The running job of a port, as the spooler's queue knows it. Nothing here calls the spooler for a port
// without an open printer, so a late call can never reach another job.
#pragma once

#include "monitor/monitor_handle.h"

// A port has its job from the start until ReleaseJobPrinter, but holds a road only while the job can send.
inline bool HasJob(const PortEntry& port) {
    return port.printerName != nullptr;
}

// The lines with which every job start shows its arguments, and the build that runs it.
void TraceJobStart(const wchar_t* tag, const PortEntry* port, const wchar_t* printerName, DWORD jobId,
                   DWORD level, const BYTE* docInfo);
void TraceModule();

// Null on failure, with the spooler's last error.
UniquePrinter OpenJobPrinter(const wchar_t* printerName);

// Sends a JOB_CONTROL_ command.
bool ControlJob(const PortEntry& port, DWORD command);

// Sets PORTFLAG_JOBDELETED when the spooler agrees.
bool DeleteJob(PortEntry& port);

// Closes the printer and frees its name.
void ReleaseJobPrinter(PortEntry& port);
