#include "runtime/language_dll.h"

#include <cstdlib>
#include <optional>

#include "platform/modules.h"
#include "platform/owners.h"
#include "runtime/file_version.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

constinit ModuleGlobal<CKVLocal> g_Localizer;

namespace {

constexpr std::wstring_view kVendorKey = L"SOFTWARE\\Korvelane\\";
constexpr std::wstring_view kDllExtension = L".dll";

using Language = std::array<wchar_t, 5>;  // at most four characters

std::optional<Language> ReadLanguage(HKEY root, std::wstring_view subkey) {
    wchar_t path[kVendorKey.size() + MAX_PATH];
    CopyText(path, kVendorKey);
    AppendText(path, subkey);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::nullopt;
    const UniqueKey key(opened);

    Language language = {};
    DWORD size = sizeof language;
    DWORD type = REG_NONE;
    const LONG error =
        RegQueryValueExW(key.get(), L"Lang", nullptr, &type, reinterpret_cast<BYTE*>(language.data()), &size);
    if (error != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;

    const std::wstring_view text = TextIn(language);
    if (text.empty()) return std::nullopt;  // it would name the monitor itself, which could then never unload
    // The text becomes part of a path that is loaded as code, so it must not lead out of the directory.
    if (text.size() == language.size() || text.find_first_of(L"\\/:.") != text.npos) return std::nullopt;
    return language;
}

std::optional<Language> FindLanguage(std::wstring_view baseName) {
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const std::wstring_view subkey : {baseName, std::wstring_view()}) {
            if (const auto language = ReadLanguage(root, subkey)) return language;
        }
    }
    return std::nullopt;
}

}  // namespace

int CKVLocal::LoadLanguageDll(HMODULE module, HMODULE* resources) {
    if (!resources) return 0;
    FreeHandle();
    *resources = module;

    wchar_t buffer[MAX_PATH];
    if (!GetModulePath(module, buffer)) return 0;
    const std::wstring_view path = buffer;
    const std::wstring_view stem = path.substr(0, path.rfind(L'.'));
    const auto language = FindLanguage(stem.substr(stem.rfind(L'\\') + 1));

    const bool roomForLanguage = path.size() + 8 < MAX_PATH;
    const bool loaded = (language && roomForLanguage && LoadMatching(module, stem, TextIn(*language))) ||
                        LoadMatching(module, stem, L"loc");
    if (!loaded) return 0;
    *resources = m_hLanguageDll;
    return 1;
}

bool CKVLocal::LoadMatching(HMODULE module, std::wstring_view stem, std::wstring_view suffix) {
    if (stem.size() + suffix.size() + kDllExtension.size() >= MAX_PATH) return false;
    wchar_t path[MAX_PATH] = {};
    for (const std::wstring_view piece : {stem, suffix, kDllExtension}) AppendText(path, piece);

    UniqueModule candidate(LoadLibraryW(path));
    // A version that cannot be read matches nothing, not even another unreadable one.
    const uint64_t version = GetModuleProductVersion(candidate.get());
    if (version == 0 || version != GetModuleProductVersion(module)) return false;
    m_hLanguageDll = candidate.release();
    return true;
}

void CKVLocal::FreeHandle() {
    constexpr wchar_t kTag[] = L"CKVLocal::FreeHandle";
    TRACE(kTag, L"called");
    if (!m_hLanguageDll) return;
    TRACE(kTag, L"free handle");
    FreeLibrary(std::exchange(m_hLanguageDll, nullptr));
}

void InitLocalizerGlobal() {
    g_Localizer.Construct();
    std::atexit(DestroyLocalizerGlobal);
}

void DestroyLocalizerGlobal() {
    g_Localizer.Destroy();
}
