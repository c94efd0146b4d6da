// The trace writer's buffers. They cannot come from the counted heap, which traces its own failures.
#pragma once

#include <windows.h>

#include "platform/owners.h"

// size zeroed bytes, or null.
void* AllocSplMemKvDbg(DWORD size);

// Frees the block and clears the pointer. FALSE for a null pointer.
BOOL FreeKvDbgMem(void** block);

namespace release {
inline void TraceBlock(void* block) {
    FreeKvDbgMem(&block);
}
}  // namespace release

template <class T>
using TracePtr = Owner<T*, release::TraceBlock>;

// count zeroed elements, or null with the last error set.
template <class T>
TracePtr<T> AllocTraceArray(size_t count) {
    if (count > MAXDWORD / sizeof(T)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return TracePtr<T>(static_cast<T*>(AllocSplMemKvDbg(count * sizeof(T))));
}
