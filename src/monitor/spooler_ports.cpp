#include "monitor/spooler_ports.h"

#include <algorithm>
#include <atomic>

#include "platform/errors.h"
#include "platform/modules.h"
#include "platform/spooler_api.h"
#include "runtime/counted_heap.h"
#include "runtime/text.h"

namespace {

using EnumPortsFunction = decltype(&EnumPortsW);

// Kept for the life of the process. Only the function tells whether they are ready, so a thread that comes at
// the same moment as the first either finds it or loads the library for itself.
std::atomic<HMODULE> g_hSpoolssDll = nullptr;
std::atomic<EnumPortsFunction> g_pfnEnumPortsW = nullptr;

HMODULE LoadSpoolssDll() {
    constexpr std::wstring_view kFile = L"\\SPOOLSS.DLL";
    wchar_t path[MAX_PATH];
    const size_t length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0) return nullptr;
    if (length + kFile.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    AppendText(path, kFile);
    return LoadLibraryW(path);
}

DWORD LoadEnumPorts() {
    if (g_pfnEnumPortsW.load()) return ERROR_SUCCESS;
    UniqueModule library(LoadSpoolssDll());
    if (!library) return LastErrorOr(ERROR_MOD_NOT_FOUND);
    EnumPortsFunction function = nullptr;
    if (!ResolveExport(library.get(), "EnumPortsW", function)) return LastErrorOr(ERROR_PROC_NOT_FOUND);
    g_hSpoolssDll = library.release();
    g_pfnEnumPortsW = function;
    return ERROR_SUCCESS;
}

}  // namespace

BOOL SpoolerPortExists(const wchar_t* name, DWORD* error) {
    *error = LoadEnumPorts();
    if (*error) return FALSE;

    const EnumPortsFunction enumPorts = g_pfnEnumPortsW;
    DWORD size = 0;
    DWORD count = 0;
    if (enumPorts(nullptr, 1, nullptr, 0, &size, &count)) return FALSE;  // there is no port at all
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return TRUE;
    const auto ports = AllocSplBlock<PORT_INFO_1W>(size);
    if (!ports || !enumPorts(nullptr, 1, reinterpret_cast<BYTE*>(ports.get()), size, &size, &count))
        return TRUE;
    return std::any_of(ports.get(), ports.get() + count,
                       [name](const PORT_INFO_1W& port) { return lstrcmpiW(port.pName, name) == 0; });
}
