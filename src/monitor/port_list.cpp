#include "monitor/port_list.h"

#include "monitor/spl_sem.h"
#include "platform/errors.h"
#include "runtime/counted_heap.h"
#include "runtime/registry_values.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kCreateTag[] = L"KVQZCreatePortEntry";
constexpr wchar_t kPortsKey[] = L"Ports";
constexpr size_t kLongestPortName = 247;

// A key that was created, or opened, through the spooler's registry functions.
class SpoolerKey {
public:
    SpoolerKey(const MONITORINIT& init, HANDLE parent, const wchar_t* name, REGSAM access) : init_(init) {
        error_ =
            init.pMonitorReg->fpCreateKey(parent, name, 0, access, nullptr, &key_, nullptr, init.hSpooler);
        if (error_ != ERROR_SUCCESS) key_ = nullptr;
    }
    SpoolerKey(const SpoolerKey&) = delete;
    SpoolerKey& operator=(const SpoolerKey&) = delete;
    ~SpoolerKey() {
        if (key_) init_.pMonitorReg->fpCloseKey(key_, init_.hSpooler);
    }

    HANDLE Get() const { return key_; }
    DWORD Error() const { return error_; }

private:
    const MONITORINIT& init_;
    HANDLE key_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
};

DWORD EnumerateSubkeys(const MONITORINIT& init, HANDLE key, std::span<wchar_t> room) {
    for (DWORD index = 0; !room.empty(); ++index) {
        DWORD length = room.size();
        const DWORD error =
            init.pMonitorReg->fpEnumKey(key, index, room.data(), &length, nullptr, init.hSpooler);
        if (error == ERROR_NO_MORE_ITEMS) {
            room[0] = L'\0';
            return ERROR_SUCCESS;
        }
        if (error != ERROR_SUCCESS) return error;
        room = room.subspan(std::min(size_t{length} + 1, room.size()));
    }
    return ERROR_MORE_DATA;  // a port was added meanwhile
}

void ReadPortValues(PortEntry& port) {
    wchar_t key[MAX_PATH];
    FormatText(key, L"%s\\%s", kPortsKey, port.name);
    const auto read = [&](const wchar_t* name, std::span<wchar_t> field, const wchar_t* fallback,
                          DWORD flags) {
        CopyText(field, fallback);
        const LONG result = GetRegValue(port.monitor->monitorInit, name, key, field.data(),
                                        field.size_bytes(), nullptr, REGVAL_TYPE_SZ | flags);
        if (result != REGVAL_VALUE_READ) CopyText(field, fallback);
        return result == REGVAL_VALUE_READ;
    };

    read(L"FormatString", port.formatString, L"%*[^#]#%[^:]:%s", 0);
    TRACE(kCreateTag, L"FormatString for port \"%s\": %s", port.name, port.formatString);
    read(L"KVRXScheme", port.scheme, L"%N#:%I", 0);
    TRACE(kCreateTag, L"KVRXScheme for port \"%s\": %s", port.name, port.scheme);
    if (read(L"Host", port.host, L"", REGVAL_READ_ONLY)) {
        TRACE(kCreateTag, L"Client host for port \"%s\": %s", port.name, port.host);
    }
}

}  // namespace

DWORD ReadPortNamesFromRegistry(MONITORINIT* monitorInit, wchar_t** list) {
    if (!list) return ERROR_INVALID_PARAMETER;
    const SpoolerKey ports(*monitorInit, monitorInit->hckRegistryRoot, kPortsKey, KEY_READ);
    if (!ports.Get()) return ports.Error();

    DWORD count = 0;
    DWORD longest = 0;
    const DWORD queryError = monitorInit->pMonitorReg->fpQueryInfoKey(
        ports.Get(), &count, &longest, nullptr, nullptr, nullptr, nullptr, nullptr, monitorInit->hSpooler);
    if (queryError != ERROR_SUCCESS || count == 0) return queryError;

    const size_t units = (size_t{longest} + 1) * count + 1;
    auto names = AllocSplBlock<wchar_t>(units * sizeof(wchar_t));
    if (!names) return LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
    if (const DWORD error = EnumerateSubkeys(*monitorInit, ports.Get(), {names.get(), units})) return error;
    *list = names.release();
    return ERROR_SUCCESS;
}

BOOL CreateDefaultPort(MONITORINIT* monitorInit) {
    if (!monitorInit) return FALSE;
    // The user whom the spooler impersonates may have no right to write these keys.
    const ScopeExit impersonateAgain([token = RevertToPrinterSelf()] {
        if (token) ImpersonatePrinterClient(token);
    });
    const SpoolerKey ports(*monitorInit, monitorInit->hckRegistryRoot, kPortsKey, KEY_SET_VALUE);
    if (ports.Error() != ERROR_SUCCESS) return FALSE;
    return SpoolerKey(*monitorInit, ports.Get(), kDefaultPortName, KEY_SET_VALUE).Error() == ERROR_SUCCESS;
}

PortEntry* KVQZCreatePortEntry(MonitorHandle* monitor, const wchar_t* name) {
    if (!name || std::wcslen(name) > kLongestPortName) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    const size_t size = sizeof(PortEntry) + BytesWithNul(name);
    auto* port = static_cast<PortEntry*>(AllocSplMem(size));
    if (!port) return nullptr;
    port->signature = Signature("KVVN");
    port->size = size;
    port->name = PlaceText(port + 1, name);
    port->monitor = monitor;
    ReadPortValues(*port);

    const auto splSem = HoldSplSem();
    PortEntry** end = &monitor->ports;
    while (*end) end = &(*end)->next;
    *end = port;
    return port;
}

PortEntry* FindPort(PortEntry* first, const wchar_t* name) {
    if (!name) return nullptr;
    if (!OwnsSplSem()) TRACE(L"LKVQZSplInSem", L"Not in spooler semaphore");
    PortEntry* port = first;
    while (port && lstrcmpiW(port->name, name) != 0) port = port->next;
    return port;
}
