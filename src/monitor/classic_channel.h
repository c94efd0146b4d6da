// The one classic channel as a job uses it. Only the port that holds g_classicRoad may touch the channel.
#pragma once

#include "monitor/job_guard.h"
#include "monitor/road.h"

// In these two, failureFormat is the line that is traced with the last error, which is the failure's code.
Failure SendToClient(const void* data, DWORD size, const wchar_t* tag, const wchar_t* failureFormat);

// Reads for as long as the client answers waitByte. The first read that yields no byte fails.
Failure AwaitAnswer(BYTE waitByte, BYTE& answer, const wchar_t* tag, const wchar_t* failureFormat);

// Closes the channel and lets the next job have it; nothing happens for a port that does not hold the road.
// Fails only when the bridge crashes, and gives the road up even then.
Failure LeaveClassicRoad(const PortEntry& port, const wchar_t* tag, ExceptionFilter filter);
