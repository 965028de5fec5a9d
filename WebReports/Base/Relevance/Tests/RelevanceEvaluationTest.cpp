// Evaluation through the loaded engine: answers, plural flags, the texts of
// failures in each phase, the lock that serialises evaluations.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/TestSupport/BuildPath.h"
#include "WebReports/Base/Relevance/EngineLoadingInternal.h"
#include "WebReports/Base/Relevance/RelevanceEvaluationInternal.h"
#include "WebReports/Base/Relevance/Tests/LeakCheckPause.h"
#include "WebReports/Base/Relevance/Tests/RelevanceTestContext.h"
#include "WebReports/Base/Relevance/Tests/TestInstallation.h"

namespace {

class RelevanceEvaluation : public ::testing::Test {
protected:
    void SetUp() override {
        installation_.LinkEngine(VNT_ENGINE_PATH);
        installation_.LinkInspector(BASE_INSPECT_PATH, "libBaseInspect.so");
        installation_.LinkInspector(TEST_INSPECTOR_PATH, "libTestInspector.so");
        // LeakCheckPause.h tells why the leak check pauses meanwhile.
        ASSERT_TRUE(WithLeakCheckPaused(
            [this] { return LoadEngineAndLibrariesFrom(installation_.Folder(), LoadFailureReporter()); }));
    }
    void TearDown() override { UnloadEngineAndLibraries(); }

    TestInstallation installation_;
};

struct EvaluationCase {
    const char* expression;
    const char* wantedType;
    bool evaluated;
    bool plural;
    std::vector<std::string> values;  // or the one error text
};

void PrintTo(const EvaluationCase& c, std::ostream* out) { *out << c.expression << " as " << c.wantedType; }

class RelevanceEvaluationCases : public RelevanceEvaluation, public ::testing::WithParamInterface<EvaluationCase> {};

TEST_P(RelevanceEvaluationCases, GiveAnswersOrOneErrorText) {
    const EvaluationCase& c = GetParam();
    RelevanceTestContext context;
    context.name = "test host";
    RelevanceAnswers answers;
    answers.values = {"left over"};
    answers.plural = true;
    EXPECT_EQ(EvaluateRelevanceUnderLock(RelevanceEvaluationLock(), &context, c.expression, answers, c.wantedType),
              c.evaluated)
        << c.expression;
    EXPECT_EQ(answers.values, c.values) << c.expression;
    EXPECT_EQ(answers.plural, c.plural) << c.expression;
}

const std::string kLong(300, 'x');

const EvaluationCase kCases[] = {
    // Answers.
    {"1 + 2", "string", true, false, {"3"}},
    {"(3; 1; 3)", "string", true, true, {"3", "1", "3"}},
    {"(1; 2) whose (it > 5)", "string", true, true, {}},
    {"\"a<b\"", "html", true, false, {"a&lt;b"}},
    {"html \"<b>\"", "html", true, false, {"<b>"}},
    {"12", "html", true, false, {"12"}},
    {"relevance test context", "string", true, false, {"test host"}},
    {"relevance test failure 99", "string", true, false, {"99"}},
    // Parsing.
    {"1 +", "string", false, false, {"This expression could not be parsed."}},
    {"1 == 1", "string", false, false, {"This expression has strange punctuation."}},
    {"\"abc", "string", false, false, {"A string constant had no ending quotation mark."}},
    {"\"a%zz\"", "string", false, false, {"A string constant had an improper %-sequence."}},
    {"99999999999999999999999", "string", false, false, {"An integer constant was too large."}},
    {"1 \x01 2", "string", false, false, {"This expression contained a character which is not allowed."}},
    {"item 3 of (1, 2)", "string", false, false, {"The tuple index 3 is out of range."}},
    {"item (1) of (1, 2)",
     "string",
     false,
     false,
     {"This expression contained a tuple index which was not an integer literal."}},
    {"1 + \"a\"", "string", false, false, {"The operator \"+\" is not defined."}},
    {"if true then 1 else \"a\"", "string", false, false, {"Incompatible types."}},
    {"if 1 then 2 else 3", "string", false, false, {"A boolean expression is required."}},
    {"numeric value of (\"1\"; \"2\") + 1", "string", false, false, {"A singular expression is required."}},
    {"node name of it", "string", false, false, {"\"It\" used outside of \"whose\" clause."}},
    // Conversion.
    {"xml document of \"<a/>\"", "string", false, false, {"The operator \"as string\" is not defined."}},
    {"5",
     "relevance test kind",
     false,
     false,
     {"The conversion \"as relevance test kind\" does not produce the required type."}},
    // Evaluation, through the test inspector's failures.
    {"relevance test failure 1", "string", false, false, {"Cannot evaluate expression now or in this context."}},
    {"relevance test failure 2", "string", false, false, {"Inspector says no."}},
    {"relevance test failure 3", "string", false, false, {"User-defined error: bad input"}},
    {"relevance test failure 4", "string", false, false, {"No inspector context."}},
    {"relevance test failure 5", "string", false, false, {"Could not convert value to required type."}},
    {"relevance test failure 6", "string", false, false, {"Singular expression refers to non-unique object."}},
    {"relevance test failure 7", "string", false, false, {"Singular expression refers to nonexistent object."}},
    {"relevance test failure 8", "string", false, false, {"There's not enough memory."}},
    {"relevance test failure 9", "string", false, false, {"Inspector interrupted."}},
    {"relevance test failure 10", "string", false, false, {"Singular expression refers to nonexistent object."}},
    {"relevance test failure 11",
     "string",
     false,
     false,
     {"The expression could not be evaluated for an unknown reason."}},
    {"relevance test failure 12", "string", false, false, {"The expression could not be evaluated: described"}},
    {"relevance test failure 13",
     "string",
     false,
     false,
     {"The expression could not be evaluated for an unknown reason."}},
    {"relevance test failure 15", "string", false, false, {std::string(256, 'x')}},
    {"relevance test failures (99; 2)", "string", false, false, {"Inspector says no."}},
    // A failure without text leaves the answers as they were.
    {"relevance test failure 14", "string", true, true, {"left over"}},
};
INSTANTIATE_TEST_SUITE_P(Expressions, RelevanceEvaluationCases, ::testing::ValuesIn(kCases));

TEST_F(RelevanceEvaluation, MessagesOfPhasesCarryTheEnginesWords) {
    try {
        EvaluateRelevanceExpression(nullptr, "node value of xml document of \"<a/>\"", "string");
        FAIL() << "no failure";
    } catch (const RelevanceStringEvaluationError& failure) {
        EXPECT_STREQ(failure.what(), "The expression could not be evaluated: Type mismatch.");
    }
}

TEST_F(RelevanceEvaluation, TheLockLetsOneEvaluationRunAtATime) {
    // Each evaluation waits inside the inspector for another to come in and
    // answers how many it saw at once.
    constexpr int kThreads = 3;
    constexpr int kRounds = 4;
    std::vector<std::string> answers;
    std::mutex answersMutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                RelevanceAnswers result;
                RelevanceTestContext context;
                EvaluateRelevanceUnderLock(RelevanceEvaluationLock(), &context, "relevance test overlap", result,
                                           "string");
                const std::lock_guard<std::mutex> hold(answersMutex);
                answers.insert(answers.end(), result.values.begin(), result.values.end());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answers, std::vector<std::string>(kThreads * kRounds, "1"));
}

TEST_F(RelevanceEvaluation, TheLockMayBeHeldAlreadyByTheEvaluatingThread) {
    const std::lock_guard<CriticalSection> hold(RelevanceEvaluationLock());
    RelevanceAnswers answers;
    EXPECT_TRUE(
        EvaluateRelevanceUnderLock(RelevanceEvaluationLock(), nullptr, "relevance test number", answers, "string"));
    EXPECT_EQ(answers.values, std::vector<std::string>{"42"});
}

TEST_F(RelevanceEvaluation, ExpressionsNeedNotBeTerminated) {
    const std::string text = "1 + 2 junk";
    EXPECT_EQ(EvaluateRelevanceExpression(nullptr, ConstData(text.data(), 5), "string").values,
              std::vector<std::string>{"3"});
}

}  // namespace
