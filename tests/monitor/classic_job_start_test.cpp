#include "tests/support/monitor_test.h"

namespace {

class ClassicStart : public MonitorTest {
protected:
    const ClassicConnection& Printed(Job details) {
        EXPECT_THAT(Print(std::move(details)), Succeeds());
        return classic.connections.back();
    }

    std::vector<std::string> TakeTranscripts() {
        std::vector<std::string> transcripts;
        for (const auto& connection : std::exchange(classic.connections, {}))
            transcripts.push_back(connection.transcript);
        return transcripts;
    }
};

TEST_F(ClassicStart, TheAnnouncementHasItsExactBytes) {
    const Patch domain =
        REDIRECT(dll, LookupAccountSidW, [](auto, auto, auto, auto, auto, wchar_t* name, auto...) {
            return std::wcscpy(name, L"D") != nullptr;
        });
    queue.SetPrinter(L"p", {{L"KVID", RegValue::Text(L"42")}});
    const ClassicConnection& client = Printed({.printer = L"p", .document = L"\u00E9", .user = L"u"});
    EXPECT_EQ(client.command,
              "42" + std::string(18, '\0') + Hex("02 00 00 00 0D 00 00 00") + std::string(8, '\0'));
    EXPECT_EQ(client.jobInfo, Hex("25 00 00 00 14 00 16 00 18 00 1A 00 1C 00 1E 00 21 00 23 00"
                                  " 75 00 E9 00 70 00 44 00  75 00 C3 A9 00 70 00 44 00"));
}

TEST_F(ClassicStart, AJobPrintsWithoutItsRecordOrItsDomain) {
    const Patch noRecord = REDIRECT(dll, GetJobW, FAILING(FALSE, ERROR_ACCESS_DENIED));
    const Patch noDomain = REDIRECT(dll, LookupAccountSidW, FAILING(FALSE, ERROR_NONE_MAPPED));
    const ClassicConnection& client = Printed({kClassicPrinter});
    EXPECT_EQ(client.jobInfo.substr(20), "\0report\0Sales#ws17:42\0\0\0report\0Sales#ws17:42\0\0"s);
    EXPECT_THAT(TakeTrace(), HasSubstr("pJobInfo2 is NULL"));
}

TEST_F(ClassicStart, OnlyGdiDataOfOneDriverIsFlagged) {
    const std::tuple<const wchar_t*, const wchar_t*, int> cases[] = {{L"kv LANTERFOLD", L"NT emf 1.008", 1},
                                                                     {L"KV Lanterfold", L"Xps2Gdi", 1},
                                                                     {L"KV Lanterfold", L"RAW", 0},
                                                                     {L"KV Lanterfold 2", L"EMF", 0}};
    for (const auto& [driver, datatype, flags] : cases) {
        EXPECT_EQ(Printed({.printer = kClassicPrinter, .driver = driver, .datatype = datatype}).jobInfo[2],
                  flags);
    }
}

TEST_F(ClassicStart, NamesAreShortenedOnlyWhenTooLongAndNeverInsideACharacter) {
    const ClassicConnection& whole =
        Printed({.printer = kClassicPrinter, .document = std::wstring(32000, L'd')});
    EXPECT_EQ(whole.JobString(5), std::string(32000, 'd'));
    EXPECT_EQ(whole.JobString(4), "alice");

    for (const std::wstring& lead : {L""s, L"x"s}) {
        std::wstring name = lead;
        while (name.size() < 70000) name += L"\U0001F600";
        const ClassicConnection& cut = Printed({.printer = kClassicPrinter, .document = name});
        const std::string sent = cut.JobString(5);
        EXPECT_GT(sent.size(), 30000u);
        EXPECT_EQ(lead.size() + 4 * Count(sent, "\xF0\x9F\x98\x80"), sent.size());
        EXPECT_EQ(cut.JobString(6), "Sales#ws17:42");
    }
}

TEST_F(ClassicStart, BusyAnswersAreWaitedOut) {
    classic.answers = {{"open", Hex("EF EF 02")},
                       {"cmd13", Hex("02 02 01")},
                       {"jobinfo", std::string(500, 2) + '\1'},
                       {"p0", Hex("02 01")}};
    EXPECT_THAT(Printed({kClassicPrinter}).transcript,
                AllOf(StartsWith("open EF EF 02 cmd13 02 02 01 jobinfo 02"), EndsWith("02 01 p0 02 01")));
}

TEST_F(ClassicStart, ARefusedCommand13FallsBackTo7OnAFreshChannel) {
    classic.answers = {{"cmd13", Hex("02 00")}};
    const ClassicConnection& client = Printed({kClassicPrinter});
    EXPECT_EQ(client.document, "data");
    EXPECT_EQ(client.address, L"ws17");
    EXPECT_STREQ(client.command.c_str(), "42");
    EXPECT_THAT(TakeTranscripts(), ElementsAre("open 00 cmd13 02 00", "open 00 cmd7 01 p0 01"));
}

TEST_F(ClassicStart, RefusalsAndSilenceDeleteTheJob) {
    const struct {
        std::map<std::string, std::string> answers;
        DWORD error;
        const char* line;
        std::vector<std::string> transcripts;
    } cases[] = {
        {{{"cmd13", "\3"}, {"cmd7", "\3"}},
         4320,
         "Ack1: 0x03",
         {"open 00 cmd13 03", "open 00 cmd7 03", "open 00"}},
        {{{"jobinfo", "\5"}}, 4320, "Ack2: 0x05", {"open 00 cmd13 01 jobinfo 05"}},
        {{{"open", "\xEF"}}, 63, "waiting for Ack0 failed: 0", {"open EF"}},
        {{{"cmd13", ""}}, 63, "waiting for Ack1 failed: 0", {"open 00 cmd13"}},
        {{{"jobinfo", "\2"}}, 63, "waiting for Ack2 failed: 0", {"open 00 cmd13 01 jobinfo 02"}},
    };
    for (const auto& [answers, error, line, transcripts] : cases) {
        classic.answers = answers;
        EXPECT_THAT(Start({kClassicPrinter}), FailsWith(error)) << line;
        EXPECT_EQ(State(), JobState::Deleted);
        ExpectNothingOpen();
        EXPECT_THAT(TakeTrace(), HasSubstr(line));
        EXPECT_EQ(TakeTranscripts(), transcripts);
    }
}

TEST_F(ClassicStart, SilenceIsNotBlamedOnAnEarlierStep) {
    classic.answers = {{"cmd13", ""}};
    EXPECT_THAT(Start({.printer = kClassicPrinter, .document = L""}), FailsWith(63));
    const Patch noRecord = REDIRECT(dll, GetJobW, FAILING(FALSE, ERROR_ACCESS_DENIED));
    EXPECT_THAT(Start({kClassicPrinter}), FailsWith(63));
}

TEST_F(ClassicStart, AnEarlyFailureTouchesNoJobButItsOwn) {
    ASSERT_THAT(Print({kClassicPrinter}), Succeeds());
    const DWORD earlier = job;
    job = queue.Submit({kClassicPrinter});
    std::wstring printer = kClassicPrinter;
    EXPECT_THAT(Spooler::Call(spooler.table->pfnStartDocPort, port, nullptr, job, 1, nullptr),
                FailsWith(kUntouched));
    EXPECT_THAT(Spooler::Call(spooler.table->pfnStartDocPort, port, printer.data(), job, 1, nullptr),
                FailsWith(87));
    EXPECT_EQ(State(), JobState::Deleted);
    EXPECT_THAT(Start({L"unknown"}), FailsWith(ERROR_INVALID_PRINTER_NAME));

    int opens = 0;
    const Patch secondOpenFails = REDIRECT(
        dll, OpenPrinterW, [&](auto real, auto... arguments) { return ++opens == 1 && real(arguments...); });
    EXPECT_THAT(Start({kClassicPrinter}), FailsWith(63));
    EXPECT_THAT(spooler.Write(port, "late"), FailsWith(0));
    EXPECT_THAT(spooler.End(port), Succeeds());
    EXPECT_EQ(queue.StateOf(earlier), JobState::Sent);
}

}  // namespace
