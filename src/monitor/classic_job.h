// A job on the classic road: announced to the client, then sent in compressed packets. A job that fails is
// deleted in the spooler's queue.
#pragma once

#include "monitor/monitor_handle.h"

// Waits for the road, opens the channel and announces the job. On a started port it answers TRUE and changes
// nothing, so the caller must first have ended any other job with AbortClassicJob.
BOOL KVQZStartDocPort(PortEntry* port, const wchar_t* printerName, DWORD jobId, DWORD level,
                      const BYTE* docInfo);

// Collects data; a full buffer becomes a packet once more arrives. A failure frees the road, and the job's
// later writes are swallowed.
BOOL KVQZWritePort(PortEntry* port, const BYTE* data, DWORD count, DWORD* written);

// Sends the packet that was waiting, and makes the next one out of at most kPacketDataSize bytes of data.
BOOL KVQZWritePacket(PortEntry* port, const BYTE* data, DWORD count, DWORD* written);

// Sends the rest and marks the job as sent. Whatever the outcome, the port and the road are free afterwards.
BOOL KVQZEndDocPort(PortEntry* port);

// Ends the running job as failed, without sending any more of it.
void AbortClassicJob(PortEntry& port);
