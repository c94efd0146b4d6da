#include "farrowlink/protocol/var_parameter.h"

#include <string_view>

namespace Korvelane::FarrowlinkForQZ::Protocol {

std::string DescribeBytes(std::span<const unsigned char> bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text = "Len = #" + std::to_string(bytes.size()) + ": ";
    std::string_view separator;
    for (const unsigned char byte : bytes) {
        text.append(separator).append({kDigits[byte >> 4], kDigits[byte & 0xF]});
        separator = " | ";
    }
    return text;
}

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
