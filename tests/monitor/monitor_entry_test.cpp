#include "tests/support/monitor_test.h"

namespace {

class MonitorEntry : public LoadedMonitorTest {
protected:
    Result Enumerate(DWORD level, DWORD size) {
        buffer.assign(size, 0xEE);
        returned = 99;
        return Spooler::Call(spooler.table->pfnEnumPorts, spooler.monitor, nullptr, level, buffer.data(),
                             size, &needed, &returned);
    }

    std::vector<std::wstring> PortNames() {
        EXPECT_THAT(Enumerate(1, 4096), Succeeds());
        std::vector<std::wstring> names;
        for (DWORD index = 0; index < returned; ++index)
            names.push_back(Records<PORT_INFO_1W>()[index].pName);
        return names;
    }

    template <class Record>
    const Record* Records() const {
        return reinterpret_cast<const Record*>(buffer.data());
    }

    ptrdiff_t OffsetOf(const wchar_t* text) const {
        return reinterpret_cast<const BYTE*>(text) - buffer.data();
    }

    std::vector<BYTE> buffer;
    DWORD needed = 0;
    DWORD returned = 0;
};

TEST_F(MonitorEntry, TheFirstStartCreatesTheDefaultPortAsTheSpoolerItself) {
    std::string steps;
    const Patch revert =
        REDIRECT(dll, RevertToPrinterSelf, [&](auto) -> HANDLE { return &steps.append("revert "); });
    const Patch resume = REDIRECT(dll, ImpersonatePrinterClient, [&](auto, HANDLE token) {
        steps += token == &steps ? "resume" : "wrong token";
        return TRUE;
    });
    StartMonitor();
    EXPECT_EQ(steps, "revert resume");
    EXPECT_EQ(spooler.table->cbSize, 152u);
    EXPECT_THAT(PortNames(), ElementsAre(L"KVQZ:"));
    const std::wstring key = Spooler::PortKey(L"KVQZ:");
    EXPECT_EQ(spooler.registry.Get(key, L"FormatString"), RegValue::Text(L"%*[^#]#%[^:]:%s"));
    EXPECT_EQ(spooler.registry.Get(key, L"KVRXScheme"), RegValue::Text(L"%N#:%I"));
    EXPECT_EQ(spooler.registry.Get(key, L"Host"), std::nullopt);
}

TEST_F(MonitorEntry, PortsComeFromTheRegistryAndOpenInAnyCase) {
    const std::wstring longest(247, L'c');
    for (const std::wstring& name : {L"A:"s, std::wstring(248, L'b'), longest}) spooler.AddPort(name);
    StartMonitor();
    EXPECT_THAT(PortNames(), ElementsAre(L"A:", longest));
    EXPECT_THAT(spooler.OpenPort(L"a:"),
                AllOf(NotNull(), spooler.OpenPort(L"A:"), Ne(spooler.OpenPort(longest))));

    wchar_t unknown[] = L"KVQZ:";
    const MONITOR2& table = *spooler.table;
    EXPECT_THAT(Spooler::Call(table.pfnOpenPort, spooler.monitor, unknown, &port), FailsWith(kUntouched));
    EXPECT_THAT(Spooler::Call(table.pfnOpenPort, spooler.monitor, nullptr, &port), FailsWith(87));
    EXPECT_THAT(Spooler::Call(table.pfnSetPortTimeOuts, port, nullptr, 0), FailsWith(87));
    EXPECT_THAT(
        Spooler::Call(table.pfnGetPrinterDataFromPort, port, 1, nullptr, nullptr, 0, nullptr, 0, nullptr),
        FailsWith(87));
}

TEST_F(MonitorEntry, EnumPortsPacksRecordsUpwardAndStringsDownward) {
    spooler.AddPort(L"A:");
    spooler.AddPort(L"KVQZ:");
    StartMonitor();
    EXPECT_THAT(Enumerate(1, 33), FailsWith(122));
    EXPECT_THAT((std::pair(needed, returned)), Pair(34, 99));
    EXPECT_THAT(Enumerate(3, 100), FailsWith(124));
    EXPECT_THAT((std::pair(needed, returned)), Pair(0, 0));

    ASSERT_THAT(Enumerate(2, 370), Succeeds());
    EXPECT_THAT((std::pair(needed, returned)), Pair(370, 2));
    const PORT_INFO_2W& second = Records<PORT_INFO_2W>()[1];
    EXPECT_EQ(OffsetOf(Records<PORT_INFO_2W>()[0].pPortName), 364);
    EXPECT_EQ(OffsetOf(second.pDescription), 64);
    EXPECT_STREQ(second.pPortName, L"KVQZ:");
    EXPECT_STREQ(second.pMonitorName, L"Korvelane Print Port Monitor for Quenzo");
    EXPECT_STREQ(second.pDescription, L"Korvelane Print Port for Quenzo");
    EXPECT_THAT((std::pair(second.fPortType, second.Reserved)), Pair(1, 0));

    const Patch full = REDIRECT(dll, HeapAlloc, FAILING(nullptr, 0));
    EXPECT_THAT(Enumerate(1, 100), FailsWith(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(MonitorEntry, ALanguageDllBesideTheMonitorGivesThePortsTexts) {
    PlaceLanguageDll("matching", "KVQZMonloc.dll");
    const Patch move = REDIRECT(dll, LoadLibraryW, [&](auto real, const wchar_t* name) {
        const bool besideMonitor = fs::path(name).parent_path() == ShippedDll().parent_path();
        return real(besideMonitor ? (folder / fs::path(name).filename()).c_str() : name);
    });
    StartMonitor();
    ASSERT_THAT(Enumerate(2, 500), Succeeds());
    EXPECT_STREQ(Records<PORT_INFO_2W>()->pMonitorName, L"Anschlussmonitor");
    EXPECT_STREQ(Records<PORT_INFO_2W>()->pDescription, L"Druckanschluss");
    EXPECT_THAT(TakeTrace(), HasSubstr("Logfile for debugging"));
}

TEST_F(MonitorEntry, AFailedStartLeavesTheRunningMonitorAlone) {
    StartMonitor();
    const HANDLE running = spooler.monitor;
    PrivateRegistry& registry = spooler.registry;
    registry.functions.fpEnumKey = [](auto...) -> LONG { return ERROR_BADKEY; };
    EXPECT_THAT(spooler.Initialize(), FailsWith(ERROR_BADKEY));
    EXPECT_THAT(TakeTrace(), HasSubstr("error while reading ports: 1010\r\n"));
    {
        const Patch noBridge = HideLibrary(L"W32.dll");
        EXPECT_FALSE(spooler.Initialize());
        EXPECT_THAT(TakeTrace(), AllOf(HasSubstr("KVRDPW32.DLL not found."),
                                       HasSubstr("No suitable protocol DLL found.")));
    }
    {
        const Patch full = REDIRECT(dll, malloc, FAILING(nullptr, 0));
        EXPECT_THAT(spooler.Initialize(), FailsWith(ERROR_NOT_ENOUGH_MEMORY));
    }
    registry.init.bLocal = FALSE;
    EXPECT_THAT(spooler.Initialize(), FailsWith(kUntouched));
    spooler.table->pfnShutdown(&registry);

    EXPECT_EQ(spooler.monitor, running);
    EXPECT_THAT(Print({kClassicPrinter}), Succeeds());
}

TEST_F(MonitorEntry, TraceSettingsFallBack) {
    std::wstring opened;
    const Patch watch = REDIRECT(dll, CreateFileW, [&](auto, const wchar_t* name, auto...) {
        opened = name;
        return CreateFileW(traceFile.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    });
    const auto fileAfter = [&](const wchar_t* name, const RegValue& value) {
        spooler.registry.Set(kSettingsKey, name, value);
        StartMonitor();
        opened.clear();
        spooler.OpenPort(L"KVQZ:");
        return opened;
    };
    EXPECT_EQ(fileAfter(L"DebugFile", RegValue::Text(std::wstring(139, L'f'))), std::wstring(139, L'f'));
    EXPECT_EQ(fileAfter(L"DebugFile", RegValue::Text(std::wstring(140, L'f'))), L"C:\\KVQWMon.log");
    EXPECT_EQ(fileAfter(L"DebugMode", RegValue::Text(L"3")), L"");
    EXPECT_EQ(fileAfter(L"DebugLevel", RegValue::Number(2)), L"C:\\KVQWMon.log");
    EXPECT_EQ(fileAfter(L"DebugMode", RegValue::Number(0)), L"");
}

TEST_F(MonitorEntry, TheTraceMutexIsGlobalAndOpenToEveryone) {
    std::wstring mutex;
    const Patch watch =
        REDIRECT(dll, CreateMutexW, [&](auto real, SECURITY_ATTRIBUTES* security, BOOL own, LPCWSTR name) {
            const auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(security->lpSecurityDescriptor);
            EXPECT_TRUE((descriptor->Control & SE_DACL_PRESENT) && !descriptor->Dacl);
            mutex = name;
            return real(security, own, name);
        });
    StartMonitor();
    EXPECT_EQ(mutex, L"Global\\KvdbgMutex");
}

using Unloading = ScratchTest;

TEST_F(Unloading, ReportsWhatIsOutstandingAndFreesTheBridges) {
    Spooler spooler;
    spooler.EnableTrace(traceFile, 0x3);
    ASSERT_THAT(spooler.Initialize(), Succeeds());
    HANDLE leaked = nullptr;
    spooler.table->pfnXcvOpenPort(spooler.monitor, L"", 0, &leaked);
    EXPECT_THAT(fs::path(spooler.Unload()).string(), MatchesRegex("allocated memory: \\d\\d, blocks: 1\n"));
    EXPECT_THAT(LoadFile(traceFile),
                AllOf(HasSubstr("Port: KVQZ:"),
                      EndsWith("CKVLocal::FreeHandle" + std::string(20, ' ') + "called\r\n")));
    EXPECT_EQ(GetModuleHandleW(L"KVQZMon.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"KVRDPW32.dll"), nullptr);
}

}  // namespace
