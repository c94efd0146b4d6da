// A whole Farrowlink message: four header bytes, then its parameters. It carries no length of its own; the
// transport knows that.
#pragma once

#include "farrowlink/protocol/param_set.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

inline constexpr uint8_t kProtocolVersion = 1;

// Unscoped, because GCC 12 cannot initialise a bit field of a scoped enumeration.
enum MessageType : uint8_t { Request, Confirmation, Indication, Response, Information };

enum class MessageId : uint16_t { JobStart = 1, JobData = 2, JobFinish = 3, RejectInfo = 0xFFFF };

// The header as it lies on the wire; bit fields begin at the lowest bit.
struct HeaderFields {
    MessageType messageType : 3;
    uint8_t reserved : 1;
    uint8_t version : 4;
    uint8_t correlation;  // a confirmation echoes its request's
    MessageId messageId;
};
static_assert(sizeof(HeaderFields) == 4);

constexpr HeaderFields MakeHeader(MessageType type, uint8_t correlation, MessageId id) {
    return {type, 0, kProtocolVersion, correlation, id};
}

class CMessageHeader {
public:
    explicit CMessageHeader(HeaderFields fields) : header(fields) {}
    virtual ~CMessageHeader() = default;

    HeaderFields header;
};

class CMessage : public CMessageHeader {
public:
    explicit CMessage(HeaderFields fields = MakeHeader(MessageType::Request, 0, {}))
        : CMessageHeader(fields) {}

    virtual uint32_t GetSize() const;
    virtual void Serialize(std::ostream& out) const;
    virtual void SerializeToString(std::string& out) const;

    // Replace the header and the parameters by a message of exactly byteLength bytes. After an exception
    // the message holds what was read until then. For a string, byteLength 0 means all of it.
    virtual void Deserialize(std::istream& in, uint32_t byteLength);
    virtual void DeserializeFromString(const std::string& in, uint32_t byteLength);

    virtual bool IsValid() const { return true; }

    // Reads the header and tests its version and its type.
    void ReadHeader(std::istream& in);

    CMsgParamSet paramSet;
};

// One line of text: "name [id | type | correlation | version]: (parameters)".
void DumpMessage(const CMessage& message, const std::string& name, std::string& out);

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
