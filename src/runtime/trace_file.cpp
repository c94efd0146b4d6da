#include "runtime/trace_file.h"

#include <algorithm>
#include <cerrno>

#include "runtime/security_attributes.h"
#include "runtime/text.h"
#include "runtime/trace_memory.h"

namespace {

constexpr DWORD kMostKeptBytes = 20000;
constexpr size_t kLongestExtension = 99;

void WriteText(HANDLE file, const wchar_t* text) {
    if (g_dwDebugMode & KVDBG_DEBUGGER) OutputDebugStringW(text);
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFileAnsi(file, text, 0, &written);
}

void WriteHeaderIfEmpty(HANDLE file) {
    if (GetFileSize(file, nullptr) != 0) return;
    wchar_t header[1024] = {};
    LoadStringW(g_hInstance, g_uLogHeaderId, header, std::size(header));
    WriteText(file, header);
}

DWORD WriteLatin1(HANDLE file, std::wstring_view text, DWORD* written) {
    if (std::ranges::any_of(text, [](wchar_t unit) { return unit > 0xFF; })) return EILSEQ;
    const auto bytes = AllocTraceArray<BYTE>(text.size() + 1);
    if (!bytes) return ERROR_NOT_ENOUGH_MEMORY;
    std::ranges::copy(text, bytes.get());
    return WriteFile(file, bytes.get(), text.size(), written, nullptr) ? ERROR_SUCCESS : GetLastError();
}

// Under a small limit, half of it leaves room for the header and for some lines before the next cut.
DWORD BytesToKeep(DWORD size, DWORD limit) {
    return std::min(size, limit > kMostKeptBytes ? kMostKeptBytes : limit / 2);
}

// A file that a log viewer holds open is emptied in place. Deleting it would either fail or, if the
// viewer shares deletion, leave its name unusable until the viewer lets go.
UniqueHandle ReopenEmpty(const wchar_t* name) {
    const bool unshared = OpenTraceFile(name, 0) != nullptr;
    if (unshared && DeleteFileW(name)) return OpenTraceFile(name, 0);
    UniqueHandle file = OpenTraceFile(name, FILE_SHARE_READ);
    if (file && !SetEndOfFile(file.get())) return nullptr;
    return file;
}

}  // namespace

void GetTraceFileName(std::span<wchar_t, kSettingPathUnits> name) {
    const std::wstring_view path = TextIn(g_szDebugFile);
    CopyText(name, path);
    const size_t dot = path.rfind(L'.');
    if (!(g_dwDebugMode & KVDBG_FILE_PER_THREAD) || dot == std::wstring_view::npos) return;

    wchar_t id[11];
    FormatText(id, L"%lu", GetCurrentThreadId());
    const std::wstring_view extension = path.substr(dot);
    if (extension.size() > kLongestExtension || path.size() + TextIn(id).size() >= name.size()) return;
    CopyText(name.subspan(dot), id);
    AppendText(name, extension);
}

UniqueHandle OpenTraceFile(const wchar_t* name, DWORD shareMode) {
    SECURITY_ATTRIBUTES* attributes = nullptr;
    GetGlobalSecurityAttributes(&attributes);
    return OwnFile(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, shareMode, attributes, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
}

void AppendTraceLine(HANDLE file, const wchar_t* line) {
    WriteHeaderIfEmpty(file);
    WriteText(file, line);
}

BOOL WriteFileAnsi(HANDLE file, const wchar_t* text, DWORD /*unusedLength*/, DWORD* written) {
    const DWORD error = WriteLatin1(file, text, written);
    if (error) *written = 0;
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

BOOL FileResize(HANDLE* file, const wchar_t* name, DWORD size, DWORD limit) {
    UniqueHandle current(std::exchange(*file, INVALID_HANDLE_VALUE));
    const GlobalPtr<void> newest(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kMostKeptBytes));
    if (!newest) return FALSE;

    DWORD kept = BytesToKeep(size, limit);
    SetFilePointer(current.get(), -static_cast<LONG>(kept), nullptr, FILE_END);
    if (!ReadFile(current.get(), newest.get(), kept, &kept, nullptr)) return FALSE;
    current.reset();

    current = ReopenEmpty(name);
    if (!current) return FALSE;
    WriteHeaderIfEmpty(current.get());
    SetFilePointer(current.get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(current.get(), newest.get(), kept, &written, nullptr);
    *file = current.release();
    return TRUE;
}
