// Zero-filled blocks from the process heap, counted so that unloading can report what is outstanding.
// Nothing here throws: a block that cannot be had is a null pointer and a trace line.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "platform/owners.h"

inline std::atomic<uint64_t> g_cbAllocated = 0;
inline std::atomic<DWORD> g_cAllocatedBlocks = 0;
inline std::atomic<DWORD> g_dwAllocSerial = 0;

// At most 4 MiB.
void* AllocSplMem(size_t size);

// Wipes the block before it is freed. FALSE for null.
BOOL FreeSplMem(void* block);

template <class T>
BOOL FreeSplMemAndClear(T** block) {
    return FreeSplMem(std::exchange(*block, nullptr));
}

// Terminated copies of a text. A null text gives null, except that AllocSplStrToANSI gives an empty text.
wchar_t* AllocSplStr(const wchar_t* text);
char* AllocSplStrToANSI(const wchar_t* text);
char* AllocSplStrToUTF8(const wchar_t* text);

template <class T>
using SplPtr = Owner<T*, FreeSplMem>;

// An owned block of size bytes that begins with a T.
template <class T>
SplPtr<T> AllocSplBlock(size_t size = sizeof(T)) {
    return SplPtr<T>(static_cast<T*>(AllocSplMem(size)));
}
