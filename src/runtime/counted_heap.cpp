#include "runtime/counted_heap.h"

#include <cstring>

#include "runtime/heap_slack.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

namespace {

constexpr size_t kLargestBlock = 0x400000;

struct SplMemHeader {
    DWORD cbSize;
    DWORD dwSerial;
};
static_assert(sizeof(SplMemHeader) == 8);

}  // namespace

void* AllocSplMem(size_t size) {
    if (size > kLargestBlock) {
        TRACE(L"AllocSplMem", L"huge memory request: 0x%08X", size);
        return nullptr;
    }
    auto* header = static_cast<SplMemHeader*>(
        HeapAlloc(GetProcessHeap(), 0, sizeof(SplMemHeader) + size + SlackFor(size)));
    if (!header) {
        TRACE(L"AllocSplMem", L"HeapAlloc failed. Request: %lu", size);
        return nullptr;
    }
    *header = {.cbSize = static_cast<DWORD>(size), .dwSerial = g_dwAllocSerial++};
    g_cbAllocated += size;
    ++g_cAllocatedBlocks;
    return std::memset(header + 1, 0, size);
}

BOOL FreeSplMem(void* block) {
    if (!block) return FALSE;
    SplMemHeader* header = static_cast<SplMemHeader*>(block) - 1;
    g_cbAllocated -= header->cbSize;
    --g_cAllocatedBlocks;
    std::memset(block, 0, header->cbSize);
    return HeapFree(GetProcessHeap(), 0, header);
}

wchar_t* AllocSplStr(const wchar_t* text) {
    if (!text) return nullptr;
    void* block = AllocSplMem(BytesWithNul(text));
    return block ? PlaceText(block, text) : nullptr;
}

char* AllocSplStrToANSI(const wchar_t* text) {
    constexpr int kSpareBytes = 4;
    if (!text) {
        TRACE(L"AllocSplStrToANSI", L"cannot convert string");
        return static_cast<char*>(AllocSplMem(kSpareBytes));
    }
    const int size = WideCharToMultiByte(GetACP(), 0, text, -1, nullptr, 0, nullptr, nullptr) + kSpareBytes;
    auto* copy = static_cast<char*>(AllocSplMem(size));
    if (copy) WideCharToMultiByte(GetACP(), 0, text, -1, copy, size, nullptr, nullptr);
    return copy;
}

char* AllocSplStrToUTF8(const wchar_t* text) {
    if (!text) return nullptr;
    const size_t size = 5 * std::wcslen(text) + 2;
    auto* copy = static_cast<char*>(AllocSplMem(size));
    if (!copy) return nullptr;
    copy[WideCharToMultiByte(CP_UTF8, 0, text, -1, copy, static_cast<int>(size - 1), nullptr, nullptr)] =
        '\0';
    return copy;
}
