// The text form of a set, for the trace log.
#include <istream>
#include <span>
#include <stdexcept>

#include "farrowlink/protocol/param_set.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

namespace {

constexpr const char* kTypeNames[] = {"Int8",         "Int16",      "Int32",        "Int64",
                                      "UTF-8 String", "Byte Array", "Parameter Set"};

}  // namespace

void CParamSet::SetParameterNames(const ParamNameRecord* pRecords, uint32_t uCount) {
    if (!pRecords) throw std::invalid_argument("pRecords or uCount is invalid.");
    for (const ParamNameRecord& record : std::span(pRecords, uCount))
        names.insert_or_assign(record.key, record);
}

void CParamSet::DumpChild(const CParameter& child, std::iostream* out) const {
    const auto entry = names.find(child.GetHeader());
    const ParamNameRecord* record = entry != names.end() ? &entry->second : nullptr;
    *out << "Parameter[";
    if (record) {
        *out << record->name;
    } else {
        *out << std::to_string(child.GetTag()) << " | " << std::to_string(child.GetHeader());
    }
    *out << " | " << kTypeNames[child.GetType()] << "]: (";
    if (record && record->hidden) {
        *out << "****";
    } else {
        child.Dump(out);
    }
    *out << ")";
}

void CParamSet::Dump(std::iostream* out) const {
    const char* separator = "";
    for (const auto& child : parameters) {
        *out << separator;
        DumpChild(*child, out);
        separator = ", ";
    }
}

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
