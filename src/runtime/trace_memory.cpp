#include "runtime/trace_memory.h"

#include <cstring>

#include "runtime/heap_slack.h"

void* AllocSplMemKvDbg(DWORD size) {
    void* block = GlobalAlloc(GMEM_FIXED, size + SlackFor(size));
    if (block) std::memset(block, 0, size);
    return block;
}

BOOL FreeKvDbgMem(void** block) {
    if (!block || !*block) return FALSE;
    return GlobalFree(std::exchange(*block, nullptr)) == nullptr;
}
