// Treats any bytes as a client's reply. They are either refused with one of the library's own exceptions, or
// give a message that survives a round trip.
#include <cstdlib>
#include <ios>
#include <stdexcept>

#include "farrowlink/session/job_messages.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

template <class Reply>
std::string Examine(Protocol::CMessage& message) {
    const Reply reply(message);
    std::string dump;
    reply.Dump(dump);
    return (reply.IsValid() ? "valid " : "invalid ") + dump;
}

std::string ExamineAsEachReply(Protocol::CMessage& message) {
    std::string text = Examine<CJobFinishConf>(message);
    text += Examine<CJobStartConf>(message);
    text += Examine<CJobDataConf>(message);
    return text + Examine<CRejectInfo>(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Protocol::CMessage message;
    try {
        message.DeserializeFromString({data, data + size}, 0);
    } catch (const std::logic_error&) {
        return 0;
    } catch (const std::ios_base::failure&) {
        return 0;
    }

    std::string bytes;
    message.SerializeToString(bytes);
    Require(bytes.size() == message.GetSize() && bytes.size() <= size);

    Protocol::CMessage again;
    again.DeserializeFromString(bytes, 0);
    std::string bytesAgain;
    again.SerializeToString(bytesAgain);
    Require(bytesAgain == bytes && ExamineAsEachReply(again) == ExamineAsEachReply(message));
    return 0;
}
