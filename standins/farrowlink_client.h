// The receiving end of the pass-through channel. It parses requests by itself, not with the product's
// library.
#pragma once

#include <optional>

#include "standins/client.h"

namespace standin {

struct FarrowlinkConnection {
    DWORD session;
    bool open = true;

    std::string startRequest = {};  // as it came
    DWORD jobId = 0;
    std::string documentName = {};
    std::vector<size_t> chunkSizes = {};
    std::string document = {};
    std::vector<int> finishes = {};  // the status of each finish request
    std::string lastDataHead =
        {};  // the first bytes of the latest data request, also when it only acknowledges

    std::deque<std::string> outbox = {};  // one read each
    std::string_view confirmation = {};   // the next read when outbox is empty
};

// One read of the channel: length and flags, then the payload. Flag 2 ends a message.
std::string Chunk(std::string_view payload, DWORD flags = 3, std::optional<DWORD> length = {});

class FarrowlinkClient final : public Client<FarrowlinkConnection> {
public:
    using Reads = std::vector<std::string>;

    FarrowlinkClient();

    // Gives the reads that answer a request with that message id, or nothing to confirm it.
    std::function<std::optional<Reads>(int messageId, const FarrowlinkConnection&)> reply;

    // What every read yields once a reply is used up.
    std::string endlessRead;

    HANDLE Open(const char* bridge, const wchar_t* address, DWORD session, const char* name) override;
    BOOL Read(HANDLE channel, DWORD timeout, char* buffer, DWORD size, DWORD* read) override;

private:
    size_t Take(FarrowlinkConnection& connection, std::string_view request) override;
    static void Record(FarrowlinkConnection& connection, std::string_view request);
};

}  // namespace standin
