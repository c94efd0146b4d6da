#include "farrowlink/session/pass_through_job.h"

#include "farrowlink/session/farrowlink_session.h"
#include "monitor/queued_job.h"
#include "monitor/road.h"
#include "platform/errors.h"
#include "runtime/counted_heap.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kStartTag[] = L"KVQZStartDocPort2";
constexpr wchar_t kWriteTag[] = L"KVQZWritePort2";
constexpr wchar_t kEndTag[] = L"KVQZEndDocPort2";

// The session belongs to the port that holds g_passThroughRoad.
//
// The lock is held for every use of the session. Only the owning port takes it: its ClosePort can come on
// another thread while its job is inside the bridge.
SRWLOCK g_sessionLock = SRWLOCK_INIT;
FarrowlinkSession* g_pFarrowlinkSession = nullptr;

// Runs use under the session's lock. False, and nothing is run, for a port that does not hold the road.
template <class Use>
bool OnOwnRoad(const PortEntry& port, Use use) {
    if (!g_passThroughRoad.IsHeldBy(port)) return false;
    const auto lock = HoldLock(g_sessionLock);
    // The port can have left the road while this thread waited for the lock.
    return g_passThroughRoad.IsHeldBy(port) && use();
}

BOOL NoJob(const wchar_t* tag) {
    TRACE(tag, L"farrowlink protocol not initialized");
    return FALSE;
}

bool WaitForRoad(const PortEntry& port) {
    if (g_passThroughRoad.Claim(port, 0)) return true;
    TRACE(kStartTag, L"Another job is running at the moment, delaying...'\n");
    for (DWORD waited = 0; waited < kRoadWaitLimitMs && !port.shutDown; waited += SESSION_POLL_INTERVAL) {
        Sleep(SESSION_POLL_INTERVAL);
        if (g_passThroughRoad.Claim(port, 0)) return true;
    }
    return false;
}

void DestroySession() {
    if (g_pFarrowlinkSession) g_pFarrowlinkSession->Close();
    delete std::exchange(g_pFarrowlinkSession, nullptr);
}

bool OpenSession(const PortEntry& port) {
    DestroySession();  // that of a restarted job, or one that Shutdown left behind
    return FalseOnException([&] {
        g_pFarrowlinkSession = new FarrowlinkSession();
        return g_pFarrowlinkSession->Open(port.hPrinter, port.jobId);
    });
}

// Whether the job still had a stream, and the client confirmed its finish.
bool FinishStream(const PortEntry& port, JobStatus status) {
    return OnOwnRoad(port, [&] { return g_pFarrowlinkSession->End(port.jobId, status); });
}

// Ends the job on its port, with nothing more said to the client or to the queue.
void DropJob(PortEntry& port) {
    LeavePassThroughRoad(port);
    ReleaseJobPrinter(port);
}

BOOL FailStart(PortEntry& port) {
    TRACE(kStartTag, L"Failed opening farrowlink protocol\n");
    DeleteJob(port);
    DropJob(port);
    return FailWith(ERROR_PRINT_CANCELLED);
}

BOOL StartStream(PortEntry& port) {
    if (!WaitForRoad(port)) {
        DropJob(port);
        return FailWith(ERROR_BUSY);
    }
    return OnOwnRoad(port, [&] { return OpenSession(port); }) ? TRUE : FailStart(port);
}

BOOL EndJob(PortEntry& port, JobStatus status) {
    const bool sent = FinishStream(port, status) && status == JobStatus::Complete;
    TRACE(kEndTag, sent ? L"end job succeeded" : L"end job failed");
    ControlJob(port, sent ? JOB_CONTROL_SENT_TO_PRINTER : JOB_CONTROL_DELETE);
    DropJob(port);
    return sent ? TRUE : FailWith(ERROR_PRINT_CANCELLED);
}

}  // namespace

BOOL StartPassThroughJob(PortEntry& port, UniquePrinter printer, const wchar_t* printerName, DWORD jobId) {
    port.jobId = jobId;
    port.hPrinter = printer.release();
    port.printerName = AllocSplStr(printerName);
    return port.printerName ? StartStream(port) : FailStart(port);
}

BOOL RestartPassThroughJob(PortEntry& port) {
    FinishStream(port, JobStatus::Failed);
    return StartStream(port);
}

BOOL WritePassThroughJob(PortEntry& port, const BYTE* data, DWORD count, DWORD* written) {
    *written = 0;
    if (!HasJob(port)) return NoJob(kWriteTag);
    if (!g_passThroughRoad.IsHeldBy(port)) return FailWith(ERROR_PRINT_CANCELLED);
    if (OnOwnRoad(port, [&] { return g_pFarrowlinkSession->WriteJobData(port.jobId, data, count, written); }))
        return TRUE;

    TRACE(kWriteTag, L"could not write via farrowlink protocol");
    LeavePassThroughRoad(port);
    // When the spooler will not delete the job now, the port keeps it so that EndDocPort can ask again.
    if (DeleteJob(port)) ReleaseJobPrinter(port);
    return FailWith(ERROR_PRINT_CANCELLED);
}

BOOL ReadPassThroughJob(const PortEntry& port, DWORD* read) {
    if (!HasJob(port)) return NoJob(L"KVQZReadPort2");
    if (read) *read = 0;
    return TRUE;
}

BOOL EndPassThroughJob(PortEntry& port) {
    return HasJob(port) ? EndJob(port, JobStatus::Complete) : NoJob(kEndTag);
}

void AbortPassThroughJob(PortEntry& port) {
    EndJob(port, JobStatus::Failed);
}

void LeavePassThroughRoad(const PortEntry& port) {
    OnOwnRoad(port, [&] {
        DestroySession();
        g_passThroughRoad.Release(port);
        return true;
    });
}
