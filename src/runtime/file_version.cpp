#include "runtime/file_version.h"

#include "platform/modules.h"
#include "runtime/counted_heap.h"
#include "runtime/trace_log.h"

namespace {

// The answer points into block.
const VS_FIXEDFILEINFO* ReadFixedInfo(const wchar_t* file, void* block, DWORD size) {
    void* info = nullptr;
    UINT length = 0;
    if (!block || !GetFileVersionInfoW(file, 0, size, block)) return nullptr;
    if (!VerQueryValueW(block, L"\\", &info, &length) || length < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(info);
}

}  // namespace

BOOL LogFileVersion() {
    constexpr wchar_t kTag[] = L"LogFileVersion";
    constexpr wchar_t kFile[] = L"KVQZMon.dll";
    TRACE(kTag, nullptr);
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(kFile, &unused);
    if (size == 0) return FALSE;
    const auto block = AllocSplBlock<BYTE>(size_t{size} + 5);
    const VS_FIXEDFILEINFO* info = ReadFixedInfo(kFile, block.get(), size);
    if (!info) return FALSE;
    TRACE(kTag, L"dwFileVersion: %lu, %lu, %lu, %lu", HIWORD(info->dwFileVersionMS),
          LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
    return TRUE;
}

uint64_t GetModuleProductVersion(HMODULE module) {
    wchar_t file[MAX_PATH];
    if (!module || !GetModulePath(module, file)) return 0;
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &unused);
    if (size == 0) return 0;
    const GlobalPtr<void> block(GlobalAlloc(GPTR, size));
    const VS_FIXEDFILEINFO* info = ReadFixedInfo(file, block.get(), size);
    if (!info) return 0;
    const uint64_t major = HIWORD(info->dwProductVersionMS);
    const uint64_t minor = LOWORD(info->dwProductVersionMS);
    return major << 32 | minor << 16 | HIWORD(info->dwProductVersionLS);
}
