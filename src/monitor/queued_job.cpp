#include "monitor/queued_job.h"

#include "runtime/counted_heap.h"
#include "runtime/file_version.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

void TraceJobStart(const wchar_t* tag, const PortEntry* port, const wchar_t* printerName, DWORD jobId,
                   DWORD level, const BYTE* docInfo) {
    TRACE(tag, L"Port: %08x, PName:%ws, Job: %d, Level: %d, pDocInfo: %08x)\n", port, OrEmpty(printerName),
          jobId, level, docInfo);
}

void TraceModule() {
    const auto lastError = KeepLastError();
    LogFileVersion();
    TRACE(L"StartDocPort", L"Base address: %lx", g_hInstance);
}

UniquePrinter OpenJobPrinter(const wchar_t* printerName) {
    HANDLE printer = nullptr;
    return UniquePrinter(OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr) ? printer
                                                                                            : nullptr);
}

bool ControlJob(const PortEntry& port, DWORD command) {
    return IsValidHandle(port.hPrinter) && SetJobW(port.hPrinter, port.jobId, 0, nullptr, command);
}

bool DeleteJob(PortEntry& port) {
    const bool deleted = ControlJob(port, JOB_CONTROL_DELETE);
    if (deleted) port.flags |= PORTFLAG_JOBDELETED;
    return deleted;
}

void ReleaseJobPrinter(PortEntry& port) {
    const HANDLE printer = std::exchange(port.hPrinter, INVALID_HANDLE_VALUE);
    if (IsValidHandle(printer)) ClosePrinter(printer);
    FreeSplMemAndClear(&port.printerName);
}
