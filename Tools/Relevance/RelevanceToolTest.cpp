// The relevance tool run as a child process: it loads the engine and the
// inspector libraries from VNTLib beside it, answers expressions from its
// arguments or its standard input, and prints the error texts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/TemporaryFolder.h"

extern char** environ;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

std::string ReadAll(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(descriptor);
    return text;
}

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input = std::string()) {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> texts{RELEVANCE_TOOL_PATH};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, RELEVANCE_TOOL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ToolRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << RELEVANCE_TOOL_PATH;
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return run;
    }
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    run.output = ReadAll(out[0]);
    run.errors = ReadAll(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(RelevanceTool, AnswersExpressionsFromItsArguments) {
    const ToolRun run =
        RunTool({"1 + 1", "conjunction of (true; false)", "(3; 1)", "unordered list of (\"a\"; \"b<\")"});
    EXPECT_EQ(run.output, "A: 2\nA: False\nA: 3\nA: 1\nA: <ul><li>a</li><li>b&lt;</li></ul>\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exitCode, 0);
}

TEST(RelevanceTool, PrintsTheErrorTextAndGoesOn) {
    const ToolRun run = RunTool({"1 +", "numeric value of \"abc\"", "1 + \"a\"", "7"});
    EXPECT_EQ(run.output,
              "E: This expression could not be parsed.\n"
              "E: Singular expression refers to nonexistent object.\n"
              "E: The operator \"+\" is not defined.\n"
              "A: 7\n");
    EXPECT_EQ(run.exitCode, 1);
}

TEST(RelevanceTool, ConvertsToTheTypeAsked) {
    EXPECT_EQ(RunTool({"--type", "html", "\"a<b\"", "b of \"x\""}).output, "A: a&lt;b\nA: <b>x</b>\n");
    EXPECT_EQ(RunTool({"\"a<b\""}).output, "A: a<b\n");
}

TEST(RelevanceTool, ReadsOneExpressionPerLineOfItsInput) {
    const ToolRun run = RunTool({}, "1 + 2\n\n(1; 2)\r\nitem 5 of (1, 2)\n\"last\"");
    EXPECT_EQ(run.output, "A: 3\nA: 1\nA: 2\nE: The tuple index 5 is out of range.\nA: last\n");
    EXPECT_EQ(run.exitCode, 1);
}

TEST(RelevanceTool, ReportsAnInstallationWithoutEngine) {
    const test_support::TemporaryFolder folder("relevance-tool");
    const ToolRun run = RunTool({"--folder", folder.Path(), "1"});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "Cannot locate 'libVNTEngine.so'.\n\nPlease verify correct installation of Vantrel.\n");
    EXPECT_EQ(run.exitCode, 2);
}

TEST(RelevanceTool, ExplainsItsUsage) {
    const ToolRun run = RunTool({"--type"});
    EXPECT_EQ(run.errors, "usage: relevance [--type TYPE] [--folder FOLDER] [EXPRESSION...]\n");
    EXPECT_EQ(run.exitCode, 2);
}

}  // namespace
