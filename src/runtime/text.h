// UTF-16 texts in buffers of a fixed size.
#pragma once

#include <cstdarg>
#include <span>
#include <string_view>

inline const wchar_t* OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

// The bytes that text takes with its NUL.
constexpr size_t BytesWithNul(std::wstring_view text) {
    return (text.size() + 1) * sizeof(wchar_t);
}

// The text before the buffer's first NUL; the whole buffer when it has none.
std::wstring_view TextIn(std::span<const wchar_t> buffer);

// Copies text with its NUL to a place that has room for BytesWithNul(text), and returns the copy.
wchar_t* PlaceText(void* place, std::wstring_view text);

// These cut what does not fit and always leave the buffer, which must not be empty, terminated.
void CopyText(std::span<wchar_t> buffer, std::wstring_view text);
void AppendText(std::span<wchar_t> buffer, std::wstring_view text);

// Formats by the rules of wvsprintfW, which gives at most 1023 characters.
void FormatTextV(std::span<wchar_t> buffer, const wchar_t* format, va_list arguments);
void FormatText(std::span<wchar_t> buffer, const wchar_t* format, ...);
