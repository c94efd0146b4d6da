#include "monitor/monitor_entry.h"

#include "channel/vc_request.h"
#include "monitor/exception_boundary.h"
#include "monitor/job_calls.h"
#include "monitor/port_list.h"
#include "monitor/spl_sem.h"
#include "monitor/xcv_handles.h"
#include "runtime/counted_heap.h"
#include "runtime/language_dll.h"
#include "runtime/registry_values.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kTag[] = L"InitializePrintMonitor2";

void ReadPathSetting(const wchar_t* name, std::span<wchar_t, kSettingPathUnits> path,
                     const wchar_t* fallback) {
    constexpr DWORD kMostBytes = 280;  // 139 characters and the NUL
    if (GetRegSetting(name, path.data(), kMostBytes, nullptr, REGVAL_TYPE_SZ | REGVAL_READ_ONLY) !=
        REGVAL_VALUE_READ) {
        CopyText(path, fallback);
    }
}

DWORD ReadTraceMask() {
    for (const wchar_t* name : {L"DebugMode", L"DebugLevel"}) {
        DWORD mask = 0;
        if (GetRegSetting(name, nullptr, 0, &mask, REGVAL_TYPE_DWORD | REGVAL_READ_ONLY) == REGVAL_VALUE_READ)
            return mask;
    }
    return 0;
}

void ReadSettings() {
    ReadPathSetting(L"DebugFile", g_szDebugFile, L"C:\\KVQWMon.log");
    g_dwDebugMode = ReadTraceMask();
    ReadPathSetting(L"DumpDir", g_szDumpDir, L"");
}

DWORD ReadPortNames(MONITORINIT* init, SplPtr<wchar_t>& names, const wchar_t* failureFormat) {
    wchar_t* list = nullptr;
    const DWORD error = ReadPortNamesFromRegistry(init, &list);
    names.reset(list);
    if (error) TRACE(kTag, failureFormat, error);
    return error;
}

DWORD CreatePorts(MonitorHandle& monitor) {
    MONITORINIT* init = monitor.monitorInit;
    SplPtr<wchar_t> names;
    if (const DWORD error = ReadPortNames(init, names, L"error while reading ports: %d")) return error;
    if (!names || *names == L'\0') {
        TRACE(kTag, L"no port read, creating KVQZ:");
        CreateDefaultPort(init);
        if (const DWORD error = ReadPortNames(init, names, L"error while reading ports: %d (last chance)"))
            return error;
    }

    const auto splSem = HoldSplSem();
    for (const wchar_t* name = OrEmpty(names.get()); *name; name += std::wcslen(name) + 1) {
        KVQZCreatePortEntry(&monitor, name);
    }
    return ERROR_SUCCESS;
}

// Publishes the monitor and its channel wrapper only when both are whole.
DWORD CreateMonitor(MONITORINIT* init) {
    auto wrapper = std::make_unique<CVCRequest>();
    if (!wrapper->HasBridge()) {
        TRACE(kTag, L"No suitable protocol DLL found.");
        return ERROR_MOD_NOT_FOUND;
    }
    TRACE(kTag, L"VC protocol wrapper loaded");

    auto monitor = AllocSplBlock<MonitorHandle>();
    if (!monitor) return ERROR_NOT_ENOUGH_MEMORY;
    monitor->signature = Signature("KVQZ");
    monitor->monitorInit = init;
    if (const DWORD error = CreatePorts(*monitor)) return error;

    // A wrapper that Shutdown had to leave behind serves on, since a call may still be using its channel.
    const bool leftBehind = g_pVCRequest && !g_pLocalMonitor;
    if (!leftBehind) g_pVCRequest = wrapper.release();
    g_pLocalMonitor = monitor.release();
    AdmitJobCalls();
    return ERROR_SUCCESS;
}

bool IsWorkstation() {
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) &&
           version.wProductType == VER_NT_WORKSTATION;
}

BOOL WINAPI Initialize(MONITORINIT* init, HANDLE* phMonitor) {
    g_Localizer->LoadLanguageDll(g_moduleState.instance, &g_moduleState.resources);
    ReadSettings();
    TRACE(kTag, L"entered");
    if (const DWORD error = CreateMonitor(init)) return FailWith(error);
    *phMonitor = g_pLocalMonitor;
    if (!IsWorkstation()) TRACE(kTag, L"not running on a workstation system ...");
    return TRUE;
}

}  // namespace

MONITOR2* WINAPI InitializePrintMonitor2(MONITORINIT* pMonitorInit, HANDLE* phMonitor) {
    if (!pMonitorInit || !pMonitorInit->bLocal) return nullptr;
    if (!NoThrow<Initialize>(pMonitorInit, phMonitor)) return nullptr;
    return const_cast<MONITOR2*>(&g_MonitorFunctionTable);
}

void WINAPI KVQZShutdown(HANDLE hMonitor) {
    constexpr wchar_t kShutdownTag[] = L"KVQZShutdown";
    TRACE(kShutdownTag, L"entered");
    if (!hMonitor || hMonitor != g_pLocalMonitor) return;

    MonitorHandle* monitor = std::exchange(g_pLocalMonitor, nullptr);
    const bool allLeft = StopJobCalls(*monitor);
    DetachXcvHandles(monitor);
    if (!allLeft) return;  // a leak at the spooler's end is better than a crash or a hang

    for (PortEntry* next = monitor->ports; next;) {
        PortEntry* port = std::exchange(next, next->next);
        TRACE(kShutdownTag, L"Port: %s", port->name);
        FreeSplMem(port);
    }
    delete std::exchange(g_pVCRequest, nullptr);
    FreeSplMem(monitor);
}
