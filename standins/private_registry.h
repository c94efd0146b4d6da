// A corner of the real registry that one process has to itself, so that tests can run side by side.
#pragma once

#include <windows.h>

#include <winspool.h>

#include <winsplp.h>

#include <optional>
#include <string>
#include <vector>

#include "standins/import_patch.h"

namespace standin {

// A registry value, or a printer data value.
struct RegValue {
    DWORD type;
    std::string bytes;

    static RegValue Text(std::wstring_view text, DWORD type = REG_SZ);
    static RegValue Unterminated(std::wstring_view text);
    static RegValue Number(DWORD number);
    bool operator==(const RegValue&) const = default;
};

inline const std::wstring kSettingsKey = L"HKLM\\SOFTWARE\\Korvelane\\KVQZMon";
inline const std::wstring kMonitorKey = L"Monitor";

// Its paths begin with "HKLM", "HKCU" or kMonitorKey.
class PrivateRegistry {
public:
    // From now on, what module opens under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER lies in here.
    explicit PrivateRegistry(HMODULE module);
    PrivateRegistry(const PrivateRegistry&) = delete;
    ~PrivateRegistry();

    void CreateKey(const std::wstring& path);
    void Set(const std::wstring& path, const std::wstring& name, const RegValue& value);
    std::optional<RegValue> Get(const std::wstring& path, const std::wstring& name) const;

    // What a spooler hands to a monitor, with registry functions that work below kMonitorKey.
    MONITORINIT init = {};
    MONITORREG functions = {};

private:
    HKEY Open(const std::wstring& path);
    HKEY Map(HKEY key) const;

    HKEY root_ = nullptr;
    HKEY machine_ = nullptr;
    HKEY user_ = nullptr;
    std::vector<Patch> patches_;
};

}  // namespace standin
