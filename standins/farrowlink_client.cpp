#include "standins/farrowlink_client.h"

#include <map>
#include <utility>

extern "C" {
__declspec(dllexport) standin::Peer* g_farrowlinkPeer = nullptr;
}

namespace standin {

namespace {

using namespace std::literals;

// By message id, from 1.
constexpr std::string_view kRequestHeaders[] = {"\x10\x00\x01\x00"sv, "\x10\x01\x02\x00"sv,
                                                "\x10\xFF\x03\x00"sv};
const std::string kConfirmations[] = {Chunk("\x11\x00\x01\x00\x08\x00"sv),
                                      Chunk("\x11\x01\x02\x00\x08\x00"sv), Chunk("\x11\xFF\x03\x00"sv)};

// The values by their header bytes.
std::map<BYTE, std::string_view> SplitParameters(std::string_view request) {
    std::map<BYTE, std::string_view> values;
    for (size_t offset = 4; offset < request.size();) {
        const BYTE key = request[offset++];
        const bool isInteger = (key & 7) < 4;
        size_t length = isInteger ? 1 << (key & 7) : Field<BYTE>(request, offset++);
        if (length == 0xFF) {
            length = Field<WORD>(request, offset);
            offset += 2;
        }
        if (offset + length > request.size()) throw std::out_of_range("a parameter longer than its message");
        values[key] = request.substr(offset, length);
        offset += length;
    }
    return values;
}

}  // namespace

std::string Chunk(std::string_view payload, DWORD flags, std::optional<DWORD> length) {
    const DWORD header[] = {length.value_or(payload.size()), flags};
    return std::string(reinterpret_cast<const char*>(header), sizeof header).append(payload);
}

FarrowlinkClient::FarrowlinkClient() {
    g_farrowlinkPeer = this;
}

HANDLE FarrowlinkClient::Open(const char*, const wchar_t*, DWORD session, const char* name) {
    if (NextFault(Call::Open) == Fault::None && name == "PELMIRV"sv) return Accept({.session = session});
    SetLastError(ERROR_BROKEN_PIPE);
    return INVALID_HANDLE_VALUE;
}

BOOL FarrowlinkClient::Read(HANDLE channel, DWORD timeout, char* buffer, DWORD size, DWORD* read) {
    const Fault fault = NextFault(Call::Read);
    if (fault == Fault::Fail) *read = kConfirmations[1].size();  // a count, but no bytes
    if (fault != Fault::None) return fault == Fault::Silence || Fail(ERROR_BROKEN_PIPE);
    return Use(channel, [&](FarrowlinkConnection& connection) {
        Require(timeout == 10000 && size == 1600, "a read of another size or time-out");
        const bool scripted = !connection.outbox.empty();
        std::string_view bytes =
            scripted ? connection.outbox.front() : std::exchange(connection.confirmation, {});
        if (!scripted && bytes.empty()) bytes = endlessRead;
        bytes.copy(buffer, size);
        *read = bytes.size();  // which a script can make more than the buffer holds
        if (scripted) connection.outbox.pop_front();
    });
}

size_t FarrowlinkClient::Take(FarrowlinkConnection& connection, std::string_view request) {
    const int id = Field<WORD>(request, 2);
    Require(id >= 1 && id <= 3 && request.starts_with(kRequestHeaders[id - 1]), "an unknown request");
    if (id == 2) connection.lastDataHead = request.substr(0, 32);
    if (!acknowledgeOnly) Record(connection, request);
    if (const auto reads = reply ? reply(id, connection) : std::nullopt) {
        connection.outbox.assign(reads->begin(), reads->end());
    } else {
        connection.outbox.clear();
        connection.confirmation = kConfirmations[id - 1];
    }
    return request.size();
}

void FarrowlinkClient::Record(FarrowlinkConnection& connection, std::string_view request) {
    const auto values = SplitParameters(request);
    const int id = Field<WORD>(request, 2);
    Require(connection.finishes.empty(), "a request behind the finish");
    Require(connection.startRequest.empty() == (id == 1), "a job that does not begin with exactly one start");
    if (id == 1) {
        connection.startRequest = request;
        connection.jobId = Field<DWORD>(values.at(0x12), 0);
        connection.documentName = values.at(0x1C);
        return;
    }
    Require(Field<DWORD>(values.at(0x0A), 0) == connection.jobId, "a request of another job");
    if (id == 3) return connection.finishes.push_back(Field<WORD>(values.at(0x11), 0));
    Require(Field<ULONGLONG>(values.at(0x13), 0) == connection.document.size(), "a chunk out of place");
    connection.chunkSizes.push_back(values.at(0x1D).size());
    connection.document += values.at(0x1D);
}

}  // namespace standin
