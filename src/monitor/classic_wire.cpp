#include "monitor/classic_wire.h"

#include <zlib.h>

#include <array>
#include <charconv>

#include "runtime/text.h"

namespace {

using NameList = std::array<const wchar_t*, 4>;

// At most that many units of the name, without half a surrogate pair at the end.
std::wstring_view Shorten(const wchar_t* name, size_t units) {
    const std::wstring_view text = OrEmpty(name);
    if (text.size() <= units) return text;
    return text.substr(0, IS_HIGH_SURROGATE(text[units - 1]) ? units - 1 : units);
}

// Without a NUL. WideCharToMultiByte takes a length of 0 for an error.
size_t ConvertedSize(std::wstring_view text, UINT codePage) {
    if (text.empty()) return 0;
    return WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                               nullptr);
}

size_t JobInfoSize(const NameList& names, size_t unitsPerName) {
    size_t size = sizeof(JOBINFO);
    for (const wchar_t* name : names) {
        const std::wstring_view text = Shorten(name, unitsPerName);
        for (const UINT codePage : {GetACP(), UINT{CP_UTF8}}) size += ConvertedSize(text, codePage) + 1;
    }
    return size;
}

size_t UnitsPerNameThatFit(const NameList& names) {
    size_t units = MAXWORD / 2;  // each name is sent twice
    while (JobInfoSize(names, units) > MAXWORD) units -= units / 16;
    return units;
}

// A string that cannot be converted for lack of memory stays null.
std::array<SplPtr<char>, 8> ConvertNames(const NameList& names) {
    const size_t units = UnitsPerNameThatFit(names);
    std::array<SplPtr<char>, 8> strings;
    for (size_t index = 0; index < names.size(); ++index) {
        const wchar_t* name = names[index];
        const std::wstring_view kept = Shorten(name, units);
        SplPtr<wchar_t> copy;
        if (name && name[kept.size()] != L'\0') {
            copy = AllocSplBlock<wchar_t>(BytesWithNul(kept));
            name = copy ? PlaceText(copy.get(), kept) : nullptr;
        }
        strings[index].reset(AllocSplStrToANSI(name));
        strings[index + names.size()].reset(AllocSplStrToUTF8(name));
    }
    return strings;
}

std::string_view View(const SplPtr<char>& text) {
    return text ? text.get() : "";
}

}  // namespace

PrintCommandPacket MakePrintCommand(int clientId, DWORD command) {
    PrintCommandPacket packet = {.command = command};
    std::to_chars(std::begin(packet.clientId), std::end(packet.clientId), clientId != 0 ? clientId : -1);
    return packet;
}

SplPtr<JOBINFO> MakeJobInfo(const JobNames& names) {
    const auto strings = ConvertNames({names.user, names.document, names.printer, names.domain});
    size_t size = sizeof(JOBINFO);
    for (const auto& text : strings) size += View(text).size() + 1;

    auto block = AllocSplBlock<JOBINFO>(size);
    if (!block) return nullptr;
    block->size = size;
    size_t offset = sizeof(JOBINFO);
    for (size_t index = 0; index < strings.size(); ++index) {
        block->offsets[index] = offset;
        offset += View(strings[index]).copy(reinterpret_cast<char*>(block.get()) + offset, size - offset) + 1;
    }
    return block;
}

int CompressBuffer(BYTE* destination, DWORD* destinationLength, const BYTE* source, DWORD sourceLength) {
    z_stream stream = {};
    stream.next_in = const_cast<BYTE*>(source);
    stream.avail_in = sourceLength;
    stream.next_out = destination;
    stream.avail_out = *destinationLength;
    if (const int status = deflateInit(&stream, Z_BEST_COMPRESSION); status != Z_OK) return status;

    const int status = deflate(&stream, Z_FINISH);
    if (status == Z_STREAM_END) {
        *destinationLength = stream.total_out;
        return deflateEnd(&stream);
    }
    deflateEnd(&stream);
    return status == Z_OK ? Z_BUF_ERROR : status;
}
