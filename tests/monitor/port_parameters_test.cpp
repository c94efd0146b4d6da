// The address and the client id that a job's client sees.
#include "tests/support/monitor_test.h"

namespace {

class PortParameters : public MonitorTest {
protected:
    std::pair<std::wstring, std::string> ClientOf(const std::wstring& printer, PrinterData data = {}) {
        queue.SetPrinter(printer, std::move(data));
        EXPECT_THAT(Print({printer}), Succeeds());
        return {classic.connections.back().address, classic.connections.back().command.c_str()};
    }
};

TEST_F(PortParameters, TheFormatCutsAddressAndIdOutOfThePrintersName) {
    const struct {
        const wchar_t* format;
        const wchar_t* printer;
        const wchar_t* address;
        const char* id;
    } cases[] = {
        {L"%*[^#]#%[^:]:%s", L"Sales#ws17:42 copy 2", L"ws17", "42"},
        {L"%*[^#]#%[^:]:%s", L"Sales", L"", "-1"},
        {L"%*[^#]#%[^:]:%s", L"Sales#ws 17", L"ws 17", "-1"},
        {L"%*[^#]#%[^:]:%s", L"#:7", L"", "7"},
        {L"%*s %s\\t%s", L"skip ab\t5", L"ab", "5"},
        {L"%[a]%[1]%[2]", L"a12", L"a", "1"},
        {L"\\#%%\\\\%s", L"#%\\x", L"x", "-1"},
        {L"A%s", L"ab", L"", "-1"},
        {L"%[a]%d%s", L"a1", L"a", "-1"},
        {L"%[a]%*d%s", L"a1", L"a", "-1"},
        {L"%[a]\\0%s", L"a01", L"a", "-1"},
        {L"%[a]\\", L"a", L"a", "-1"},
        {L"%[a]%", L"a1", L"a", "-1"},
        {L"%[a-z0-9]", L"abc123-", L"abc123", "-1"},
        {L"%[^a-c]", L"xyzb", L"xyz", "-1"},
        {L"%[abcdefghijklmnopqrstuvw]", L"awkx", L"awk", "-1"},
        {L"%[a-]", L"a-b", L"a", "-1"},
        {L"%[\\]\\-]", L"]-a", L"]-", "-1"},
        {L"%[]%s", L"12", L"", "12"},
        {L"%[^]", L"all of it", L"all of it", "-1"},
        {L"%[-a]%s", L"1", L"", "-1"},
        {L"%[z-a]%s", L"1", L"", "-1"},
        {L"%[a\\0]%s", L"a1", L"", "-1"},
        {L"%[abc", L"abc", L"", "-1"},
    };
    for (const auto& [format, printer, address, id] : cases) {
        StartMonitorWithPortValue(L"FormatString", format);
        EXPECT_THAT(ClientOf(printer), Pair(address, id)) << fs::path(format);
    }
}

TEST_F(PortParameters, PrinterDataWinsWithinItsBounds) {
    const auto with = [&](const wchar_t* name, const RegValue& value) {
        return ClientOf(kClassicPrinter, {{name, value}});
    };
    const auto letters = [](size_t count) { return std::wstring(count, L'a'); };
    EXPECT_THAT(with(L"KVAddr", RegValue::Text(L"")), Pair(L"", "42"));
    EXPECT_THAT(with(L"KVAddr", RegValue::Unterminated(L"pc")), Pair(L"pc", "42"));
    EXPECT_THAT(with(L"KVAddr", RegValue::Text(letters(126))), Pair(letters(126), "42"));
    EXPECT_THAT(with(L"KVAddr", RegValue::Text(letters(127))), Pair(L"", "42"));
    EXPECT_THAT(with(L"KVAddr", RegValue::Unterminated(letters(256))), Pair(L"", "42"));
    EXPECT_THAT(with(L"KVAddr", RegValue::Text(letters(256))), Pair(L"ws17", "42"));
    EXPECT_THAT(ClientOf(L"#" + letters(127) + L":1"), Pair(L"", "1"));

    const std::pair<const wchar_t*, const char*> ids[] = {{L" 7x", "7"},
                                                          {L"0", "-1"},
                                                          {L"99999999999999", "2147483647"},
                                                          {L"-9999999999", "-2147483648"},
                                                          {L"123456789012345", "-1"}};
    for (const auto& [text, sent] : ids)
        EXPECT_THAT(with(L"KVID", RegValue::Text(text)), Pair(L"ws17", sent));
}

TEST_F(PortParameters, ThePortsOwnHostWinsOverEverything) {
    spooler.registry.Set(Spooler::PortKey(L"A:"), L"Host", RegValue::Text(L"first"));
    spooler.AddPort(L"Z:");
    StartMonitorWithPortValue(L"Host", std::wstring(200, L'h'));
    EXPECT_THAT(ClientOf(kClassicPrinter, {{L"KVAddr", RegValue::Text(L"pc")}}),
                Pair(std::wstring(127, L'h'), "42"));
    port = spooler.OpenPort(L"Z:");
    EXPECT_THAT(ClientOf(kClassicPrinter), Pair(L"ws17", "42"));
}

TEST_F(PortParameters, TheLowByteOfANumberChoosesTheRoadAtEveryStart) {
    const std::pair<RegValue, bool> cases[] = {{RegValue::Number(0x101), true},
                                               {RegValue::Number(256), false},
                                               {RegValue::Number(1), true},
                                               {{REG_SZ, "\1"}, false},
                                               {RegValue::Number(2), false}};
    for (const auto& [value, passThrough] : cases) {
        const size_t before = farrowlink.connections.size();
        queue.SetPrinter(L"P", {{L"PortType", value}});
        EXPECT_THAT(Print({L"P"}), Succeeds());
        EXPECT_EQ(farrowlink.connections.size() > before, passThrough);
    }
    EXPECT_THAT(TakeTrace(), HasSubstr("PortType has an invalid data type (1)"));
}

}  // namespace
