// The records behind the spooler's monitor and port handles. Each is a zero-filled counted block.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/spooler_api.h"

class CVCRequest;
struct PacketHeader;
struct PortEntry;
struct XcvHandle;

// Four characters that a memory dump shows in this order.
constexpr DWORD Signature(const char (&text)[5]) {
    return text[0] | text[1] << 8 | text[2] << 16 | text[3] << 24;
}

struct MonitorHandle {
    DWORD signature;
    MONITORINIT* monitorInit;
    PortEntry* ports;  // fixed from the start until Shutdown
    XcvHandle* xcvHandles;
};

inline constexpr wchar_t kMonitorName[] = L"Korvelane Print Port Monitor for Quenzo";
inline constexpr wchar_t kDefaultPortName[] = L"KVQZ:";

// Bits of PortEntry::flags.
inline constexpr DWORD PORTFLAG_STARTED = 0x2;  // a classic job is running
inline constexpr DWORD PORTFLAG_ERROR = 0x4;    // the classic job has failed
inline constexpr DWORD PORTFLAG_JOBDELETED = 0x8;

// The most job data that one classic packet carries.
inline constexpr DWORD kPacketDataSize = 0x200000;

// The spooler makes the calls of one port's job one after another, so the job's fields need no lock.
struct PortEntry {
    DWORD signature;
    DWORD size;  // of the whole block
    PortEntry* next;
    wchar_t* name;  // lies right behind the record

    DWORD packetNumber;  // of the next packet
    DWORD printCommand;  // the one that the client accepted
    BYTE buffer[kPacketDataSize];
    DWORD bufferedBytes;
    PacketHeader* packetSlots[2];  // the current one waits to be sent, the other for its acknowledgement
    DWORD currentSlot;

    DWORD flags;
    wchar_t* printerName;  // of the running job

    wchar_t host[MAX_PATH];
    wchar_t scheme[MAX_PATH];
    wchar_t formatString[MAX_PATH];

    HANDLE hPrinter;  // of the running job; null or all-ones between jobs
    DWORD jobId;
    MonitorHandle* monitor;
    DWORD compressedTotal;
    DWORD uncompressedTotal;
    uint8_t portType;  // the road of the running or the last job
    DWORD jobSession;  // the remote-desktop session of the running job's user

    // See job_calls.h.
    DWORD callsInside;
    std::atomic<bool> shutDown;
};

// Null before InitializePrintMonitor2 and after Shutdown, except that the wrapper stays when a job call
// outlasts Shutdown.
inline MonitorHandle* g_pLocalMonitor = nullptr;
inline CVCRequest* g_pVCRequest = nullptr;
