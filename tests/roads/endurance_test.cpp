// The spooler runs for months: neither a shortage of memory nor failing jobs may leave anything behind.
#include <windows.h>

#include <winternl.h>

#include <random>

#include "tests/support/monitor_test.h"

namespace {

// Sees every allocation that the DLL makes, by whichever function.
class AllocationWatch {
public:
    explicit AllocationWatch(HMODULE dll) {
        const auto allocate = [this](auto real, auto... arguments) -> void* {
            const int index = count++;
            if (index == failAt || (staysShort && index > failAt)) return nullptr;
            ++outstanding;
            return real(arguments...);
        };
        const auto release = [this](auto real, auto... arguments) {
            if (std::get<sizeof...(arguments) - 1>(std::tuple(arguments...)) != nullptr) --outstanding;
            return real(arguments...);
        };
        patches_ = {REDIRECT(dll, HeapAlloc, allocate),   REDIRECT(dll, HeapFree, release),
                    REDIRECT(dll, LocalAlloc, allocate),  REDIRECT(dll, LocalFree, release),
                    REDIRECT(dll, GlobalAlloc, allocate), REDIRECT(dll, GlobalFree, release),
                    REDIRECT(dll, malloc, allocate),      REDIRECT(dll, free, release),
                    REDIRECT(dll, calloc, allocate)};
    }

    int count = 0;
    int failAt = -1;
    bool staysShort = false;
    int outstanding = 0;

private:
    std::vector<Patch> patches_;
};

// The open handles by type. Handles are multiples of four, and the lowest free one is given out first.
std::map<std::wstring, int> CountHandles() {
    std::map<std::wstring, int> counts;
    for (ULONG_PTR handle = 4; handle < 8192; handle += 4) {
        UNICODE_STRING type[64] = {};  // the name, then the rest of the record and the name's text
        if (NtQueryObject(reinterpret_cast<HANDLE>(handle), ObjectTypeInformation, type, sizeof type,
                          nullptr) == 0) {
            ++counts[{type->Buffer, type->Length / sizeof(wchar_t)}];
        }
    }
    return counts;
}

// A thread that the DLL has never seen. Not a std::thread, whose library keeps an event of its own once its
// locks have been contended.
void OnANewThread(std::function<void()> work) {
    const auto run = [](void* function) -> DWORD {
        (*static_cast<std::function<void()>*>(function))();
        return 0;
    };
    const HANDLE thread = CreateThread(nullptr, 0, run, &work, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

class Endurance : public LoadedMonitorTest {
protected:
    void SetUp() override {
        spooler.EnableTrace(traceFile, 0);
        StartMonitor();
        // The system and the test library open some handles at their first use, and keep them.
        SCOPED_TRACE("warming up");
        classic.script = FaultAt(3, Fault::Crash);
        for (const wchar_t* printer : {kClassicPrinter, kPassThroughPrinter}) Print({printer});
    }

    // Prints a job, which must either arrive whole or fail without being marked as sent. It may arrive by
    // either
    // road: a job whose printer data cannot be read takes the classic one.
    bool PrintWholeOrNotAtAll(const wchar_t* printer, const std::string& document) {
        classic.connections.clear();
        farrowlink.connections.clear();
        const Result result = Print({printer}, document, kMiB);
        int whole = 0;
        const auto check = [&](bool complete, const std::string& received) {
            whole += complete;
            EXPECT_TRUE(!complete || received == document);
        };
        for (const auto& client : classic.connections) check(client.complete, client.document);
        for (const auto& client : farrowlink.connections)
            check(client.finishes == std::vector{0}, client.document);
        EXPECT_TRUE(!result || whole == 1);
        EXPECT_EQ(State() == JobState::Sent, result.ok);
        ExpectNothingOpen();
        return result.ok;
    }
};

TEST_F(Endurance, FailingEachAllocationInTurnGivesAWholeDocumentOrACleanFailure) {
    const auto handles = CountHandles();
    AllocationWatch watch(dll);
    const std::tuple<const wchar_t*, size_t, bool> cases[] = {{kPassThroughPrinter, 70000, true},
                                                              {kPassThroughPrinter, 70000, false},
                                                              {kClassicPrinter, 4 * kMiB + 1, true},
                                                              {kClassicPrinter, 4 * kMiB + 1, false}};
    for (const auto& [printer, size, staysShort] : cases) {
        const std::string document = MakeDocument(1000) + std::string(size - 1000, 'x');
        watch.staysShort = staysShort;
        int failures = 0;
        for (watch.failAt = 0; watch.failAt == 0 || watch.failAt <= watch.count; ++watch.failAt) {
            SCOPED_TRACE(Message() << size << " bytes, allocation " << watch.failAt
                                   << (staysShort ? " and on" : ""));
            watch.count = 0;
            OnANewThread([&] { failures += !PrintWholeOrNotAtAll(printer, document); });
            ASSERT_EQ(watch.outstanding, 0);
        }
        EXPECT_GT(failures, 10);
    }
    EXPECT_EQ(CountHandles(), handles);
}

TEST_F(Endurance, ThousandsOfMixedJobsLeaveEverythingWhereItBegan) {
    const auto handles = CountHandles();
    const AllocationWatch watch(dll);
    std::mt19937 random(1);
    int failures = 0;
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        const wchar_t* printer = random() % 2 ? kClassicPrinter : kPassThroughPrinter;
        if (round % 50 == 0) {
            classic.script = farrowlink.script = nullptr;
            const DWORD abandoned = queue.Submit({printer});
            ASSERT_THAT(spooler.Start(port, abandoned), Succeeds());
            ASSERT_THAT(Print({kClassicPrinter}), Succeeds());
        }
        classic.script = FaultAt(classic.calls + random() % 24, random() % 2 ? Fault::Fail : Fault::Crash);
        farrowlink.script = FaultAt(farrowlink.calls + random() % 16, Fault::Fail);
        failures += !PrintWholeOrNotAtAll(printer, MakeDocument(random() % 3000, round));
    }
    EXPECT_THAT(failures, AllOf(Gt(300), Lt(2000)));
    EXPECT_EQ(watch.outstanding, 0);
    EXPECT_EQ(CountHandles(), handles);
}

}  // namespace
