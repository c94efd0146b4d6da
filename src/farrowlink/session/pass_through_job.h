// A job on the pass-through road. The process has at most one session, and it belongs to the port whose job
// created it: every other port finds none. A job that fails is deleted in the spooler's queue, and the call
// fails with ERROR_PRINT_CANCELLED.
#pragma once

#include "monitor/monitor_handle.h"

inline constexpr DWORD SESSION_POLL_INTERVAL = 500;

bool HasPassThroughJob(const PortEntry& port);

// Waits for the running job of any other port, then opens the session. The port must have no job running.
BOOL StartPassThroughJob(PortEntry& port, UniquePrinter printer, const wchar_t* printerName, DWORD jobId);

// Without a session these answer FALSE and leave the last error alone.
BOOL WritePassThroughJob(PortEntry& port, const BYTE* data, DWORD count, DWORD* written);
BOOL ReadPassThroughJob(const PortEntry& port, DWORD* read);
BOOL EndPassThroughJob(PortEntry& port);

// Ends the running job as failed.
void AbortPassThroughJob(PortEntry& port);

// Closes the channel of the port's own job once no call is using it. The job then fails at its next call.
void ClosePassThroughChannel(const PortEntry& port);
