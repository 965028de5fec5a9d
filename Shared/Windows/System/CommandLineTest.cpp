#include <gtest/gtest.h>

#include "Windows/System/CommandLine.h"

namespace {

using Arguments = std::vector<std::string>;

struct SplitCase {
    const char* commandLine;
    Arguments expected;
};

}  // namespace

TEST(WindowsSystemCommandLine, SplitsByTheQuotingRule) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog a b", {"prog", "a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"a\tb", {"a", "b"}},
        {"\"my prog\" \"a b\"", {"my prog", "a b"}},
        {"\"\" x \"\"", {"", "x", ""}},
        {"a\"\"b", {"ab"}},
        {"\"a\"b\"c d\"", {"abc d"}},
        {"\"unterminated text", {"unterminated text"}},
        {"\"~was quoted~\"", {"~was quoted~"}},
        // Backslashes never escape anything, also not before a quote.
        {"\"C:\\out\\\" next", {"C:\\out\\", "next"}},
        {"\"C:\\out\\\\\" next", {"C:\\out\\\\", "next"}},
        {"a\\\"b c\"", {"a\\b c"}},
        {"\\\\server\\share\\ \\", {"\\\\server\\share\\", "\\"}},
    };
    for (const SplitCase& test : cases) {
        EXPECT_EQ(SplitCommandLine(test.commandLine), test.expected) << "command line: " << test.commandLine;
    }
}

TEST(WindowsSystemCommandLine, RecoversArgumentsQuotedTheProgramsWay) {
    // Each argument between double quotes with its own quotes turned into "~",
    // separated by one blank: the way the program builds its command lines.
    const Arguments arguments = {"mail.exe", "", "two words", "C:\\folder\\", "tab\there", "\\\\", "say \"hi\""};
    std::string commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) commandLine += ' ';
        std::string safe = argument;
        for (char& c : safe) {
            if (c == '"') c = '~';
        }
        commandLine += '"' + safe + '"';
    }
    Arguments expected = arguments;
    expected.back() = "say ~hi~";
    EXPECT_EQ(SplitCommandLine(commandLine), expected);
}
