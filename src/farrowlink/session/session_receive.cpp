// Putting a reply together from the channel's chunks. The client is not trusted, and every other user's
// pass-through job waits meanwhile, so one reply is bounded in reads, time and size.
#include <windows.h>

#include <pchannel.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "farrowlink/session/diagnostics.h"
#include "farrowlink/session/farrowlink_session.h"

namespace {

constexpr int kMostEmptyReads = 12;  // two minutes of silence; a broken channel uses them up at once
constexpr int kMostChunks = 1024;
constexpr size_t kLargestReply = size_t{256} * 1024;  // a valid one is at most 65548 bytes
constexpr ULONGLONG kReplyTimeLimitMs = 180'000;

static_assert(sizeof(CHANNEL_PDU_HEADER) == 8);

bool Decode(std::string bytes, Protocol::CMessage& reply) {
    try {
        const uint32_t size = bytes.size();
        std::istringstream stream(std::move(bytes));
        reply.Deserialize(stream, size);
        PrintDiagnostic(L"Message de-serialization succeeded. command: %d\n",
                        static_cast<int>(reply.header.messageId));
        return true;
    } catch (const std::ios_base::failure& problem) {
        PrintDiagnostic(L"Message de-serialization problem istream::failure: %S\n", problem.what());
    } catch (const std::bad_alloc& problem) {
        PrintDiagnostic(L"Message de-serialization problem bad_alloc: %S\n", problem.what());
    } catch (const std::invalid_argument& problem) {
        PrintDiagnostic(L"Message de-serialization problem invalid_argument: %S\n", problem.what());
    } catch (const std::logic_error& problem) {
        PrintDiagnostic(L"Message de-serialization problem logic_error: %S\n", problem.what());
    } catch (...) {
        PrintDiagnostic(L"Message de-serialization problem unexpected exception\n");
    }
    return false;
}

}  // namespace

bool FarrowlinkSession::CollectChunks(std::string& bytes) {
    const ULONGLONG deadline = GetTickCount64() + kReplyTimeLimitMs;
    int emptyReads = 0;
    int chunks = 0;
    while (emptyReads < kMostEmptyReads && chunks < kMostChunks && GetTickCount64() < deadline) {
        const DWORD size = Receive(receiveBuffer);
        if (size == 0) {
            PrintDiagnostic(L"WTSVirtualChannelRead return 0, with GetLastError=%d\n", GetLastError());
            ++emptyReads;
            continue;
        }

        CHANNEL_PDU_HEADER header;
        if (size < sizeof header || size > receiveBuffer.size()) return false;
        std::memcpy(&header, receiveBuffer.data(), sizeof header);
        PrintDiagnostic(L"first WTSVirtualChannelRead: %d bytes received. PDU.length = %u  PDU.flags=0x%x\n",
                        size, header.length, header.flags);
        ++chunks;
        bytes.append(reinterpret_cast<const char*>(receiveBuffer.data()) + sizeof header,
                     size - sizeof header);
        if (bytes.size() > kLargestReply) return false;
        if (header.flags & CHANNEL_FLAG_LAST) return true;
        if (bytes.size() > header.length) {
            PrintDiagnostic(L"something is wrong: iReceived (%d) > pPDU->length (%d)\n", bytes.size(),
                            header.length);
            return false;
        }
    }
    return false;
}

bool FarrowlinkSession::ReceiveOneMessage(Protocol::CMessage& reply) {
    std::string bytes;
    return CollectChunks(bytes) && Decode(std::move(bytes), reply);
}
