// What the monitor makes of the replies of a client that it cannot trust.
#include "tests/support/monitor_test.h"

namespace {

using Reads = FarrowlinkClient::Reads;

// Lets a test choose the client's answer to one message id; other requests get the usual answer.
// Told runs a whole job, checks its outcome and returns the text that the tests search for the
// reason.
class Replies : public MonitorTest {
protected:
    // Prints a job whose requests of that id are answered by reads. Gives its standard output and its trace.
    std::string Told(int messageId, const Reads& reads, bool succeeds) {
        farrowlink.reply = [=](int id, const auto&) {
            return id == messageId ? std::optional(reads) : std::nullopt;
        };
        Result result = {};
        // The print has to run inside the capture, since a part of the messages goes to standard
        // output and the rest to the trace.
        const std::string output = CaptureOutput([&] { result = Print({kPassThroughPrinter}); });
        EXPECT_THAT(result, Conditional(succeeds, Succeeds(), FailsWith(63)));
        EXPECT_EQ(State(), succeeds ? JobState::Sent : JobState::Deleted);
        ExpectNothingOpen();
        return output + TakeTrace();
    }
};

TEST_F(Replies, AReplyIsTheConcatenationOfItsChunks) {
    // Each read has an eight-byte header with a length and flags, 1 for the first chunk and 2 for
    // the last, which is why two bytes of data are traced as 10. The data adds up to the six bytes
    // the first chunk announced; the 0 in the last one does no harm. Empty reads in between are
    // skipped.
    const Reads reads = {"", Chunk(Hex("11 00"), 1, 6),    Chunk("", 0, 6),
                         "", Chunk(Hex("01 00 08"), 0, 6), Chunk(Hex("00"), 2, 0)};
    EXPECT_THAT(
        Told(1, reads, true),
        AllOf(HasSubstr("WTSVirtualChannelRead return 0, with GetLastError="),
              HasSubstr("first WTSVirtualChannelRead: 10 bytes received. PDU.length = 6  PDU.flags=0x1\n"),
              HasSubstr("Message de-serialization succeeded. command: 1\n")));
}

TEST_F(Replies, ASlowClientHasTwelveReadsToAnswer) {
    // Eleven empty reads, then the answer on the twelfth.
    Reads reads(11);
    reads.push_back(Chunk(Hex("11 01 02 00 08 00")));
    Told(2, reads, true);
}

TEST_F(Replies, TheLargestValidReplyIsAccepted) {
    const std::string reply = Hex("11 01 02 00 08 00 14 FF FF FF") + std::string(65535, 'c');
    Reads reads;
    // 1592 bytes and the header make reads of 1600. The 65545 bytes need 42 of them, so reads that
    // bring data must not count towards the twelve above.
    for (size_t at = 0; at < reply.size(); at += 1592) {
        reads.push_back(Chunk(reply.substr(at, 1592), at + 1592 < reply.size() ? 0 : 2, reply.size()));
    }
    Told(2, reads, true);
}

TEST_F(Replies, AnyReplyWithItsIdAndCorrelationConfirmsAFinish) {
    // Type 3 and result 9 would fail any other request, but a finish asks only for its id and
    // correlation.
    Told(3, {Chunk(Hex("13 FF 03 00 08 09"))}, true);
}

TEST_F(Replies, EveryOtherMessageEndsTheJobWithItsReason) {
    // The correlation decides whether a reject info is meant for the request: with 00 it is no
    // valid ack for a data request, with 01 it rejects it, even without its parameters. Replies
    // that cannot be parsed at all end the job with the text of the exception.
    const std::tuple<int, std::string, const char*> cases[] = {
        {1, Hex("11 00 01 00 08 01"), "remote peer rejected the last message\n"},
        {1, Hex("11 00 01 00 08 01"),
         "is invalid: JobStartReq [1 | Request | 0 | 1]: (Parameter[DocumentName | UTF-8 String]: "
         "(report), "},
        {1, Hex("11 00 01 00 08 00 10 00"), "received invalid ack command.\n"},
        {2, Hex("11 01 02 00 08 FF"), "remote peer rejected the last message\n"},
        {2, Hex("11 01 02 00 08 00 08 01"), "received invalid ack command.\n"},
        {2, Hex("11 01 02 00"), "received invalid ack command.\n"},
        {2, Hex("10 01 02 00 08 00"), "received invalid ack command.\n"},
        {2, Hex("11 01 02 00 14 03 61 FF 62"),
         "JobDataConf [2 | Confirmation | 1 | 1]: (Parameter[Cause | UTF-8 String]: (a?b))"},
        {2, Hex("11 00 02 00 08 00"), "received packet is not a valid ack.\n"},
        {3, Hex("11 FF 02 00 08 00"), "received packet is not a valid ack.\n"},
        {2, Hex("14 00 FF FF"), "received packet is not a valid ack.\n"},
        {2, Hex("14 01 FF FF"), "remote peer rejected the last message\n"},
        {3, Hex("14 FF FF FF 0D 00 0A 2A 00 00 00"), "(reject info received). cause: 42.\n"},
        {1, Hex("11 00 01"), "problem invalid_argument: Invalid byte length specified.\n"},
        {1, Hex("21 00 01 00"), "problem logic_error: Invalid protocol version found.\n"},
        {2, Hex("11 01 02 00 0A 00"), "problem istream::failure: basic_ios::clear"},
        {3, Hex("11 FF 03 00") + NestedSets(300),
         "problem logic_error: Parameter sets are nested too deeply.\n"},
    };
    for (const auto& [id, reply, line] : cases) EXPECT_THAT(Told(id, {Chunk(reply)}, false), HasSubstr(line));
}

TEST_F(Replies, ChunksThatDoNotAddUpAreNeverParsed) {
    const std::string confirmation = Hex("11 FF 03 00");
    // Four bytes arrive where three were announced, so the reply is dropped although its bytes are
    // a good confirmation.
    EXPECT_THAT(Told(3, {Chunk(confirmation, 1, 3), Chunk("", 2)}, false),
                HasSubstr("something is wrong: iReceived (4) > pPDU->length (3)\n"));
    // One read is a byte shorter than the header, the other is 8 + 4 + 1590 = 1602 bytes long,
    // more than the 1600 of a full read. The good confirmation behind them must not be reached.
    for (const std::string& read : {Chunk("").substr(0, 7), Chunk(confirmation + std::string(1590, '\0'))}) {
        // Only the confirmations of the start and of the data are seen.
        EXPECT_EQ(Count(Told(3, {read, Chunk(confirmation)}, false), "bytes received"), 2u);
    }
}

TEST_F(Replies, SilentEndlessAndDrippingRepliesAreBounded) {
    const auto readsUntilFailure = [&](std::string endless) {
        farrowlink.endlessRead = std::move(endless);
        // The difference of the call counter is the cost of the whole failed job, including
        // opening and closing.
        const int before = farrowlink.calls;
        EXPECT_THAT(Told(1, {}, false), HasSubstr("could not receive an ack for last command.\n"));
        return farrowlink.calls - before;
    };
    EXPECT_LT(readsUntilFailure(""), 20);
    // The announced length is close to 4 GiB, so the reader needs a bound of its own, well before
    // 200 reads of 1592 bytes.
    EXPECT_LT(readsUntilFailure(Chunk(std::string(1592, 'x'), 0, 0xFFFFFFFF)), 200);
    EXPECT_LT(readsUntilFailure(Chunk("", 0)), 2000);
    // Makes the clock advance nine seconds with each channel call, so the time limit ends the wait
    // long before the limit on reads.
    const Patch slow = REDIRECT(dll, GetTickCount64, [&](auto) { return farrowlink.calls * 9000ull; });
    EXPECT_LT(readsUntilFailure(Chunk("", 0)), 30);
}

}  // namespace
