#include "monitor/classic_channel.h"

#include "channel/vc_request.h"
#include "monitor/monitor_handle.h"

namespace {

Failure TraceLastError(const wchar_t* tag, const wchar_t* format) {
    const DWORD error = GetLastError();
    TRACE(tag, format, error);
    return error;
}

Failure CloseChannel() {
    g_pVCRequest->CloseChannel();
    return std::nullopt;
}

}  // namespace

Failure SendToClient(const void* data, DWORD size, const wchar_t* tag, const wchar_t* failureFormat) {
    if (g_pVCRequest->VCChannelWrite(static_cast<const BYTE*>(data), size) == 0)
        return TraceLastError(tag, failureFormat);
    return std::nullopt;
}

Failure AwaitAnswer(BYTE waitByte, BYTE& answer, const wchar_t* tag, const wchar_t* failureFormat) {
    do {
        SetLastError(ERROR_SUCCESS);  // a time-out sets none, and must not report that of an earlier step
        if (g_pVCRequest->VCChannelReceive(&answer) == 0) return TraceLastError(tag, failureFormat);
    } while (answer == waitByte);
    return std::nullopt;
}

Failure LeaveClassicRoad(const PortEntry& port, const wchar_t* tag, ExceptionFilter filter) {
    if (!g_classicRoad.IsHeldBy(port)) return std::nullopt;
    const ScopeExit release([&] { g_classicRoad.Release(port); });

    const Failure failure = GuardJob(tag, filter, CloseChannel);
    // A bridge that crashed gets one more chance to free the channel.
    if (failure && GuardJob(tag, filter, CloseChannel)) g_pVCRequest->AbandonChannel();
    return failure;
}
