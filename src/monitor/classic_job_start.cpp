// The start of a classic job, up to the client's acceptance.
#include <cerrno>
#include <cstdlib>

#include "channel/vc_request.h"
#include "monitor/classic_channel.h"
#include "monitor/classic_job.h"
#include "monitor/classic_wire.h"
#include "monitor/port_parameters.h"
#include "monitor/queued_job.h"
#include "runtime/account_domain.h"
#include "runtime/text.h"

namespace {

constexpr wchar_t kTag[] = L"KVQZStartDocPort";
constexpr DWORD kClientIdLimit = 15;

// The working data of one start. It lives outside the guard, so that a crash leaks none of it.
struct JobStart {
    PortEntry& port;
    const wchar_t* printerName;
    const DOC_INFO_1W* document;
    wchar_t address[kAddressUnits] = {};
    wchar_t clientId[kClientIdLimit + 1] = {};
    SplPtr<JOB_INFO_2W> record = nullptr;
    SplPtr<JOBINFO> jobInfo = nullptr;
    bool roadWasBusy = false;
};

void ChangeFlags(PortEntry& port, DWORD set, DWORD clear) {
    const auto splSem = HoldSplSem();
    port.flags = (port.flags | set) & ~clear;
}

// Returns 0 when the channel is open and the client is ready.
DWORD MyOpenChannel(const wchar_t* address) {
    constexpr wchar_t kOpenTag[] = L"KVQZStartDocPort:MyOpenChannel";
    TRACE(kOpenTag, L"try to open \"%s\"", address);
    if (!g_pVCRequest->OpenChannel(address)) {
        TRACE(kOpenTag, L"OpenChannel failed");
        return ERROR_OPEN_FAILED;
    }
    BYTE Ack0 = 0;
    if (AwaitAnswer(ACK0_NOT_READY, Ack0, kOpenTag, L"waiting for Ack0 failed: %d")) {
        return LastErrorOr(ERROR_PRINT_CANCELLED);
    }
    TRACE(kOpenTag, L"Ack0: 0x%02x", Ack0);
    return ERROR_SUCCESS;
}

bool AttachPrinter(PortEntry& port, const wchar_t* printerName) {
    port.printerName = AllocSplStr(printerName);
    if (!port.printerName) return false;
    UniquePrinter printer = OpenJobPrinter(printerName);
    if (!printer) {
        TRACE(kTag, L"Failed to open printer: %d", 0);
        return false;
    }
    port.hPrinter = printer.release();
    return true;
}

void FindClient(JobStart& start) {
    const PortEntry& port = start.port;
    if (GetPortParametersFromRegistry(port.hPrinter, port.printerName, port.formatString, start.address,
                                      start.clientId, kClientIdLimit, nullptr) != 0) {
        TRACE(kTag, L"cannot get Address/ClientID from printer name");
    }
    if (port.host[0] != L'\0') CopyText(start.address, port.host);
}

// The job prints without its record too.
void ReadJobRecord(JobStart& start) {
    DWORD needed = 0;
    const auto read = [&](size_t size) {
        start.record.reset();
        start.record = AllocSplBlock<JOB_INFO_2W>(size);
        auto* buffer = reinterpret_cast<BYTE*>(start.record.get());
        return buffer && GetJobW(start.port.hPrinter, start.port.jobId, 2, buffer, size, &needed);
    };
    if (read(4096)) return;
    if (start.record && GetLastError() == ERROR_INSUFFICIENT_BUFFER && read(size_t{needed} + 1024)) return;
    start.record.reset();
}

WORD JobInfoFlags(JOB_INFO_2W* record) {
    if (!record) {
        TRACE(kTag, L"pJobInfo2 is NULL");
        return 0;
    }
    const wchar_t* driver = OrEmpty(record->pDriverName);
    TRACE(kTag, L"pJobInfo2: <%s> <%s>", driver, OrEmpty(record->pPrintProcessor));
    const int upperCased =
        record->pDatatype ? _wcsupr_s(record->pDatatype, std::wcslen(record->pDatatype) + 1) : EINVAL;
    const wchar_t* datatype = OrEmpty(record->pDatatype);
    TRACE(kTag, L"KVLFJOB(%s)(%d)", datatype, upperCased);

    const bool isGdiData = std::wcsstr(datatype, L"EMF") || std::wcsstr(datatype, L"XPS2GDI");
    return isGdiData && _wcsicmp(driver, L"KV Lanterfold") == 0 ? JOBINFO_KVLFJOB : 0;
}

Failure DescribeJob(JobStart& start) {
    wchar_t domain[kAccountNameUnits];
    if (!GetTokenUserDomain(domain)) domain[0] = L'\0';
    start.jobInfo = MakeJobInfo({.user = start.record ? start.record->pUserName : nullptr,
                                 .document = start.document->pDocName,
                                 .printer = start.printerName,
                                 .domain = domain});
    if (!start.jobInfo) {
        TRACE(kTag, L"memory full");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    start.jobInfo->flags = JobInfoFlags(start.record.get());
    return std::nullopt;
}

// Leaves the accepted command in the port's printCommand.
Failure OfferPrintCommands(JobStart& start, int clientId) {
    for (const DWORD command : PrintCommandTable) {
        const PrintCommandPacket packet = MakePrintCommand(clientId, command);
        TRACE(kTag, L"send print command: %d...", command);
        if (const Failure failure = SendToClient(&packet, sizeof packet, kTag, L"sending cmd failed: %d"))
            return failure;
        BYTE Ack1 = 0;
        if (const Failure failure = AwaitAnswer(ACK_BUSY, Ack1, kTag, L"waiting for Ack1 failed: %d"))
            return failure;
        TRACE(kTag, L"Ack1: 0x%02x", Ack1);
        if (Ack1 == ACK_ACCEPTED) {
            start.port.printCommand = command;
            return std::nullopt;
        }
        // The protocol has the channel opened afresh after every refusal, the last one included.
        g_pVCRequest->CloseChannel();
        if (const DWORD error = MyOpenChannel(start.address)) return error;
    }
    return ERROR_REQUEST_REFUSED;
}

Failure SendJobInfo(const JOBINFO* jobInfo) {
    if (const Failure failure = SendToClient(jobInfo, jobInfo->size, kTag, L"sending JOBINFO failed: %d"))
        return failure;
    BYTE Ack2 = 0;
    if (const Failure failure = AwaitAnswer(ACK_BUSY, Ack2, kTag, L"waiting for Ack2 failed: %d"))
        return failure;
    TRACE(kTag, L"Ack2: 0x%02x", Ack2);
    return Ack2 == ACK_ACCEPTED ? Failure() : ERROR_REQUEST_REFUSED;
}

Failure Announce(JobStart& start) {
    ReadJobRecord(start);
    const int clientId = std::wcstol(start.clientId, nullptr, 10);
    TRACE(kTag, L"Client ID: %d", clientId);
    if (const Failure failure = DescribeJob(start)) return failure;
    if (const Failure failure = OfferPrintCommands(start, clientId)) return failure;
    return start.port.printCommand == PRINTCMD_JOBINFO ? SendJobInfo(start.jobInfo.get()) : std::nullopt;
}

Failure StartJob(JobStart& start) {
    TraceModule();
    if (!AttachPrinter(start.port, start.printerName)) return ERROR_PRINT_CANCELLED;
    FindClient(start);
    if (!start.document) return ERROR_INVALID_PARAMETER;

    start.roadWasBusy = !g_classicRoad.Claim(start.port, kRoadWaitLimitMs);
    if (start.roadWasBusy) return ERROR_BUSY;
    if (const DWORD error = MyOpenChannel(start.address)) return error;
    return Announce(start);
}

// Returns the code for the spooler, 0 when the job has started.
DWORD StartOrCleanUp(JobStart start) {
    PortEntry& port = start.port;
    const Failure failure = GuardJob(kTag, StartDocPortExceptionFilter, [&] { return StartJob(start); });
    if (!failure) return ERROR_SUCCESS;

    ChangeFlags(port, PORTFLAG_ERROR, PORTFLAG_STARTED);
    const DWORD error = LeaveClassicRoad(port, kTag, StartDocPortExceptionFilter).value_or(*failure);
    if (!start.roadWasBusy) DeleteJob(port);
    ReleaseJobPrinter(port);
    return error != ERROR_SUCCESS ? error : ERROR_PRINT_CANCELLED;
}

}  // namespace

BOOL KVQZStartDocPort(PortEntry* port, const wchar_t* printerName, DWORD jobId, DWORD level,
                      const BYTE* docInfo) {
    TraceJobStart(kTag, port, printerName, jobId, level, docInfo);
    if (port->flags & PORTFLAG_STARTED) {
        TRACE(L"StartDocPort", L"already started");
        return TRUE;
    }
    ChangeFlags(*port, PORTFLAG_STARTED, PORTFLAG_ERROR | PORTFLAG_JOBDELETED);
    // The id comes before anything that can fail, so that a failure deletes this job and no other.
    port->jobId = jobId;
    port->hPrinter = INVALID_HANDLE_VALUE;
    port->bufferedBytes = port->compressedTotal = port->uncompressedTotal = 0;
    port->packetNumber = 1;

    const DWORD error = StartOrCleanUp({*port, printerName, reinterpret_cast<const DOC_INFO_1W*>(docInfo)});
    if (error) {
        TRACE(kTag, L"leaving with error %d", error);
        return FailWith(error);
    }
    TRACE(kTag, L"succeeded");
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
