// The sizes of a set, and its way to and from the wire.
#include <sstream>
#include <stdexcept>

#include "farrowlink/protocol/integer_parameter.h"
#include "farrowlink/protocol/param_set.h"
#include "farrowlink/protocol/var_parameter.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

namespace {

// With its four header bytes, a message's size still fits 32 bits.
constexpr uint32_t kMaxMessageSetSize = 0xFFFFFFFB;

void RequireWithin(uint64_t size, uint32_t limit) {
    if (size > limit) throw std::overflow_error("Parameter set exceeds maximum size.");
}

std::unique_ptr<CParameter> MakeEmptyParameter(uint8_t header) {
    const uint8_t tag = header >> 3;
    switch (header & 7) {
        case ParamType::Int8:
            return std::make_unique<CInt8Parameter>(tag);
        case ParamType::Int16:
            return std::make_unique<CInt16Parameter>(tag);
        case ParamType::Int32:
            return std::make_unique<CInt32Parameter>(tag);
        case ParamType::Int64:
            return std::make_unique<CInt64Parameter>(tag);
        case ParamType::String:
            return std::make_unique<CStringParameter>(tag);
        case ParamType::ByteArray:
            return std::make_unique<CByteArrayParameter>(tag);
        case ParamType::ParameterSet:
            return std::make_unique<CParamSet>(tag);
        default:
            throw std::logic_error("Invalid parameter type found.");
    }
}

}  // namespace

uint32_t CParamSet::ChildrenSize() const {
    uint32_t size = 0;
    for (const auto& child : parameters) size += child->GetSize();
    return size;
}

uint32_t CParamSet::GetSize() const {
    return SizeWithLengthField(ChildrenSize());
}

uint32_t CParamSet::SizeWithin(uint32_t limit, uint32_t additionalSize) const {
    const uint64_t size = uint64_t{GetSize()} + additionalSize;
    RequireWithin(size, limit);
    return size;
}

uint32_t CParamSet::CheckSize(uint32_t additionalSize) const {
    return SizeWithin(kMaxPayloadLength, additionalSize);
}

uint32_t CMsgParamSet::CheckSize(uint32_t additionalSize) const {
    return SizeWithin(kMaxMessageSetSize, additionalSize);
}

void CParamSet::Serialize(std::ostream& out) const {
    WireWriter writer(out);
    // A child can grow behind the set's back, and the clone of a message's set can be of any size.
    const uint32_t length = ChildrenSize();
    RequireWithin(length, kMaxPayloadLength);
    writer.Write(GetHeader());
    writer.WriteLength(length);
    SerializeChildren(out);
}

void CParamSet::SerializeChildren(std::ostream& out) const {
    for (const auto& child : parameters) child->Serialize(out);
}

std::unique_ptr<CParameter> CParameter::ReadParameter(std::istream& in) {
    WireReader reader(in);
    return ReadParameter(reader);
}

std::unique_ptr<CParameter> CParameter::ReadParameter(WireReader& reader) {
    auto parameter = MakeEmptyParameter(reader.Read<uint8_t>());
    parameter->ReadBody(reader);
    return parameter;
}

void CParamSet::Deserialize(std::istream& in) {
    Clear();
    CParameter::Deserialize(in);
}

void CParamSet::ReadBody(WireReader& reader) {
    reader.EnterSet();
    ReadChildren(reader, reader.ReadLength(), "Invalid parameter set size found.");
    reader.LeaveSet();
}

// A child counts by the bytes that it took, which exceed its GetSize when a short length came in the long
// form.
void CParamSet::ReadChildren(WireReader& reader, uint32_t size, const char* overrunText) {
    const uint64_t end = reader.BytesRead() + size;
    while (reader.BytesRead() < end) {
        auto child = ReadParameter(reader);
        if (reader.BytesRead() > end) throw std::logic_error(overrunText);
        parameters.push_back(std::move(child));
    }
}

void CMsgParamSet::Deserialize(std::istream& /*in*/) {
    throw std::logic_error("This type doesn't support default serialization.");
}

void CMsgParamSet::DeserializeSized(std::istream& in, uint32_t size) {
    Clear();
    WireReader reader(in);
    ReadChildren(reader, size, "Invalid parameter set size specified.");
}

void CMsgParamSet::DeserializeSizedFromString(const std::string& in, uint32_t size) {
    std::istringstream stream(in);
    DeserializeSized(stream, size);
}

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
