#include "farrowlink/session/port_dispatch.h"

#include <cwchar>

#include "channel/session_id.h"
#include "farrowlink/session/pass_through_job.h"
#include "monitor/classic_job.h"
#include "monitor/port_parameters.h"
#include "monitor/queued_job.h"
#include "platform/errors.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kStartTag[] = L"KVQZStartDocPort2";
constexpr wchar_t kReadFormat[] = L"Port: %08x, Buffer: 0x%08x, Count: %d";

PortEntry& PortOf(HANDLE hPort) {
    return *static_cast<PortEntry*>(hPort);
}

bool IsPassThrough(const PortEntry& port) {
    return port.portType == 1;
}

DWORD CallersSession() {
    const auto lastError = KeepLastError();
    DWORD session = 0;
    return GetSessionIdFromToken(&session) ? session : MAXDWORD;
}

// Ends the port's job as failed, and deletes it in the queue.
void AbortJob(PortEntry& port) {
    if (IsPassThrough(port)) return AbortPassThroughJob(port);
    AbortClassicJob(port);
}

// Ends the port's job as failed, but leaves the queue alone: without its printer it cannot be deleted.
void WithdrawJob(PortEntry& port) {
    ReleaseJobPrinter(port);
    AbortJob(port);
}

// A job that never got its EndDocPort must not share its stream with the next document. A job's id is unique
// only within its printer, and only while the job is in the queue.
void EndAnyOtherJob(PortEntry& port, const wchar_t* printerName, DWORD jobId, DWORD session) {
    if (!HasJob(port)) return;
    const auto lastError = KeepLastError();
    const bool sameId = jobId == port.jobId && (!printerName || _wcsicmp(printerName, port.printerName) == 0);
    if (!sameId) return AbortJob(port);
    if (session != port.jobSession) WithdrawJob(port);  // the id names the new job now
}

uint8_t ReadPortType(const PortEntry& port, HANDLE printer, const wchar_t* printerName) {
    wchar_t address[kAddressUnits] = {};
    uint8_t portType = 0;
    if (GetPortParametersFromRegistry(printer, printerName, port.formatString, address, nullptr, 0,
                                      &portType) != 0) {
        TRACE(kStartTag, L"error while reading from registry\n");
    }
    return portType;
}

BOOL StartJob(PortEntry& port, const wchar_t* printerName, DWORD jobId, DWORD level, const BYTE* docInfo,
              DWORD session) {
    // A repeated start of the port's job keeps the job's port type and its printer.
    UniquePrinter printer;
    if (!HasJob(port)) {
        printer = OpenJobPrinter(printerName);
        if (!printer) return FALSE;
        port.portType = ReadPortType(port, printer.get(), printerName);
        port.jobSession = session;
    }

    if (!IsPassThrough(port)) {
        printer.reset();  // the classic start opens its own
        TRACE(kStartTag, L"Calling function KVQZStartDocPort\n");
        return KVQZStartDocPort(&port, printerName, jobId, level, docInfo);
    }
    TRACE(kStartTag, L"Handling pdf document pass through via 'Farrowlink for Quenzo Protocol'\n");
    if (HasJob(port)) return RestartPassThroughJob(port);
    return StartPassThroughJob(port, std::move(printer), printerName, jobId);
}

BOOL KVQZReadPort(HANDLE hPort, const BYTE* buffer, DWORD size, DWORD* read) {
    constexpr wchar_t kTag[] = L"KVQZReadPort";
    TRACE(kTag, kReadFormat, hPort, buffer, size);
    TRACE(kTag, L"not supported: nothing read");
    if (read) *read = 0;
    return read != nullptr;
}

}  // namespace

BOOL WINAPI KVQZStartDocPort2(HANDLE hPort, wchar_t* pPrinterName, DWORD JobId, DWORD Level, BYTE* pDocInfo) {
    PortEntry& port = PortOf(hPort);
    TraceJobStart(kStartTag, &port, pPrinterName, JobId, Level, pDocInfo);
    TraceModule();
    const DWORD session = CallersSession();
    EndAnyOtherJob(port, pPrinterName, JobId, session);
    if (!pPrinterName || !StartJob(port, pPrinterName, JobId, Level, pDocInfo, session)) return FALSE;
    if (!port.shutDown) return TRUE;
    WithdrawJob(port);  // Shutdown has overtaken this start, so no write would get in
    return FailWith(ERROR_BUSY);
}

BOOL WINAPI KVQZWritePort2(HANDLE hPort, BYTE* pBuffer, DWORD cbBuf, DWORD* pcbWritten) {
    constexpr wchar_t kTag[] = L"KVQZWritePort2";
    if (!pcbWritten) {
        TRACE(kTag, L"invalid parameter pcbWritten == nullptr");
        return FALSE;
    }
    PortEntry& port = PortOf(hPort);
    if (!IsPassThrough(port)) return KVQZWritePort(&port, pBuffer, cbBuf, pcbWritten);
    // Only classic jobs set the flag, so this line comes with every pass-through write.
    if (!(port.flags & PORTFLAG_STARTED)) TRACE(kTag, L"not started");
    return WritePassThroughJob(port, pBuffer, cbBuf, pcbWritten);
}

BOOL WINAPI KVQZReadPort2(HANDLE hPort, BYTE* pBuffer, DWORD cbBuffer, DWORD* pcbRead) {
    constexpr wchar_t kTag[] = L"KVQZReadPort2";
    TRACE(kTag, kReadFormat, hPort, pBuffer, cbBuffer);
    if (IsPassThrough(PortOf(hPort))) return ReadPassThroughJob(PortOf(hPort), pcbRead);
    TRACE(kTag, L"calling KVQZReadPort");
    return KVQZReadPort(hPort, pBuffer, cbBuffer, pcbRead);
}

BOOL WINAPI KVQZEndDocPort2(HANDLE hPort) {
    constexpr wchar_t kTag[] = L"KVQZEndDocPort2";
    TRACE(kTag, L"Port: 0x%08x", hPort);
    if (IsPassThrough(PortOf(hPort))) return EndPassThroughJob(PortOf(hPort));
    TRACE(kTag, L"calling KVQZEndDocPort");
    return KVQZEndDocPort(&PortOf(hPort));
}

BOOL WINAPI KVQZClosePort2(HANDLE hPort) {
    TRACE(L"KVQZClosePort2", L"entered");
    LeavePassThroughRoad(PortOf(hPort));
    return TRUE;
}
