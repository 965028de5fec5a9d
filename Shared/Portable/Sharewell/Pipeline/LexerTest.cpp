#include "Sharewell/Pipeline/Lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Pipeline/PipelineTestSupport.h"

namespace {

// A lexer of version-like texts: digits are numerals, "," a character, white
// space is skipped and any other byte starts a text that takes everything.
class RecordingLexer : public Lexer,
                       NumeralLexemeAcceptor,
                       CharacterLexemeAcceptor,
                       TextLexemeAcceptor,
                       EndLexemeAcceptor {
public:
    RecordingLexer() : Lexer(nullptr) { SetEndAcceptor(*this); }

    std::vector<std::string> events;

protected:
    Lexeme* ChooseLexeme(unsigned char first) override {
        if (first == ',') return &character_;
        if (first >= '0' && first <= '9') return &numeral_;
        if (WhitespaceCharacterSet().Contains(first)) return &blanks_;
        if (first == '!') return nullptr;  // skipped without a lexeme
        return &text_;
    }

private:
    void AcceptNumeral(std::uint64_t value) override { events.push_back("N" + std::to_string(value)); }
    void AcceptTooLargeNumeral() override { events.push_back("N too large"); }
    void AcceptCharacter(char c) override { events.push_back(std::string("C") + c); }
    void AcceptText(ConstData text) override {
        if (!events.empty() && events.back().rfind("T:", 0) == 0 && !textEnded_) {
            events.back() += text.ToString();
        } else {
            events.push_back("T:" + text.ToString());
        }
        textEnded_ = false;
    }
    void EndText() override {
        events.push_back("T end");
        textEnded_ = true;
    }
    void AcceptStart() override { events.push_back("start"); }
    void AcceptEnd() override { events.push_back("end"); }

    CharacterLexeme character_{*this};
    NumeralLexeme numeral_{*this};
    IgnoredTextLexeme blanks_{WhitespaceCharacterSet()};
    TextLexeme text_{CharacterSet().Complement(), *this};
    bool textEnded_ = true;
};

struct LexCase {
    const char* name;
    std::string input;
    std::vector<std::string> events;
};

class PipelineLexerTest : public ::testing::TestWithParam<LexCase> {};

TEST_P(PipelineLexerTest, SameLexemesWhateverTheChunking) {
    const LexCase& c = GetParam();
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        RecordingLexer lexer;
        SendInPieces(lexer, c.input, piece);
        EXPECT_EQ(lexer.events, c.events) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineLexerTest,
    ::testing::Values(LexCase{"Empty", "", {"start", "end"}},
                      LexCase{"NumeralsAndCommas", " 1 , 2 ,3 ", {"start", "N1", "C,", "N2", "C,", "N3", "end"}},
                      LexCase{"NumeralEndedByEnd", "42", {"start", "N42", "end"}},
                      LexCase{"EmptyPlaces", "1,,2", {"start", "N1", "C,", "C,", "N2", "end"}},
                      LexCase{"LargestNumeral", "18446744073709551615", {"start", "N18446744073709551615", "end"}},
                      LexCase{
                          "OnePastTheLargest", "18446744073709551616,1", {"start", "N too large", "C,", "N1", "end"}},
                      LexCase{"TwentyNines", "99999999999999999999", {"start", "N too large", "end"}},
                      LexCase{"LeadingZeros", "000000000000000000000000007", {"start", "N7", "end"}},
                      LexCase{"TextTakesTheRest", "1.2,3 x", {"start", "N1", "T:.2,3 x", "T end", "end"}},
                      LexCase{"NoLexemeSkipsTheByte", "1!2", {"start", "N1", "N2", "end"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PipelineLexer, BeginForgetsAnUnfinishedLexeme) {
    RecordingLexer lexer;
    lexer.Begin();
    lexer.Receive("12");
    lexer.Begin();
    lexer.Receive("3");
    lexer.End();
    EXPECT_EQ(lexer.events, (std::vector<std::string>{"start", "start", "N3", "end"}));
}

}  // namespace
