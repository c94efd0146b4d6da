#include "standins/private_registry.h"

namespace standin {

namespace {

std::wstring RootPath() {
    return L"Software\\KVQZMon stand-in\\" + std::to_wstring(GetCurrentProcessId());
}

HKEY Key(HANDLE key) {
    return static_cast<HKEY>(key);
}

MONITORREG RealRegistryFunctions() {
    MONITORREG table = {};
    table.cbSize = sizeof table;
    table.fpCreateKey = [](HANDLE key, LPCWSTR name, DWORD options, REGSAM access,
                           SECURITY_ATTRIBUTES* security, HANDLE* result, DWORD* disposition, HANDLE) {
        return RegCreateKeyExW(Key(key), name, 0, nullptr, options, access, security,
                               reinterpret_cast<HKEY*>(result), disposition);
    };
    table.fpOpenKey = [](HANDLE key, LPCWSTR name, REGSAM access, HANDLE* result, HANDLE) {
        return RegOpenKeyExW(Key(key), name, 0, access, reinterpret_cast<HKEY*>(result));
    };
    table.fpCloseKey = [](HANDLE key, HANDLE) { return RegCloseKey(Key(key)); };
    table.fpEnumKey = [](HANDLE key, DWORD index, LPWSTR name, DWORD* length, FILETIME* time, HANDLE) {
        return RegEnumKeyExW(Key(key), index, name, length, nullptr, nullptr, nullptr, time);
    };
    table.fpQueryInfoKey = [](HANDLE key, DWORD* subkeys, DWORD* longestKey, DWORD* values,
                              DWORD* longestValue, DWORD* largestData, DWORD* security, FILETIME* time,
                              HANDLE) {
        return RegQueryInfoKeyW(Key(key), nullptr, nullptr, nullptr, subkeys, longestKey, nullptr, values,
                                longestValue, largestData, security, time);
    };
    table.fpSetValue = [](HANDLE key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size, HANDLE) {
        return RegSetValueExW(Key(key), name, 0, type, data, size);
    };
    table.fpQueryValue = [](HANDLE key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size, HANDLE) {
        return RegQueryValueExW(Key(key), name, nullptr, type, data, size);
    };
    return table;
}

}  // namespace

RegValue RegValue::Unterminated(std::wstring_view text) {
    return {REG_SZ, {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)}};
}

RegValue RegValue::Text(std::wstring_view text, DWORD type) {
    return {type, Unterminated(text).bytes + '\0' + '\0'};
}

RegValue RegValue::Number(DWORD number) {
    return {REG_DWORD, {reinterpret_cast<const char*>(&number), sizeof number}};
}

PrivateRegistry::PrivateRegistry(HMODULE module) : functions(RealRegistryFunctions()) {
    RegDeleteTreeW(HKEY_CURRENT_USER, RootPath().c_str());
    RegCreateKeyW(HKEY_CURRENT_USER, RootPath().c_str(), &root_);
    machine_ = Open(L"HKLM");
    user_ = Open(L"HKCU");
    init = {sizeof init, this, Open(kMonitorKey), &functions, TRUE, nullptr};
    patches_ = {
        REDIRECT(module, RegOpenKeyExW,
                 [this](auto real, HKEY key, auto... rest) { return real(Map(key), rest...); }),
        REDIRECT(module, RegCreateKeyExW,
                 [this](auto real, HKEY key, auto... rest) { return real(Map(key), rest...); }),
    };
}

PrivateRegistry::~PrivateRegistry() {
    for (const HKEY key : {Key(init.hckRegistryRoot), machine_, user_, root_}) RegCloseKey(key);
    RegDeleteTreeW(HKEY_CURRENT_USER, RootPath().c_str());
}

HKEY PrivateRegistry::Map(HKEY key) const {
    if (key == HKEY_LOCAL_MACHINE) return machine_;
    return key == HKEY_CURRENT_USER ? user_ : key;
}

HKEY PrivateRegistry::Open(const std::wstring& path) {
    HKEY key = nullptr;
    RegCreateKeyW(root_, path.c_str(), &key);
    return key;
}

void PrivateRegistry::CreateKey(const std::wstring& path) {
    RegCloseKey(Open(path));
}

void PrivateRegistry::Set(const std::wstring& path, const std::wstring& name, const RegValue& value) {
    // Wine would terminate an unterminated text that is followed by a NUL in memory.
    const std::string padded = value.bytes + "##";
    const HKEY key = Open(path);
    RegSetValueExW(key, name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(padded.data()),
                   value.bytes.size());
    RegCloseKey(key);
}

std::optional<RegValue> PrivateRegistry::Get(const std::wstring& path, const std::wstring& name) const {
    RegValue value = {REG_NONE, std::string(4096, '\0')};
    DWORD size = value.bytes.size();
    if (RegGetValueW(root_, path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     value.bytes.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.bytes.resize(size);
    return value;
}

}  // namespace standin
