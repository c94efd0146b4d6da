#include "monitor/port_settings_text.h"

#include <algorithm>
#include <cstring>

#include "monitor/port_list.h"
#include "monitor/spl_sem.h"
#include "monitor/xcv_handles.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kTag[] = L"LocGetPort";

struct Reply {
    std::span<BYTE> output;
    size_t counted = 0;  // never less than written
    size_t written = 0;
};

// Returns the piece's size in bytes.
size_t AppendPiece(Reply& reply, std::wstring_view piece) {
    const size_t size = piece.size() * sizeof(wchar_t);
    reply.counted += size;
    if (reply.counted < reply.output.size()) {
        std::memcpy(&reply.output[reply.written], piece.data(), size);
        reply.written += size;
    }
    return size;
}

void AppendKeyValue(Reply& reply, std::wstring_view key, std::wstring_view value,
                    std::wstring_view prefix = L"") {
    AppendPiece(reply, key);
    AppendPiece(reply, L"=");
    AppendPiece(reply, prefix);
    const size_t valueSize = AppendPiece(reply, value);
    reply.counted += valueSize;
    AppendPiece(reply, L"\n");
}

DWORD AppendSettings(Reply& reply, const XcvHandle* handle, const wchar_t* portName) {
    const auto splSem = HoldSplSem();
    const MonitorHandle* monitor = MonitorOf(handle);
    if (!monitor) return ERROR_INVALID_HANDLE;
    const PortEntry* port = FindPort(monitor->ports, portName);
    if (!port) return ERROR_INVALID_DATA;

    const bool hasHost = port->host[0] != L'\0';
    AppendKeyValue(reply, L"FormatVersion", L"2");
    AppendKeyValue(reply, L"KVRXScheme", port->scheme);
    AppendKeyValue(reply, L"FormatString", port->formatString);
    AppendKeyValue(reply, L"Host", hasHost ? port->host : L"-1", hasHost ? L"1," : L"0,");
    return ERROR_SUCCESS;
}

void TraceReply(const Reply& reply) {
    wchar_t text[1024] = {};
    std::memcpy(text, reply.output.data(), std::min(reply.written, sizeof text - sizeof(wchar_t)));
    TRACE(kTag, L"Return: %s", text);
}

}  // namespace

DWORD LocGetPort(const XcvHandle* handle, const wchar_t* portName, std::span<BYTE> output, DWORD& needed) {
    TRACE(kTag, L"%s", portName);
    Reply reply = {.output = output};
    const DWORD error = AppendSettings(reply, handle, portName);
    needed = reply.counted;
    if (error == ERROR_INVALID_DATA) TRACE(L"LocGetPort()", L"Port list empty");
    if (error) return error;

    if (output.size() < reply.counted) {
        TRACE(kTag, L"Return: NULL");
        std::ranges::fill(output, 0);
        return ERROR_MORE_DATA;
    }
    TraceReply(reply);
    return ERROR_SUCCESS;
}
