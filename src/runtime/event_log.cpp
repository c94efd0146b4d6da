#include "runtime/event_log.h"

#include "platform/owners.h"
#include "runtime/text.h"
#include "runtime/trace_settings.h"

namespace {

constexpr int kMessageUnits = 512;

void ReportWarning(std::wstring_view message) {
    const HANDLE source = RegisterEventSourceW(nullptr, L"Korvelane");
    const size_t units = message.size() + 2;
    const GlobalPtr<wchar_t> copy(static_cast<wchar_t*>(GlobalAlloc(GMEM_FIXED, units * sizeof(wchar_t))));
    if (copy) {
        CopyText({copy.get(), units}, message);
        const wchar_t* strings[] = {copy.get()};
        ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
    }
    DeregisterEventSource(source);
}

}  // namespace

DWORD ReportEventLog(const wchar_t* format, UINT id, DWORD flags, ...) {
    SetLastError(ERROR_SUCCESS);
    wchar_t resource[kMessageUnits] = {};
    if (!format) {
        if (id == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR_INVALID_PARAMETER;
        }
        LoadStringW(g_hInstance, id, resource, kMessageUnits);
        format = resource;
    }

    wchar_t message[kMessageUnits] = {};
    if (flags == EVLOG_FORMAT_ARGS) {
        va_list arguments;
        va_start(arguments, flags);
        FormatTextV(message, format, arguments);
        va_end(arguments);
    } else {
        CopyText(message, format);
    }
    ReportWarning(message);
    return ERROR_SUCCESS;
}
