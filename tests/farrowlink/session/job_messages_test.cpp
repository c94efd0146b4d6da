/*
 * Checks the job messages that are exchanged with the client: the header each request starts with,
 * and which parameters each wrapper names and accepts. Requests create their own message, while
 * replies are wrapped around an existing one. Judge feeds bytes to either sort and returns the
 * verdict of IsValid with the dump, so one table can cover all kinds. The four header bytes are
 * version and type, correlation, and a 16-bit message id, which the dump lists as id, type,
 * correlation and version.
 */
#include "farrowlink/session/job_messages.h"

#include "tests/support/messages.h"

namespace {

// The wrapper of that kind around those bytes.
template <class Kind>
std::pair<bool, std::string> Judge(const char* bytes) {
    // Declared before the wrapper, so that it outlives a reply wrapper built on it.
    CMessage reply;
    const Kind wrapper = [&] {
        if constexpr (std::is_default_constructible_v<Kind>) {
            return Kind();
        } else {
            return Kind(reply);
        }
    }();
    // The bytes are read after the wrapper exists, so the names it gave the message must survive
    // the read to appear in the dump.
    wrapper.message->DeserializeFromString(Hex(bytes), 0);
    std::string dump;
    wrapper.Dump(dump);
    return {wrapper.IsValid(), dump};
}

TEST(JobMessages, RequestsBeginWithTheirHeaders) {
    EXPECT_EQ(Encode(CJobStartReq()), Hex("10 00 01 00"));
    EXPECT_EQ(Encode(CJobDataReq()), Hex("10 01 02 00"));
    const CJobFinishReq finish;
    finish.message->paramSet.SetInt32(JobFinishTag::JobId, 7);
    finish.message->paramSet.SetInt16(JobFinishTag::Status, 0);
    EXPECT_EQ(Encode(finish), Hex("10 FF 03 00 0A 07 00 00 00 11 00 00"));
    EXPECT_EQ(finish.GetCorrelation(), 0xFF);
    EXPECT_EQ(finish.GetMessageId(), MessageId::JobFinish);
}

TEST(JobMessages, EachKindAcceptsAndNamesItsParameters) {
    const auto valid = [](const char* dump) { return std::pair(true, std::string(dump)); };
    EXPECT_EQ(
        Judge<CJobStartReq>("10 00 01 00 1C 01 61 08 00 12 0C 00 00 00 21 01 00 29 02 00 31 03 00 39 04 00 "
                            "41 05 00 49 06 00 51 07 00 59 08 00"),
        valid("JobStartReq [1 | Request | 0 | 1]: (Parameter[DocumentName | UTF-8 String]: (a), "
              "Parameter[Type | Int8]: (0), Parameter[JobId | Int32]: (12), "
              "Parameter[dmOrientation | Int16]: (1), Parameter[dmPaperSize | Int16]: (2), "
              "Parameter[dmPaperLength | Int16]: (3), Parameter[dmPaperWidth | Int16]: (4), "
              "Parameter[dmCopies | Int16]: (5), Parameter[dmPrintQuality | Int16]: (6), "
              "Parameter[dmColor | Int16]: (7), Parameter[dmDuplex | Int16]: (8))"));
    // JobId is the parameter that may repeat here; a second one in a finish request is invalid, as
    // the next test shows.
    EXPECT_EQ(
        Judge<CJobDataReq>("10 01 02 00 0A 01 00 00 00 0A 02 00 00 00 13 09 00 00 00 00 00 00 00 1D 01 0A"),
        valid("JobDataReq [2 | Request | 1 | 1]: (Parameter[JobId | Int32]: (1), Parameter[JobId | Int32]: "
              "(2), "
              "Parameter[Position | Int64]: (9), Parameter[BinaryData | Byte Array]: (Len = #1: 0A))"));
    EXPECT_EQ(Judge<CJobFinishReq>("10 FF 03 00 0A 07 00 00 00 11 00 00"),
              valid("JobFinishReq [3 | Request | 255 | 1]: (Parameter[JobId | Int32]: (7), "
                    "Parameter[Status | Int16]: (0))"));
    // 19 still counts as version 1 and a confirmation: bit 3 of the first byte is ignored.
    EXPECT_EQ(Judge<CJobStartConf>("19 00 01 00 08 00"),
              valid("JobStartConf [1 | Confirmation | 0 | 1]: (Parameter[Result | Int8]: (0))"));
    // A result of 2 is valid too. IsValid judges the form of a message, not whether the client
    // agreed.
    EXPECT_EQ(Judge<CJobDataConf>("11 01 02 00 14 01 61 08 02"),
              valid("JobDataConf [2 | Confirmation | 1 | 1]: (Parameter[Cause | UTF-8 String]: (a), "
                    "Parameter[Result | Int8]: (2))"));
    // The confirmation of a finish checks neither type, id nor parameters, and names none of them.
    EXPECT_EQ(Judge<CJobFinishConf>("10 FF 09 00 08 01"),
              valid("JobFinishConf [9 | Request | 255 | 1]: (Parameter[1 | 8 | Int8]: (1))"));
    EXPECT_EQ(Judge<CRejectInfo>("14 00 FF FF 0D 00 0A 05 00 00 00"),
              valid("RejectInfo [65535 | Information | 0 | 1]: (Parameter[MessageHeader | Byte Array]: (), "
                    "Parameter[Cause | Int32]: (5))"));
}

TEST(JobMessages, AWrongHeaderOrABrokenRuleIsInvalid) {
    // Each instance of Judge has the same function type, which lets one array hold them all. The
    // rows break one thing at a time, such as the type, the id, a missing parameter, a repeated
    // one, or a Cause sent as Int32 instead of a string.
    const std::pair<decltype(&Judge<CJobStartConf>), const char*> cases[] = {
        {Judge<CJobStartConf>, "10 00 01 00 08 00"},
        {Judge<CJobStartConf>, "11 00 02 00 08 00"},
        {Judge<CJobStartConf>, "11 00 01 00"},
        {Judge<CJobStartConf>, "11 00 01 00 08 00 14 00 14 00"},
        {Judge<CJobDataConf>, "11 01 02 00 08 00 12 01 00 00 00"},
        {Judge<CRejectInfo>, "14 00 FE FF 0D 00 0A 05 00 00 00"},
        {Judge<CRejectInfo>, "14 00 FF FF 0A 05 00 00 00"},
        {Judge<CJobStartReq>, "10 00 01 00 08 00"},
        {Judge<CJobStartReq>, "10 00 01 00 12 01 00 00 00"},
        {Judge<CJobDataReq>, "10 01 02 00 0A 01 00 00 00 1D 00"},
        {Judge<CJobFinishReq>, "10 FF 03 00 0A 07 00 00 00 0A 07 00 00 00 11 00 00"},
    };
    for (const auto& [judge, bytes] : cases) EXPECT_FALSE(judge(bytes).first) << bytes;

    CMessage reply;
    reply.DeserializeFromString(Hex("11 00 01 00 08 00"), 0);
    // The version is changed after the read because the reader itself throws on any version but 1.
    reply.header.version = 2;
    EXPECT_FALSE(CJobStartConf(reply).IsValid());
}

}  // namespace
