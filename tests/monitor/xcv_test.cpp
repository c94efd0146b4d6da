#include <future>
#include <thread>

#include "tests/support/monitor_test.h"

namespace {

std::string Bytes(std::wstring_view text) {
    return RegValue::Unterminated(text).bytes;
}
std::string Name(std::wstring_view text) {
    return RegValue::Text(text).bytes;
}

const std::string kDefaultSettings =
    Bytes(L"FormatVersion=2\nKVRXScheme=%N#:%I\nFormatString=%*[^#]#%[^:]:%s\n");

// A buffer that ends where its mapping does, so that one byte too far is a crash.
class FencedBuffer {
public:
    explicit FencedBuffer(const std::string& content)
        : pages_(static_cast<BYTE*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS))),
          size_(content.size()) {
        VirtualAlloc(pages_, 4096, MEM_COMMIT, PAGE_READWRITE);
        std::ranges::copy(content, Data());
    }
    ~FencedBuffer() { VirtualFree(pages_, 0, MEM_RELEASE); }

    BYTE* Data() const { return pages_ + 4096 - size_; }
    std::string Content() const { return {Data(), Data() + size_}; }

private:
    BYTE* pages_;
    size_t size_;
};

BOOL WINAPI ListTwoPorts(wchar_t*, DWORD, BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) {
    const PORT_INFO_1W ports[] = {{const_cast<wchar_t*>(L"LPT1:")}, {const_cast<wchar_t*>(L"COM1:")}};
    *needed = sizeof ports;
    if (size < sizeof ports) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, ports, sizeof ports);
    *count = 2;
    return TRUE;
}

class Xcv : public MonitorTest {
protected:
    static constexpr DWORD kNotStored = 9999;
    using Answer = std::tuple<DWORD, DWORD, std::string>;  // status, needed count, output

    void SetUp() override {
        MonitorTest::SetUp();
        handle = Open();
    }

    void TearDown() override {
        EXPECT_TRUE(spooler.table->pfnXcvClosePort(handle));
        MonitorTest::TearDown();
    }

    HANDLE Open() const {
        HANDLE opened = nullptr;
        EXPECT_TRUE(spooler.table->pfnXcvOpenPort(spooler.monitor, nullptr, 0, &opened));
        return opened;
    }

    // The output is filled with dots beforehand.
    Answer Ask(const wchar_t* command, const std::string& input, DWORD outputSize,
               bool wantsCount = true) const {
        const FencedBuffer in(input);
        const FencedBuffer out(std::string(outputSize, '.'));
        DWORD needed = kNotStored;
        const DWORD status = spooler.table->pfnXcvDataPort(
            handle, command, in.Data(), input.size(), out.Data(), outputSize, wantsCount ? &needed : nullptr);
        return {status, needed, out.Content()};
    }

    HANDLE handle = nullptr;
};

TEST_F(Xcv, TextAnswersNeedRoomForTheirNul) {
    const std::string type = Name(L"Korvelane Print Port for Quenzo");
    EXPECT_EQ(Ask(L"MonitorUI", "", 28), Answer(0, 28, Name(L"KVQZMonUI.dll")));
    EXPECT_EQ(Ask(L"MonitorUI", "", 27), Answer(122, 28, std::string(27, '.')));
    EXPECT_EQ(Ask(L"GetPortType", "", 64, false), Answer(0, kNotStored, type));
    EXPECT_EQ(Ask(L"GetPortType", "", 63), Answer(122, 64, std::string(63, '.')));
    for (const wchar_t* unknown : {L"monitorui", L"MonitorUI2", L"", static_cast<const wchar_t*>(nullptr)}) {
        EXPECT_EQ(Ask(unknown, "", 0), Answer(87, kNotStored, ""));
    }
}

TEST_F(Xcv, MissingBuffersAndUnterminatedNamesAreNeverFollowed) {
    for (const wchar_t* command : {L"PortExists", L"PortIsValid", L"GetPort"}) {
        for (const std::string& input : {""s, "\0"s, Bytes(L"KVQZ:"), Bytes(L"KVQZ:") + '\0'}) {
            EXPECT_EQ(std::get<0>(Ask(command, input, 4)), 87u);
        }
    }
    std::string name = Name(L"KVQZ:");
    const auto ask = [&](const wchar_t* command, char* input) {
        return spooler.table->pfnXcvDataPort(handle, command, reinterpret_cast<BYTE*>(input), 12, nullptr,
                                             1000, nullptr);
    };
    EXPECT_EQ(ask(L"PortIsValid", nullptr), 87u);
    EXPECT_EQ(ask(L"GetPort", name.data()), 234u);
    for (const wchar_t* command : {L"MonitorUI", L"PortExists", L"GetPortType"})
        EXPECT_EQ(ask(command, name.data()), 122u);
}

TEST_F(Xcv, OnlyTheDefaultNameIsValid) {
    EXPECT_EQ(Ask(L"PortIsValid", Name(L"KVQZ:"), 0), Answer(0, kNotStored, ""));
    for (const wchar_t* name : {L"kvqz:", L"KVQZ:1", L"KVQZ"})
        EXPECT_EQ(std::get<0>(Ask(L"PortIsValid", Name(name), 0)), 87u);
}

TEST_F(Xcv, GetPortKeepsTheCountsThatPortUisRelyOn) {
    const std::string text = kDefaultSettings + Bytes(L"Host=0,-1");
    EXPECT_EQ(Ask(L"GetPort", Name(L"kvqz:"), 195),
              Answer(0, 194, text + Bytes(L"\n") + std::string(49, '.')));
    EXPECT_THAT(TakeTrace(), EndsWith("Host=0,-1\n\r\n"));
    EXPECT_EQ(Ask(L"GetPort", Name(L"KVQZ:"), 194), Answer(0, 194, text + std::string(50, '.')));
    EXPECT_EQ(Ask(L"GetPort", Name(L"KVQZ:"), 193), Answer(234, 194, std::string(193, '\0')));
    EXPECT_EQ(Ask(L"GetPort", Name(L"%s%s%d"), 2), Answer(13, 0, ".."));
    EXPECT_THAT(TakeTrace(), HasSubstr(" %s%s%d\r\n"));

    spooler.table->pfnXcvClosePort(handle);
    StartMonitorWithPortValue(L"Host", L"ws17");
    handle = Open();
    EXPECT_THAT(Ask(L"GetPort", Name(L"KVQZ:"), 203),
                FieldsAre(0, 202, StartsWith(kDefaultSettings + Bytes(L"Host=1,ws17\n") + ".")));
}

TEST_F(Xcv, PortExistsSearchesTheSpoolersListOnceItsLibraryLoads) {
    const auto under = [&](Patch) { return Ask(L"PortExists", Name(L"com1:"), 4); };
    EXPECT_EQ(under(HideLibrary(L"\\SPOOLSS.DLL")), Answer(ERROR_MOD_NOT_FOUND, 4, "...."));
    EXPECT_EQ(under(HideExport("EnumPortsW")), Answer(ERROR_PROC_NOT_FOUND, 4, "...."));
    EXPECT_EQ(under(ReplaceExport("EnumPortsW", ListTwoPorts)), Answer(0, 4, Hex("01 00 00 00")));
    EXPECT_EQ(Ask(L"PortExists", Name(L"COM2:"), 4, false), Answer(0, kNotStored, Hex("00 00 00 00")));
    EXPECT_EQ(Ask(L"PortExists", Name(L"COM2:"), 3), Answer(122, 4, "..."));
}

TEST_F(Xcv, PortExistsSaysYesWhenTheListCannotBeRead) {
    static DWORD error;
    const Patch list = ReplaceExport(
        "EnumPortsW", +[] { return error ? Fail(error) : TRUE; });
    for (const auto& [listError, exists] :
         {std::pair(0, 0), {ERROR_ACCESS_DENIED, 1}, {ERROR_INSUFFICIENT_BUFFER, 1}}) {
        error = listError;
        EXPECT_EQ(Ask(L"PortExists", Name(L"X:"), 4), Answer(0, 4, RegValue::Number(exists).bytes));
    }
}

TEST_F(Xcv, ASecondPortExistsCanOvertakeTheFirst) {
    const auto ask = [&] {
        EXPECT_EQ(Ask(L"PortExists", Name(L"LPT1:"), 4), Answer(0, 4, Hex("01 00 00 00")));
    };
    const Patch list = ReplaceExport("EnumPortsW", ListTwoPorts);
    bool first = true;
    const Patch overtake = REDIRECT(dll, GetProcAddress, [&](auto real, auto... arguments) {
        if (std::exchange(first, false)) std::thread(ask).join();
        return real(arguments...);
    });
    ask();
}

TEST_F(Xcv, HandlesAreOpenedAndClosedOnlyUnderTheLock) {
    const HANDLE second = Open();
    std::future<HANDLE> opening;
    std::future<BOOL> closing;
    // OpenPort compares names under the same lock.
    const Patch meanwhile = REDIRECT(dll, lstrcmpiW, [&](auto real, auto... arguments) {
        opening = std::async(std::launch::async, [&] { return Open(); });
        closing = std::async(std::launch::async, spooler.table->pfnXcvClosePort, second);
        EXPECT_EQ(opening.wait_for(200ms), std::future_status::timeout);
        EXPECT_EQ(closing.wait_for(0ms), std::future_status::timeout);
        return real(arguments...);
    });
    spooler.OpenPort(L"KVQZ:");
    EXPECT_TRUE(closing.get());
    EXPECT_TRUE(spooler.table->pfnXcvClosePort(opening.get()));
}

TEST_F(Xcv, HandlesThatAreClosedOrOutliveTheirMonitorLeadNowhere) {
    // Freed memory is filled with pointers that crash.
    const Patch poison = REDIRECT(dll, HeapFree, [](auto, HANDLE heap, DWORD, void* block) {
        return std::memset(block, 0xDD, HeapSize(heap, 0, block)) != nullptr;
    });
    const MONITOR2& table = *spooler.table;
    const auto getPort = [&] { return std::get<0>(Ask(L"GetPort", Name(L"KVQZ:"), 200)); };
    const HANDLE second = Open();
    EXPECT_THAT(Spooler::Call(table.pfnXcvOpenPort, spooler.monitor, L"", 0, nullptr), FailsWith(87));
    for (const HANDLE closed : {handle, handle, HANDLE()}) EXPECT_TRUE(table.pfnXcvClosePort(closed));
    EXPECT_EQ(getPort(), DWORD{ERROR_INVALID_HANDLE});
    handle = second;
    EXPECT_EQ(getPort(), 0u);
    StartMonitor();
    EXPECT_EQ(getPort(), DWORD{ERROR_INVALID_HANDLE});
}

}  // namespace
