// The base of all typed parameters of a Farrowlink message.
//
// The library reports every failure by an exception (std::invalid_argument, std::logic_error,
// std::overflow_error, std::ios_base::failure or std::bad_alloc) and catches none.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace Korvelane::FarrowlinkForQZ::Protocol {

class WireReader;

namespace ParamType {
enum : uint8_t { Int8, Int16, Int32, Int64, String, ByteArray, ParameterSet };
}

// The header byte, which is also the key by which sets, rules and names know a parameter. A tag above 31
// throws std::invalid_argument.
uint8_t MakeKey(uint8_t tag, uint8_t typeCode);

class CParameter {
public:
    CParameter(const CParameter&) = delete;
    CParameter& operator=(const CParameter&) = delete;
    virtual ~CParameter() = default;

    virtual uint8_t GetHeader() const { return header; }
    virtual uint8_t GetType() const { return header & 7; }
    virtual void SetTag(uint8_t tag) { header = MakeKey(tag, GetType()); }
    virtual uint8_t GetTag() const { return header >> 3; }

    // The encoded size, header byte included.
    virtual uint32_t GetSize() const = 0;
    virtual std::unique_ptr<CParameter> Clone() const = 0;

    // These write the header byte and the body.
    virtual void Serialize(std::ostream& out) const = 0;
    virtual void SerializeToString(std::string& out) const;

    // These read the body only: the header byte has already chosen the class.
    virtual void Deserialize(std::istream& in);
    virtual void DeserializeFromString(const std::string& in);

    // Appends the bare value as text.
    virtual void Dump(std::iostream* out) const = 0;

    // Reads one whole parameter of any type.
    static std::unique_ptr<CParameter> ReadParameter(std::istream& in);

protected:
    CParameter(uint8_t tag, uint8_t typeCode) : header(MakeKey(tag, typeCode)) {}

    static std::unique_ptr<CParameter> ReadParameter(WireReader& reader);
    virtual void ReadBody(WireReader& reader) = 0;

private:
    uint8_t header;
};

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
