#include "monitor/port_queries.h"

#include "monitor/port_list.h"
#include "monitor/spl_sem.h"
#include "platform/errors.h"
#include "runtime/counted_heap.h"
#include "runtime/language_dll.h"
#include "runtime/resource_ids.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kTag[] = L"EnumPorts";

// Both records begin with their string pointers, the port's name first.
static_assert(offsetof(PORT_INFO_1W, pName) == 0 && offsetof(PORT_INFO_2W, pPortName) == 0 &&
              offsetof(PORT_INFO_2W, pMonitorName) == 8 && offsetof(PORT_INFO_2W, pDescription) == 16);

// 0 for a level that does not exist.
DWORD RecordSize(DWORD level) {
    if (level == 1) return sizeof(PORT_INFO_1W);
    return level == 2 ? sizeof(PORT_INFO_2W) : 0;
}

DWORD GetPortInfoSize(const PortEntry* port, DWORD level) {
    if (RecordSize(level) == 0) return 0;
    size_t size = RecordSize(level) + BytesWithNul(port->name);
    if (level == 2) {
        size += BytesWithNul(LoadLocalizedString(IDS_MONITOR_NAME).data());
        size += BytesWithNul(LoadLocalizedString(IDS_PORT_DESCRIPTION).data());
    }
    return size;
}

// Packs the port's strings downward from end. Returns the new end, or null.
BYTE* CopyIniPortToPort(const PortEntry* port, DWORD level, BYTE* record, BYTE* end) {
    constexpr wchar_t kCopyTag[] = L"CopyIniPortToPort";
    if (RecordSize(level) == 0) {
        TRACE(kCopyTag, L"invalid level %d", level);
        return nullptr;
    }
    const size_t count = level == 1 ? 1 : 3;
    const auto table = AllocSplBlock<const wchar_t*>(count * sizeof(const wchar_t*));
    if (!table) {
        TRACE(kCopyTag, L"Failed to alloc port source strings.");
        return nullptr;
    }

    const std::span sources(table.get(), count);
    const auto monitorName = LoadLocalizedString(IDS_MONITOR_NAME);
    const auto description = LoadLocalizedString(IDS_PORT_DESCRIPTION);
    sources[0] = port->name;
    if (level == 2) {
        sources[1] = monitorName.data();
        sources[2] = description.data();
        auto* info = reinterpret_cast<PORT_INFO_2W*>(record);
        info->fPortType = PORT_TYPE_WRITE;
        info->Reserved = 0;
    }

    auto* field = reinterpret_cast<wchar_t**>(record);
    for (const wchar_t* source : sources) {
        end -= BytesWithNul(source);
        *field++ = PlaceText(end, source);
    }
    return end;
}

DWORD FillPortInfo(const MonitorHandle& monitor, DWORD level, BYTE* buffer, DWORD size, DWORD& needed,
                   DWORD* returned) {
    const auto splSem = HoldSplSem();
    needed = 0;
    for (const PortEntry* port = monitor.ports; port; port = port->next)
        needed += GetPortInfoSize(port, level);
    if (needed > size) return ERROR_INSUFFICIENT_BUFFER;

    BYTE* end = buffer + size;
    *returned = 0;
    for (const PortEntry* port = monitor.ports; port; port = port->next) {
        end = CopyIniPortToPort(port, level, buffer, end);
        if (!end && RecordSize(level) != 0) return LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
        if (!end) {
            TRACE(kTag, L"invalid level %d", level);
            return ERROR_INVALID_LEVEL;
        }
        ++*returned;
        buffer += RecordSize(level);
    }
    return ERROR_SUCCESS;
}

}  // namespace

BOOL WINAPI EnumPorts(HANDLE hMonitor, wchar_t* /*pName*/, DWORD Level, BYTE* pPorts, DWORD cbBuf,
                      DWORD* pcbNeeded, DWORD* pcReturned) {
    const auto& monitor = *static_cast<const MonitorHandle*>(hMonitor);
    const DWORD error = FillPortInfo(monitor, Level, pPorts, cbBuf, *pcbNeeded, pcReturned);
    return error ? FailWith(error) : TRUE;
}

BOOL WINAPI KVQZOpenPort(HANDLE hMonitor, wchar_t* pName, HANDLE* pHandle) {
    TRACE(kTag, L"entered");
    if (!pName || !g_pLocalMonitor) return FailWith(ERROR_INVALID_PARAMETER);
    const auto splSem = HoldSplSem();
    PortEntry* port = FindPort(static_cast<MonitorHandle*>(hMonitor)->ports, pName);
    if (port) *pHandle = port;
    return port != nullptr;
}

BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, wchar_t*, wchar_t*, DWORD, wchar_t*, DWORD,
                                   DWORD*) {
    TRACE(L"GetPrinterDataFromPort", L"Port: 0x%08x, controlID: %d", hPort, ControlID);
    return FailWith(ERROR_INVALID_PARAMETER);
}

BOOL WINAPI KVQZSetPortTimeOuts(HANDLE, COMMTIMEOUTS*, DWORD) {
    return FailWith(ERROR_INVALID_PARAMETER);
}
