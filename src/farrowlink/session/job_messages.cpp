#include "farrowlink/session/job_messages.h"

#include <algorithm>
#include <array>
#include <span>

using Protocol::MessageId;
using Protocol::MessageType;

struct JobParameter {
    Protocol::ParamRule rule;
    const char* name;
};

struct JobMessageKind {
    const char* name;
    MessageId id;
    MessageType type;
    std::span<const JobParameter> parameters;
    uint8_t correlation = 0;  // of a request
};

namespace {

constexpr JobParameter Mandatory(uint8_t key, const char* name) {
    return {{key, true, false}, name};
}
constexpr JobParameter Repeatable(uint8_t key, const char* name) {
    return {{key, true, true}, name};
}
constexpr JobParameter Optional(uint8_t key, const char* name) {
    return {{key, false, false}, name};
}

constexpr JobParameter kStartParameters[] = {
    Mandatory(0x08, "Type"),         Mandatory(0x12, "JobId"),      Optional(0x1C, "DocumentName"),
    Optional(0x21, "dmOrientation"), Optional(0x29, "dmPaperSize"), Optional(0x31, "dmPaperLength"),
    Optional(0x39, "dmPaperWidth"),  Optional(0x41, "dmCopies"),    Optional(0x49, "dmPrintQuality"),
    Optional(0x51, "dmColor"),       Optional(0x59, "dmDuplex"),
};
constexpr JobParameter kDataParameters[] = {Repeatable(0x0A, "JobId"), Mandatory(0x13, "Position"),
                                            Mandatory(0x1D, "BinaryData")};
constexpr JobParameter kFinishParameters[] = {Mandatory(0x0A, "JobId"), Mandatory(0x11, "Status")};
constexpr JobParameter kConfParameters[] = {Mandatory(kResultKey, "Result"), Optional(0x14, "Cause")};
constexpr JobParameter kRejectParameters[] = {Mandatory(0x0D, "MessageHeader"),
                                              Mandatory(kRejectCauseKey, "Cause")};

constexpr size_t kLongestTable = std::size(kStartParameters);

constexpr JobMessageKind kStartReq = {"JobStartReq", MessageId::JobStart, MessageType::Request,
                                      kStartParameters, 0x00};
constexpr JobMessageKind kDataReq = {"JobDataReq", MessageId::JobData, MessageType::Request, kDataParameters,
                                     0x01};
constexpr JobMessageKind kFinishReq = {"JobFinishReq", MessageId::JobFinish, MessageType::Request,
                                       kFinishParameters, 0xFF};
constexpr JobMessageKind kStartConf = {"JobStartConf", MessageId::JobStart, MessageType::Confirmation,
                                       kConfParameters};
constexpr JobMessageKind kDataConf = {"JobDataConf", MessageId::JobData, MessageType::Confirmation,
                                      kConfParameters};
constexpr JobMessageKind kFinishConf = {"JobFinishConf", MessageId::JobFinish, MessageType::Confirmation, {}};
constexpr JobMessageKind kRejectInfo = {"RejectInfo", MessageId::RejectInfo, MessageType::Information,
                                        kRejectParameters};

}  // namespace

CCommonInterface::CCommonInterface(const JobMessageKind& requestKind)
    : message(new Protocol::CMessage(
          Protocol::MakeHeader(requestKind.type, requestKind.correlation, requestKind.id))),
      ownsMessage(true),
      kind(requestKind) {}

CCommonInterface::CCommonInterface(const JobMessageKind& replyKind, Protocol::CMessage& reply)
    : message(&reply), ownsMessage(false), kind(replyKind) {}

CCommonInterface::~CCommonInterface() {
    if (ownsMessage) delete message;
}

void CCommonInterface::SerializeToString(std::string& out) const {
    message->SerializeToString(out);
}

void CCommonInterface::Dump(std::string& out) const {
    std::array<Protocol::ParamNameRecord, kLongestTable> names;
    std::ranges::transform(kind.parameters, names.begin(), [](const JobParameter& parameter) {
        return Protocol::ParamNameRecord{.key = parameter.rule.key, .hidden = false, .name = parameter.name};
    });
    message->paramSet.SetParameterNames(names.data(), kind.parameters.size());
    Protocol::DumpMessage(*message, kind.name, out);
}

MessageId CCommonInterface::GetMessageId() const {
    return kind.id;
}

uint8_t CCommonInterface::GetCorrelation() const {
    return message->header.correlation;
}

bool CCommonInterface::IsValid() const {
    const Protocol::HeaderFields& header = message->header;
    if (header.messageId != kind.id || header.messageType != kind.type) return false;
    if (header.version != Protocol::kProtocolVersion) return false;
    std::array<Protocol::ParamRule, kLongestTable> rules = {};
    std::ranges::transform(kind.parameters, rules.begin(), &JobParameter::rule);
    return message->paramSet.Validate(rules.data(), kind.parameters.size());
}

CJobStartReq::CJobStartReq() : CCommonInterface(kStartReq) {}
CJobDataReq::CJobDataReq() : CCommonInterface(kDataReq) {}
CJobFinishReq::CJobFinishReq() : CCommonInterface(kFinishReq) {}
CJobStartConf::CJobStartConf(Protocol::CMessage& reply) : CCommonInterface(kStartConf, reply) {}
CJobDataConf::CJobDataConf(Protocol::CMessage& reply) : CCommonInterface(kDataConf, reply) {}
CJobFinishConf::CJobFinishConf(Protocol::CMessage& reply) : CCommonInterface(kFinishConf, reply) {}
CRejectInfo::CRejectInfo(Protocol::CMessage& reply) : CCommonInterface(kRejectInfo, reply) {}
