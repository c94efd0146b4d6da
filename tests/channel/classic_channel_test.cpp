// The choice of a bridge, and reads and writes through it.
#include "tests/support/monitor_test.h"

namespace {

class ClassicChannel : public MonitorTest {
protected:
    std::string BridgeFor(DWORD session) {
        const Result result = Print({.printer = kClassicPrinter, .session = session});
        return result ? classic.connections.back().bridge : std::to_string(result.error);
    }
};

TEST_F(ClassicChannel, TheSessionChoosesTheBridgeUnlessPcoipOpens) {
    EXPECT_EQ(BridgeFor(1), "KVQZW32");
    EXPECT_EQ(BridgeFor(5), "KVRDPW32");
    EXPECT_THAT(TakeTrace(), HasSubstr("Current session is 5 / active console session is 1 -> KVRDP mode"));
    classic.overPcoip = true;
    EXPECT_EQ(BridgeFor(1), "KVPCOIPW32");
    EXPECT_EQ(BridgeFor(5), "KVPCOIPW32");
    EXPECT_THAT(classic.connections,
                AllOf(SizeIs(4), Each(testing::Field(&ClassicConnection::address, L"ws17"))));

    const Patch oldSystem = HideExport("WTSGetActiveConsoleSessionId");
    StartMonitor();
    EXPECT_EQ(BridgeFor(5), "KVQZW32");
}

TEST_F(ClassicChannel, WithoutTheFittingBridgeOrASessionNoChannelOpens) {
    for (const auto& [hidden, console, remote] :
         {std::tuple(L"KVQZW32.dll", "110", "KVRDPW32"), {L"KVRDPW32.dll", "KVQZW32", "110"}}) {
        const Patch hide = HideLibrary(hidden);
        StartMonitor();
        EXPECT_EQ(BridgeFor(1), console);
        EXPECT_EQ(BridgeFor(5), remote);
    }
    EXPECT_THAT(TakeTrace(),
                AllOf(HasSubstr("Default protocol: KVPRDP32"), HasSubstr("Failed to set operation mode.")));
    const Patch noToken = REDIRECT(dll, GetTokenInformation, FAILING(FALSE, ERROR_ACCESS_DENIED));
    EXPECT_EQ(BridgeFor(1), "110");
    EXPECT_THAT(TakeTrace(), HasSubstr("could not determine session id"));
}

TEST_F(ClassicChannel, ABridgeOfAnotherVersionOrWithoutAnExportIsDropped) {
    spooler.table->pfnShutdown(spooler.monitor);
    const auto expectDropped = [&](Patch) {
        EXPECT_FALSE(spooler.Initialize());
        EXPECT_THAT(TakeTrace(), HasSubstr("KVPCOIPW32.dll unload"));
        EXPECT_EQ(GetModuleHandleW(L"KVQZW32.dll"), nullptr);
    };
    expectDropped(ReplaceExport(
        "GetDllVersion", +[] { return 0x3001; }));
    expectDropped(HideExport("GetDllVersion"));
    expectDropped(HideExport("VirtualChannelRead"));
}

TEST_F(ClassicChannel, ShortWritesAreContinuedAndOnlyEndlessEmptyOnesFail) {
    const Patch noPause = REDIRECT(dll, Sleep, [](auto, DWORD) {});
    const std::string document = MakeDocument(6000);
    classic.longestWrite = 1;
    classic.script = [](Call call, int index) {
        return call == Call::Write && index % 2 ? Fault::Silence : Fault::None;
    };
    EXPECT_THAT(Print({kClassicPrinter}, document), Succeeds());
    EXPECT_EQ(classic.connections.back().document, document);

    int emptyWrites = 0;
    classic.script = [&](Call call, int) {
        return call == Call::Write && ++emptyWrites < 1000 ? Fault::Silence : Fault::None;
    };
    EXPECT_THAT(Print({kClassicPrinter}), Succeeds());

    classic.script = FaultOnEvery(Call::Write, Fault::Silence);
    EXPECT_THAT(Print({kClassicPrinter}), FailsWith(ERROR_WRITE_FAULT));
}

TEST_F(ClassicChannel, AChannelThatWouldNotCloseIsClosedBeforeTheNextOpens) {
    classic.script = FaultOnEvery(Call::Close, Fault::Silence);
    EXPECT_THAT(Print({kClassicPrinter}), Succeeds());
    classic.script = nullptr;
    EXPECT_THAT(Print({kClassicPrinter}), Succeeds());
    EXPECT_EQ(Count(TakeTrace(), "fatal: channel already opened ?! - Close it and retry ..."), 1u);
}

TEST_F(ClassicChannel, AChannelWhoseCloseAlwaysCrashesIsGivenUp) {
    classic.script = FaultOnEvery(Call::Close, Fault::Crash);
    EXPECT_THAT(Print({kClassicPrinter}), FailsWith(kMonitorException));
    classic.connections.back().open = false;  // another close of it would be a violation
    classic.script = nullptr;
    EXPECT_THAT(Print({kClassicPrinter}), Succeeds());
}

}  // namespace
