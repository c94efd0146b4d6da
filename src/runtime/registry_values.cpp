#include "runtime/registry_values.h"

#include <algorithm>
#include <cstring>

#include "runtime/counted_heap.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvelane\\KVQZMon";
constexpr int kNotReadyAnswers = 99;
constexpr DWORD kNotReadyPauseMs = 100;

struct Request {
    const wchar_t* name;
    wchar_t* text;
    DWORD textBytes;
    DWORD* number;
    DWORD flags;

    DWORD Type() const { return flags & REGVAL_TYPE_DWORD ? REG_DWORD : REG_SZ; }
    REGSAM Access() const { return flags & REGVAL_READ_ONLY ? KEY_READ : KEY_READ | KEY_WRITE; }
    bool IsComplete() const {
        return name && (flags & REGVAL_TYPE_DWORD ? number != nullptr : (flags & REGVAL_TYPE_SZ) && text);
    }
};

struct StoredValue {
    DWORD size = 1;
    SplPtr<BYTE> data = AllocSplBlock<BYTE>(1);
    DWORD type = REG_NONE;
};

// A key below the spooler's key for this monitor.
class MonitorKey {
public:
    MonitorKey(const MONITORINIT* init, const wchar_t* subkey) : init_(init), subkey_(subkey) {}

    LONG Open(REGSAM access) {
        if (!subkey_) return ERROR_INVALID_PARAMETER;
        const HANDLE root = init_->hckRegistryRoot;
        if (Functions().fpOpenKey(root, subkey_, access, &key_, init_->hSpooler) == ERROR_SUCCESS) {
            return ERROR_SUCCESS;
        }
        DWORD disposition = 0;
        return Functions().fpCreateKey(root, subkey_, 0, access, nullptr, &key_, &disposition,
                                       init_->hSpooler);
    }

    LONG Query(const wchar_t* name, StoredValue& value) {
        const DWORD room = value.size;
        while (notReadyAnswers_ < kNotReadyAnswers) {
            value.size = room;
            const LONG error = Functions().fpQueryValue(key_, name, &value.type, value.data.get(),
                                                        &value.size, init_->hSpooler);
            if (error != ERROR_NOT_READY) return error;
            TRACE(L"GetRegValue: ERROR_NOT_READY", nullptr);
            Sleep(kNotReadyPauseMs);
            ++notReadyAnswers_;
        }
        return ERROR_NOT_READY;
    }

    LONG Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        return Functions().fpSetValue(key_, name, type, static_cast<const BYTE*>(data), size,
                                      init_->hSpooler);
    }

    LONG Close() { return Functions().fpCloseKey(key_, init_->hSpooler); }

private:
    const MONITORREG& Functions() const { return *init_->pMonitorReg; }

    const MONITORINIT* init_;
    const wchar_t* subkey_;
    HANDLE key_ = nullptr;
    int notReadyAnswers_ = 0;
};

// The monitor's own key.
class SettingsKey {
public:
    LONG Open(REGSAM access) {
        const LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, access, &key_);
        if (error != ERROR_SUCCESS && RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, access,
                                                      nullptr, &key_, nullptr) == ERROR_SUCCESS) {
            Close();
        }
        return error;
    }

    LONG Query(const wchar_t* name, StoredValue& value) {
        return RegQueryValueExW(key_, name, nullptr, &value.type, value.data.get(), &value.size);
    }

    LONG Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        return RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size);
    }

    LONG Close() { return RegCloseKey(key_); }

private:
    HKEY key_ = nullptr;
};

LONG Deliver(const StoredValue& value, const Request& request) {
    if (request.Type() == REG_DWORD) {
        *request.number = 0;
        std::memcpy(request.number, value.data.get(), std::min<size_t>(value.size, sizeof(DWORD)));
        return REGVAL_VALUE_READ;
    }
    // Stored text need not be terminated.
    const auto text =
        TextIn({reinterpret_cast<const wchar_t*>(value.data.get()), value.size / sizeof(wchar_t)});
    if (value.size > request.textBytes || BytesWithNul(text) > request.textBytes)
        return ERROR_INSUFFICIENT_BUFFER;
    PlaceText(request.text, text);
    return REGVAL_VALUE_READ;
}

template <class Key>
LONG WriteDefault(Key& key, const Request& request) {
    const void* data = request.number;
    size_t size = sizeof(DWORD);
    if (request.Type() == REG_SZ) {
        data = request.text;
        size = BytesWithNul(TextIn({request.text, request.textBytes / sizeof(wchar_t)}));
        if (size > request.textBytes) return ERROR_INVALID_PARAMETER;
    }
    const LONG error = key.Set(request.name, request.Type(), data, size);
    return error != ERROR_SUCCESS ? error : REGVAL_DEFAULT_WRITTEN;
}

template <class Key>
LONG ReadOrDefault(Key& key, const Request& request, StoredValue& value) {
    LONG error = key.Query(request.name, value);
    while (error == ERROR_MORE_DATA) {
        value.data.reset();
        value.data = AllocSplBlock<BYTE>(size_t{value.size} + 5);
        if (!value.data) return REGVAL_E_OUTOFMEMORY;
        error = key.Query(request.name, value);
    }
    if (error == ERROR_SUCCESS && value.type == request.Type()) return Deliver(value, request);

    // Any other error may pass, and must not cost the administrator the stored value.
    const bool missingOrMistyped = error == ERROR_FILE_NOT_FOUND || error == ERROR_SUCCESS;
    if (!missingOrMistyped || (request.flags & REGVAL_READ_ONLY)) return REGVAL_DEFAULT_KEPT;
    return WriteDefault(key, request);
}

template <class Key>
LONG Read(Key key, const Request& request) {
    StoredValue value;
    if (!value.data) return REGVAL_E_OUTOFMEMORY;
    if (!request.IsComplete()) return ERROR_INVALID_PARAMETER;
    if (const LONG error = key.Open(request.Access())) return error;

    const LONG result = ReadOrDefault(key, request, value);
    const bool handled = result >= REGVAL_DEFAULT_WRITTEN && result <= REGVAL_VALUE_READ;
    return key.Close() != ERROR_SUCCESS && handled ? REGVAL_E_CLOSEKEY : result;
}

}  // namespace

LONG GetRegValue(const MONITORINIT* monitorInit, const wchar_t* name, const wchar_t* subkey, wchar_t* text,
                 DWORD textBytes, DWORD* number, DWORD flags) {
    return Read(MonitorKey(monitorInit, subkey), {name, text, textBytes, number, flags});
}

LONG GetRegSetting(const wchar_t* name, wchar_t* text, DWORD textBytes, DWORD* number, DWORD flags) {
    return Read(SettingsKey(), {name, text, textBytes, number, flags});
}
