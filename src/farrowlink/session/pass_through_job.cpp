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

// Runs use on the port's own session. When it has none, the answer is that of otherwise.
template <class Use, class Otherwise>
auto WithOwnSession(const PortEntry& port, Use use, Otherwise otherwise) {
    if (!HasPassThroughJob(port)) return otherwise();
    const auto lock = HoldLock(g_sessionLock);
    // The job can have ended while this thread waited for the lock.
    return HasPassThroughJob(port) && g_pFarrowlinkSession ? use(*g_pFarrowlinkSession) : otherwise();
}

auto NoSession(const wchar_t* tag) {
    return [tag] {
        TRACE(tag, L"farrowlink protocol not initialized");
        return FALSE;
    };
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

// The one way out of a job: it releases the channel, the session, the printer and the road.
void DropSession(PortEntry& port) {
    DestroySession();
    ReleaseJobPrinter(port);
    g_passThroughRoad.Release(port);
}

BOOL EndJob(PortEntry& port, JobStatus status) {
    const auto end = [&](FarrowlinkSession& session) {
        // A job whose data failed has had its finish, and must never get another that calls it complete.
        const bool confirmed = !session.HasEnded(port.jobId) && session.End(port.jobId, status);
        const bool sent = confirmed && status == JobStatus::Complete;
        TRACE(kEndTag, sent ? L"end job succeeded" : L"end job failed");
        ControlJob(port, sent ? JOB_CONTROL_SENT_TO_PRINTER : JOB_CONTROL_DELETE);
        DropSession(port);
        return sent ? TRUE : FailWith(ERROR_PRINT_CANCELLED);
    };
    return WithOwnSession(port, end, NoSession(kEndTag));
}

}  // namespace

bool HasPassThroughJob(const PortEntry& port) {
    return g_passThroughRoad.IsHeldBy(port);
}

BOOL StartPassThroughJob(PortEntry& port, UniquePrinter printer, const wchar_t* printerName, DWORD jobId) {
    if (!WaitForRoad(port)) {
        printer.reset();
        return FailWith(ERROR_BUSY);
    }

    const auto lock = HoldLock(g_sessionLock);
    DestroySession();  // Shutdown leaves the session of a running job behind
    port.jobId = jobId;
    port.hPrinter = printer.release();
    port.printerName = AllocSplStr(printerName);
    const bool opened = port.printerName && FalseOnException([&] {
                            g_pFarrowlinkSession = new FarrowlinkSession();
                            return g_pFarrowlinkSession->Open(port.hPrinter, jobId);
                        });
    if (opened) return TRUE;

    TRACE(kStartTag, L"Failed opening farrowlink protocol\n");
    DeleteJob(port);
    DropSession(port);
    return FailWith(ERROR_PRINT_CANCELLED);
}

BOOL WritePassThroughJob(PortEntry& port, const BYTE* data, DWORD count, DWORD* written) {
    *written = 0;
    const auto write = [&](FarrowlinkSession& session) {
        if (session.HasEnded(port.jobId)) return FailWith(ERROR_PRINT_CANCELLED);
        if (session.WriteJobData(port.jobId, data, count, written)) return TRUE;
        TRACE(kWriteTag, L"could not write via farrowlink protocol");
        // When the spooler will not delete the job now, the session stays so that EndDocPort can ask again.
        if (DeleteJob(port)) DropSession(port);
        return FailWith(ERROR_PRINT_CANCELLED);
    };
    return WithOwnSession(port, write, NoSession(kWriteTag));
}

BOOL ReadPassThroughJob(const PortEntry& port, DWORD* read) {
    if (!HasPassThroughJob(port)) return NoSession(L"KVQZReadPort2")();
    if (read) *read = 0;
    return TRUE;
}

BOOL EndPassThroughJob(PortEntry& port) {
    return EndJob(port, JobStatus::Complete);
}

void AbortPassThroughJob(PortEntry& port) {
    EndJob(port, JobStatus::Failed);
}

void ClosePassThroughChannel(const PortEntry& port) {
    WithOwnSession(
        port, [](FarrowlinkSession& session) { session.Close(); }, [] {});
}
