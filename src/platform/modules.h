// Lookups on a loaded module.
#pragma once

#include <windows.h>

#include <span>

// GetProcAddress with the function's own type. False, and a null function, when the module lacks the export.
template <class FunctionPointer>
bool ResolveExport(HMODULE module, const char* name, FunctionPointer& function) {
    function = reinterpret_cast<FunctionPointer>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

// False when the path cannot be had whole.
inline bool GetModulePath(HMODULE module, std::span<wchar_t, MAX_PATH> path) {
    const DWORD length = GetModuleFileNameW(module, path.data(), MAX_PATH);
    return length > 0 && length < MAX_PATH;
}
