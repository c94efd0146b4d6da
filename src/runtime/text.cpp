#include "runtime/text.h"

#include <windows.h>

#include <algorithm>

std::wstring_view TextIn(std::span<const wchar_t> buffer) {
    const std::wstring_view whole(buffer.data(), buffer.size());
    return whole.substr(0, whole.find(L'\0'));
}

void CopyText(std::span<wchar_t> buffer, std::wstring_view text) {
    buffer[text.copy(buffer.data(), buffer.size() - 1)] = L'\0';
}

wchar_t* PlaceText(void* place, std::wstring_view text) {
    auto* copy = static_cast<wchar_t*>(place);
    CopyText({copy, text.size() + 1}, text);
    return copy;
}

void AppendText(std::span<wchar_t> buffer, std::wstring_view text) {
    CopyText(buffer.subspan(std::min(TextIn(buffer).size(), buffer.size() - 1)), text);
}

void FormatTextV(std::span<wchar_t> buffer, const wchar_t* format, va_list arguments) {
    // wvsprintfW takes no size: it needs room for 1024 units and, on some systems, a NUL behind them.
    constexpr size_t kMostCharacters = 1023;
    wchar_t text[kMostCharacters + 2] = {};
    wvsprintfW(text, format, arguments);
    CopyText(buffer, TextIn({text, kMostCharacters}));
}

void FormatText(std::span<wchar_t> buffer, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatTextV(buffer, format, arguments);
    va_end(arguments);
}
