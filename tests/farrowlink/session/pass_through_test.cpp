/*
 * Prints through the pass-through printer against a simulated client and checks what the client
 * got, what the spooler was told and what became of the job. A job sends a start request, data
 * requests of at most 65280 bytes and one finish request, and waits for a confirmation of each.
 * The client's answers can be replaced by message id, and single channel calls can be made to fail
 * by their number. After a failure the job must be deleted, its error reported and nothing left
 * open.
 */
#include "tests/support/monitor_test.h"

namespace {

class PassThrough : public MonitorTest {
protected:
    const FarrowlinkConnection& Client() const { return farrowlink.connections.back(); }

    // Answers the second data request with result 2, a refusal. All other requests return nullopt
    // and keep the usual answer.
    void RefuseSecondChunk() {
        farrowlink.reply =
            [](int id, const FarrowlinkConnection& connection) -> std::optional<FarrowlinkClient::Reads> {
            if (id == 2 && connection.chunkSizes.size() == 2) return {{Chunk(Hex("11 01 02 00 08 02"))}};
            return std::nullopt;
        };
    }
};

TEST_F(PassThrough, JobsOfEverySizeArriveWholeInChunks) {
    // Every write goes out at once and is split only above 65280 bytes: two writes of 100 stay two
    // chunks, and 65281 bytes become 65280 and 1. An empty job sends no data request at all.
    const std::tuple<size_t, size_t, Matcher<std::vector<size_t>>> cases[] = {
        {0, 1, IsEmpty()},
        {200, 100, ElementsAre(100, 100)},
        {65280, kMiB, ElementsAre(65280)},
        {65281, kMiB, ElementsAre(65280, 1)},
        {24 * kMiB, kMiB + 7, Each(Le(65280u))},
    };
    for (const auto& [size, writeSize, chunks] : cases) {
        const std::string document = MakeDocument(size, size);
        EXPECT_THAT(Print({.printer = kPassThroughPrinter, .session = 7}, document, writeSize), Succeeds());
        EXPECT_EQ(State(), JobState::Sent);
        // Compared as a bool, so that a mismatch does not print megabytes of document.
        EXPECT_TRUE(Client().document == document) << size;
        EXPECT_THAT(Client().chunkSizes, chunks);
        EXPECT_THAT(Client().finishes, ElementsAre(0));
        EXPECT_EQ(Client().session, 7u);
        EXPECT_EQ(GetModuleHandleW(L"zel_rdpvcbridge.dll"), nullptr);
    }
}

TEST_F(PassThrough, PositionsRunPast4GiB) {
    spooler.EnableTrace(traceFile, 0);
    StartMonitor();
    farrowlink.acknowledgeOnly = true;
    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    const std::string data(kMiB, 'x');
    // 4097 writes of 1 MiB put the next position at 4 GiB + 1 MiB = 0x100100000, which a 32-bit
    // counter would turn into 0x100000.
    for (int write = 0; write < 4097; ++write) ASSERT_TRUE(spooler.Write(port, data));
    spooler.Write(port, "last");
    EXPECT_EQ(Client().lastDataHead,
              Hex("10 01 02 00 0A 01 00 00 00 13 00 00 10 00 01 00 00 00 1D 04") + "last");
    EXPECT_THAT(spooler.End(port), Succeeds());
}

TEST_F(PassThrough, TheStartRequestCarriesTheNameAndTheSettingsThatAreSet) {
    DEVMODEW devmode = {};
    devmode.dmOrientation = -1;
    devmode.dmPaperSize = 2;
    devmode.dmPaperLength = 3;
    devmode.dmPaperWidth = 4;
    devmode.dmCopies = 5;
    devmode.dmPrintQuality = 6;
    devmode.dmColor = 7;
    devmode.dmDuplex = 8;
    const auto request = [&](const wchar_t* name, std::optional<DEVMODEW> settings) {
        EXPECT_THAT(Print({.printer = kPassThroughPrinter, .document = name, .devmode = settings}),
                    Succeeds());
        return Client().startRequest;
    };
    EXPECT_EQ(request(L"", std::nullopt), Hex("10 00 01 00 1C 00 08 00 12 01 00 00 00"));
    // A setting is sent only if its bit is in dmFields. Scale and default source have no parameter
    // in the request, so of these three just the copies appear.
    devmode.dmFields = DM_COPIES | DM_SCALE | DM_DEFAULTSOURCE;
    EXPECT_EQ(request(L"\u00E9", devmode), Hex("10 00 01 00 1C 02 C3 A9 08 00 12 02 00 00 00 41 05 00"));
    devmode.dmFields = ~0u;
    EXPECT_EQ(request(L"a", devmode),
              Hex("10 00 01 00 1C 01 61 08 00 12 03 00 00 00 21 FF FF 29 02 00 31 03 00 "
                  "39 04 00 41 05 00 49 06 00 51 07 00 59 08 00"));
    EXPECT_THAT(TakeTrace(), HasSubstr("Has orientation value: -1\n"));

    // The name takes 1 + 3 * 30000 bytes in UTF-8 and has to fit a 16-bit length. The leading x
    // matters: 65535 is divisible by three, so without it a cut in mid-character would go
    // unnoticed. With it, 1 + 3 * 21844 = 65533 is the last whole character.
    request((L"x" + std::wstring(30000, L'\u20AC')).c_str(), std::nullopt);
    EXPECT_THAT(Client().documentName, AllOf(SizeIs(65533), EndsWith("\xE2\x82\xAC")));
}

TEST_F(PassThrough, AStartThatCannotBeMadeFailsCleanly) {
    // The patch is taken by value, so it lasts for one start only and is undone before the next.
    const auto expectFailure = [&](Patch, const char* line) {
        EXPECT_THAT(Start({kPassThroughPrinter}), FailsWith(63)) << line;
        EXPECT_EQ(State(), JobState::Deleted);
        EXPECT_THAT(TakeTrace(), AllOf(HasSubstr(line), HasSubstr("Failed opening farrowlink protocol\n")));
        ExpectNothingOpen();
    };
    expectFailure(HideLibrary(L"zel_rdpvcbridge.dll"), "Could not use/load zelrdp bridge\n");
    expectFailure(HideExport("ZEL_IsPCoIPSession"), "Could not use/load zelrdp bridge\n");
    expectFailure(REDIRECT(dll, DuplicateHandle, FAILING(FALSE, 5)),
                  "Could not determine sessionId: LastError: 87\n");
    expectFailure(REDIRECT(dll, GetJobW, FAILING(FALSE, 87)),
                  "Failed to get job (1st call). Last error: 87\n");
    // Error 122 is the expected answer to the first call, which asks for the buffer size, so the
    // failure moves on to the second call.
    expectFailure(REDIRECT(dll, GetJobW, FAILING(FALSE, 122)),
                  "Failed to get job (2nd call). Last error: 122\n");
    // The call claims success without filling in the record, so its job id is still 0. The
    // requested id is 6 because this is the sixth start of the test.
    expectFailure(REDIRECT(dll, GetJobW, FAILING(TRUE, 0)), "requested id: 6, got instead 0\n");
    EXPECT_THAT(farrowlink.connections, Each(testing::Field(&FarrowlinkConnection::startRequest, "")));
    EXPECT_THAT(Print({kPassThroughPrinter}), Succeeds());
}

TEST_F(PassThrough, ARefusedChunkFinishesTheJobAsFailedAndDropsTheSession) {
    RefuseSecondChunk();
    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    DWORD count = 9;
    EXPECT_TRUE(spooler.table->pfnReadPort(port, nullptr, 0, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_THAT(spooler.Write(port, std::string(200000, 'x'), &count), FailsWith(63));
    // The count covers the confirmed first chunk only, although the write as a whole failed.
    EXPECT_EQ(count, 65280u);
    EXPECT_EQ(State(), JobState::Deleted);
    ExpectNothingOpen();
    // The job is gone by now, so later calls fail without setting an error of their own, and no
    // second finish is sent.
    EXPECT_THAT(spooler.Write(port, "more"), FailsWith(kUntouched));
    EXPECT_FALSE(spooler.table->pfnReadPort(port, nullptr, 0, &count));
    EXPECT_THAT(spooler.End(port), FailsWith(kUntouched));
    EXPECT_THAT(Client().finishes, ElementsAre(1));
}

TEST_F(PassThrough, AFailedJobStaysFailedWhenItsDeletionIsRefused) {
    RefuseSecondChunk();
    // With the deletion refused the job stays open in its failed state: each further write, even
    // an empty one, reports 63 again and sends nothing. The end retries the deletion but still
    // reports failure.
    queue.refuseDeletion = true;
    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    EXPECT_THAT(spooler.Write(port, std::string(200000, 'x')), FailsWith(63));
    EXPECT_THAT(spooler.Write(port, "more"), FailsWith(63));
    EXPECT_THAT(spooler.Write(port, ""), FailsWith(63));
    queue.refuseDeletion = false;
    EXPECT_THAT(spooler.End(port), FailsWith(63));
    EXPECT_EQ(State(), JobState::Deleted);
    EXPECT_THAT(Client().chunkSizes, SizeIs(2));
    EXPECT_THAT(Client().finishes, ElementsAre(1));
}

TEST_F(PassThrough, AFailedReadIsNotTakenForTheLastConfirmation) {
    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    EXPECT_THAT(spooler.Write(port, "one"), Succeeds());
    // The next call writes the request and the one after it reads the answer. Data requests share
    // the correlation 1, so the confirmation of "one" would also fit "two" if it were still in the
    // buffer.
    farrowlink.script = FaultAt(farrowlink.calls + 1, Fault::Fail);
    EXPECT_THAT(spooler.Write(port, "two"), FailsWith(63));
}

TEST_F(PassThrough, ARequestThatIsOnlyPartlyWrittenFailsWhateverTheClientAnswers) {
    ASSERT_THAT(Start({kPassThroughPrinter}), Succeeds());
    farrowlink.endlessRead = Chunk(Hex("11 01 02 00 08 00"));
    // The next call is the write of the request. The client keeps offering a good confirmation,
    // which must not make up for the missing bytes.
    farrowlink.script = FaultAt(farrowlink.calls, Fault::Short);
    EXPECT_THAT(spooler.Write(port, "data"), FailsWith(63));
    EXPECT_THAT(Client().finishes, ElementsAre(1));
}

TEST_F(PassThrough, AChannelThatBreaksAtAnyCallNeverLeavesTheJobSent) {
    const std::string document(70000, 'x');
    ASSERT_THAT(Print({kPassThroughPrinter}, document, kMiB), Succeeds());
    // The clean run gives the number of calls to try. Its last call is the close, which is left
    // out.
    const int callsBeforeClose = farrowlink.calls - 1;
    for (const Fault fault : {Fault::Fail, Fault::Silence, Fault::Throw}) {
        for (int at = 0; at < callsBeforeClose; ++at) {
            // The channel stays broken from that call on, so the attempt to report the failure
            // meets the fault as well. Closing is exempt, so that ExpectNothingOpen can hold.
            farrowlink.script = [=, from = farrowlink.calls + at](Call call, int index) {
                return index >= from && call != Call::Close ? fault : Fault::None;
            };
            EXPECT_THAT(Print({kPassThroughPrinter}, document, kMiB), FailsWith(63)) << at;
            EXPECT_EQ(State(), JobState::Deleted);
            ExpectNothingOpen();
        }
    }
    farrowlink.script = FaultOnEvery(Call::Write, Fault::Fail);
    queue.refuseDeletion = true;
    const int callsBefore = farrowlink.calls;
    EXPECT_THAT(Start({kPassThroughPrinter}), FailsWith(63));
    EXPECT_EQ(farrowlink.calls - callsBefore, 3) << "nothing is read after a failed write";
    farrowlink.script = nullptr;
    // Deletions are still refused here, so this also shows that a failed start does not keep the
    // port occupied.
    EXPECT_THAT(Print({kPassThroughPrinter}), Succeeds());
}

}  // namespace
