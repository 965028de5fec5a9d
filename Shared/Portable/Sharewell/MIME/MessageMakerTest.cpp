/*
 * Checks the header reader by comparing whole transcripts of receiver calls with expected ones,
 * offsets included. The table cases run through ReadMessage once per piece size, so each must give
 * the same events however its bytes are cut. Separate tests cover reuse and late attaching of one
 * maker, offsets as cut positions in the input, and the helpers that write fields without a maker.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/MIME/MIMETestSupport.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MessageReceiverInternal.h"

namespace {

struct MessageCase {
    const char* title;
    std::string input;
    std::vector<std::string> events;
};

// Log, recorder and maker are new for each run, so no state of one piece size can reach the next.
std::vector<std::string> ReadMessage(const std::string& input, std::size_t pieceSize) {
    EventLog log;
    MessageRecorder recorder(log);
    MessageMaker maker(recorder);
    SendLines(maker, input, pieceSize);
    return log.events;
}

// 60 bytes, 12 over the maker's limit of 48; the cut form is "x-" and 46 times "a", which makes
// exactly 48.
const std::string kLongName = "X-" + std::string(58, 'A');
const std::string kLongNameCut = "x-" + std::string(46, 'a');

// The offsets follow from line lengths. In the folded case the lines take 12, 5, 4, 7 and 2 bytes,
// so the first field spans 0 to 21, the second ends at 28 and the body starts at 30. In the
// nameless case the long field ends at 88, where "Bad line" begins, although that line is dropped;
// the next field starts at 117, after three dropped lines of 9, 11 and 9 bytes. In the last but
// one case the line holding a single blank continues field "a" up to 34 instead of ending the
// header.
std::vector<MessageCase> MessageCases() {
    return {
        {"FieldsAndBody",
         "Subject: Hello\r\nX-A:  b\r\n\r\nline1\r\nline2",
         {"Message@0", "Field@0 subject", "Value:Hello", "EndOfField@16", "Field@16 x-a", "Value:b", "EndOfField@25",
          "Body@27", "body B27", "body T:line1", "body E32-34", "body T:line2", "body E39-39", "body End39",
          "EndMessage@39"}},
        {"FoldedLinesJoinWithOneBlank",
         "Subject: a\r\n  b\r\n\tc\r\nTo: x\r\n\r\n",
         {"Message@0", "Field@0 subject", "Value:a b c", "EndOfField@21", "Field@21 to", "Value:x", "EndOfField@28",
          "Body@30", "body B30", "body End30", "EndMessage@30"}},
        {"NamesLoweredAndCutNamelessLinesDropped",
         "CONTENT-Type: text/plain\n" + kLongName + ":v\nBad line\n continued\n:novalue\nSubject :  s \nEmpty:\n\nbody",
         {"Message@0", "Field@0 content-type", "Value:text/plain", "EndOfField@25", "Field@25 " + kLongNameCut,
          "Value:v", "EndOfField@88", "Field@117 subject", "Value:s ", "EndOfField@131", "Field@131 empty", "Value:",
          "EndOfField@138", "Body@139", "body B139", "body T:body", "body E143-143", "body End143", "EndMessage@143"}},
        {"CarriageReturnLineEnds",
         "A: 1\rB: 2\r\rbody\r",
         {"Message@0", "Field@0 a", "Value:1", "EndOfField@5", "Field@5 b", "Value:2", "EndOfField@10", "Body@11",
          "body B11", "body T:body", "body E15-16", "body End16", "EndMessage@16"}},
        {"EndsInsideTheHeader",
         "A: 1\r\nB: 2",
         {"Message@0", "Field@0 a", "Value:1", "EndOfField@6", "Field@6 b", "Value:2", "EndOfField@10", "Body@10",
          "body B10", "body End10", "EndMessage@10"}},
        {"EmptyInput", "", {"Message@0", "Body@0", "body B0", "body End0", "EndMessage@0"}},
        {"LeadingContinuationAndFoldedEmptyValue",
         " lead\r\nSubject:\r\n Hello\r\nA: x\r\n \r\n\r\n",
         {"Message@0", "Field@7 subject", "Value:Hello", "EndOfField@25", "Field@25 a", "Value:x", "EndOfField@34",
          "Body@36", "body B36", "body End36", "EndMessage@36"}},
        {"BodyLinesAreNotFields",
         "\r\nA: b\r\n\r\n",
         {"Message@0", "Body@2", "body B2", "body T:A: b", "body E6-8", "body E8-10", "body End10", "EndMessage@10"}},
    };
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of MessageCase;
// failures then show the title, not raw bytes.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.title; }

class MIMEMessageMakerTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MIMEMessageMakerTest, GivesTheSameEventsInAnyChunking) {
    const MessageCase& c = GetParam();
    for (const std::size_t pieceSize : PieceSizes()) {
        // Pieces of one byte split every "\r\n" and every name. The transcripts can still be equal
        // because EventLog merges adjacent text of a line.
        EXPECT_EQ(ReadMessage(c.input, pieceSize), c.events) << "pieces of " << pieceSize;
    }
}

// Titles become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MIMEMessageMakerTest, ::testing::ValuesIn(MessageCases()),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.title); });

TEST(MIMEMessageMaker, ReadsOneMessageAfterAnotherAndCanBeAttachedLate) {
    EventLog log;
    MessageRecorder recorder(log);
    MessageMaker maker;
    SendLines(maker, "Dropped: yes\r\n\r\nbody\r\n", 0);  // unbound: nothing to see
    EXPECT_TRUE(log.events.empty());

    // Attached between two messages, so the recorder's first call is a BeginMessage.
    maker.Attach(recorder);
    SendLines(maker, "A: 1\r\n\r\nx", 0);
    SendLines(maker, "B: 2\r\n\r\n", 0);
    // The second message counts from 0 again, as SendLines builds a new LineMaker per call. "E9-9"
    // is the last line "x", which has no line end of its own.
    const std::vector<std::string> expected{"Message@0", "Field@0 a", "Value:1",     "EndOfField@6", "Body@8",
                                            "body B8",   "body T:x",  "body E9-9",   "body End9",    "EndMessage@9",
                                            "Message@0", "Field@0 b", "Value:2",     "EndOfField@6", "Body@8",
                                            "body B8",   "body End8", "EndMessage@8"};
    EXPECT_EQ(log.events, expected);
}

// Offsets are those the maker receives, so a field's bytes can be cut out of
// the input by them.
TEST(MIMEMessageMaker, OffsetsLocateFieldsInTheInput) {
    class Positions : public MessageReceiver {
    public:
        std::vector<std::pair<std::uint64_t, std::uint64_t>> fields;
        std::uint64_t bodyStart = 0;
        DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData) override {
            // The end stays 0 until EndOfField fills it in. Using back() there works because a
            // field is ended before the next one is asked for.
            fields.emplace_back(offset, 0);
            return MessageReceiver::GetFieldReceiver(offset, ConstData());
        }
        void EndOfField(std::uint64_t offset) override { fields.back().second = offset; }
        LineReceiver& GetBodyReceiver(std::uint64_t offset) override {
            bodyStart = offset;
            return MessageReceiver::GetBodyReceiver(offset);
        }
    };
    // The fields span 0 to 6, 6 to 21 with the continuation line, and 21 to 29; the empty line
    // takes byte 29 and the body starts at 30.
    const std::string input = "A: 1\r\nFolded: x\r\n y\r\nLast: z\n\nthe body";
    Positions positions;
    MessageMaker maker(positions);
    SendLines(maker, input, 1);
    // Must stop the test on failure, since cut indexes the list without a check.
    ASSERT_EQ(positions.fields.size(), 3u);
    const auto cut = [&](std::size_t i) {
        return input.substr(positions.fields[i].first, positions.fields[i].second - positions.fields[i].first);
    };
    EXPECT_EQ(cut(0), "A: 1\r\n");
    EXPECT_EQ(cut(1), "Folded: x\r\n y\r\n");
    EXPECT_EQ(cut(2), "Last: z\n");
    EXPECT_EQ(input.substr(positions.bodyStart), "the body");
}

TEST(MIMEFeedHeaderField, SendsTheValueThenEndsTheField) {
    EventLog log;
    MessageRecorder recorder(log);
    // The name arrives as "Name": the helpers pass it on as given, and only the maker lowers
    // names.
    FeedHeaderField(recorder, 3, 9, "Name", "value");
    // Three pieces, one of them empty, must arrive as one value between a single Begin and End.
    FeedHeaderFieldPieces(recorder, 10, 20, "Chain", {ConstData("a"), ConstData(""), ConstData("bc")});
    WriteEmptyBody(recorder, 21);
    const std::vector<std::string> expected{"Field@3 Name",   "Value:value", "EndOfField@9",
                                            "Field@10 Chain", "Value:abc",   "EndOfField@20",
                                            "Body@21",        "body B21",    "body End21"};
    EXPECT_EQ(log.events, expected);
}

}  // namespace
