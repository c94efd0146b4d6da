#include "monitor/monitor_app.h"

#include <cstdlib>

#include "monitor/monitor_entry.h"
#include "monitor/monitor_handle.h"
#include "monitor/spl_sem.h"
#include "runtime/counted_heap.h"
#include "runtime/language_dll.h"
#include "runtime/resource_ids.h"
#include "runtime/security_attributes.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

constinit ModuleGlobal<CKVQZMonApp> theApp;

namespace {

// The exit routines run in the reverse order, so the security attributes outlive the last trace line.
const struct LoadTimeInitializers {
    LoadTimeInitializers() {
        InitSecurityGlobal();
        InitLocalizerGlobal();
        InitAppObject();
    }
} g_loadTimeInitializers;

void ReportOutstandingHeap() {
    const auto bytes = static_cast<DWORD>(g_cbAllocated);
    const DWORD blocks = g_cAllocatedBlocks;
    TRACE(L"KVQZMon::ExitInstance()", L"allocated memory: %lu, blocks: %d", bytes, blocks);
    wchar_t report[64];
    FormatText(report, L"allocated memory: %lu, blocks: %d\n", bytes, blocks);
    OutputDebugStringW(report);
}

}  // namespace

void InitAppObject() {
    theApp.Construct();
    std::atexit(DestroyAppObject);
}

void DestroyAppObject() {
    theApp.Destroy();
}

BOOL CKVQZMonApp::InitInstance() {
    CWinApp::InitInstance();
    g_cbAllocated = 0;
    g_cAllocatedBlocks = 0;
    g_uLogHeaderId = IDS_LOG_HEADER;
    g_hInstance = g_moduleState.instance;
    g_szDbgMutexName = L"Global\\KvdbgMutex";
    // The high bit alone: the section's event is allocated at once, and there is no spinning.
    m_bSplSemReady = InitializeCriticalSectionAndSpinCount(&g_SplSem, 0x80000000);
    DisableThreadLibraryCalls(g_hInstance);
    return TRUE;
}

int CKVQZMonApp::ExitInstance() {
    KVQZShutdown(g_pLocalMonitor);
    if (std::exchange(m_bSplSemReady, FALSE)) DeleteCriticalSection(&g_SplSem);
    ReportOutstandingHeap();
    return CWinApp::ExitInstance();
}
