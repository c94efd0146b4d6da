#include "monitor/xcv_commands.h"

#include <cstring>

#include "monitor/port_settings_text.h"
#include "monitor/spooler_ports.h"
#include "runtime/counted_heap.h"
#include "runtime/language_dll.h"
#include "runtime/resource_ids.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

namespace {
namespace XCV {

struct Request {
    const BYTE* input;
    DWORD inputSize;
    std::span<BYTE> output;
    DWORD& needed;
    const XcvHandle* handle;

    // Null unless the input holds a NUL within its byte count.
    const wchar_t* PortName() const {
        if (!input) return nullptr;
        const std::span units(reinterpret_cast<const wchar_t*>(input), inputSize / sizeof(wchar_t));
        return TextIn(units).size() < units.size() ? units.data() : nullptr;
    }

    DWORD AnswerText(std::wstring_view text) const {
        needed = BytesWithNul(text);
        if (output.size() < BytesWithNul(text)) return ERROR_INSUFFICIENT_BUFFER;
        PlaceText(output.data(), text);
        return ERROR_SUCCESS;
    }
};

DWORD DoMonitorUI(const Request& request) {
    return request.AnswerText(L"KVQZMonUI.dll");
}

DWORD DoPortExists(const Request& request) {
    request.needed = sizeof(DWORD);
    if (request.output.size() < sizeof(DWORD)) return ERROR_INSUFFICIENT_BUFFER;
    const wchar_t* name = request.PortName();
    if (!name) return ERROR_INVALID_PARAMETER;

    DWORD error = ERROR_SUCCESS;
    const DWORD exists = SpoolerPortExists(name, &error);
    if (!error) std::memcpy(request.output.data(), &exists, sizeof exists);
    return error;
}

DWORD DoPortIsValid(const Request& request) {
    const wchar_t* name = request.PortName();
    return name && std::wcscmp(name, kDefaultPortName) == 0 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

DWORD DoGetPortType(const Request& request) {
    constexpr wchar_t kTag[] = L"XCV::DoGetPortType";
    const auto description = LoadLocalizedString(IDS_PORT_DESCRIPTION);
    TRACE(kTag, L"Len in: %d, Len req.: %d", request.inputSize, BytesWithNul(description.data()));
    const DWORD error = request.AnswerText(description.data());
    if (error) TRACE(kTag, L"ERROR_INSUFFICIENT_BUFFER");
    return error;
}

DWORD DoGetPort(const Request& request) {
    const wchar_t* name = request.PortName();
    if (!name) return ERROR_INVALID_PARAMETER;
    const SplPtr<wchar_t> copy(AllocSplStr(name));
    if (!copy) return ERROR_NOT_ENOUGH_MEMORY;
    return LocGetPort(request.handle, copy.get(), request.output, request.needed);
}

}  // namespace XCV

struct XcvCommand {
    std::wstring_view name;
    DWORD (*handler)(const XCV::Request&);
};

constexpr XcvCommand XcvCommandTable[] = {
    {L"MonitorUI", XCV::DoMonitorUI},     {L"PortExists", XCV::DoPortExists},
    {L"PortIsValid", XCV::DoPortIsValid}, {L"GetPortType", XCV::DoGetPortType},
    {L"GetPort", XCV::DoGetPort},
};

}  // namespace

DWORD WINAPI XcvDataPort(HANDLE hXcv, const wchar_t* pszDataName, BYTE* pInputData, DWORD cbInputData,
                         BYTE* pOutputData, DWORD cbOutputData, DWORD* pcbOutputNeeded) {
    DWORD unwantedCount = 0;
    const XCV::Request request = {.input = pInputData,
                                  .inputSize = cbInputData,
                                  .output = {pOutputData, pOutputData ? cbOutputData : 0},
                                  .needed = pcbOutputNeeded ? *pcbOutputNeeded : unwantedCount,
                                  .handle = static_cast<const XcvHandle*>(hXcv)};
    for (const XcvCommand& command : XcvCommandTable) {
        if (command.name == OrEmpty(pszDataName)) return command.handler(request);
    }
    return ERROR_INVALID_PARAMETER;
}
