// No job may reach, end or hold up another, on either road.
#include <future>
#include <latch>

#include "tests/support/monitor_test.h"

namespace {

class Isolation : public LoadedMonitorTest {
protected:
    void SetUp() override {
        for (int index = 0; index < 8; ++index) spooler.AddPort(L"P" + std::to_wstring(index));
        Restart();
    }

    void Restart() {
        StartMonitor();
        ports.clear();
        for (int index = 0; index < 8; ++index)
            ports.push_back(spooler.OpenPort(L"P" + std::to_wstring(index)));
        port = ports[0];
    }

    // Two ways in which the running pass-through job loses its stream and stays in the queue.
    const std::function<void()> failAChunk = [this] {
        queue.refuseDeletion = true;
        farrowlink.script = FaultAt(farrowlink.calls, Fault::Fail);
        EXPECT_THAT(spooler.Write(port, "lost"), FailsWith(63));
        queue.refuseDeletion = false;
    };
    const std::function<void()> closeThePort = [this] { EXPECT_TRUE(spooler.table->pfnClosePort(port)); };

    std::vector<HANDLE> ports;
    // This shortens the wait for the pass-through road too, to three minutes.
    const Patch shortPolls = REDIRECT(dll, Sleep, [](auto real, DWORD) { real(50); });
};

TEST_F(Isolation, JobsStartedAtOnceOnEightPortsEachReachTheirOwnClient) {
    // Each job's number is its user's session and its client's address, and the seed of its document.
    const auto documentOf = [](DWORD number) {
        return MakeDocument(number % 8 == 1 ? 4 * kMiB + 1 : 150000, number);
    };
    spooler.EnableTrace(traceFile, 0);  // its mutex would make the threads take turns
    Restart();
    DWORD number = 100;
    for (const DWORD passThroughPorts : {0b00000000, 0b11111111, 0b01010101}) {
        std::latch together(8);
        std::vector<std::future<Result>> results;
        for (int index = 0; index < 8; ++index, ++number) {
            const std::wstring printer = L"#" + std::to_wstring(number) + L":1";
            queue.SetPrinter(printer, {{L"PortType", RegValue::Number(passThroughPorts >> index & 1)}});
            const DWORD id = queue.Submit({.printer = printer, .session = number});
            results.push_back(std::async(std::launch::async, [&, index, id, document = documentOf(number)] {
                together.arrive_and_wait();
                return spooler.Print(ports[index], id, document, 9000);
            }));
        }
        for (auto& result : results) EXPECT_THAT(result.get(), Succeeds());
    }
    EXPECT_THAT(classic.connections, SizeIs(12));
    EXPECT_THAT(farrowlink.connections, SizeIs(12));
    for (const auto& client : classic.connections)
        EXPECT_TRUE(client.document == documentOf(std::stoul(client.address)));
    for (const auto& client : farrowlink.connections)
        EXPECT_TRUE(client.document == documentOf(client.session));
}

TEST_F(Isolation, AJobWhoseSessionWasDroppedCannotTouchTheNextOne) {
    farrowlink.script = FaultAt(3, Fault::Fail);
    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    ASSERT_THAT(spooler.Write(port, "lost"), FailsWith(63));

    const DWORD next = queue.Submit({kPassThroughPrinter});
    ASSERT_THAT(spooler.Start(ports[1], next), Succeeds());
    EXPECT_FALSE(spooler.Write(port, "intruder"));
    EXPECT_FALSE(spooler.table->pfnReadPort(port, nullptr, 0, nullptr));
    EXPECT_FALSE(spooler.End(port));
    EXPECT_TRUE(spooler.table->pfnClosePort(port));
    EXPECT_THAT(spooler.Write(ports[1], "mine"), Succeeds());
    EXPECT_THAT(spooler.End(ports[1]), Succeeds());
    EXPECT_EQ(farrowlink.connections.back().document, "mine");
}

TEST_F(Isolation, ClosingAJobsOwnPortWaitsForItsRunningCall) {
    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    std::future<BOOL> closing;
    farrowlink.script = [&](Call call, int) {
        if (call != Call::Read) return Fault::None;
        EXPECT_TRUE(std::async(std::launch::async, spooler.table->pfnClosePort, ports[1]).get());
        closing = std::async(std::launch::async, spooler.table->pfnClosePort, port);
        EXPECT_EQ(closing.wait_for(200ms), std::future_status::timeout);
        return Fault::None;
    };
    EXPECT_THAT(spooler.Write(port, "data"), Succeeds());
    EXPECT_TRUE(closing.get());
    EXPECT_EQ(farrowlink.OpenChannels(), 0u);
    EXPECT_THAT(spooler.End(port), FailsWith(63));
    EXPECT_EQ(State(), JobState::Deleted);
}

TEST_F(Isolation, ARestartedPassThroughJobArrivesOnceOnAFreshStream) {
    const std::pair<std::function<void()>, std::vector<int>> cases[] = {
        {[] {}, {1}}, {failAChunk, {1}}, {closeThePort, {}}};
    for (const auto& [meanwhile, oldFinishes] : cases) {
        farrowlink.connections.clear();
        ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
        spooler.Write(port, "%PDF-hal");
        meanwhile();
        EXPECT_THAT(spooler.Start(port, job), Succeeds());
        EXPECT_EQ(State(), JobState::Queued);
        spooler.Write(port, "%PDF-whole");
        EXPECT_THAT(spooler.End(port), Succeeds());
        EXPECT_EQ(State(), JobState::Sent);
        ASSERT_THAT(farrowlink.connections, SizeIs(2));
        EXPECT_EQ(farrowlink.connections[0].finishes, oldFinishes);
        EXPECT_EQ(farrowlink.connections[1].document, "%PDF-whole");
    }

    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    farrowlink.script = FaultOnEvery(Call::Read, Fault::Silence);
    EXPECT_THAT(spooler.Start(port, job), FailsWith(63)) << "the client has not confirmed this start";
}

TEST_F(Isolation, AJobThatCanSendNoMoreGivesUpItsRoadAtOnce) {
    const auto failAPacket = [&] {
        queue.refuseDeletion = true;
        classic.script = FaultAt(classic.calls, Fault::Fail);
        EXPECT_FALSE(spooler.Write(port, std::string(4 * kMiB + 1, 'x')));
        queue.refuseDeletion = false;
    };
    const std::tuple<const wchar_t*, std::function<void()>, Matcher<Result>, DWORD> cases[] = {
        {kClassicPrinter, failAPacket, Succeeds(), 0},
        {kPassThroughPrinter, failAChunk, FailsWith(63), 63},
        {kPassThroughPrinter, closeThePort, FailsWith(63), 63}};
    for (const auto& [printer, fail, laterWrite, endError] : cases) {
        ASSERT_THAT(Start({printer}), Succeeds());
        fail();
        ASSERT_EQ(classic.OpenChannels() + farrowlink.OpenChannels(), 0u);
        EXPECT_EQ(queue.OpenPrinters(), 1u);
        EXPECT_EQ(State(), JobState::Queued);

        const DWORD next = queue.Submit({printer});
        ASSERT_THAT(spooler.Start(ports[1], next), Succeeds());
        const int bridgeCalls = classic.calls + farrowlink.calls;
        DWORD read = 9;
        EXPECT_THAT(spooler.Write(port, "intruder"), laterWrite);
        EXPECT_TRUE(spooler.table->pfnReadPort(port, nullptr, 0, &read));
        closeThePort();
        EXPECT_THAT(spooler.End(port), FailsWith(endError));
        EXPECT_EQ(State(), JobState::Deleted);
        EXPECT_EQ(classic.calls + farrowlink.calls, bridgeCalls);
        EXPECT_THAT(spooler.End(ports[1]), Succeeds());
    }
}

TEST_F(Isolation, AJobThatLostItsStreamAndNeverEndedIsDeletedByTheNextStartOnItsPort) {
    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    const DWORD abandoned = job;
    closeThePort();
    EXPECT_THAT(Print({kClassicPrinter}), Succeeds());
    EXPECT_EQ(queue.StateOf(abandoned), JobState::Deleted);
}

// The parameter is the printer, and with it the road.
class EitherRoad : public Isolation, public WithParamInterface<const wchar_t*> {
protected:
    // Each client's document, behind "cut:" unless the client was told that it is complete.
    std::vector<std::string> Received() const {
        std::vector<std::string> documents;
        for (const auto& client : classic.connections)
            documents.push_back((client.complete ? "" : "cut:") + client.document);
        for (const auto& client : farrowlink.connections) {
            documents.push_back((client.finishes == std::vector{0} ? "" : "cut:") + client.document);
        }
        return documents;
    }

    enum class Step { Start, Write, End };

    // Runs a new job up to that step, whose call stays inside the bridge on another thread until letGo is
    // set.
    std::future<Result> HoldInsideBridge(Step step) {
        job = queue.Submit({printer});
        if (step != Step::Start) {
            EXPECT_THAT(spooler.Start(port, job), Succeeds());
        }
        inside = letGo = false;
        classic.script = farrowlink.script = [this](Call call, int) {
            if (call != Call::Write || inside.exchange(true)) return Fault::None;
            inside.notify_all();
            letGo.wait(false);
            return Fault::None;
        };
        auto call = std::async(std::launch::async, [this, step, port = port, job = job] {
            if (step == Step::Start) return spooler.Start(port, job);
            return step == Step::End ? spooler.End(port)
                                     : spooler.Write(port, std::string(4 * kMiB + 1, 'x'));
        });
        inside.wait(false);
        return call;
    }

    // Lets the held call go on after Shutdown has overtaken it. Only a start must fail for that.
    void FinishHeldCall(Step step, std::future<Result>& call) {
        letGo = true;
        letGo.notify_all();
        EXPECT_THAT(call.get(), Conditional(step == Step::Start, FailsWith(ERROR_BUSY), Succeeds()));
        EXPECT_EQ(State(), step == Step::End ? JobState::Sent : JobState::Queued);
    }

    const wchar_t* const printer = GetParam();
    std::atomic<bool> inside;
    std::atomic<bool> letGo;
};

INSTANTIATE_TEST_SUITE_P(, EitherRoad, Values(kClassicPrinter, kPassThroughPrinter),
                         [](const auto& road) { return road.index == 0 ? "Classic" : "PassThrough"; });

TEST_P(EitherRoad, ARepeatedStartKeepsTheJobAndItsRoad) {
    const bool isClassic = printer == kClassicPrinter;
    ASSERT_THAT(Start({printer}), Succeeds());
    spooler.Write(port, "one ");
    if (isClassic) closeThePort();  // which leaves a healthy classic job alone
    queue.SetPrinter(kClassicPrinter, kPassThroughData);
    queue.SetPrinter(kPassThroughPrinter);
    EXPECT_THAT(spooler.Start(port, job), Succeeds());
    EXPECT_EQ(Count(TakeTrace(), "already started"), isClassic);
    spooler.Write(port, "two");
    EXPECT_THAT(spooler.End(port), Succeeds());
    EXPECT_EQ(State(), JobState::Sent);
    EXPECT_THAT(Received(), Conditional(isClassic, ElementsAre("one two"), ElementsAre("cut:one ", "two")));
}

TEST_P(EitherRoad, AJobThatNeverEndedIsFailedByTheNextStartOnItsPort) {
    for (const wchar_t* next : {kClassicPrinter, kPassThroughPrinter}) {
        ASSERT_THAT(Start({printer}), Succeeds());
        const DWORD abandoned = job;
        spooler.Write(port, "old");
        EXPECT_THAT(Print({next}, "new"), Succeeds());
        EXPECT_EQ(queue.StateOf(abandoned), JobState::Deleted);
        EXPECT_EQ(State(), JobState::Sent);
    }
    EXPECT_THAT(Received(), UnorderedElementsAre(StartsWith("cut:"), StartsWith("cut:"), "new", "new"));
}

TEST_P(EitherRoad, TheSameIdOnAnotherPrinterIsAnotherJob) {
    ASSERT_THAT(Start({printer}), Succeeds());
    wchar_t other[] = L"unknown";
    EXPECT_FALSE(spooler.table->pfnStartDocPort(port, other, job, 1, nullptr));
    EXPECT_EQ(State(), JobState::Deleted);
}

TEST_P(EitherRoad, AnIdThatHasPassedToAnotherUserIsAnotherJob) {
    ASSERT_THAT(Start({.printer = printer, .session = 5}), Succeeds());
    spooler.Write(port, "alice");
    ASSERT_THAT(spooler.Start(port, job, 9), Succeeds());
    EXPECT_EQ(State(), JobState::Queued);
    spooler.Write(port, "bob");
    EXPECT_THAT(spooler.End(port), Succeeds());
    EXPECT_THAT(Received(), ElementsAre(StartsWith("cut:"), "bob"));
}

TEST_P(EitherRoad, ShutdownFailsAWaitingStartAndFreesTheRoad) {
    leavesAJobBehind = true;
    std::promise<void> waits;
    std::once_flag once;
    std::atomic<int> sleepers = 0;
    const auto announce = [&](auto real, auto... arguments) {
        ++sleepers;
        const std::shared_ptr<void> wakes(nullptr, [&](void*) { --sleepers; });
        std::call_once(once, [&] { waits.set_value(); });
        return real(arguments...);
    };
    const Patch poll = REDIRECT(dll, Sleep, announce);
    const Patch wait = REDIRECT(dll, SleepConditionVariableSRW, announce);
    ASSERT_THAT(Start({printer}), Succeeds());
    const DWORD second = queue.Submit({printer});
    auto waiting =
        std::async(std::launch::async, [&, other = ports[1]] { return spooler.Start(other, second); });
    waits.get_future().wait();
    spooler.table->pfnShutdown(spooler.monitor);
    EXPECT_EQ(sleepers, 0);
    EXPECT_THAT(waiting.get(), FailsWith(ERROR_BUSY));
    EXPECT_EQ(queue.StateOf(second), JobState::Queued);

    Restart();
    for (const HANDLE next : {ports[0], ports[2]})
        EXPECT_THAT(spooler.Print(next, queue.Submit({printer}), "new"), Succeeds());
    EXPECT_THAT(Received(), ElementsAre("cut:", "new", "new"));
    EXPECT_EQ(classic.connections.empty(), printer == kPassThroughPrinter);
    EXPECT_EQ(farrowlink.OpenChannels(), 0u);
}

TEST_P(EitherRoad, ShutdownWaitsForARunningCallAndLetsNoNewOneIn) {
    leavesAJobBehind = true;
    for (const Step step : {Step::Start, Step::Write, Step::End}) {
        SCOPED_TRACE(static_cast<int>(step));
        auto call = HoldInsideBridge(step);
        auto shutdown = std::async(std::launch::async, spooler.table->pfnShutdown, spooler.monitor);
        EXPECT_EQ(shutdown.wait_for(500ms), std::future_status::timeout);
        EXPECT_THAT(spooler.End(ports[1]), FailsWith(ERROR_BUSY));
        FinishHeldCall(step, call);
        shutdown.get();
        EXPECT_EQ(GetModuleHandleW(L"KVRDPW32.dll"), nullptr);
        EXPECT_THAT(spooler.End(port), FailsWith(ERROR_BUSY));
        if (step == Step::Start) ExpectNothingOpen();
        Restart();
        EXPECT_THAT(Print({printer}), Succeeds());
    }
}

TEST_P(EitherRoad, ACallThatOutlastsShutdownKeepsItsRoadUntilItLeavesAndTouchesNoOtherJob) {
    leavesAJobBehind = true;
    for (const Step step : {Step::Start, Step::Write, Step::End}) {
        SCOPED_TRACE(static_cast<int>(step));
        const auto printElsewhere = [&](std::string_view document) {
            return std::async(std::launch::async, [&, document, other = ports[1]] {
                return spooler.Print(other, queue.Submit({printer}), document);
            });
        };
        auto call = HoldInsideBridge(step);
        auto waiting = printElsewhere("overtaken");
        EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
        const HANDLE oldPort = port;
        Restart();
        EXPECT_THAT(waiting.get(), FailsWith(ERROR_BUSY));

        auto next = printElsewhere("new");
        EXPECT_EQ(next.wait_for(100ms), std::future_status::timeout);
        FinishHeldCall(step, call);
        EXPECT_THAT(spooler.End(oldPort), FailsWith(ERROR_BUSY));
        EXPECT_THAT(next.get(), Succeeds());
        EXPECT_EQ(Received().back(), "new");
        EXPECT_EQ(classic.OpenChannels() + farrowlink.OpenChannels(), 0u);
    }
    spooler.table->pfnShutdown(spooler.monitor);
    EXPECT_EQ(GetModuleHandleW(L"KVRDPW32.dll"), nullptr);
}

TEST_P(EitherRoad, AWaitingJobHoldsNoLockAndGoesOnWhenAnyThreadEndsTheRunningOne) {
    const auto enumerate = [&] {
        DWORD needed = 0;
        spooler.table->pfnEnumPorts(spooler.monitor, nullptr, 1, nullptr, 0, &needed, &needed);
    };
    classic.script = farrowlink.script = [&](Call, int) {
        std::async(std::launch::async, enumerate).get();
        return Fault::None;
    };
    ASSERT_THAT(std::async(std::launch::async, [&] { return Start({printer}); }).get(), Succeeds());
    auto waiting = std::async(std::launch::async,
                              [&] { return spooler.Print(ports[1], queue.Submit({printer}), "second"); });
    EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
    enumerate();
    spooler.Write(port, "first");
    EXPECT_THAT(spooler.End(port), Succeeds());
    EXPECT_THAT(waiting.get(), Succeeds());
    EXPECT_THAT(Received(), ElementsAre("first", "second"));
}

TEST_P(EitherRoad, AStartThatWaitsInVainIsBusyAndHarmsNobody) {
    DWORD waited = 0;
    const Patch poll = REDIRECT(dll, Sleep, [&](auto, DWORD milliseconds) { waited += milliseconds; });
    const Patch wait =
        REDIRECT(dll, SleepConditionVariableSRW, [&](auto, auto, auto, DWORD milliseconds, auto) {
            waited += milliseconds;
            return Fail(ERROR_TIMEOUT);
        });
    ASSERT_THAT(Start({printer}), Succeeds());
    const DWORD second = queue.Submit({printer});
    EXPECT_THAT(spooler.Start(ports[1], second), FailsWith(ERROR_BUSY));
    EXPECT_NEAR(waited, 30 * 60'000, 5000);
    EXPECT_EQ(Count(TakeTrace(), "Another job is running at the moment, delaying...'\n"),
              printer == kPassThroughPrinter);
    EXPECT_FALSE(spooler.Write(ports[1], "intruder"));
    spooler.End(ports[1]);
    EXPECT_EQ(queue.StateOf(second), JobState::Queued);

    spooler.Write(port, "first");
    EXPECT_THAT(spooler.End(port), Succeeds());
    EXPECT_THAT(spooler.Print(ports[1], second, "second"), Succeeds());
    EXPECT_THAT(Received(), ElementsAre("first", "second"));
}

}  // namespace
