// KVQZW32.dll, KVRDPW32.dll and KVPCOIPW32.dll, which differ in BRIDGE_NAME alone.
#include "bridge_link.h"

#define EXPORT extern "C" __declspec(dllexport)

static standin::Peer* const* const peer = standin::FindPeer("g_classicPeer");

EXPORT DWORD GetDllVersion() {
    return 0x3002;
}

EXPORT int VirtualChannelOpen(HANDLE* channel, ULONGLONG, const wchar_t* address, const char* name, DWORD) {
    const HANDLE opened = (*peer)->Open(BRIDGE_NAME, address, 0, name);
    if (opened) *channel = opened;
    return opened != nullptr;
}

EXPORT int VirtualChannelClose(HANDLE* channel) {
    if (!(*peer)->Close(*channel)) return FALSE;
    *channel = INVALID_HANDLE_VALUE;
    return TRUE;
}

EXPORT BOOL VirtualChannelRead(HANDLE channel, DWORD timeout, char* buffer, DWORD size, DWORD* read) {
    return (*peer)->Read(channel, timeout, buffer, size, read);
}

EXPORT BOOL VirtualChannelWrite(HANDLE channel, const char* data, DWORD size, DWORD* written) {
    return (*peer)->Write(channel, data, size, written);
}
