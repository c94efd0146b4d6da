// A job on the pass-through road. The process has at most one session, and it belongs to the port that holds
// the road: every other port finds none. A job that fails is deleted in the spooler's queue, and the call
// fails with ERROR_PRINT_CANCELLED.
#pragma once

#include "monitor/monitor_handle.h"

inline constexpr DWORD SESSION_POLL_INTERVAL = 500;

// Waits for the road and opens a session; TRUE once the client has confirmed. The port must have no job.
BOOL StartPassThroughJob(PortEntry& port, UniquePrinter printer, const wchar_t* printerName, DWORD jobId);

// Starts the port's job again from its first byte. The client is told to discard what it has of it.
BOOL RestartPassThroughJob(PortEntry& port);

// On a port without a job these answer FALSE and leave the last error alone.
BOOL WritePassThroughJob(PortEntry& port, const BYTE* data, DWORD count, DWORD* written);
BOOL ReadPassThroughJob(const PortEntry& port, DWORD* read);
BOOL EndPassThroughJob(PortEntry& port);

// Ends the port's job as failed.
void AbortPassThroughJob(PortEntry& port);

// Closes the channel once no call is using it, and lets the next job have the road. The port keeps its job,
// whose writes and end then fail. Nothing happens for a port that does not hold the road.
void LeavePassThroughRoad(const PortEntry& port);
