#include "standins/import_patch.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace standin {

namespace {

template <class T>
T* At(HMODULE module, size_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

void** FindSlot(HMODULE module, const char* name) {
    const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (const auto* library = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports); library->Name; ++library) {
        void** slot = At<void*>(module, library->FirstThunk);
        for (const auto* entry = At<ULONG_PTR>(module, library->OriginalFirstThunk); *entry;
             ++entry, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(*entry)) continue;
            const auto* importName = At<char>(module, *entry + offsetof(IMAGE_IMPORT_BY_NAME, Name));
            if (std::strcmp(importName, name) == 0) return slot;
        }
    }
    throw std::invalid_argument(std::string(name) + " is not imported");
}

void Store(void** slot, void* function) {
    DWORD protection = 0;
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) *slot = function;
}

}  // namespace

Patch PatchImport(HMODULE module, const char* name, void* replacement, void** previous) {
    void** slot = FindSlot(module, name);
    *previous = *slot;
    Store(slot, replacement);
    return Patch(slot, [slot, replacement, original = *previous](void*) {
        MEMORY_BASIC_INFORMATION memory = {};
        VirtualQuery(slot, &memory, sizeof memory);
        if (memory.Type == MEM_IMAGE && *slot == replacement) Store(slot, original);
    });
}

}  // namespace standin
