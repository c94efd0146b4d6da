/*
 * Pins down how parameter sets are encoded, edited, limited, read, dumped and checked against
 * rules. Each child begins with a header byte, its tag times eight plus a type from 0 to 6, and
 * lengths and integers are little-endian. CParamSet writes its own header and length before its
 * children, while CMsgParamSet writes the children bare, so its reader has to be told the size.
 * Most tests build a set or read one from hex and compare its encoding, so a change of the format
 * shows up as a different hex string.
 */
#include "farrowlink/protocol/wire.h"
#include "tests/support/messages.h"

namespace {

constexpr char kOverflow[] = "Parameter set exceeds maximum size.";
const std::string kFiller(65535, 'x');

TEST(ParamSet, OnlyANestedSetHasAHeaderAndALength) {
    CParamSet nested(2);
    CMsgParamSet top;
    EXPECT_EQ(Encode(nested), Hex("16 00"));
    EXPECT_EQ(Encode(top), "");
    nested.AddInt8(1, 5);
    top.AddInt8(1, 5);
    EXPECT_EQ(Encode(nested), Hex("16 02 08 05"));
    EXPECT_EQ(Encode(top), Hex("08 05"));
    // Cloning a top-level set gives the nested form with tag 0, hence the header 06 and the length
    // 02.
    EXPECT_EQ(Encode(*top.Clone()), Hex("06 02 08 05"));

    nested.SetString(1, kFiller.data(), 250);
    // The children take 2 + 252 = 254 bytes, the longest payload with a one-byte length. One more
    // character makes it 255, where FF marks a 16-bit length instead, so the size jumps to 4 + 255
    // = 259.
    EXPECT_EQ(nested.GetSize(), 256u);
    nested.SetString(1, kFiller.data(), 251);
    std::string bytes;
    nested.ToBytes(bytes);
    EXPECT_EQ(bytes, Hex("16 FF FF 00 08 05 0C FB") + kFiller.substr(0, 251));
    EXPECT_EQ(nested.GetSize(), 259u);
}

TEST(ParamSet, SetChangesTheFirstChildOfItsKeyInPlace) {
    const unsigned char bytes[] = {7, 8};
    CMsgParamSet set;
    set.AddInt16(1, 1);
    set.AddString(2, "ab", 2);
    set.AddInt16(1, 2);
    set.AddInt64(1, 3);
    set.AddByteArray(1, bytes, 1);
    set.SetInt16(1, 9);
    set.SetString(2, nullptr, 0);
    set.SetByteArray(1, bytes, 2);
    // A child matches by its whole header, not by its tag alone. There is no Int32 with tag 1 yet,
    // so this call appends one and leaves the others with tag 1 as they are.
    set.SetInt32(1, 4);
    EXPECT_EQ(Encode(set),
              Hex("09 09 00  14 00  09 02 00  0B 03 00 00 00 00 00 00 00  0D 02 07 08  0A 04 00 00 00"));
    EXPECT_EQ(set.GetParameterCount(0x09), 2u);
    EXPECT_EQ(DumpOf(*set.GetParameter(0x09, 1)), "2");
    EXPECT_THROWS(set.GetParameter(0x09, 2), std::logic_error,
                  "Specified parameter not found in parameter set.");
}

TEST(ParamSet, BadArgumentsLeaveItUnchanged) {
    CMsgParamSet set;
    set.AddInt32(0, 1);
    set.AddString(1, "a", 1);
    EXPECT_THROWS(set.AddInt32(32, 2), std::invalid_argument, "Specified tag value exceeds maximum.");
    EXPECT_THROWS(set.SetInt32(32, 2), std::invalid_argument, "Specified tag value exceeds maximum.");
    EXPECT_THROWS(set.AddString(1, nullptr, 5), std::invalid_argument, "pszData is invalid.");
    EXPECT_THROWS(set.SetString(1, nullptr, 5), std::invalid_argument, "pszData is invalid.");
    EXPECT_THROWS(set.AddByteArray(1, nullptr, 5), std::invalid_argument, "pData is invalid.");
    // Tag and pointer are both bad here, and the pointer is the one reported.
    EXPECT_THROWS(set.SetByteArray(32, nullptr, 5), std::invalid_argument, "pData is invalid.");
    EXPECT_EQ(Encode(set), Hex("02 01 00 00 00 0C 01 61"));
}

TEST(ParamSet, NothingTakesANestedSetPastItsLengthField) {
    CParamSet set;
    // With their four-byte heads these strings take 65536 and 65539 bytes, which cut to 16 bits
    // would be 0 and 3 and would seem to fit.
    for (const uint16_t length : {65532, 65535}) {
        EXPECT_THROWS(set.AddString(1, kFiller.data(), length), std::overflow_error, kOverflow);
    }
    set.AddString(1, kFiller.data(), 65525);
    ASSERT_EQ(set.GetSize(), 65533u);
    // The limit of 65535 includes the set's own head: 65533 + 3 is refused, though the children
    // alone would come to 65532. The two bytes of the Int8 below then land exactly on the limit.
    EXPECT_THROWS(set.AddInt16(1, 0), std::overflow_error, kOverflow);
    set.AddInt8(1, 0);
    EXPECT_THROWS(set.SetString(1, kFiller.data(), 65526), std::overflow_error, kOverflow);
    EXPECT_EQ(set.GetSize(), 65535u);

    CMsgParamSet top;
    top.AddString(1, kFiller.data(), 65535);
    // CheckSize gives the current size, 4 + 65535 = 65539, plus its argument, and throws instead
    // of wrapping around 32 bits. A top-level set may pass 65535 because it has no length field;
    // its nested clone may not.
    EXPECT_EQ(top.CheckSize(0xFFFFFFFB - 65539), 0xFFFFFFFB);
    EXPECT_THROWS(top.CheckSize(0xFFFFFFFF), std::overflow_error, kOverflow);
    EXPECT_THROWS(Encode(*top.Clone()), std::overflow_error, kOverflow);
}

TEST(ParamSet, ReadersStayInStepThroughNestedSetsAndLongForms) {
    const std::string bytes = Hex("16 FF 07 00  1C FF 01 00 61  08 01   06 FF 00 00   10 02");
    std::istringstream in(bytes + "behind");
    CMsgParamSet set;
    set.AddInt8(9, 9);
    set.DeserializeSized(in, bytes.size());
    EXPECT_EQ(Encode(set), Hex("16 05 1C 01 61 08 01  06 00  10 02"));
    EXPECT_EQ(in.peek(), 'b');
}

TEST(ParamSet, ReadersRefuseSizesThatDoNotAddUp) {
    CMsgParamSet set;
    EXPECT_THROWS(Read(Hex("06 03 0A 01 00 00 00")), std::logic_error, "Invalid parameter set size found.");
    EXPECT_THROWS(set.DeserializeSizedFromString(Hex("08 01 09 01 00"), 4), std::logic_error,
                  "Invalid parameter set size specified.");
    // The Int8 was complete before the Int16 ran past the four bytes, so it stays in the set after
    // the exception.
    EXPECT_EQ(Encode(set), Hex("08 01"));
    EXPECT_THROW(set.DeserializeSizedFromString(Hex("08 01"), 3), std::ios_base::failure);
    EXPECT_THROWS(set.DeserializeFromString(Hex("00")), std::logic_error,
                  "This type doesn't support default serialization.");
}

TEST(ParamSet, AReadEmptiesTheSetEvenWhenTheStreamHasFailed) {
    std::istringstream in(Hex("02 08 05"));
    in.setstate(std::ios::failbit);
    CParamSet set;
    set.AddInt8(1, 9);
    EXPECT_THROW(set.Deserialize(in), std::ios_base::failure);
    EXPECT_EQ(Encode(set), Hex("06 00"));
}

TEST(ParamSet, NestingIsBoundedByDepthAndNotByCount) {
    CMsgParamSet set;
    // Two towers side by side, each of the greatest depth, pass only if the depth is counted down
    // again on leaving a set.
    const std::string twoDeepOnes =
        NestedSets(WireReader::kMaxSetDepth) + NestedSets(WireReader::kMaxSetDepth);
    EXPECT_NO_THROW(set.DeserializeSizedFromString(twoDeepOnes, twoDeepOnes.size()));
    EXPECT_THROW(Read(NestedSets(WireReader::kMaxSetDepth + 1)), std::logic_error);
    EXPECT_THROW(Read(std::string(1'000'000, '\x06')), std::logic_error);
}

TEST(ParamSet, DumpsUseTheLatestNamesAndKeepThemThroughReadsAndClones) {
    const ParamNameRecord names[] = {{0x08, 0, "Old"}, {0x08, 0, "Type"}, {0x0C, 1, "Secret"}};
    CMsgParamSet set;
    set.SetParameterNames(names, 3);
    EXPECT_THROWS(set.SetParameterNames(nullptr, 0), std::invalid_argument, "pRecords or uCount is invalid.");
    // Names belong to the set they were given to: the nested 08 is dumped by its numbers, not as
    // "Type". The 1 in the record of "Secret" masks its value.
    set.DeserializeSizedFromString(Hex("08 00  12 07 00 00 00  0C 01 61  16 02 08 05"), 14);
    EXPECT_EQ(DumpOf(*set.Clone()),
              "Parameter[Type | Int8]: (0), Parameter[2 | 18 | Int32]: (7), Parameter[Secret | UTF-8 "
              "String]: (****), "
              "Parameter[2 | 22 | Parameter Set]: (Parameter[1 | 8 | Int8]: (5))");
}

TEST(ParamSet, ValidateChecksPresenceRepetitionAndUnknownKeys) {
    // A rule is a header, whether it must be present, and whether it may repeat. Order is free,
    // and the content of a nested set is not looked at, so the unknown F8 inside 1E passes.
    const ParamRule rules[] = {{0x08, 1, 0}, {0x10, 0, 1}, {0x1E, 0, 0}};
    const struct {
        const char* bytes;
        uint32_t ruleCount;
        bool valid;
    } cases[] = {
        {"", 0, true},          {"08 00", 0, false},       {"", 3, false},
        {"08 00", 3, true},     {"08 00 08 00", 3, false}, {"10 00 08 00 10 00", 3, true},
        {"09 00 00", 3, false}, {"08 00 18 00", 3, false}, {"08 00 1E 02 F8 00", 3, true},
    };
    CMsgParamSet set;
    for (const auto& [bytes, ruleCount, valid] : cases) {
        set.DeserializeSizedFromString(Hex(bytes), Hex(bytes).size());
        EXPECT_EQ(set.Validate(rules, ruleCount), valid) << bytes;
    }
    EXPECT_THROWS(set.Validate(nullptr, 0), std::invalid_argument, "Invalid pRecords or uCount definition.");
}

}  // namespace
