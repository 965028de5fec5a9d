#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Pipeline/DataTee.h"
#include "Sharewell/Pipeline/IntegerMaker.h"
#include "Sharewell/Pipeline/PipelineTestSupport.h"
#include "Sharewell/Pipeline/StringReceiver.h"

namespace {

TEST(PipelineStringReceiver, BeginEmptiesTheTargetAndTheTargetCanChange) {
    std::string first = "old";
    std::string second = "kept until begun";
    StringReceiver receiver(first);
    receiver.Begin();
    receiver.Receive("ab");
    receiver.Receive(ConstData());
    receiver.Receive("c");
    receiver.End();
    EXPECT_EQ(first, "abc");

    receiver.SetTarget(second);
    SendDataToReceiver(receiver, "new");
    EXPECT_EQ(second, "new");
    EXPECT_EQ(first, "abc");
}

TEST(PipelineDataAppender, AppendsWithoutBeginningOrEndingTheReceiver) {
    std::string text;
    StringReceiver target(text);
    target.Begin();
    target.Receive("head:");
    DataAppender appender(target);
    SendDataToReceiver(appender, "body");
    EXPECT_EQ(text, "head:body");

    DataTranscript transcript;
    appender.Attach(transcript);
    SendDataToReceiver(appender, "x");
    EXPECT_EQ(transcript.begins, 0);
    EXPECT_EQ(transcript.ends, 0);
    EXPECT_EQ(transcript.bytes, "x");
}

TEST(PipelineDataTee, ForwardsEveryCallToFirstThenSecond) {
    std::vector<std::string> calls;
    struct Logged : DataReceiver {
        Logged(const char* n, std::vector<std::string>& c) : name(n), log(c) {}
        void Begin() override { log.push_back(std::string(name) + ".Begin"); }
        void Receive(ConstData data) override { log.push_back(std::string(name) + "." + data.ToString()); }
        void End() override { log.push_back(std::string(name) + ".End"); }
        const char* name;
        std::vector<std::string>& log;
    };
    Logged first("1", calls);
    Logged second("2", calls);
    DataTee2 tee(first, second);
    SendDataToReceiver(tee, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"1.Begin", "2.Begin", "1.x", "2.x", "1.End", "2.End"}));
}

TEST(PipelineUStringBuilder, TakeStringHandsOverAndEmpties) {
    UStringBuilder builder(4);
    SendDataToReceiver(builder, "h\xc3\xa9llo, ");
    SendDataToReceiver(builder, "world");  // Begin does not clear a builder
    EXPECT_EQ(builder.TakeString(), "h\xc3\xa9llo, world");
    EXPECT_EQ(builder.GetText(), "");
    builder.Receive("again");
    EXPECT_EQ(CopyUStringToStringy(builder.GetText()).ToString(), "again");
    EXPECT_EQ(builder.TakeString(), "again");
    EXPECT_EQ(MakeUStringFromText(ConstData()), "");
}

struct IntegerCase {
    const char* input;
    bool sawDigit;
    bool bad;
    std::uint32_t target;  // what the target holds after End, starting from 77
};

class PipelineIntegerMakerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(PipelineIntegerMakerTest, ReadsDecimalDigitsSkippingWhiteSpace) {
    const IntegerCase& c = GetParam();
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
        std::uint32_t target = 77;
        IntegerMaker maker(target);
        SendInPieces(maker, c.input, piece);
        EXPECT_EQ(maker.SawDigit(), c.sawDigit) << '"' << c.input << "\" in pieces of " << piece;
        EXPECT_EQ(maker.IsBad(), c.bad) << '"' << c.input << "\" in pieces of " << piece;
        EXPECT_EQ(target, c.target) << '"' << c.input << "\" in pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineIntegerMakerTest,
    ::testing::Values(IntegerCase{"0", true, false, 0}, IntegerCase{"123", true, false, 123},
                      IntegerCase{" 1 2\t3\r\n", true, false, 123}, IntegerCase{"4294967295", true, false, 4294967295u},
                      IntegerCase{"4294967296", true, true, 77}, IntegerCase{"99999999999999999999", true, true, 77},
                      IntegerCase{"", false, false, 77}, IntegerCase{"  \t", false, false, 77},
                      IntegerCase{"12x", true, true, 77}, IntegerCase{"-1", false, true, 77},
                      IntegerCase{"+1", false, true, 77}, IntegerCase{"1 000", true, false, 1000}));

TEST(PipelineIntegerMaker, BeginClearsValueAndFlags) {
    std::uint32_t target = 0;
    IntegerMaker maker(target);
    SendDataToReceiver(maker, "x");
    EXPECT_TRUE(maker.IsBad());
    SendDataToReceiver(maker, "42");
    EXPECT_FALSE(maker.IsBad());
    EXPECT_EQ(target, 42u);
    std::uint32_t other = 5;
    maker.SetTarget(other);
    SendDataToReceiver(maker, "6");
    EXPECT_EQ(other, 6u);
    EXPECT_EQ(target, 42u);
}

}  // namespace
