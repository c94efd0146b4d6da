/*
 * Prints through the classic printer against a simulated bridge that records each request and its
 * answer in a transcript. After the announcement the document travels in packets of up to 2 MiB,
 * numbered from p1, with p0 marking the last. The first tests check packet borders, rejected
 * packets and calls outside a job. ClassicFaults then repeats whole jobs with a failure, crash or
 * exception at each bridge call in turn, and expects the port to print normally afterwards.
 */
#include <random>

#include "tests/support/monitor_test.h"

namespace {

const std::string kAnnouncement = "open 00 cmd13 01 jobinfo 01";

using ClassicData = MonitorTest;

TEST_F(ClassicData, JobsOfEverySizeArriveWholeInNumberedPackets) {
    // A document of exactly 2 MiB is still a single p0, and one byte more makes it p1 and p0. A
    // full packet therefore has to wait until more data or the end shows whether it is the last.
    const std::tuple<size_t, size_t, const char*> cases[] = {
        {0, 1, " p0 01"},
        {1, 1, " p0 01"},
        {2 * kMiB, 2 * kMiB, " p0 01"},
        {2 * kMiB + 1, 1, " p1 01 p0 01"},
        {4 * kMiB, 65537, " p1 01 p0 01"},
        {7 * kMiB, 7 * kMiB, " p1 01 p2 01 p3 01 p0 01"},
    };
    for (const auto& [size, writeSize, packets] : cases) {
        const std::string document = MakeDocument(size, size);
        const Result result = Print({kClassicPrinter}, document, writeSize);
        EXPECT_THAT((std::pair(result.ok, result.error)), Pair(TRUE, 0)) << size;
        EXPECT_EQ(State(), JobState::Sent);
        EXPECT_TRUE(classic.connections.back().document == document) << size;
        EXPECT_EQ(classic.connections.back().transcript, kAnnouncement + packets);
    }
}

TEST_F(ClassicData, DataThatDoesNotCompressFitsItsPacket) {
    std::string noise(2 * kMiB, '\0');
    // The generator has its default seed, so the noise is the same in each run. It fills the
    // packet to the brim, where data that grows in compression would need more room than it had.
    std::ranges::generate(noise, std::mt19937());
    EXPECT_THAT(Print({kClassicPrinter}, noise), Succeeds());
    EXPECT_TRUE(classic.connections.back().document == noise);
}

TEST_F(ClassicData, OnePacketIsInFlightWhileTheNextIsCollected) {
    ASSERT_THAT(Start({kClassicPrinter}), Succeeds());
    // A packet goes out with the first byte beyond the one after it: p1 at 4 MiB + 1, p2 at 6 MiB
    // + 1. The answer to p1 is not collected until p2 is about to leave, so the transcript shows "
    // p1" without its 01 until then.
    const auto after = [&](size_t size) {
        EXPECT_THAT(spooler.Write(port, std::string(size, 'x')), Succeeds());
        return classic.connections.back().transcript.substr(kAnnouncement.size());
    };
    EXPECT_EQ(after(0), "");
    EXPECT_EQ(after(4 * kMiB), "");
    EXPECT_EQ(after(1), " p1");
    EXPECT_EQ(after(2 * kMiB - 1), " p1");
    EXPECT_EQ(after(1), " p1 01 p2");
    EXPECT_EQ(State(), JobState::Queued);
    EXPECT_THAT(spooler.End(port), Succeeds());
}

TEST_F(ClassicData, AfterARejectedPacketWritesAreSwallowedAndTheEndFails) {
    classic.answers = {{"p1", Hex("02 00")}};
    for (const bool deletionRefused : {false, true}) {
        queue.refuseDeletion = deletionRefused;
        ASSERT_THAT(Start({kClassicPrinter}), Succeeds());
        DWORD written = 9;
        EXPECT_THAT(spooler.Write(port, std::string(7 * kMiB, 'x'), &written), FailsWith(995));
        // Nothing counts as written although p1 had reached the bridge.
        EXPECT_EQ(written, 0u);
        // The next write claims its four bytes in both cases, but returns success only while the
        // job could not be deleted. Neither sends anything, as the transcript below shows.
        EXPECT_EQ(spooler.Write(port, "more", &written).ok, deletionRefused);
        EXPECT_EQ(written, 4u);
        // Allows the deletion again, so that the end of the job can remove it.
        queue.refuseDeletion = false;
        EXPECT_THAT(spooler.End(port), FailsWith(0));
        EXPECT_EQ(State(), JobState::Deleted);
        EXPECT_EQ(classic.connections.back().transcript, kAnnouncement + " p1 02 00");
    }
}

TEST_F(ClassicData, TheLastAnswerDecidesTheJob) {
    // Both answers to the last packet delete the job, but only 7 comes with an error code.
    for (const auto& [answer, error] : {std::pair("\7", 995), {"\2", 0}}) {
        classic.answers = {{"p0", answer}};
        EXPECT_THAT(Print({kClassicPrinter}), FailsWith(error));
        EXPECT_EQ(State(), JobState::Deleted);
    }
}

TEST_F(ClassicData, CallsOutsideAJobAreHarmless) {
    const MONITOR2& table = *spooler.table;
    DWORD read = 9;
    // The text of this early write must not turn up in the next job, whose document is compared at
    // the end.
    EXPECT_THAT(spooler.Write(port, "early"), FailsWith(0));
    EXPECT_THAT(Spooler::Call(table.pfnWritePort, port, nullptr, 0, nullptr), FailsWith(kUntouched));
    EXPECT_THAT(Spooler::Call(table.pfnReadPort, port, nullptr, 0, nullptr), FailsWith(kUntouched));
    EXPECT_TRUE(table.pfnReadPort(port, nullptr, 0, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_THAT(spooler.End(port), Succeeds());
    EXPECT_TRUE(table.pfnClosePort(port));
    EXPECT_THAT(Print({kClassicPrinter}), Succeeds());
    // Just the default document of Print arrives, so nothing of the calls above was kept for this
    // job.
    EXPECT_EQ(classic.connections.back().document, "data");
}

// Runs check once for each bridge call of two jobs: an empty one, and one of four packets after a fallback.
class ClassicFaults : public MonitorTest {
protected:
    template <class Check>
    void AtEveryCall(Fault fault, Check check) {
        for (const size_t size : {size_t{0}, 6 * kMiB + 1}) {
            const std::string document(size, 'x');
            // The answer 00 to cmd13 brings about the fallback for the larger job, which adds
            // calls where a fault can strike.
            if (size != 0) classic.answers = {{"cmd13", Hex("00")}};
            std::vector<Call> calls;
            // A clean run records the order of the calls. The repeats make the same calls up to
            // the fault, so an index into this list tells which call is hit. The script refers to
            // the local list and is replaced in the loop before the list goes away.
            classic.script = [&](Call call, int) { return calls.push_back(call), Fault::None; };
            ASSERT_THAT(Print({kClassicPrinter}, document), Succeeds());

            for (size_t at = 0; at < calls.size(); ++at) {
                SCOPED_TRACE(Message() << size << " bytes, call " << at);
                // Discards the trace of earlier jobs, so that a check can count the records of its
                // own job.
                TakeTrace();
                classic.script = FaultAt(classic.calls + at, fault);
                // Looking one call ahead is within the list because an open is not the last call
                // of a job.
                const Result result = Print({kClassicPrinter}, document);
                // The first of two opens in a row is the PCoIP probe, which fails anyway.
                check(result, calls[at], calls[at] == Call::Open && calls[at + 1] == Call::Open);
                EXPECT_EQ(State(), result ? JobState::Sent : JobState::Deleted);
                ExpectNothingOpen();
                // The fault script is still installed, but the number of its call has passed, so
                // this job must go through.
                ASSERT_THAT(Print({kClassicPrinter}), Succeeds());
            }
        }
    }
};

TEST_F(ClassicFaults, ABrokenChannelFailsTheJobWithTheBridgesError) {
    AtEveryCall(Fault::Fail, [](Result result, Call call, bool isProbe) {
        // By the time the channel is closed the answers are in, so a failure there does not change
        // the outcome.
        if (isProbe || call == Call::Close) {
            EXPECT_THAT(result, Succeeds());
        } else {
            EXPECT_THAT(result, FailsWith(call == Call::Open ? ERROR_OPEN_FAILED : ERROR_BROKEN_PIPE));
        }
    });
}

TEST_F(ClassicFaults, ACrashInTheBridgeCostsOnlyThatJob) {
    AtEveryCall(Fault::Crash, [&](Result result, Call, bool) {
        // Unlike a plain failure, a crash costs the job even in the probe or while closing.
        EXPECT_THAT(result, FailsWith(kMonitorException));
        const std::string trace = TakeTrace();
        EXPECT_EQ(Count(trace, "Exception record"), 7u);
        EXPECT_THAT(trace, AllOf(HasSubstr("Type: C0000005 Address: "), HasSubstr("Exception ocurred")));
    });
}

TEST_F(ClassicFaults, ACppExceptionFromTheBridgeCostsOnlyThatJob) {
    AtEveryCall(Fault::Throw,
                [](Result result, Call, bool) { EXPECT_THAT(result, FailsWith(kMonitorException)); });
}

TEST_F(ClassicFaults, ACrashWhileMarkingTheJobAsSentCostsOnlyThatJob) {
    Patch crash =
        REDIRECT(dll, SetJobW, [&](auto real, auto printer, auto id, auto level, auto record, DWORD command) {
            // Checked on every SetJobW call: the channel has to be closed before the job's state
            // is touched.
            EXPECT_EQ(classic.OpenChannels(), 0u);
            if (command == JOB_CONTROL_SENT_TO_PRINTER)
                RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
            // Other commands still reach the real function; otherwise the deletion after the crash
            // could not work.
            return real(printer, id, level, record, command);
        });
    EXPECT_THAT(Print({kClassicPrinter}), FailsWith(kMonitorException));
    EXPECT_EQ(Count(TakeTrace(), "Exception record"), 7u);
    EXPECT_EQ(State(), JobState::Deleted);
    crash.reset();
    EXPECT_THAT(Print({kClassicPrinter}), Succeeds());
}

TEST_F(ClassicFaults, ACrashIsDumpedWhenDumpsAreOn) {
    spooler.EnableTrace(traceFile, 0x80);
    spooler.registry.Set(kSettingsKey, L"DumpDir", RegValue::Text(folder.wstring()));
    StartMonitor();
    classic.script = FaultOnEvery(Call::Write, Fault::Crash);
    EXPECT_THAT(Print({kClassicPrinter}), FailsWith(kMonitorException));
    // MDMP is the signature at the start of a Windows minidump, so this checks for a real dump and
    // not just for a file of that name.
    EXPECT_EQ(LoadFile(folder / "DumpFile_0001.dmp").substr(0, 4), "MDMP");
}

}  // namespace
