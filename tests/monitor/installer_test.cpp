#include <windows.h>

#include <shellapi.h>

#include "tests/support/monitor_test.h"

namespace {

std::wstring g_spoolerCall;
std::optional<DWORD> g_refusal;

BOOL Answer(std::wstring call) {
    g_spoolerCall = std::move(call);
    return g_refusal ? Fail(*g_refusal) : TRUE;
}

BOOL WINAPI Add(wchar_t* server, DWORD level, MONITOR_INFO_2W* monitor) {
    EXPECT_TRUE(!server && level == 2 && !monitor->pEnvironment);
    return Answer(L"add "s + monitor->pName + L", " + monitor->pDLLName);
}

BOOL WINAPI Delete(wchar_t* server, wchar_t* environment, wchar_t* name) {
    EXPECT_TRUE(!server && !environment);
    return Answer(L"delete "s + name);
}

class Installer : public LoadedMonitorTest {
protected:
    // The entry's result, which must also be its last error and its output.
    DWORD Run(const wchar_t* commandLine) {
        using Entry = DWORD(CALLBACK*)(HWND, HINSTANCE, const wchar_t*, int);
        const auto entry = FindExport<Entry>(dll, "InstHelperW");
        g_spoolerCall = box = L"";
        DWORD code = 0;
        const std::string output = CaptureOutput([&] {
            code = entry(nullptr, nullptr, commandLine, 0);
            EXPECT_EQ(GetLastError(), code);
        });
        EXPECT_EQ(output, std::to_string(static_cast<int>(code)));
        EXPECT_TRUE(outputWasClosed);
        return code;
    }

    void SetUp() override { g_refusal.reset(); }

    std::wstring box;
    const Patch add = ReplaceExport("AddMonitorW", Add);
    const Patch remove = ReplaceExport("DeleteMonitorW", Delete);
    const Patch boxes =
        REDIRECT(dll, MessageBoxW, [this](auto, HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
            EXPECT_TRUE(!owner && style == MB_ICONERROR);
            box = caption + L": "s + text;
            return IDOK;
        });
};

TEST_F(Installer, TheFirstArgumentThatIsNoSwitchIsTheCommand) {
    constexpr wchar_t kAdd[] = L"add Korvelane Print Port Monitor for Quenzo, KVQZMon.dll";
    constexpr wchar_t kDelete[] = L"delete Korvelane Print Port Monitor for Quenzo";
    constexpr wchar_t kUnknown[] = L"InstHelper: unknown command";
    const std::tuple<const wchar_t*, DWORD, const wchar_t*, const wchar_t*> cases[] = {
        {L"Install", 0, kAdd, L""},         {L" \t install Uninstall", 0, kAdd, L""},
        {L"-Q uninstall", 0, kDelete, L""}, {L"Repair Install -q", 1, L"", L""},
        {L"Repair", 1, L"", kUnknown},      {L"", 1, L"", kUnknown},
        {nullptr, 1, L"", kUnknown},
    };
    for (const auto& [line, code, call, shown] : cases) {
        EXPECT_EQ(Run(line), code);
        EXPECT_EQ(g_spoolerCall, call);
        EXPECT_EQ(box, shown);
    }
}

TEST_F(Installer, ARefusalIsReportedWithTheSystemsText) {
    g_refusal = ERROR_ACCESS_DENIED;
    EXPECT_EQ(Run(L"Install -q"), 5u);
    EXPECT_EQ(box, L"");
    EXPECT_EQ(Run(L"Install"), 5u);
    EXPECT_EQ(box, L"KVQZMon,Install: Access denied.\r\n");
    g_refusal = 0xA0001234;
    EXPECT_EQ(Run(L"Uninstall"), 0xA0001234);
    EXPECT_EQ(box, L"KVQZMon,Uninstall: Unknown Error");
}

TEST_F(Installer, WhatDidNotHappenIsNeverReportedAsSuccess) {
    const Patch forgetful = REDIRECT(dll, CommandLineToArgvW, [](auto real, auto... arguments) {
        wchar_t** split = real(arguments...);
        SetLastError(0);
        return split;
    });
    const auto under = [&](Patch) { return Run(L"Install"); };
    EXPECT_EQ(under(HideLibrary(L"WINSPOOL.DRV")), DWORD{ERROR_MOD_NOT_FOUND});
    EXPECT_EQ(under(HideExport("DeleteMonitorW")), DWORD{ERROR_PROC_NOT_FOUND});
    EXPECT_EQ(g_spoolerCall, L"");
    g_refusal = 0;
    EXPECT_NE(Run(L"Uninstall"), 0u);
}

TEST_F(Installer, Rundll32ReachesTheEntry) {
    const auto run = [&](const wchar_t* arguments) {
        return CaptureOutput([&] {
            std::wstring line = L"rundll32 \"" + ShippedDll().wstring() + L"\",InstHelper " + arguments;
            STARTUPINFOW startup = {};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
            SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            PROCESS_INFORMATION process = {};
            ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                       &startup, &process));
            EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        });
    };
    EXPECT_EQ(run(L"-q Repair"), "1");
    EXPECT_THAT(run(L"-q Uninstall"), Not(AnyOf("", "0", "1")));  // it was never installed
}

}  // namespace
