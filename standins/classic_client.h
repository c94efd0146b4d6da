// The receiving end of the classic channel. It decodes the wire by itself.
#pragma once

#include <map>

#include "standins/client.h"

namespace standin {

struct ClassicConnection {
    std::string bridge;
    std::wstring address;
    bool open = true;

    std::string command = {};  // as they came
    std::string jobInfo = {};
    size_t packets = 0;
    size_t compressedBytes = 0;
    std::string document = {};
    bool complete = false;  // packet 0 has come

    // The messages by their step names, and between them the bytes that the monitor read, as in
    // "open 00 cmd13 01 jobinfo 01 p1 01 p0 01".
    std::string transcript = {};

    std::string inbox = {};
    std::string outbox = {};

    // One of the eight strings of jobInfo.
    std::string JobString(size_t index) const {
        return jobInfo.c_str() + Field<WORD>(jobInfo, 4 + 2 * index);
    }
};

class ClassicClient final : public Client<ClassicConnection> {
public:
    ClassicClient();

    // The bytes with which it answers a step: "open", "cmd13", "cmd7", "jobinfo", or "p" and a packet's
    // number. It accepts every step that is not named here.
    std::map<std::string, std::string> answers;
    bool overPcoip = false;
    size_t longestWrite = SIZE_MAX;

    HANDLE Open(const char* bridge, const wchar_t* address, DWORD session, const char* name) override;
    BOOL Read(HANDLE channel, DWORD timeout, char* buffer, DWORD size, DWORD* read) override;

private:
    size_t Take(ClassicConnection& connection, std::string_view bytes) override;
    size_t TakeMessage(ClassicConnection& connection, std::string_view bytes);
    size_t TakePacket(ClassicConnection& connection, std::string_view bytes);
    void Answer(ClassicConnection& connection, const std::string& step);
};

}  // namespace standin
