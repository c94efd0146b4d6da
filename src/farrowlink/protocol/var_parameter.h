#pragma once

#include <span>
#include <vector>

#include "farrowlink/protocol/parameter.h"
#include "farrowlink/protocol/wire.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

// "Len = #2: 01 | AB"
std::string DescribeBytes(std::span<const unsigned char> bytes);

// A text or a byte array of at most 65535 bytes behind a length field. In memory, a payload that is not
// empty is followed by nulCount NULs, which are never sent.
template <class Element, class Pointer, size_t nulCount, uint8_t typeCode>
class CVarParameter final : public CParameter {
public:
    static constexpr uint8_t kTypeCode = typeCode;

    explicit CVarParameter(uint8_t tag, Pointer source = nullptr, uint16_t length = 0)
        : CParameter(tag, typeCode) {
        SetData(source, length);
    }

    // A null source gives the empty value.
    void SetData(Pointer source, uint16_t length) {
        if (!source || length == 0) return data.clear();
        data.reserve(length + nulCount);  // the only step that can throw, and it changes no value
        data.assign(source, source + length);
        data.resize(length + nulCount);
    }

    uint32_t GetSize() const override { return SizeWithLengthField(Length()); }

    std::unique_ptr<CParameter> Clone() const override {
        return std::make_unique<CVarParameter>(GetTag(), data.data(), Length());
    }

    void Serialize(std::ostream& out) const override {
        WireWriter writer(out);
        writer.Write(GetHeader());
        writer.WriteLength(Length());
        writer.WriteBytes(data.data(), Length());
    }

    void Dump(std::iostream* out) const override {
        if (data.empty()) return;
        if constexpr (typeCode == ParamType::String) {
            *out << data.data();
        } else {
            *out << DescribeBytes(data);
        }
    }

    std::vector<Element> data;  // changed through SetData, which keeps its NULs and its limit

private:
    uint16_t Length() const { return data.empty() ? 0 : data.size() - nulCount; }

    void ReadBody(WireReader& reader) override {
        const uint16_t length = reader.ReadLength();
        data.assign(length == 0 ? 0 : length + nulCount, Element());
        reader.ReadBytes(data.data(), length);
    }
};

using CStringParameter = CVarParameter<char, const char*, 1, ParamType::String>;
using CByteArrayParameter = CVarParameter<unsigned char, const unsigned char*, 0, ParamType::ByteArray>;

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
