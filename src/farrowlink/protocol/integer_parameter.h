#pragma once

#include <string>

#include "farrowlink/protocol/parameter.h"
#include "farrowlink/protocol/wire.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

// An integer of fixed width. Its dump shows the bits as an unsigned number.
template <class Signed, class Unsigned, uint8_t typeCode>
class CGenericParameter final : public CParameter {
public:
    static constexpr uint8_t kTypeCode = typeCode;

    explicit CGenericParameter(uint8_t tag, Signed initial = 0) : CParameter(tag, typeCode), value(initial) {}

    uint32_t GetSize() const override { return 1 + sizeof value; }

    std::unique_ptr<CParameter> Clone() const override {
        return std::make_unique<CGenericParameter>(GetTag(), value);
    }

    void Serialize(std::ostream& out) const override {
        WireWriter writer(out);
        writer.Write(GetHeader());
        writer.Write(value);
    }

    void Dump(std::iostream* out) const override { *out << std::to_string(static_cast<Unsigned>(value)); }

    Signed value;

private:
    void ReadBody(WireReader& reader) override { value = reader.Read<Signed>(); }
};

using CInt8Parameter = CGenericParameter<signed char, unsigned char, ParamType::Int8>;
using CInt16Parameter = CGenericParameter<short, unsigned short, ParamType::Int16>;
using CInt32Parameter = CGenericParameter<int, unsigned int, ParamType::Int32>;
using CInt64Parameter = CGenericParameter<long long, unsigned long long, ParamType::Int64>;

static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long long) == 8);

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
