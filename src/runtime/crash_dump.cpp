#include "runtime/crash_dump.h"

#include <dbghelp.h>

#include "platform/machine_guard.h"
#include "platform/modules.h"
#include "platform/owners.h"
#include "runtime/text.h"
#include "runtime/trace_settings.h"

DWORD g_dwDumpCounter = 1;

namespace {

// One dump at a time: each needs a number of its own, and DbgHelp is not safe for threads.
SRWLOCK g_dumpLock = SRWLOCK_INIT;

UniqueHandle CreateDumpFile(const wchar_t* directory) {
    const size_t units = std::wcslen(directory) + std::size(L"\\DumpFile_4294967295.dmp");
    const GlobalPtr<wchar_t> name(static_cast<wchar_t*>(GlobalAlloc(GPTR, units * sizeof(wchar_t))));
    if (!name) {
        OutputDebugStringW(L"Out of memory\r\n");
        return nullptr;
    }
    FormatText({name.get(), units}, L"%s\\%s_%04lu.dmp", directory, L"DumpFile", g_dwDumpCounter);
    OutputDebugStringW(name.get());
    UniqueHandle file =
        OwnFile(CreateFileW(name.get(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) OutputDebugStringW(L"Creating file failed\r\n");
    return file;
}

void WriteDump(HANDLE file, EXCEPTION_POINTERS* exception) {
    const bool full = g_dwDebugMode & KVDBG_FULL_DUMP;
    OutputDebugStringW(full ? L"Full dump activated\r\n" : L"Mini dump activated\r\n");

    const UniqueModule library(LoadLibraryW(L"DbgHelp.dll"));
    if (!library) return OutputDebugStringW(L"DbgHelp.dll not found\r\n");
    decltype(&MiniDumpWriteDump) write = nullptr;
    if (!ResolveExport(library.get(), "MiniDumpWriteDump", write))
        return OutputDebugStringW(L"dumping not possible\r\n");

    MINIDUMP_EXCEPTION_INFORMATION information = {GetCurrentThreadId(), exception, TRUE};
    const MINIDUMP_TYPE type = full ? MiniDumpWithFullMemory : MiniDumpNormal;
    BOOL written = FALSE;
    const auto dump = [&] {
        written =
            write(GetCurrentProcess(), GetCurrentProcessId(), file, type, &information, nullptr, nullptr);
    };
    // The likeliest step to crash has a guard of its own, so that the file and the library are released.
    const bool completed = RunGuarded(dump, HandleQuietly) && written == TRUE;
    OutputDebugStringW(completed ? L"dumping completed\r\n" : L"dumping failed\r\n");
    ++g_dwDumpCounter;
}

void DumpInto(const wchar_t* directory, EXCEPTION_POINTERS* exception) {
    OutputDebugStringW(directory);
    if (GetFileAttributesW(directory) == INVALID_FILE_ATTRIBUTES) {
        OutputDebugStringW(L"Invalid path\r\n");
        return OutputDebugStringW(directory);
    }
    if (const UniqueHandle file = CreateDumpFile(directory)) WriteDump(file.get(), exception);
}

// False after a crash, which unguarded would come back to Dump and wait for ever for its own lock.
bool DumpUnderLock(const wchar_t* directory, EXCEPTION_POINTERS* exception) {
    const auto lock = HoldLock(g_dumpLock);
    return RunGuarded([=] { DumpInto(directory, exception); }, HandleQuietly);
}

}  // namespace

void Dump(EXCEPTION_POINTERS* exception, const wchar_t* directory) {
    const auto lastError = KeepLastError();
    OutputDebugStringW(L"Dump()\r\n");
    if (!(g_dwDebugMode & KVDBG_DUMP)) return OutputDebugStringW(L"Dump() deactivated\r\n");
    if (!exception) return OutputDebugStringW(L"Exception pointer invalid\r\n");
    if (!DumpUnderLock(directory, exception)) OutputDebugStringW(L"dumping failed\r\n");
}
