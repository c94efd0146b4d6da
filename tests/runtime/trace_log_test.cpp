#include "runtime/trace_log.h"

#include <thread>

#include "runtime/event_log.h"
#include "runtime/hex_dump.h"
#include "runtime/security_attributes.h"
#include "runtime/trace_file.h"
#include "tests/support/bytes.h"
#include "tests/support/runtime_test.h"

namespace {

const std::string kStars = std::string(49, '*') + "\r\n";
const std::string kHeader = kStars + "Logfile for debugging                           *\r\n" +
                            "KVQZMon print port monitor                      *\r\n" + kStars + "\r\n";
constexpr size_t kPrefixSize = 73;

class TraceLog : public RuntimeTest {
protected:
    // What one call adds behind its prefix, or "nothing".
    template <class... Arguments>
    std::string Written(const wchar_t* format, Arguments... arguments) {
        SaveFile(traceFile, "#");
        SetLastError(1234);
        KvDbgPrint(L"Tag", format, arguments...);
        EXPECT_EQ(GetLastError(), 1234u);
        return Trace() == "#" ? "nothing" : Trace().substr(1 + kPrefixSize);
    }

    std::vector<std::wstring> events;
    const Patch eventLog =
        REDIRECT(self, ReportEventW,
                 [this](auto, HANDLE, WORD type, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR* texts, void*) {
                     EXPECT_EQ(type, EVENTLOG_WARNING_TYPE);
                     events.push_back(texts[0]);
                     return TRUE;
                 });
};

TEST_F(TraceLog, ANewFileGetsTheHeaderOnceAndTheDebuggerACopy) {
    std::wstring debugger;
    const Patch listen =
        REDIRECT(self, OutputDebugStringW, [&](auto, const wchar_t* text) { debugger += text; });
    const Patch time =
        REDIRECT(self, GetLocalTime, [](auto, SYSTEMTIME* now) { *now = {2024, 12, 4, 19, 8, 5, 9, 7}; });
    const Patch thread = REDIRECT(self, GetCurrentThreadId, [](auto) { return 1234; });
    g_dwDebugMode |= KVDBG_DEBUGGER;
    KvDbgPrint(L"KVQZStartDocPort", L"%s %S %d", L"w\u00E9", "narrow", -5);
    KvDbgPrint(std::wstring(41, L'T').c_str(), nullptr);

    const std::string prefix = "08:05:09:007  19.12.2024   1234  ";
    const std::string expected = kHeader + prefix + "KVQZStartDocPort" + std::string(24, ' ') +
                                 "w\xE9 narrow -5\r\n" + prefix + std::string(41, 'T') + "\r\n";
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(std::string(debugger.begin(), debugger.end()), expected);
}

TEST_F(TraceLog, TheMaskChoosesTheLines) {
    const std::tuple<DWORD, const char*, const char*> cases[] = {{0, "nothing", "nothing"},
                                                                 {1, "\r\n", "nothing"},
                                                                 {2, "nothing", "m\r\n"},
                                                                 {0x10, "nothing", "nothing"}};
    for (const auto& [mask, call, message] : cases) {
        g_dwDebugMode = mask;
        EXPECT_EQ(Written(nullptr), call) << mask;
        EXPECT_EQ(Written(L"m"), message) << mask;
    }
}

TEST_F(TraceLog, OversizedTextsAreCutAndWideCharactersDropTheLine) {
    for (const size_t length : {511, 512, 1023, 1024, 100000}) {
        EXPECT_EQ(Written(L"%s", std::wstring(length, L'm').c_str()),
                  std::string(std::min<size_t>(length, 1023), 'm') + "\r\n");
    }
    EXPECT_EQ(Written(L"%s", L"\u0100"), "nothing");
    SaveFile(traceFile, "#");
    KvDbgPrint(std::wstring(5000, L'T').c_str(), L"%s", std::wstring(511, L'm').c_str());
    EXPECT_THAT(Trace(), AllOf(SizeIs(1 + 1023), EndsWith("TT\r\n")));
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(TraceLog, HexCallsDumpTheirData) {
    g_dwDebugMode = KVDBG_HEX_DUMP;
    EXPECT_EQ(Written(L"%%Hex%%got", "AB\n", 3), "got\r\n41 42 0a   : AB.\r\n\r\n");
    EXPECT_EQ(Written(L"%%Hex%%", "0123456789abcde\xFF", 16),
              "\r\n30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 ff   : 0123456789abcde.\r\n\r\n\r\n");
    EXPECT_EQ(Written(L"%%Hex%%none", "", 0), "%Hex%none\r\n");
    EXPECT_EQ(Count(Written(L"%%Hex%%", std::string(5000, 'z').c_str(), 5000), "7a "), 5000u);
    EXPECT_THAT(Written((L"%%Hex%%" + std::wstring(2000, L'm')).c_str(), "z", 1), EndsWith(": z\r\n\r\n"));
    EXPECT_EQ(Written(L"%%Hex%%", "z", 0xFFFFFFF0), "nothing");
    EXPECT_THAT(events, ElementsAre(L"AllocSplMemKvDbg failed: 8"));

    char out[13];
    DWORD produced = 9;
    EXPECT_FALSE(CreateHexOutput(out, 12, reinterpret_cast<const BYTE*>("z"), 1, &produced));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_TRUE(CreateHexOutput(out, 13, reinterpret_cast<const BYTE*>("z"), 1, &produced));
}

TEST_F(TraceLog, PerThreadNamesCarryTheIdWhenItFits) {
    const Patch thread = REDIRECT(self, GetCurrentThreadId, [](auto) { return 1234; });
    g_dwDebugMode |= KVDBG_FILE_PER_THREAD;
    const std::wstring longName = std::wstring(272, L'n') + L".log";
    const std::wstring longExtension = L"n." + std::wstring(99, L'e');
    const std::pair<std::wstring, std::wstring> cases[] = {{L"D:\\logs\\mon.log", L"D:\\logs\\mon1234.log"},
                                                           {L"D:\\my.dir\\log", L"D:\\my1234.dir\\log"},
                                                           {L"D:\\log", L"D:\\log"},
                                                           {longName, longName},
                                                           {longExtension, longExtension}};
    for (const auto& [setting, expected] : cases) {
        CopyText(g_szDebugFile, setting);
        wchar_t name[280];
        GetTraceFileName(name);
        EXPECT_EQ(name, expected);
    }
}

TEST_F(TraceLog, AFilePastItsLimitKeepsItsNewestBytesAlsoUnderAViewer) {
    g_dwDebugMode |= KVDBG_LIMIT_SIZE | 100 << 16;
    const std::string old = MakeDocument(100001);
    SaveFile(traceFile, old.substr(1));
    KvDbgPrint(L"Tag", L"new");
    EXPECT_THAT(Trace(), StartsWith(old.substr(1)));

    for (const DWORD viewerShares : {0, 3, 7}) {
        SaveFile(traceFile, old);
        const UniqueHandle viewer = viewerShares == 0
                                        ? nullptr
                                        : OwnFile(CreateFileW(traceFile.c_str(), GENERIC_READ, viewerShares,
                                                              nullptr, OPEN_EXISTING, 0, nullptr));
        KvDbgPrint(L"Tag", L"new");
        const std::string kept = kHeader + old.substr(80001);
        EXPECT_TRUE(Trace().starts_with(kept)) << viewerShares;
        EXPECT_EQ(Trace().size(), kept.size() + kPrefixSize + 5);
    }

    SaveFile(traceFile, old);
    const Patch undeletable = REDIRECT(self, DeleteFileW, FAILING(FALSE, ERROR_ACCESS_DENIED));
    KvDbgPrint(L"Tag", L"new");
    EXPECT_LT(Trace().size(), 21000u);
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(TraceLog, SmallLimitsHold) {
    for (const auto& [thousands, limit] : {std::pair(0, 2000u), {1, 1000u}, {20, 20000u}}) {
        g_dwDebugMode = KVDBG_MESSAGES | KVDBG_LIMIT_SIZE | thousands << 16;
        SaveFile(traceFile, std::string(limit, 'o') + "newest");
        KvDbgPrint(L"Tag", L"line");
        EXPECT_THAT(Trace(), AllOf(StartsWith(kHeader), HasSubstr("onewest"), EndsWith("line\r\n"),
                                   SizeIs(Le(limit))));
    }
}

TEST_F(TraceLog, ConcurrentWritersLeaveWholeLines) {
    std::vector<std::jthread> threads;
    for (wchar_t letter = L'a'; letter < L'i'; ++letter) {
        threads.emplace_back([text = std::wstring(300, letter)] {
            for (int line = 0; line < 100; ++line) KvDbgPrint(L"Tag", L"<%s>", text.c_str());
        });
    }
    threads.clear();
    const std::string trace = Trace();
    for (char letter = 'a'; letter < 'i'; ++letter)
        EXPECT_EQ(Count(trace, "<" + std::string(300, letter) + ">\r\n"), 100u);
    EXPECT_EQ(trace.size(), kHeader.size() + 800 * (kPrefixSize + 304));
}

TEST_F(TraceLog, ItsOwnFailuresGoToTheEventLog) {
    g_dwDebugMode |= KVDBG_LIMIT_SIZE;
    const UniqueHandle existing(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
    const auto under = [&](Patch) { return Written(L"m"); };
    EXPECT_EQ(under(REDIRECT(self, WaitForSingleObject, FAILING(WAIT_TIMEOUT, 0))), "m\r\n");
    EXPECT_EQ(under(REDIRECT(self, CreateMutexW, FAILING(nullptr, 5))), "nothing");
    EXPECT_EQ(under(REDIRECT(self, WaitForSingleObject, FAILING(WAIT_FAILED, 6))), "nothing");
    EXPECT_EQ(under(REDIRECT(self, CreateFileW, FAILING(INVALID_HANDLE_VALUE, 32))), "nothing");
    EXPECT_EQ(under(REDIRECT(self, GetFileSize, FAILING(INVALID_FILE_SIZE, 7))), "nothing");
    SaveFile(traceFile, std::string(2001, 'o'));
    const Patch unreadable = REDIRECT(self, ReadFile, FAILING(FALSE, 30));
    KvDbgPrint(L"Tag", L"m");
    EXPECT_THAT(events,
                ElementsAre(L"CreateMutexWithAllAccess failed: 5", L"CreateMutex failed: 6",
                            L"CreateFile failed: 32", L"GetFileSize failed: 7", L"FileResize failed: 30"));
}

TEST_F(TraceLog, EventTextsComeFromAFormatOrAResourceAndAreCut) {
    EXPECT_EQ(ReportEventLog(nullptr, 0, 0), 87u);
    ReportEventLog(nullptr, 505, 0);
    ReportEventLog(L"as %d is", 0, 0);
    ReportEventLog(L"%s", 0, EVLOG_FORMAT_ARGS, std::wstring(2000, L'e').c_str());
    EXPECT_THAT(events, ElementsAre(L"Unknown Error", L"as %d is", std::wstring(511, L'e')));
}

TEST_F(TraceLog, ANewFileIsOpenToEveryone) {
    std::string dacl;
    const Patch watch = REDIRECT(
        self, CreateFileW,
        [&](auto real, LPCWSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, auto... rest) {
            const ACL* acl = static_cast<SECURITY_DESCRIPTOR*>(security->lpSecurityDescriptor)->Dacl;
            dacl.assign(reinterpret_cast<const char*>(acl), acl->AclSize);
            return real(name, access, share, security, rest...);
        });
    g_GenSec.Construct();
    KvDbgPrint(L"Tag", L"m");
    DestroySecurityGlobal();
    const std::string allToEveryone = Hex("14 00  00 00 00 10  01 01 00 00 00 00 00 01 00 00 00 00");
    EXPECT_EQ(dacl, Hex("02 00 30 00 02 00 00 00  00 09") + allToEveryone + Hex("00 02") + allToEveryone);
    EXPECT_THAT(Trace(), EndsWith("m\r\n"));
}

}  // namespace
