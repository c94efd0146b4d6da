#pragma once

#include <gmock/gmock.h>

#include "farrowlink/protocol/message.h"
#include "tests/support/bytes.h"

using namespace Korvelane::FarrowlinkForQZ::Protocol;

#define EXPECT_THROWS(statement, Exception, text) \
    EXPECT_THAT([&] { statement; }, testing::ThrowsMessage<Exception>(testing::StrEq(text)))

template <class Encodable>
std::string Encode(const Encodable& value) {
    std::string bytes = "stale";
    value.SerializeToString(bytes);
    return bytes;
}

inline std::string DumpOf(const CParameter& parameter) {
    std::stringstream text;
    parameter.Dump(&text);
    return text.str();
}

inline std::unique_ptr<CParameter> Read(const std::string& bytes) {
    std::istringstream in(bytes);
    return CParameter::ReadParameter(in);
}
