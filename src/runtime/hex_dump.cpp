#include "runtime/hex_dump.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace {

constexpr size_t kRowBytes = 16;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparator = "  : ";

char* Put(char* out, std::string_view text) {
    return std::ranges::copy(text, out).out;
}

char* PutRow(char* out, std::span<const BYTE> bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (const BYTE byte : bytes) {
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0xF];
        *out++ = ' ';
    }
    if (!bytes.empty()) out = Put(out, kSeparator);
    for (const BYTE byte : bytes) *out++ = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    return Put(out, kLineEnd);
}

}  // namespace

BOOL CreateHexOutput(char* out, DWORD outSize, const BYTE* data, DWORD length, DWORD* produced) {
    std::fill_n(out, outSize, '\0');
    size_t needed = kLineEnd.size();
    if (needed < outSize) out = Put(out, kLineEnd);

    // A length that is a multiple of sixteen ends with an empty row.
    for (size_t offset = 0; offset <= length; offset += kRowBytes) {
        char row[4 * kRowBytes + kSeparator.size() + kLineEnd.size()];
        const std::string_view text(row, PutRow(row, {data + offset, std::min(kRowBytes, length - offset)}));
        needed += text.size() + 1;
        if (needed > outSize) {
            *produced = 0;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        out = Put(out, text);
    }
    *produced = needed;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
