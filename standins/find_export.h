#pragma once

#include <windows.h>

namespace standin {

// GetProcAddress with the export's own type.
template <class Pointer>
Pointer FindExport(HMODULE module, const char* name) {
    return reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace standin
