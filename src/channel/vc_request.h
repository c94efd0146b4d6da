// The classic channel "PELMIRC", reached through whichever of three bridge DLLs fits the caller's session.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/owners.h"

inline constexpr DWORD VC_BRIDGE_VERSION = 0x3002;
inline constexpr DWORD VC_READ_TIMEOUT = 90;

// The exports of one bridge DLL; all null when the DLL is not kept.
struct VCProtocolTable {
    DWORD(WINAPI* GetDllVersion)();
    int(WINAPI* VirtualChannelOpen)(HANDLE* channel, uint64_t reserved, const wchar_t* address,
                                    const char* name, DWORD);
    int(WINAPI* VirtualChannelClose)(HANDLE* channel);
    BOOL(WINAPI* VirtualChannelRead)(HANDLE channel, DWORD timeout, BYTE* buffer, DWORD size, DWORD* read);
    BOOL(WINAPI* VirtualChannelWrite)(HANDLE channel, const BYTE* buffer, DWORD length, DWORD* written);
};

// Holds one channel and takes no lock: its users see to it that one job at a time uses it. After a failed
// read or write the last error is what the bridge left.
//
// No operation holds a resource across a bridge call, so each may run under the machine-exception guard.
class CVCRequest {
public:
    CVCRequest();
    virtual ~CVCRequest();

    bool HasBridge() const { return m_hKVQZW32 || m_hKVRDPW32 || m_hKVPCOIPW32; }

    // Chooses the bridge anew for the calling thread's session. Not 0 when the channel is open.
    int OpenChannel(const wchar_t* address);

    // One read of one byte: 1 when it arrived, else 0.
    DWORD VCChannelReceive(BYTE* buffer);

    // length when all of it was written, else 0.
    DWORD VCChannelWrite(const BYTE* buffer, DWORD length);

    int CloseChannel();

    // Forgets a channel that its bridge cannot close, which would otherwise stop every later OpenChannel.
    void AbandonChannel() { m_hChannel = INVALID_HANDLE_VALUE; }

    // Chooses the active table. Trying PCoIP means opening its channel: *status is not 0 when that worked.
    BOOL SetOperationMode(const wchar_t* address, DWORD* status, const char* name);

private:
    BOOL Activate(const VCProtocolTable& table);

    UniqueModule m_hKVPCOIPW32;
    UniqueModule m_hKVRDPW32;
    UniqueModule m_hKVQZW32;
    uint64_t m_qwOpenReserved = 0;
    HANDLE m_hChannel = INVALID_HANDLE_VALUE;  // the bridges' open and close write it
    VCProtocolTable m_tblKVRDPW32 = {};
    VCProtocolTable m_tblKVQZW32 = {};
    VCProtocolTable m_tblKVPCOIPW32 = {};
    VCProtocolTable m_tblActive = {};
    UniqueModule m_hKernel32;
    DWORD(WINAPI* m_pfnWTSGetActiveConsoleSessionId)() = nullptr;
};
