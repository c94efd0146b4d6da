#include "farrowlink/protocol/message.h"

#include <sstream>
#include <stdexcept>

#include "farrowlink/protocol/wire.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

namespace {

// One for each value of three bits: a message keeps a header that ReadHeader refused.
constexpr const char* kTypeNames[8] = {
    "Request", "Confirmation", "Indication", "Response", "Information", "", "", ""};

}  // namespace

uint32_t CMessage::GetSize() const {
    return sizeof header + paramSet.GetSize();
}

void CMessage::Serialize(std::ostream& out) const {
    WireWriter(out).Write(header);
    paramSet.Serialize(out);
}

void CMessage::SerializeToString(std::string& out) const {
    StringOutput stream(out, GetSize());
    Serialize(stream);
}

void CMessage::Deserialize(std::istream& in, uint32_t byteLength) {
    if (byteLength < sizeof header) throw std::invalid_argument("Invalid byte length specified.");
    ReadHeader(in);
    paramSet.DeserializeSized(in, byteLength - sizeof header);
}

void CMessage::DeserializeFromString(const std::string& in, uint32_t byteLength) {
    std::istringstream stream(in);
    Deserialize(stream, byteLength != 0 ? byteLength : in.size());
}

void CMessage::ReadHeader(std::istream& in) {
    WireReader(in).ReadBytes(&header, sizeof header);
    if (header.version != kProtocolVersion) throw std::logic_error("Invalid protocol version found.");
    if (header.messageType > MessageType::Information) throw std::logic_error("Invalid message type found.");
}

void DumpMessage(const CMessage& message, const std::string& name, std::string& out) {
    const HeaderFields& header = message.header;
    std::stringstream text;
    ThrowOnErrors(text);
    text << name << " [" << std::to_string(static_cast<unsigned>(header.messageId)) << " | "
         << kTypeNames[header.messageType] << " | " << std::to_string(header.correlation) << " | "
         << std::to_string(header.version) << "]: (";
    message.paramSet.Dump(&text);
    text << ")";
    out = std::move(text).str();
}

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
