#include "farrowlink/protocol/parameter.h"

#include <sstream>
#include <stdexcept>

#include "farrowlink/protocol/wire.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

uint8_t MakeKey(uint8_t tag, uint8_t typeCode) {
    if (tag > 31) throw std::invalid_argument("Specified tag value exceeds maximum.");
    return tag << 3 | (typeCode & 7);
}

void CParameter::SerializeToString(std::string& out) const {
    StringOutput stream(out, GetSize());
    Serialize(stream);
}

void CParameter::Deserialize(std::istream& in) {
    WireReader reader(in);
    ReadBody(reader);
}

void CParameter::DeserializeFromString(const std::string& in) {
    std::istringstream stream(in);
    Deserialize(stream);
}

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
