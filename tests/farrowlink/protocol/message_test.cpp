#include "tests/support/messages.h"

namespace {

TEST(Message, HeadersAreReadDumpedAndWrittenBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"10 00 00 00", "M [0 | Request | 0 | 1]: ()"},
        {"18 00 02 01", "M [258 | Request | 0 | 1]: ()"},
        {"11 FF 03 00 08 07", "M [3 | Confirmation | 255 | 1]: (Parameter[1 | 8 | Int8]: (7))"},
        {"12 01 00 00", "M [0 | Indication | 1 | 1]: ()"},
        {"13 01 00 00", "M [0 | Response | 1 | 1]: ()"},
        {"14 01 FF FF", "M [65535 | Information | 1 | 1]: ()"},
    };
    CMessage message;
    for (const auto& [bytes, line] : cases) {
        message.DeserializeFromString(Hex(bytes), 0);
        std::string dump = "stale";
        DumpMessage(message, "M", dump);
        EXPECT_EQ(dump, line);
        EXPECT_EQ(Encode(message), Hex(bytes));
        EXPECT_EQ(message.GetSize(), Hex(bytes).size());
    }
}

TEST(Message, BadHeadersAndLengthsAreRefused) {
    CMessage message;
    const auto read = [&](const char* bytes, uint32_t length) {
        message.DeserializeFromString(Hex(bytes), length);
    };
    EXPECT_THROWS(read("", 0), std::invalid_argument, "Invalid byte length specified.");
    EXPECT_THROWS(read("10 00 00 00", 3), std::invalid_argument, "Invalid byte length specified.");
    EXPECT_THROWS(read("20 00 00 00", 4), std::logic_error, "Invalid protocol version found.");
    EXPECT_THROWS(read("05 00 00 00", 4), std::logic_error, "Invalid protocol version found.");
    EXPECT_THROWS(read("15 00 00 00", 4), std::logic_error, "Invalid message type found.");
    EXPECT_THROW(read("10 00 00", 4), std::ios_base::failure);
    EXPECT_THROW(read("10 00 00 00", 6), std::ios_base::failure);
    EXPECT_NO_THROW(read("10 00 00 00 0F", 4));
}

}  // namespace
