// One exchange of the session: a request goes out, and its reply is judged.
#include "farrowlink/protocol/integer_parameter.h"
#include "farrowlink/session/diagnostics.h"
#include "farrowlink/session/farrowlink_session.h"
#include "runtime/trace_log.h"

using Protocol::CMessage;
using Protocol::MessageId;

namespace {

constexpr wchar_t kTag[] = L"SendCommandSync";

template <class Parameter>
const Parameter* FindParameter(const CMessage& reply, uint8_t key) {
    if (reply.paramSet.GetParameterCount(key) == 0) return nullptr;
    return static_cast<const Parameter*>(reply.paramSet.GetParameter(key, 0));
}

bool Failed(const CCommonInterface& request, const wchar_t* reason) {
    LogCommandDetails(request);
    TRACE(kTag, reason);
    return false;
}

bool Refused(const CCommonInterface& request) {
    TRACE(kTag, L"remote peer rejected the last message\n");
    LogCommandDetails(request);
    return false;
}

bool Rejected(const CCommonInterface& request, const CRejectInfo& info) {
    if (const auto* cause = FindParameter<Protocol::CInt32Parameter>(*info.message, kRejectCauseKey)) {
        TRACE(kTag, L"received packet was rejected (reject info received). cause: %d.\n", cause->value);
    }
    return Refused(request);
}

bool Confirms(const CCommonInterface& request, const CCommonInterface& confirmation) {
    const bool valid = confirmation.IsValid();
    if (!valid) {
        LogCommandDetails(request);
        LogCommandDetails(confirmation);
    }
    const auto* result = FindParameter<Protocol::CInt8Parameter>(*confirmation.message, kResultKey);
    if (result && result->value != 0) return Refused(request);
    if (!valid) TRACE(kTag, L"received invalid ack command.\n");
    return valid;
}

}  // namespace

bool FarrowlinkSession::SendCommandSync(const CCommonInterface& request, MessageId expected) {
    if (!request.IsValid()) return Failed(request, L"Internal error, command is not valid.\n");
    if (!VC_SendOneMessage(request)) return Failed(request, L"Internal error, could not send message.\n");
    CMessage reply;
    if (!ReceiveOneMessage(reply)) return Failed(request, L"could not receive an ack for last command.\n");

    const MessageId id = reply.header.messageId;
    if ((id != expected && id != MessageId::RejectInfo) ||
        reply.header.correlation != request.GetCorrelation()) {
        return Failed(request, L"received packet is not a valid ack.\n");
    }
    if (id == MessageId::RejectInfo) return Rejected(request, CRejectInfo(reply));
    if (id == MessageId::JobStart) return Confirms(request, CJobStartConf(reply));
    if (id == MessageId::JobData) return Confirms(request, CJobDataConf(reply));
    return true;  // the id and the correlation alone confirm a finish
}

bool FarrowlinkSession::VC_SendOneMessage(const CCommonInterface& request) {
    constexpr wchar_t kSendTag[] = L"VC_SendOneMessage";
    request.SerializeToString(requestBytes);
    const DWORD size = requestBytes.size();
    const DWORD written = Send(requestBytes.data(), size);
    if (written == size) {
        TRACE(kSendTag, L"Message successfully sent\n");
        return true;
    }
    TRACE(kSendTag,
          L"Not all data of a message written to virtual channel. Written bytes: %u  Original size: %u\n",
          written, size);
    return false;
}
