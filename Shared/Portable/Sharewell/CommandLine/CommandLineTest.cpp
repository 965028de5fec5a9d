#include "Sharewell/CommandLine/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;
using Operands = CommandLineGrammar::Operands;

const CommandLineGrammar kGrammar{.values = {"--site", "--crl", "--count"}, .flags = {"--quiet"}};

std::string UsageText(const Arguments& arguments, const CommandLineGrammar& grammar = kGrammar) {
    try {
        CommandLine line(arguments, grammar);
    } catch (const UsageError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(CommandLineTest, OptionsAndOperandsInAnyOrder) {
    const CommandLine line({"a", "--crl", "x.crl", "--quiet", "-", "--site", "one", "--crl", "y.crl", "--site", "two",
                            "-x", "--", "--site", "b"},
                           kGrammar);
    EXPECT_TRUE(line.Has("--quiet"));
    EXPECT_TRUE(line.Has("--site"));
    EXPECT_FALSE(line.Has("--count"));
    EXPECT_EQ(line.Get("--site"), "two");  // the last one counts
    EXPECT_EQ(line.Get("--count"), std::nullopt);
    EXPECT_EQ(line.All("--crl"), (Arguments{"x.crl", "y.crl"}));
    EXPECT_EQ(line.Require("--site"), "two");
    // "-" and single-dash words are operands; after "--" everything is.
    EXPECT_EQ(line.Operands(), (Arguments{"a", "-", "-x", "--site", "b"}));
}

TEST(CommandLineTest, WhatIsRefusedAndWhy) {
    struct Case {
        Arguments arguments;
        CommandLineGrammar grammar;
        std::string complaint;
    };
    const CommandLineGrammar noOperands{.values = {"--site"}, .operands = Operands::Refused};
    const std::vector<Case> cases = {
        {{"--site"}, kGrammar, "--site needs a value"},
        {{"--bogus", "x"}, kGrammar, "unknown option --bogus"},
        {{"file"}, noOperands, "unknown argument file"},
        {{"--bogus"}, noOperands, "unknown argument --bogus"},
        {{"--"}, noOperands, "unknown argument --"},
        {{"--site", "--quiet"}, kGrammar, "accepted"},  // a value may look like an option
    };
    for (const Case& c : cases) EXPECT_EQ(UsageText(c.arguments, c.grammar), c.complaint) << c.arguments[0];
    try {
        CommandLine({}, kGrammar).Require("--site");
        FAIL() << "no usage error";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "missing --site");
    }
}

TEST(CommandLineTest, LeadingOperandsAndExpressionOperands) {
    // A command and its file come first whatever they look like.
    const CommandLine command({"check", "--odd-file", "--quiet", "--site", "s"},
                              CommandLineGrammar{.values = {"--site"}, .flags = {"--quiet"}, .leadingOperands = 2});
    EXPECT_EQ(command.Operands(), (Arguments{"check", "--odd-file"}));
    EXPECT_EQ(command.Get("--site"), "s");
    EXPECT_EQ(UsageText({"check", "file", "--other"}, CommandLineGrammar{.leadingOperands = 2}),
              "unknown option --other");

    const CommandLine expressions(
        {"--5", "--type", "string", "1 + 1"},
        CommandLineGrammar{.values = {"--type"}, .operands = Operands::UnknownOptionsAreOperands});
    EXPECT_EQ(expressions.Operands(), (Arguments{"--5", "1 + 1"}));
}

TEST(CommandLineTest, NumbersWithinTheirRange) {
    struct Case {
        std::string text;
        std::optional<int> value;
    };
    const std::vector<Case> cases = {{"0", 0},   {"127", 127}, {"-3", -3}, {"+7", 7},  {"128", {}},
                                     {"-4", {}}, {"", {}},     {"1x", {}}, {" 1", {}}, {"99999999999999999999", {}}};
    for (const Case& c : cases) {
        const CommandLine line({"--count", c.text}, kGrammar);
        try {
            EXPECT_EQ(line.Number<int>("--count", -3, 127), c.value) << c.text;
        } catch (const UsageError& error) {
            EXPECT_FALSE(c.value.has_value()) << c.text;
            EXPECT_STREQ(error.what(), "--count needs a whole number from -3 to 127") << c.text;
        }
    }
    const CommandLine negative({"--count", "-1"}, kGrammar);
    EXPECT_THROW(negative.Number<unsigned>("--count", 0u, 10u), UsageError);
    try {
        negative.Number<unsigned>("--count", 0u, 10u, "--count needs whole seconds");
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "--count needs whole seconds");
    }
    EXPECT_EQ(CommandLine({}, kGrammar).Number<int>("--count", 0, 1), std::nullopt);
    EXPECT_EQ(CommandLine({"--count", "4294967295"}, kGrammar).Number<std::uint32_t>("--count", 0, 4294967295u),
              4294967295u);
}

TEST(CommandLineTest, AUsageErrorIsReportedWithTheUsageText) {
    std::ostringstream err;
    EXPECT_EQ(ReportUsageError(err, "tool", UsageError("missing --site"), "usage: tool --site NAME\n"),
              kUsageExitStatus);
    EXPECT_EQ(err.str(), "tool: missing --site\nusage: tool --site NAME\n");
}

}  // namespace
