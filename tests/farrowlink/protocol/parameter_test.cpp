/*
 * Checks the single parameter types for their bytes, size, dump, copy and limits. ExpectWire puts
 * one parameter through the whole cycle of writing, cloning and reading back, and the tests after
 * it take the length forms, terminators, bad headers and failed streams one by one. Read picks the
 * type from the header byte, whereas a parameter's own deserialization starts behind that byte.
 */
#include "farrowlink/protocol/integer_parameter.h"
#include "farrowlink/protocol/var_parameter.h"
#include "tests/support/messages.h"

namespace {

void ExpectWire(const CParameter& parameter, const std::string& bytes, const std::string& dump) {
    SCOPED_TRACE(dump);
    EXPECT_EQ(Encode(parameter), bytes);
    EXPECT_EQ(parameter.GetSize(), bytes.size());
    EXPECT_EQ(DumpOf(parameter), dump);
    EXPECT_EQ(Encode(*parameter.Clone()), bytes);
    // Reading must stop at the parameter's end whatever follows, and each shorter prefix, down to
    // the empty one, must throw instead of giving a partial value.
    EXPECT_EQ(Encode(*Read(bytes + "behind")), bytes);
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_THROW(Read(bytes.substr(0, size)), std::ios_base::failure);
}

TEST(Parameter, EveryTypeHasItsBytesAndItsDump) {
    const unsigned char pair[] = {0x01, 0xAB};
    ExpectWire(CInt8Parameter(31, -1), Hex("F8 FF"), "255");
    ExpectWire(CInt16Parameter(4, 0x1234), Hex("21 34 12"), "4660");
    ExpectWire(CInt16Parameter(4, -2), Hex("21 FE FF"), "65534");
    ExpectWire(CInt32Parameter(2, -1), Hex("12 FF FF FF FF"), "4294967295");
    ExpectWire(CInt64Parameter(2, -2), Hex("13 FE FF FF FF FF FF FF FF"), "18446744073709551614");
    ExpectWire(CStringParameter(3, "abcdef", 3), Hex("1C 03 61 62 63"), "abc");
    // The length counts the zero byte and the wire carries it, but the dump ends there. A null
    // pointer, as in the next case, gives an empty string whatever length comes with it.
    ExpectWire(CStringParameter(3, "a\0c", 3), Hex("1C 03 61 00 63"), "a");
    ExpectWire(CStringParameter(3, nullptr, 5), Hex("1C 00"), "");
    ExpectWire(CByteArrayParameter(3, pair, 2), Hex("1D 02 01 AB"), "Len = #2: 01 | AB");
    ExpectWire(CByteArrayParameter(3, pair, 0), Hex("1D 00"), "");
}

TEST(Parameter, LengthsFrom255TakeTheLongForm) {
    // FF in the first length byte announces two more, so 255 itself already needs them: 254 has a
    // two-byte head, 255 one of four.
    const std::pair<uint16_t, const char*> cases[] = {
        {254, "1C FE"}, {255, "1C FF FF 00"}, {256, "1C FF 00 01"}, {65535, "1C FF FF FF"}};
    for (const auto& [length, head] : cases) {
        const std::string text(length, 'x');
        const CStringParameter parameter(3, text.data(), length);
        EXPECT_EQ(Encode(parameter), Hex(head) + text);
        EXPECT_EQ(parameter.GetSize(), Hex(head).size() + length);
        EXPECT_EQ(DumpOf(*Read(Hex(head) + text)), text);
    }
}

TEST(Parameter, AShortLengthInTheLongFormIsReadAndRewrittenShort) {
    CStringParameter text(3, "old", 3);
    // The bytes start at the length, as the header 1C comes from the constructor.
    text.DeserializeFromString(Hex("FF 05 00") + "hello");
    EXPECT_EQ(Encode(text), Hex("1C 05") + "hello");
    text.DeserializeFromString(Hex("FF 00 00"));
    EXPECT_EQ(Encode(text), Hex("1C 00"));
}

TEST(Parameter, APayloadThatWasReadIsWholeInItsData) {
    // A string that was read gets a zero added behind its payload, a byte array does not.
    EXPECT_THAT(dynamic_cast<CStringParameter&>(*Read(Hex("1C 03 61 00 63"))).data,
                testing::ElementsAre('a', 0, 'c', 0));
    EXPECT_THAT(dynamic_cast<CByteArrayParameter&>(*Read(Hex("1D 02 00 AB"))).data,
                testing::ElementsAre(0, 0xAB));
}

TEST(Parameter, TagsEndAt31AndTypesAt6) {
    EXPECT_THROWS(CInt8Parameter(32, 0), std::invalid_argument, "Specified tag value exceeds maximum.");
    EXPECT_THROWS(Read(Hex("0F 00")), std::logic_error, "Invalid parameter type found.");
    CInt16Parameter parameter(4, 0);
    parameter.SetTag(5);
    EXPECT_THROWS(parameter.SetTag(32), std::invalid_argument, "Specified tag value exceeds maximum.");
    // The refused 32 left the tag at 5: 5 * 8 + 1 = 0x29.
    EXPECT_EQ(parameter.GetHeader(), 0x29);
}

TEST(Parameter, AStreamThatHasFailedThrows) {
    std::stringstream stream("1234");
    stream.setstate(std::ios::failbit);
    CInt8Parameter parameter(1);
    EXPECT_THROW(parameter.Serialize(stream), std::ios_base::failure);
    EXPECT_THROW(parameter.Deserialize(stream), std::ios_base::failure);
}

}  // namespace
