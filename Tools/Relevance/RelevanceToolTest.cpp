// The relevance tool run as a child process: it loads the engine and the
// inspector libraries from VNTLib beside it, answers expressions from its
// arguments or its standard input, and prints the error texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ProgramRun.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using ToolRun = test_support::ProgramRun;

// Starts a new process for each call, with the tool's path as the first element. With no
// expression and the default empty input, the tool would find no line to evaluate.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input = std::string()) {
    std::vector<std::string> all{RELEVANCE_TOOL_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test_support::RunProgram(all, input);
}

TEST(RelevanceTool, AnswersExpressionsFromItsArguments) {
    // Four expressions give five lines, because (3; 1) has two values; they keep their order and
    // are not sorted.
    const ToolRun run =
        RunTool({"1 + 1", "conjunction of (true; false)", "(3; 1)", "unordered list of (\"a\"; \"b<\")"});
    EXPECT_EQ(run.out, "A: 2\nA: False\nA: 3\nA: 1\nA: <ul><li>a</li><li>b&lt;</li></ul>\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST(RelevanceTool, PrintsTheErrorTextAndGoesOn) {
    // A failure does not stop the loop over the expressions: the last one is still answered, yet
    // the status stays 1.
    const ToolRun run = RunTool({"1 +", "numeric value of \"abc\"", "1 + \"a\"", "7"});
    EXPECT_EQ(run.out,
              "E: This expression could not be parsed.\n"
              "E: Singular expression refers to nonexistent object.\n"
              "E: The operator \"+\" is not defined.\n"
              "A: 7\n");
    EXPECT_EQ(run.status, 1);
}

TEST(RelevanceTool, ConvertsToTheTypeAsked) {
    // As html, a plain string is escaped, while the result of "b of" is html already and keeps its
    // tags.
    EXPECT_EQ(RunTool({"--type", "html", "\"a<b\"", "b of \"x\""}).out, "A: a&lt;b\nA: <b>x</b>\n");
    EXPECT_EQ(RunTool({"\"a<b\""}).out, "A: a<b\n");
}

TEST(RelevanceTool, ReadsOneExpressionPerLineOfItsInput) {
    // The input covers the line endings: the empty line is skipped, the carriage return is removed
    // before evaluation, and the last line counts without a newline.
    const ToolRun run = RunTool({}, "1 + 2\n\n(1; 2)\r\nitem 5 of (1, 2)\n\"last\"");
    EXPECT_EQ(run.out, "A: 3\nA: 1\nA: 2\nE: The tuple index 5 is out of range.\nA: last\n");
    EXPECT_EQ(run.status, 1);
}

TEST(RelevanceTool, ReportsAnInstallationWithoutEngine) {
    const test_support::TemporaryFolder folder("relevance-tool");
    // The new folder has no VNTLib, so loading fails before the expression "1" is reached: no
    // answer, and status 2 instead of 1.
    const ToolRun run = RunTool({"--folder", folder.Path(), "1"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Cannot locate 'libVNTEngine.so'.\n\nPlease verify correct installation of Vantrel.\n");
    EXPECT_EQ(run.status, 2);
}

TEST(RelevanceTool, ExplainsItsUsage) {
    const std::string usage = "usage: relevance [--type TYPE] [--folder FOLDER] [EXPRESSION...]\n";
    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this checks that the output begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    for (const char* part : {"--type TYPE", "--folder FOLDER", "Exit status"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(help.err, "");
    // A missing value and an unknown option are refused, nothing evaluated;
    // an expression that begins with "-" is still one.
    for (const auto& [arguments, complaint] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--type"}, "--type needs a value"},
             {{"--no-such-option"}, "unknown option --no-such-option"},
             {{"1", "--folders=x", "2"}, "unknown option --folders"}}) {
        // In the last case the valid "1" comes first and still prints nothing, since the options
        // are checked before any evaluation. The complaint names the option only up to its "=".
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 2) << complaint;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("relevance: " + complaint + "\n" + usage, 0), 0u) << run.err;
    }
    // A digit after "--" makes it an expression: minus minus 5 is 5.
    const ToolRun negative = RunTool({"--5", "-2 + 3"});
    EXPECT_EQ(negative.out, "A: 5\nA: 1\n");
    EXPECT_EQ(negative.status, 0);
}

}  // namespace
