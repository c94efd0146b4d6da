// The optional DLL with the user-visible texts in another language.
#pragma once

#include <windows.h>

#include <array>
#include <string_view>

#include "platform/module_global.h"
#include "platform/win_app.h"

class CKVLocal {
public:
    CKVLocal() = default;
    CKVLocal(const CKVLocal&) = delete;
    CKVLocal& operator=(const CKVLocal&) = delete;
    ~CKVLocal() { FreeHandle(); }

    // Looks beside module for <base name><"Lang">.dll, then for <base name>loc.dll, and takes the first of
    // module's own product version. *resources becomes that DLL (answer 1) or module itself (answer 0).
    int LoadLanguageDll(HMODULE module, HMODULE* resources);

    void FreeHandle();

private:
    bool LoadMatching(HMODULE module, std::wstring_view stem, std::wstring_view suffix);

    HMODULE m_hLanguageDll = nullptr;
};

extern ModuleGlobal<CKVLocal> g_Localizer;

// Builds g_Localizer and registers DestroyLocalizerGlobal as an exit routine.
void InitLocalizerGlobal();
void DestroyLocalizerGlobal();

// A string of the language in use, cut to the buffer; empty when it cannot be loaded.
template <int Units = MAX_PATH>
std::array<wchar_t, Units> LoadLocalizedString(UINT id) {
    std::array<wchar_t, Units> text = {};
    LoadStringW(g_moduleState.resources, id, text.data(), Units);
    return text;
}
