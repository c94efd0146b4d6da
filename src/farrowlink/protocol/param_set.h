// Ordered, owning collections of parameters, which are found by their key.
#pragma once

#include <map>
#include <vector>

#include "farrowlink/protocol/parameter.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

struct ParamRule {
    uint8_t key;
    uint8_t mandatory;
    uint8_t multipleAllowed;
};

struct ParamNameRecord {
    uint8_t key;
    uint8_t hidden;  // dumps show "****" for the value
    std::string name;
};

// A set that is itself a parameter: a header byte, a length field, then the children in their order.
class CParamSet : public CParameter {
public:
    explicit CParamSet(uint8_t tag = 0) : CParameter(tag, ParamType::ParameterSet) {}

    uint32_t GetSize() const override;
    std::unique_ptr<CParameter> Clone() const override;
    void Serialize(std::ostream& out) const override;
    void Deserialize(std::istream& in) override;
    void Dump(std::iostream* out) const override;

    virtual bool IsValid() const { return true; }
    virtual void ToBytes(std::string& out) const { SerializeToString(out); }

    // The encoded size plus additionalSize. Throws std::overflow_error when that passes the set's limit.
    virtual uint32_t CheckSize(uint32_t additionalSize) const;

    // Add appends a child. Set changes the first child with the key, and adds one when there is none.
    // Whatever they throw, the set stays as it was.
    void AddInt8(uint8_t tag, signed char value);
    void AddInt16(uint8_t tag, short value);
    void AddInt32(uint8_t tag, int value);
    void AddInt64(uint8_t tag, long long value);
    void AddString(uint8_t tag, const char* pszData, uint16_t length);
    void AddByteArray(uint8_t tag, const unsigned char* pData, uint16_t length);
    void SetInt8(uint8_t tag, signed char value);
    void SetInt16(uint8_t tag, short value);
    void SetInt32(uint8_t tag, int value);
    void SetInt64(uint8_t tag, long long value);
    void SetString(uint8_t tag, const char* pszData, uint16_t length);
    void SetByteArray(uint8_t tag, const unsigned char* pData, uint16_t length);

    // The child stays the set's, and is of the class that the key's type code names. Throws
    // std::logic_error when there is none.
    CParameter* GetParameter(uint8_t key, uint32_t index) const;
    uint32_t GetParameterCount(uint8_t key) const;

    // Destroys the children and keeps the names.
    void Clear() { parameters.clear(); }

    // Whether every rule holds and every child has a rule. Nested sets are not looked into.
    bool Validate(const ParamRule* pRecords, uint32_t uCount) const;

    // Copies the names that Dump gives to keys; a later name for a key replaces an earlier one.
    void SetParameterNames(const ParamNameRecord* pRecords, uint32_t uCount);

protected:
    uint32_t ChildrenSize() const;
    uint32_t SizeWithin(uint32_t limit, uint32_t additionalSize) const;
    void SerializeChildren(std::ostream& out) const;
    void ReadChildren(WireReader& reader, uint32_t size, const char* overrunText);

private:
    void ReadBody(WireReader& reader) override;
    void Append(std::unique_ptr<CParameter> child);
    CParameter* Find(uint8_t key, uint32_t index = 0) const;
    bool Satisfies(const ParamRule& rule) const;
    void DumpChild(const CParameter& child, std::iostream* out) const;

    template <class Child, class Value>
    void SetInteger(uint8_t tag, Value value);
    template <class Child, class Pointer>
    void SetPayload(uint8_t tag, Pointer data, uint16_t length);

    std::vector<std::unique_ptr<CParameter>> parameters;
    std::map<uint8_t, ParamNameRecord> names;
};

// The set of a whole message: on the wire its children and nothing else, so a reader must be told its size.
class CMsgParamSet final : public CParamSet {
public:
    uint32_t GetSize() const override { return ChildrenSize(); }
    void Serialize(std::ostream& out) const override { SerializeChildren(out); }
    void Deserialize(std::istream& in) override;  // always throws
    uint32_t CheckSize(uint32_t additionalSize) const override;

    virtual void DeserializeSized(std::istream& in, uint32_t size);
    virtual void DeserializeSizedFromString(const std::string& in, uint32_t size);
};

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
