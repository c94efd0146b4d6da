// The seven messages of a pass-through job. Like the library below them, they need nothing of Windows.
#pragma once

#include "farrowlink/protocol/message.h"

namespace Protocol = Korvelane::FarrowlinkForQZ::Protocol;

// The tags that requests are filled with.
namespace JobStartTag {
enum : uint8_t {
    Type = 1,
    JobId,
    DocumentName,
    dmOrientation,
    dmPaperSize,
    dmPaperLength,
    dmPaperWidth,
    dmCopies,
    dmPrintQuality,
    dmColor,
    dmDuplex
};
}
namespace JobDataTag {
enum : uint8_t { JobId = 1, Position, BinaryData };
}
namespace JobFinishTag {
enum : uint8_t { JobId = 1, Status };
}

// The keys that replies are read by.
inline constexpr uint8_t kResultKey = 0x08;       // Int8 of a confirmation: 0 accepts the request
inline constexpr uint8_t kRejectCauseKey = 0x0A;  // Int32 of the reject information

// The name, the header and the parameter table of one of the seven.
struct JobMessageKind;

// A message seen as one of the seven. A request creates and owns its message; a reply is laid over a message
// that must outlive it.
class CCommonInterface {
public:
    CCommonInterface(const CCommonInterface&) = delete;
    CCommonInterface& operator=(const CCommonInterface&) = delete;

    virtual void SerializeToString(std::string& out) const;
    virtual void Dump(std::string& out) const;
    virtual Protocol::MessageId GetMessageId() const;
    virtual uint8_t GetCorrelation() const;

    // Whether the id, the type, the version and the parameters are those of this kind.
    virtual bool IsValid() const;

    Protocol::CMessage* const message;

protected:
    explicit CCommonInterface(const JobMessageKind& requestKind);
    CCommonInterface(const JobMessageKind& replyKind, Protocol::CMessage& reply);
    ~CCommonInterface();

private:
    const bool ownsMessage;
    const JobMessageKind& kind;
};

struct CJobStartReq final : CCommonInterface {
    CJobStartReq();
};

struct CJobDataReq final : CCommonInterface {
    CJobDataReq();
};

struct CJobFinishReq final : CCommonInterface {
    CJobFinishReq();
};

struct CJobStartConf final : CCommonInterface {
    explicit CJobStartConf(Protocol::CMessage& reply);
};

struct CJobDataConf final : CCommonInterface {
    explicit CJobDataConf(Protocol::CMessage& reply);
};

struct CJobFinishConf final : CCommonInterface {
    explicit CJobFinishConf(Protocol::CMessage& reply);
    bool IsValid() const override { return true; }
};

struct CRejectInfo final : CCommonInterface {
    explicit CRejectInfo(Protocol::CMessage& reply);
};
