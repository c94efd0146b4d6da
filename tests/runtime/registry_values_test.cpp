#include "runtime/registry_values.h"

#include "standins/private_registry.h"
#include "tests/support/runtime_test.h"

namespace {

class RegistryValues : public RuntimeTest {
protected:
    // Reads into a buffer of four units that holds "def", with a canary behind it.
    std::pair<LONG, std::wstring> ReadText(DWORD flags = 0) {
        wchar_t buffer[] = L"def\0!";
        const LONG result =
            GetRegValue(&registry.init, L"V", L"Sub", buffer, 8, nullptr, REGVAL_TYPE_SZ | flags);
        EXPECT_EQ(buffer[4], L'!');
        return {result, buffer};
    }

    PrivateRegistry registry{self};
    const std::wstring key = kMonitorKey + L"\\Sub";
};

TEST_F(RegistryValues, TextIsReadOnlyWhenItFitsWithItsNul) {
    const struct {
        RegValue stored;
        LONG result;
        const wchar_t* text;
    } cases[] = {
        {RegValue::Text(L"abc"), 12, L"abc"},
        {RegValue::Text(L"abcd"), 122, L"def"},
        {RegValue::Unterminated(L"abc"), 12, L"abc"},
        {RegValue::Unterminated(L"abcd"), 122, L"def"},
        {{REG_SZ, ""}, 12, L""},
        {{REG_SZ, "a"}, 12, L""},
    };
    for (const auto& [stored, result, text] : cases) {
        registry.Set(key, L"V", stored);
        EXPECT_THAT(ReadText(), Pair(result, text)) << stored.bytes.size();
    }
}

TEST_F(RegistryValues, AMissingOrMistypedValueGetsTheDefaultUnlessReadOnly) {
    EXPECT_THAT(ReadText(REGVAL_READ_ONLY), Pair(11, L"def"));
    EXPECT_EQ(registry.Get(key, L"V"), std::nullopt);
    EXPECT_THAT(ReadText(), Pair(10, L"def"));
    EXPECT_EQ(registry.Get(key, L"V"), RegValue::Text(L"def"));

    registry.Set(key, L"V", RegValue::Text(L"x", REG_EXPAND_SZ));
    EXPECT_THAT(ReadText(REGVAL_READ_ONLY), Pair(11, L"def"));
    EXPECT_THAT(ReadText(), Pair(10, L"def"));
    EXPECT_EQ(registry.Get(key, L"V"), RegValue::Text(L"def"));
}

TEST_F(RegistryValues, APassingErrorNeverOverwritesTheStoredValue) {
    static LONG answer;
    registry.Set(key, L"V", RegValue::Text(L"own"));
    registry.functions.fpQueryValue = [](auto...) { return answer; };
    int paused = 0;
    const Patch sleep = REDIRECT(self, Sleep, [&](auto, DWORD milliseconds) { paused += milliseconds; });
    for (const LONG error : {ERROR_ACCESS_DENIED, ERROR_NOT_READY}) {
        answer = error;
        EXPECT_THAT(ReadText(), Pair(11, L"def"));
        EXPECT_EQ(registry.Get(key, L"V"), RegValue::Text(L"own"));
    }
    EXPECT_EQ(paused, 99 * 100);
    EXPECT_EQ(Count(Trace(), "GetRegValue: ERROR_NOT_READY"), 99u);
}

TEST_F(RegistryValues, FailuresHaveTheirOwnAnswers) {
    DWORD number = 0;
    EXPECT_EQ(GetRegValue(&registry.init, L"V", L"", nullptr, 0, &number, REGVAL_READ_ONLY), 87);
    EXPECT_EQ(GetRegValue(&registry.init, L"V", nullptr, nullptr, 0, &number, REGVAL_TYPE_DWORD), 87);
    EXPECT_EQ(GetRegSetting(L"V", nullptr, 0, &number, REGVAL_TYPE_SZ), 87);
    registry.functions.fpCloseKey = [](auto...) -> LONG { return ERROR_INVALID_HANDLE; };
    EXPECT_EQ(ReadText(REGVAL_READ_ONLY).first, -60023);
    registry.functions.fpSetValue = [](auto...) -> LONG { return ERROR_ACCESS_DENIED; };
    EXPECT_EQ(ReadText().first, ERROR_ACCESS_DENIED);
    const Patch full = REDIRECT(self, HeapAlloc, FAILING(nullptr, 0));
    EXPECT_EQ(ReadText().first, -60018);
}

TEST_F(RegistryValues, TheSettingsKeyIsCreatedByTheCallThatMissesIt) {
    DWORD number = 0x11223344;
    const auto read = [&] {
        return GetRegSetting(L"N", nullptr, 0, &number, REGVAL_TYPE_DWORD | REGVAL_TYPE_SZ);
    };
    EXPECT_EQ(read(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(), 10);
    EXPECT_EQ(registry.Get(kSettingsKey, L"N"), RegValue::Number(0x11223344));
    registry.Set(kSettingsKey, L"N", {REG_DWORD, "\x07"});
    EXPECT_EQ(read(), 12);
    EXPECT_EQ(number, 7u);
}

}  // namespace
