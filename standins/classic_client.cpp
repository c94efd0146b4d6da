#include "standins/classic_client.h"

#include <zlib.h>

extern "C" {
__declspec(dllexport) standin::Peer* g_classicPeer = nullptr;
}

namespace standin {

ClassicClient::ClassicClient() {
    g_classicPeer = this;
}

HANDLE ClassicClient::Open(const char* bridge, const wchar_t* address, DWORD, const char* name) {
    const bool reachable = overPcoip || bridge != std::string_view("KVPCOIPW32");
    if (NextFault(Call::Open) != Fault::None || !reachable || name != std::string_view("PELMIRC"))
        return nullptr;
    ClassicConnection connection = {.bridge = bridge, .address = address};
    Answer(connection, "open");
    return Accept(std::move(connection));
}

BOOL ClassicClient::Read(HANDLE channel, DWORD timeout, char* buffer, DWORD size, DWORD* read) {
    const Fault fault = NextFault(Call::Read);
    if (fault == Fault::Fail) {
        *read = *buffer = 1;  // what a failed read leaves behind looks like an acceptance
        return Fail(ERROR_BROKEN_PIPE);
    }
    // A time-out is no error, and leaves the last error as it was.
    return Use(channel, [&](ClassicConnection& connection) {
        Require(timeout == 90 && size == 1, "a read of another size or time-out");
        *read = fault == Fault::None ? connection.outbox.copy(buffer, 1) : 0;
        if (*read == 0) return;
        connection.outbox.erase(0, 1);
        char text[4];
        wsprintfA(text, " %02X", static_cast<BYTE>(*buffer));
        connection.transcript += text;
    });
}

void ClassicClient::Answer(ClassicConnection& connection, const std::string& step) {
    Require(connection.outbox.empty(), "a message before the answer to the last one was read");
    connection.transcript += (connection.transcript.empty() ? "" : " ") + step;
    connection.outbox = answers.contains(step) ? answers.at(step) : std::string(1, step == "open" ? 0 : 1);
}

size_t ClassicClient::Take(ClassicConnection& connection, std::string_view bytes) {
    bytes = bytes.substr(0, longestWrite);
    if (connection.inbox.empty() && TakeMessage(connection, bytes) == bytes.size()) return bytes.size();
    connection.inbox += bytes;
    connection.inbox.erase(0, TakeMessage(connection, connection.inbox));
    return bytes.size();
}

// Returns the size of the message that bytes begin with, or 0 while that is not whole.
size_t ClassicClient::TakeMessage(ClassicConnection& connection, std::string_view bytes) {
    Require(!connection.complete, "bytes behind the last packet");
    if (connection.command.empty()) {
        if (bytes.size() < 36) return 0;
        connection.command = bytes.substr(0, 36);
        Answer(connection, "cmd" + std::to_string(Field<DWORD>(bytes, 24)));
        return 36;
    }
    if (Field<DWORD>(connection.command, 24) == 13 && connection.jobInfo.empty()) {
        if (bytes.size() < 2 || bytes.size() < Field<WORD>(bytes, 0)) return 0;
        connection.jobInfo = bytes.substr(0, Field<WORD>(bytes, 0));
        Answer(connection, "jobinfo");
        return connection.jobInfo.size();
    }
    return TakePacket(connection, bytes);
}

size_t ClassicClient::TakePacket(ClassicConnection& connection, std::string_view bytes) {
    if (bytes.size() < 10 || bytes.size() - 10 < Field<DWORD>(bytes, 2)) return 0;
    const WORD number = Field<WORD>(bytes, 0);
    const DWORD compressed = Field<DWORD>(bytes, 2);
    const DWORD length = Field<DWORD>(bytes, 6);
    Require(length <= 2 * 1024 * 1024, "a packet of more than 2 MiB");
    Require(bytes.substr(10, 2) == "\x78\xDA", "not a zlib stream of level 9");
    if (!acknowledgeOnly) {
        std::string data(length + 1, '\0');
        uLong produced = data.size();
        uLong used = compressed;
        const int status = uncompress2(reinterpret_cast<Bytef*>(data.data()), &produced,
                                       reinterpret_cast<const Bytef*>(bytes.data() + 10), &used);
        Require(status == Z_OK && produced == length && used == compressed,
                "a packet that belies its header");
        connection.document.append(data, 0, length);
    }
    ++connection.packets;
    connection.compressedBytes += compressed;
    connection.complete = number == 0;
    Answer(connection, "p" + std::to_string(number));
    return 10 + compressed;
}

}  // namespace standin
