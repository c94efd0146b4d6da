#include "runtime/crash_dump.h"

#include "platform/machine_guard.h"
#include "tests/support/runtime_test.h"

namespace {

class CrashDump : public RuntimeTest {
protected:
    CrashDump() { g_dwDumpCounter = 1; }

    // What the debugger is told about a real access violation.
    std::wstring Crash(const std::wstring& directory) {
        std::wstring told;
        const Patch listen =
            REDIRECT(self, OutputDebugStringW, [&](auto, const wchar_t* text) { told += text; });
        CopyText(g_szDumpDir, directory);
        volatile int* volatile nowhere = nullptr;
        EXPECT_FALSE(RunGuarded([&] { *nowhere = 0; },
                                [](EXCEPTION_POINTERS* exception) -> LONG {
                                    SetLastError(77);
                                    Dump(exception, g_szDumpDir);
                                    EXPECT_EQ(GetLastError(), 77u);
                                    return EXCEPTION_EXECUTE_HANDLER;
                                }));
        return told;
    }
};

TEST_F(CrashDump, EachCrashGivesANumberedMinidump) {
    g_dwDebugMode = KVDBG_DUMP;
    const fs::path first = folder / "DumpFile_0001.dmp";
    EXPECT_EQ(Crash(folder), L"Dump()\r\n" + folder.wstring() + first.wstring() +
                                 L"Mini dump activated\r\ndumping completed\r\n");
    Crash(folder);
    g_dwDumpCounter = 4294967295;
    Crash(folder);
    for (const fs::path& file : {first, folder / "DumpFile_0002.dmp", folder / "DumpFile_4294967295.dmp"}) {
        EXPECT_EQ(LoadFile(file).substr(0, 4), "MDMP") << file;
    }
}

TEST_F(CrashDump, ACrashWhileDumpingIsAFailedDump) {
    static int type = 0;
    const Patch crashing = REDIRECT(self, GetProcAddress, [](auto, auto...) {
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(+[](HANDLE, DWORD, HANDLE, int dumpType) {
            type = dumpType;
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
        }));
    });
    g_dwDebugMode = KVDBG_DUMP | KVDBG_FULL_DUMP;
    EXPECT_TRUE(Crash(folder).ends_with(L"dumping failed\r\n"));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(g_dwDumpCounter, 2u);
}

TEST_F(CrashDump, ACrashAtAnyOtherStepLeavesTheNextDumpPossible) {
    g_dwDebugMode = KVDBG_DUMP;
    const auto crash = [](auto real, auto... arguments) {
        RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
        return real(arguments...);
    };
    const auto expectFailure = [&](Patch) { EXPECT_TRUE(Crash(folder).ends_with(L"dumping failed\r\n")); };
    expectFailure(REDIRECT(self, GlobalAlloc, crash));
    expectFailure(REDIRECT(self, CreateFileW, crash));
    expectFailure(REDIRECT(self, GetFileAttributesW, crash));
    expectFailure(REDIRECT(self, FreeLibrary, crash));
    EXPECT_TRUE(Crash(folder).ends_with(L"dumping completed\r\n"));
}

TEST_F(CrashDump, WithoutADumpTheDebuggerIsToldWhy) {
    EXPECT_EQ(Crash(folder), L"Dump()\r\nDump() deactivated\r\n");
    g_dwDebugMode = KVDBG_DUMP | KVDBG_FULL_DUMP;
    EXPECT_EQ(Crash(L""), L"Dump()\r\nInvalid path\r\n");
    EXPECT_TRUE(fs::is_empty(folder));
    const Patch missing = REDIRECT(self, LoadLibraryW, FAILING(nullptr, ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(Crash(folder).ends_with(L"Full dump activated\r\nDbgHelp.dll not found\r\n"));
    EXPECT_EQ(g_dwDumpCounter, 1u);
}

}  // namespace
