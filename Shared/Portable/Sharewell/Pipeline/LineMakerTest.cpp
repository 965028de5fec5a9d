#include "Sharewell/Pipeline/LineMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Pipeline/LineTee.h"
#include "Sharewell/Pipeline/PipelineTestSupport.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

struct LineCase {
    const char* name;
    std::string input;
    std::vector<std::string> events;
};

const std::vector<LineCase>& LineCases() {
    static const std::vector<LineCase> cases = {
        {"Empty", "", {"B0", "End0"}},
        {"OneLineWithoutEnd", "abc", {"B0", "T:abc", "E3-3", "End3"}},
        {"LF", "ab\ncd\n", {"B0", "T:ab", "E2-3", "T:cd", "E5-6", "End6"}},
        {"CR", "ab\rcd\r", {"B0", "T:ab", "E2-3", "T:cd", "E5-6", "End6"}},
        {"CRLF", "ab\r\ncd\r\n", {"B0", "T:ab", "E2-4", "T:cd", "E6-8", "End8"}},
        {"LFCRIsTwoLineEnds", "a\n\rb", {"B0", "T:a", "E1-2", "E2-3", "T:b", "E4-4", "End4"}},
        {"CRCRLF", "a\r\r\nb", {"B0", "T:a", "E1-2", "E2-4", "T:b", "E5-5", "End5"}},
        {"EmptyLines", "\n\r\n\r", {"B0", "E0-1", "E1-3", "E3-4", "End4"}},
        {"MixedEnds", "x\ny\r\nz\rw", {"B0", "T:x", "E1-2", "T:y", "E3-5", "T:z", "E6-7", "T:w", "E8-8", "End8"}},
        {"TrailingCR", "a\r", {"B0", "T:a", "E1-2", "End2"}},
        {"NulAndHighBytesAreText", std::string("a\0\xff", 3), {"B0", std::string("T:a\0\xff", 5), "E3-3", "End3"}},
    };
    return cases;
}

std::vector<std::string> Split(const std::string& input, std::size_t pieceSize) {
    LineTranscript transcript;
    LineMaker maker(transcript);
    SendInPieces(maker, input, pieceSize);
    return transcript.events;
}

class PipelineLineMakerTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PipelineLineMakerTest, SplitsAtEveryLineEndWhateverTheChunking) {
    const LineCase& c = GetParam();
    EXPECT_EQ(Split(c.input, 0), c.events) << "one chunk";
    EXPECT_EQ(Split(c.input, 1), c.events) << "one byte at a time";
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        // Two chunks cut at every position, a CR LF split between them included.
        LineTranscript transcript;
        LineMaker maker(transcript);
        maker.Begin();
        maker.Receive(ConstData(c.input.data(), cut));
        maker.Receive(ConstData(c.input.data() + cut, c.input.size() - cut));
        maker.End();
        EXPECT_EQ(transcript.events, c.events) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineLineMakerTest, ::testing::ValuesIn(LineCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PipelineLineMaker, BeginRestartsOffsetsAndForgetsAPendingCR) {
    LineTranscript transcript;
    LineMaker maker(transcript);
    maker.Begin();
    maker.Receive("abc\r");
    maker.Begin();
    maker.Receive("\nx");
    maker.End();
    EXPECT_EQ(transcript.events, (std::vector<std::string>{"B0", "T:abc", "B0", "E0-1", "T:x", "E2-2", "End2"}));
}

TEST(PipelineLineFlattener, WritesTheSeparatorAfterEveryLineAndNothingAtEnd) {
    std::string out;
    StringReceiver target(out);
    LineFlattener flattener("\r\n", target);
    LineMaker maker(flattener);
    // Mixed line ends come out as CR LF; a last line without an end gets one.
    SendDataToReceiver(maker, "one\ntwo\r\nthree\rfour");
    EXPECT_EQ(out, "one\r\ntwo\r\nthree\r\nfour\r\n");

    // A writer that ends its output without ending the last line gets no separator.
    flattener.Begin(0);
    flattener.ReceiveText("<a>");
    flattener.EndOfLine(0, 0);
    flattener.ReceiveText("</a>");
    flattener.End(0);
    EXPECT_EQ(out, "<a>\r\n</a>");
}

TEST(PipelineLineFlattener, AttachRebindsSeparatorAndReceiver) {
    DataTranscript first;
    DataTranscript second;
    LineFlattener flattener(" ", first);
    LineMaker maker(flattener);
    SendDataToReceiver(maker, "a\nb");
    flattener.Attach("\n", second);
    SendDataToReceiver(maker, "c\r\nd\r\n");
    EXPECT_EQ(first.bytes, "a b ");
    EXPECT_EQ(second.bytes, "c\nd\n");
    EXPECT_EQ(first.begins + first.ends + second.begins + second.ends, 4);
}

TEST(PipelineLineTee, ForwardsEveryEventToBothInOrder) {
    std::vector<std::string> order;
    struct Named : LineTranscript {
        Named(const char* n, std::vector<std::string>& o) : name(n), log(o) {}
        void EndOfLine(std::uint64_t s, std::uint64_t e) override {
            log.push_back(name);
            LineTranscript::EndOfLine(s, e);
        }
        const char* name;
        std::vector<std::string>& log;
    };
    Named first("first", order);
    Named second("second", order);
    LineTee2 tee(first, second);
    LineMaker maker(tee);
    SendDataToReceiver(maker, "a\nb");
    const std::vector<std::string> expected = {"B0", "T:a", "E1-2", "T:b", "E3-3", "End3"};
    EXPECT_EQ(first.events, expected);
    EXPECT_EQ(second.events, expected);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "second"}));
}

}  // namespace
