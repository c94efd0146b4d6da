#include "runtime/language_dll.h"

#include "standins/private_registry.h"
#include "tests/support/runtime_test.h"

namespace {

class LanguageDll : public RuntimeTest {
protected:
    // The file whose resources are chosen for a module called Mon.dll.
    std::string Chosen(const std::string& moduleVariant = "matching") {
        const UniqueModule module(LoadLibraryW(PlaceLanguageDll(moduleVariant, "Mon.dll").c_str()));
        HMODULE resources = nullptr;
        const int answer = localizer.LoadLanguageDll(module.get(), &resources);
        EXPECT_EQ(answer, resources != module.get());
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(resources, path, MAX_PATH);
        return fs::path(path).filename().string();
    }

    PrivateRegistry registry{self};
    CKVLocal localizer;
};

TEST_F(LanguageDll, TheUsersAndTheModulesOwnKeysComeFirst) {
    EXPECT_EQ(Chosen(), "Mon.dll");
    PlaceLanguageDll("matching", "Monloc.dll");
    EXPECT_EQ(Chosen(), "Monloc.dll");
    const std::pair<const wchar_t*, std::string> places[] = {{L"HKLM\\SOFTWARE\\Korvelane", "A"},
                                                             {L"HKLM\\SOFTWARE\\Korvelane\\Mon", "BB"},
                                                             {L"HKCU\\SOFTWARE\\Korvelane", "CCC"},
                                                             {L"HKCU\\SOFTWARE\\Korvelane\\Mon", "DDDD"}};
    for (const auto& [key, language] : places) {
        PlaceLanguageDll("matching", "Mon" + language + ".dll");
        registry.Set(key, L"Lang", RegValue::Text(fs::path(language).wstring()));
        EXPECT_EQ(Chosen(), "Mon" + language + ".dll");
    }
    EXPECT_EQ(GetModuleHandleW(L"MonCCC.dll"), nullptr);
}

TEST_F(LanguageDll, UnusableValuesLetTheSearchGoOn) {
    fs::create_directory(folder / "Mon");
    for (const char* name : {"MonOK.dll", "MonDEU.dll", "MonDEUDE.dll", "Mon/x.dll", "Mon.x.dll"}) {
        PlaceLanguageDll("matching", name);
    }
    registry.Set(L"HKLM\\SOFTWARE\\Korvelane", L"Lang", RegValue::Text(L"OK"));
    for (const RegValue& value :
         {RegValue::Text(L"DEU", REG_EXPAND_SZ), RegValue::Text(L"DEUDE"), RegValue::Unterminated(L"DEUDE"),
          RegValue::Text(L"\\x"), RegValue::Text(L"/x"), RegValue::Text(L".x"), RegValue::Text(L":x"),
          RegValue::Text(L"")}) {
        registry.Set(L"HKCU\\SOFTWARE\\Korvelane", L"Lang", value);
        EXPECT_EQ(Chosen(), "MonOK.dll") << value.bytes;
    }
}

TEST_F(LanguageDll, AnotherBuildOrAnUnreadableVersionMatchesNothing) {
    registry.Set(L"HKCU\\SOFTWARE\\Korvelane", L"Lang", RegValue::Text(L"DEU"));
    PlaceLanguageDll("other_build", "MonDEU.dll");
    PlaceLanguageDll("unversioned", "Monloc.dll");
    EXPECT_EQ(Chosen(), "Mon.dll");
    EXPECT_EQ(Chosen("unversioned"), "Mon.dll");
    EXPECT_EQ(GetModuleHandleW(L"MonDEU.dll"), nullptr);
    PlaceLanguageDll("matching", "Monloc.dll");
    EXPECT_EQ(Chosen(), "Monloc.dll");
}

}  // namespace
