// For tests through the shipped DLL. Each of them also checks that nothing is left over at its end.
#pragma once

#include "standins/classic_client.h"
#include "standins/farrowlink_client.h"
#include "standins/spooler.h"
#include "tests/support/bytes.h"
#include "tests/support/scratch.h"

inline constexpr size_t kMiB = 1024 * 1024;
inline constexpr DWORD kUntouched = Result::kUntouched;
inline constexpr DWORD kMonitorException = 0xFFFF1562;
inline constexpr wchar_t kClassicPrinter[] = L"Sales#ws17:42";
inline constexpr wchar_t kPassThroughPrinter[] = L"PDF";
inline const PrinterData kPassThroughData = {{L"PortType", RegValue::Number(1)}};

namespace standin {
inline void PrintTo(const Result& result, std::ostream* out) {
    *out << (result.ok ? "TRUE" : "FALSE") << " with last error " << result.error;
}
}  // namespace standin

MATCHER(Succeeds, "") {
    return arg.ok != FALSE;
}
MATCHER_P(FailsWith, error, "") {
    return !arg.ok && arg.error == static_cast<DWORD>(error);
}

// A script with one fault at one call, and one with a fault at every call of a kind.
inline auto FaultAt(int at, Fault fault) {
    return [=](Call, int index) { return index == at ? fault : Fault::None; };
}
inline auto FaultOnEvery(Call kind, Fault fault) {
    return [=](Call call, int) { return call == kind ? fault : Fault::None; };
}

// The DLL is loaded but not initialised.
class LoadedMonitorTest : public ScratchTest {
protected:
    LoadedMonitorTest() {
        spooler.EnableTrace(traceFile, 0x3);
        queue.SetPrinter(kClassicPrinter);
        queue.SetPrinter(kPassThroughPrinter, kPassThroughData);
    }

    void TearDown() override {
        const std::wstring heapReport = spooler.Unload();
        if (!leavesAJobBehind) {
            EXPECT_EQ(heapReport, L"allocated memory: 0, blocks: 0\n");
            ExpectNothingOpen();
        }
        EXPECT_EQ(queue.Misuses(), 0);
        EXPECT_THAT(classic.violations, IsEmpty());
        EXPECT_THAT(farrowlink.violations, IsEmpty());
    }

    void ExpectNothingOpen() const {
        EXPECT_EQ(queue.OpenPrinters(), 0u);
        EXPECT_EQ(classic.OpenChannels(), 0u);
        EXPECT_EQ(farrowlink.OpenChannels(), 0u);
    }

    // Starts the monitor, afresh if it was running, and opens its default port.
    void StartMonitor() {
        if (spooler.table) spooler.table->pfnShutdown(spooler.monitor);
        ASSERT_THAT(spooler.Initialize(), Succeeds());
        port = spooler.OpenPort(L"KVQZ:");
    }

    void StartMonitorWithPortValue(const wchar_t* name, std::wstring_view text) {
        spooler.registry.Set(Spooler::PortKey(L"KVQZ:"), name, RegValue::Text(text));
        StartMonitor();
    }

    // These run a new job on the default port, and remember it in job.
    Result Start(Job details) { return spooler.Start(port, job = queue.Submit(std::move(details))); }
    Result Print(Job details, std::string_view data = "data", size_t writeSize = 0x10000) {
        return spooler.Print(port, job = queue.Submit(std::move(details)), data, writeSize);
    }
    JobState State() const { return queue.StateOf(job); }

    // What has been traced since the last call.
    std::string TakeTrace() const {
        std::string trace = LoadFile(traceFile);
        fs::remove(traceFile);
        return trace;
    }

    // Makes the DLL miss a library, or an export of any library.
    Patch HideLibrary(std::wstring hidden) const {
        return REDIRECT(dll, LoadLibraryW, [=](auto real, const wchar_t* name) {
            return real(std::wstring_view(name).ends_with(hidden) ? L"missing.dll" : name);
        });
    }
    Patch HideExport(std::string hidden) const {
        return REDIRECT(dll, GetProcAddress, [=](auto real, HMODULE module, const char* name) {
            return real(module, name == hidden ? "missing" : name);
        });
    }

    // Gives the DLL that function for an export that it looks up.
    template <class Function>
    Patch ReplaceExport(std::string replaced, Function* function) const {
        return REDIRECT(dll, GetProcAddress, [=](auto real, HMODULE module, const char* name) {
            return name == replaced ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function))
                                    : real(module, name);
        });
    }

    // What action writes to the process's standard output.
    template <class Action>
    std::string CaptureOutput(Action action) const {
        const fs::path file = folder / "stdout";
        const HANDLE output = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, CREATE_ALWAYS, 0, nullptr);
        SetStdHandle(STD_OUTPUT_HANDLE, output);
        action();
        SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
        outputWasClosed = !CloseHandle(output);
        return LoadFile(file);
    }

    ClassicClient classic;
    FarrowlinkClient farrowlink;
    Spooler spooler;
    PrintQueue& queue = spooler.queue;
    const HMODULE dll = spooler.dll;
    HANDLE port = nullptr;
    DWORD job = 0;
    bool leavesAJobBehind = false;  // Shutdown does not release what a running job holds
    mutable bool outputWasClosed = false;
};

// The monitor is running, with its default port open.
class MonitorTest : public LoadedMonitorTest {
protected:
    void SetUp() override { StartMonitor(); }
};
