// Checking a set against a rule table.
#include <algorithm>
#include <span>
#include <stdexcept>

#include "farrowlink/protocol/param_set.h"

namespace Korvelane::FarrowlinkForQZ::Protocol {

bool CParamSet::Satisfies(const ParamRule& rule) const {
    const CParameter* first = Find(rule.key);
    if (!first) return !rule.mandatory;
    if (first->GetType() == ParamType::ParameterSet && !static_cast<const CParamSet*>(first)->IsValid())
        return false;
    return rule.multipleAllowed || GetParameterCount(rule.key) == 1;
}

bool CParamSet::Validate(const ParamRule* pRecords, uint32_t uCount) const {
    if (!pRecords) throw std::invalid_argument("Invalid pRecords or uCount definition.");
    const std::span rules(pRecords, uCount);
    const auto isSatisfied = [&](const ParamRule& rule) { return Satisfies(rule); };
    const auto hasRule = [&](const auto& child) {
        return std::ranges::find(rules, child->GetHeader(), &ParamRule::key) != rules.end();
    };
    return std::ranges::all_of(rules, isSatisfied) && std::ranges::all_of(parameters, hasRule);
}

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
