// zel_rdpvcbridge.dll. Its .def file points the eighteen exports that nobody may call at NeverCalled.
#include <cstdlib>

#include "bridge_link.h"

static standin::Peer* const* const peer = standin::FindPeer("g_farrowlinkPeer");

extern "C" {

void NeverCalled() {
    std::abort();
}

HANDLE ZEL_VirtualChannelOpen(HANDLE server, DWORD session, const char* name) {
    return server ? nullptr : (*peer)->Open("", L"", session, name);
}

BOOL ZEL_VirtualChannelRead(HANDLE channel, DWORD timeout, char* buffer, DWORD size, DWORD* read) {
    return (*peer)->Read(channel, timeout, buffer, size, read);
}

BOOL ZEL_VirtualChannelWrite(HANDLE channel, const char* data, DWORD size, DWORD* written) {
    return (*peer)->Write(channel, data, size, written);
}

BOOL ZEL_VirtualChannelClose(HANDLE channel) {
    return (*peer)->Close(channel);
}
}
