#include "channel/vc_request.h"

#include <algorithm>

#include "channel/session_id.h"
#include "platform/modules.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kConstructorTag[] = L"CVCRequest::CVCRequest";
constexpr char kChannelName[] = "PELMIRC";

// A bridge whose buffers are full gets about ten seconds to take another byte.
constexpr int kMostEmptyWrites = 1000;
constexpr DWORD kEmptyWritePauseMs = 10;

struct Bridge {
    UniqueModule& module;
    VCProtocolTable& table;
    const wchar_t* file;
    const wchar_t* notFoundText;
    const wchar_t* keptText;
    const wchar_t* droppedText;
    const wchar_t* defaultText;
};

void KeepIfUsable(const Bridge& bridge) {
    const HMODULE module = bridge.module.get();
    if (!module) return TRACE(kConstructorTag, bridge.notFoundText);

    VCProtocolTable table = {};
    if (ResolveExport(module, "VirtualChannelOpen", table.VirtualChannelOpen) &&
        ResolveExport(module, "VirtualChannelClose", table.VirtualChannelClose) &&
        ResolveExport(module, "VirtualChannelRead", table.VirtualChannelRead) &&
        ResolveExport(module, "VirtualChannelWrite", table.VirtualChannelWrite) &&
        ResolveExport(module, "GetDllVersion", table.GetDllVersion) &&
        table.GetDllVersion() == VC_BRIDGE_VERSION) {
        TRACE(kConstructorTag, bridge.keptText);
        bridge.table = table;
    } else {
        TRACE(kConstructorTag, bridge.droppedText);
        bridge.module.reset();
    }
}

}  // namespace

CVCRequest::CVCRequest() {
    // In the order of preference for the default.
    const Bridge bridges[] = {
        {m_hKVQZW32, m_tblKVQZW32, L"KVQZW32.dll", L"KVQZW32.DLL not found.", L"KVQZW32.DLL loaded...",
         L"KVQZW32.dll unload", L"Default protocol: KVQZW32"},
        {m_hKVRDPW32, m_tblKVRDPW32, L"KVRDPW32.dll", L"KVRDPW32.DLL not found.", L"KVRDPW32.DLL loaded...",
         L"KVRDPW32.dll unload", L"Default protocol: KVPRDP32"},
        {m_hKVPCOIPW32, m_tblKVPCOIPW32, L"KVPCOIPW32.dll", L"KVPCOIPW32.DLL not found.",
         L"KVPCOIPW32.dll loaded...", L"KVPCOIPW32.dll unload", L"Default protocol: KVPCOIPW32"},
    };
    for (const Bridge& bridge : bridges) bridge.module.reset(LoadLibraryW(bridge.file));
    m_hKernel32.reset(LoadLibraryW(L"kernel32.dll"));
    if (m_hKernel32)
        ResolveExport(m_hKernel32.get(), "WTSGetActiveConsoleSessionId", m_pfnWTSGetActiveConsoleSessionId);

    for (const Bridge& bridge : bridges) KeepIfUsable(bridge);
    for (const Bridge& bridge : bridges) {
        if (Activate(bridge.table)) {
            TRACE(kConstructorTag, bridge.defaultText);
            break;
        }
    }
}

CVCRequest::~CVCRequest() {
    for (UniqueModule* module : {&m_hKVPCOIPW32, &m_hKVRDPW32, &m_hKVQZW32, &m_hKernel32}) module->reset();
}

// FALSE for the table of a bridge that was not kept.
BOOL CVCRequest::Activate(const VCProtocolTable& table) {
    if (!table.VirtualChannelOpen) return FALSE;
    m_tblActive = table;
    return TRUE;
}

BOOL CVCRequest::SetOperationMode(const wchar_t* address, DWORD* status, const char* name) {
    static constexpr wchar_t kTag[] = L"SetOperationMode";
    const auto choose = [this](const VCProtocolTable& table, const wchar_t* format, auto... arguments) {
        const BOOL chosen = Activate(table);
        if (chosen) TRACE(kTag, format, arguments...);
        return chosen;
    };

    *status = 0;
    DWORD session = 0;
    if (!GetSessionIdFromToken(&session)) {
        TRACE(kTag, L"could not determine session id");
        return FALSE;
    }
    if (!m_pfnWTSGetActiveConsoleSessionId) {
        return choose(
            m_tblKVQZW32,
            L"Running on Windows 2000 or WTSGetActiveConsoleSessionId is not available -> KVQZ mode");
    }

    const DWORD console = m_pfnWTSGetActiveConsoleSessionId();
    if (m_hKVPCOIPW32) {
        TRACE(kTag, L"Try PCOverIP");
        // Should the probe crash after opening its channel, that is closed through the right bridge.
        const VCProtocolTable previous = std::exchange(m_tblActive, m_tblKVPCOIPW32);
        *status = m_tblActive.VirtualChannelOpen(&m_hChannel, m_qwOpenReserved, address,
                                                 name ? name : kChannelName, 0);
        m_tblActive = previous;
    }
    if (*status != 0) {
        return choose(m_tblKVPCOIPW32,
                      L"Current session is %d / active console session is %d -> PCOverIP mode", session,
                      console);
    }
    if (session == console) {
        return choose(m_tblKVQZW32, L"Current session is equal to active console session -> KVQZ mode");
    }
    return choose(m_tblKVRDPW32, L"Current session is %d / active console session is %d -> KVRDP mode",
                  session, console);
}

int CVCRequest::OpenChannel(const wchar_t* address) {
    constexpr wchar_t kTag[] = L"CVCRequest::OpenChannel";
    if (m_hChannel != INVALID_HANDLE_VALUE) {
        TRACE(kTag, L"fatal: channel already opened ?! - Close it and retry ...");
        CloseChannel();
    }
    DWORD status = 0;
    if (!SetOperationMode(address, &status, kChannelName)) {
        TRACE(kTag, L"Failed to set operation mode.");
        return 0;
    }
    if (status != 0) return static_cast<int>(status);
    return m_tblActive.VirtualChannelOpen(&m_hChannel, m_qwOpenReserved, address, kChannelName, 0);
}

DWORD CVCRequest::VCChannelReceive(BYTE* buffer) {
    constexpr wchar_t kTag[] = L"VCChannelReceive";
    if (m_hChannel == INVALID_HANDLE_VALUE || !buffer) return 0;
    TRACE(kTag, L"Entered Receive function");
    buffer[0] = 0;
    TRACE(kTag, L"reading buffer. pTempBuffer=%p", buffer);

    BYTE byte = 0;
    DWORD count = 0;
    // A failed read has yielded nothing, whatever count it left.
    const bool arrived =
        m_tblActive.VirtualChannelRead(m_hChannel, VC_READ_TIMEOUT, &byte, 1, &count) && count != 0;
    if (arrived) buffer[0] = byte;
    TRACE(kTag, L"Leaving, total rec: %d", arrived);
    return arrived;
}

DWORD CVCRequest::VCChannelWrite(const BYTE* buffer, DWORD length) {
    constexpr wchar_t kTag[] = L"VCChannelWrite";
    if (m_hChannel == INVALID_HANDLE_VALUE) return 0;
    TRACE(kTag, L"preparing to send data.");

    DWORD total = 0;
    int emptyWrites = 0;
    while (total < length) {
        DWORD written = 0;
        const BOOL succeeded =
            m_tblActive.VirtualChannelWrite(m_hChannel, buffer + total, length - total, &written);
        emptyWrites = written == 0 ? emptyWrites + 1 : 0;
        if (!succeeded || emptyWrites == kMostEmptyWrites) {
            TRACE(kTag, L"Send data unsuccessful.");
            if (succeeded) SetLastError(ERROR_WRITE_FAULT);
            return 0;
        }
        total += std::min(written, length - total);
        if (total < length) TRACE(kTag, L"not all data written ... repeating.");
        if (written == 0) Sleep(kEmptyWritePauseMs);
    }
    TRACE(kTag, L"bytes sent: %d", total);
    return total;
}

int CVCRequest::CloseChannel() {
    TRACE(L"CloseChannel", L"Entered function");
    return m_hChannel == INVALID_HANDLE_VALUE ? 0 : m_tblActive.VirtualChannelClose(&m_hChannel);
}
