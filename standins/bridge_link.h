// How the bridge DLLs reach a client inside the program that loaded them, so that no test depends on timing.
#pragma once

#include <windows.h>

#include "find_export.h"

namespace standin {

// The far end of a virtual channel.
struct Peer {
    // A classic bridge names itself and the client's address; the vendor's bridge names a session. Null
    // refuses.
    virtual HANDLE Open(const char* bridge, const wchar_t* address, DWORD session, const char* name) = 0;
    virtual BOOL Read(HANDLE channel, DWORD timeout, char* buffer, DWORD size, DWORD* read) = 0;
    virtual BOOL Write(HANDLE channel, const char* data, DWORD size, DWORD* written) = 0;
    virtual BOOL Close(HANDLE channel) = 0;

protected:
    ~Peer() = default;
};

// The program exports a Peer pointer for each road.
inline Peer* const* FindPeer(const char* exportName) {
    return FindExport<Peer**>(GetModuleHandleW(nullptr), exportName);
}

inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace standin
