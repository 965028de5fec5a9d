#include "Sharewell/CommandLine/ToolRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"

namespace {

using Arguments = std::vector<std::string>;

constexpr ToolDescription kTool{"tool", "usage: tool [--site NAME] FILE\n"};

VNT_DECLARE_EXCEPTION(UnlistedKind, DebuggableException);

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    bool worked = false;
};

Outcome RunFrame(
    const Arguments& arguments, const std::function<int()>& work = [] { return 0; }) {
    Outcome outcome;
    std::ostringstream out, err;
    outcome.status = RunTool(kTool, arguments, out, err, [&](const Arguments&) {
        outcome.worked = true;
        return work();
    });
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

TEST(ToolRunTest, HelpIsTheUsageAndNothingElse) {
    for (const Arguments& arguments : {Arguments{"--help"}, Arguments{"-h"}, Arguments{"check", "x", "--help"}}) {
        const Outcome outcome = RunFrame(arguments);
        EXPECT_EQ(outcome.status, 0) << arguments.back();
        EXPECT_EQ(outcome.out, kTool.usage);
        EXPECT_EQ(outcome.err, "");
        EXPECT_FALSE(outcome.worked) << "the work must not start";
    }
    // After "--" it is an operand, and "-h" later on is the tool's business.
    EXPECT_TRUE(RunFrame({"--", "--help"}).worked);
    EXPECT_TRUE(RunFrame({"x", "-h"}).worked);
}

TEST(ToolRunTest, EachFailureIsOneSentenceWithItsStatus) {
    struct Case {
        std::function<int()> work;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {[] { return 3; }, 3, ""},
        {[]() -> int { throw UsageError("missing FILE"); }, kUsageExitStatus,
         "tool: missing FILE\n" + std::string(kTool.usage)},
        {[]() -> int { throw ExceptionPL("The database holds no site certificate."); }, kFailureExitStatus,
         "tool: The database holds no site certificate.\n"},
        {[]() -> int { throw NotANumeral(); }, kFailureExitStatus, "tool: a whole number was expected\n"},
        {[]() -> int { throw UnlistedKind(); }, kFailureExitStatus,
         "tool: an internal failure stopped it (UnlistedKind)\n"},
        {[]() -> int {
             return ExplainFailure("cannot read the count in settings.txt", []() -> int { throw NumeralTooLarge(); });
         },
         kFailureExitStatus, "tool: cannot read the count in settings.txt: the number is too large\n"},
        {[]() -> int { throw 7; }, kFailureExitStatus, "tool: an internal failure stopped it\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunFrame({"file"}, c.work);
        EXPECT_EQ(outcome.status, c.status) << c.err;
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.err.find("class "), std::string::npos);
    }
}

// A line people read names no class: an unlisted kind is left to the log.
TEST(ToolRunTest, InWordsAKindWithoutSentenceIsLeftToTheLog) {
    const struct {
        std::function<void()> failure;
        const char* sentence;
        const char* kind;
    } cases[] = {
        {[] { throw UnlistedKind(); }, "an internal failure stopped it", "UnlistedKind"},
        {[] { throw NotANumeral(); }, "a whole number was expected", ""},
        {[] { throw ExceptionPL("The site is gone."); }, "The site is gone.", ""},
        {[] { throw 7; }, "an internal failure stopped it", ""},
    };
    for (const auto& c : cases) {
        std::string kind = "left over";
        try {
            c.failure();
            FAIL() << "nothing thrown";
        } catch (...) {
            EXPECT_EQ(DescribeFailureInWords(kind), c.sentence);
        }
        EXPECT_EQ(kind, c.kind) << c.sentence;
    }
}

TEST(ToolRunTest, ExplainingLeavesUsageErrorsAndSentencesAlone) {
    EXPECT_THROW(ExplainFailure("reading x", []() -> int { throw UsageError("bad"); }), UsageError);
    try {
        ExplainFailure("outer", [] { ExplainFailure("inner", []() -> int { throw NotANumeral(); }); });
        FAIL() << "nothing thrown";
    } catch (const ToolFailure& failure) {
        EXPECT_STREQ(failure.what(), "inner: a whole number was expected");
    }
    EXPECT_EQ(ExplainFailure("reading x", [] { return 5; }), 5);
}

}  // namespace
