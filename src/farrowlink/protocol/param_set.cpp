// Filling a set and finding its children.
#include "farrowlink/protocol/param_set.h"

#include <algorithm>
#include <stdexcept>

#include "farrowlink/protocol/integer_parameter.h"
#include "farrowlink/protocol/var_parameter.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

namespace {

void RequireData(const char* pszData, uint16_t length) {
    if (!pszData && length != 0) throw std::invalid_argument("pszData is invalid.");
}

void RequireData(const unsigned char* pData, uint16_t length) {
    if (!pData && length != 0) throw std::invalid_argument("pData is invalid.");
}

}  // namespace

void CParamSet::Append(std::unique_ptr<CParameter> child) {
    CheckSize(child->GetSize());
    parameters.push_back(std::move(child));
}

template <class Child, class Value>
void CParamSet::SetInteger(uint8_t tag, Value value) {
    auto* child = static_cast<Child*>(Find(MakeKey(tag, Child::kTypeCode)));
    if (!child) return Append(std::make_unique<Child>(tag, value));
    child->value = value;
}

template <class Child, class Pointer>
void CParamSet::SetPayload(uint8_t tag, Pointer data, uint16_t length) {
    RequireData(data, length);
    auto* child = static_cast<Child*>(Find(MakeKey(tag, Child::kTypeCode)));
    if (!child) return Append(std::make_unique<Child>(tag, data, length));
    const uint32_t size = SizeWithLengthField(length);
    if (size > child->GetSize()) CheckSize(size - child->GetSize());
    child->SetData(data, length);
}

void CParamSet::AddInt8(uint8_t tag, signed char value) {
    Append(std::make_unique<CInt8Parameter>(tag, value));
}

void CParamSet::AddInt16(uint8_t tag, short value) {
    Append(std::make_unique<CInt16Parameter>(tag, value));
}

void CParamSet::AddInt32(uint8_t tag, int value) {
    Append(std::make_unique<CInt32Parameter>(tag, value));
}

void CParamSet::AddInt64(uint8_t tag, long long value) {
    Append(std::make_unique<CInt64Parameter>(tag, value));
}

void CParamSet::AddString(uint8_t tag, const char* pszData, uint16_t length) {
    RequireData(pszData, length);
    Append(std::make_unique<CStringParameter>(tag, pszData, length));
}

void CParamSet::AddByteArray(uint8_t tag, const unsigned char* pData, uint16_t length) {
    RequireData(pData, length);
    Append(std::make_unique<CByteArrayParameter>(tag, pData, length));
}

void CParamSet::SetInt8(uint8_t tag, signed char value) {
    SetInteger<CInt8Parameter>(tag, value);
}

void CParamSet::SetInt16(uint8_t tag, short value) {
    SetInteger<CInt16Parameter>(tag, value);
}

void CParamSet::SetInt32(uint8_t tag, int value) {
    SetInteger<CInt32Parameter>(tag, value);
}

void CParamSet::SetInt64(uint8_t tag, long long value) {
    SetInteger<CInt64Parameter>(tag, value);
}

void CParamSet::SetString(uint8_t tag, const char* pszData, uint16_t length) {
    SetPayload<CStringParameter>(tag, pszData, length);
}

void CParamSet::SetByteArray(uint8_t tag, const unsigned char* pData, uint16_t length) {
    SetPayload<CByteArrayParameter>(tag, pData, length);
}

CParameter* CParamSet::Find(uint8_t key, uint32_t index) const {
    for (const auto& child : parameters) {
        if (child->GetHeader() == key && index-- == 0) return child.get();
    }
    return nullptr;
}

CParameter* CParamSet::GetParameter(uint8_t key, uint32_t index) const {
    CParameter* child = Find(key, index);
    if (!child) throw std::logic_error("Specified parameter not found in parameter set.");
    return child;
}

uint32_t CParamSet::GetParameterCount(uint8_t key) const {
    return std::count_if(parameters.begin(), parameters.end(),
                         [key](const auto& child) { return child->GetHeader() == key; });
}

std::unique_ptr<CParameter> CParamSet::Clone() const {
    auto copy = std::make_unique<CParamSet>(GetTag());
    for (const auto& child : parameters) copy->parameters.push_back(child->Clone());
    copy->names = names;
    return copy;
}

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
