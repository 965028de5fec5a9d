/*
 * Exercises the parser and the usage text directly, without a service or a child process. Each
 * command line is built as a writable argv, because the parser overwrites a password in place and
 * the test reads the same memory afterwards.
 */
#include "Windows/Service/ServiceCommandLine.h"
#include "Windows/Service/ServiceCommandLineInternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// argv as a program receives it: writable texts.
struct Arguments {
    // The program name goes in before the pointers are taken, since inserting moves the strings
    // and would leave earlier pointers dangling. For the same reason texts must not change
    // afterwards. The closing null matches what main receives and is not part of Count.
    explicit Arguments(std::vector<std::string> words) : texts(std::move(words)) {
        texts.insert(texts.begin(), "vntsample");
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(texts.size()); }
    char** Vector() { return pointers.data(); }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

}  // namespace

TEST(ServiceCommandLine, Actions) {
    struct Case {
        std::vector<std::string> words;
        ServiceAction action;
        const char* account;
    };
    const Case cases[] = {
        {{}, ServiceAction::RunService, ""},
        {{"-i"}, ServiceAction::Install, ""},
        {{"-i", "-l", "vantrel"}, ServiceAction::Install, "vantrel"},
        {{"-l", "vantrel", "-i"}, ServiceAction::Install, "vantrel"},
        {{"-u"}, ServiceAction::Remove, ""},
        {{"-s"}, ServiceAction::Start, ""},
        {{"-e"}, ServiceAction::End, ""},
        {{"-d"}, ServiceAction::RunInConsole, ""},
        {{"-h"}, ServiceAction::ShowUsage, ""},
        {{"--help"}, ServiceAction::ShowUsage, ""},
    };
    for (const Case& c : cases) {
        Arguments arguments(c.words);
        ServiceCommandLine line = ParseServiceCommandLine(arguments.Count(), arguments.Vector());
        EXPECT_EQ(line.action, c.action) << ::testing::PrintToString(c.words);
        EXPECT_EQ(line.account, c.account) << ::testing::PrintToString(c.words);
        EXPECT_FALSE(line.passwordGiven);
    }
}

TEST(ServiceCommandLine, Refusals) {
    // Each row breaks a rule: unknown or wrongly cased switches, stray words, two actions, a
    // missing or empty account, -l without -i, -l twice, and -p without a value. "-d -d" shows
    // that repeating the same action counts as two.
    const std::vector<std::vector<std::string>> cases = {
        {"-x"},
        {"-I"},
        {"/i"},
        {"install"},
        {"-i", "extra"},
        {"-i", "-u"},
        {"-d", "-d"},
        {"-i", "-l"},
        {"-i", "-l", ""},
        {"-l", "vantrel"},
        {"-d", "-l", "vantrel"},
        {"-i", "-l", "a", "-l", "b"},
        {"-i", "-p"},
    };
    for (const auto& words : cases) {
        Arguments arguments(words);
        EXPECT_THROW(ParseServiceCommandLine(arguments.Count(), arguments.Vector()), ServiceCommandLineError)
            << ::testing::PrintToString(words);
    }
}

TEST(ServiceCommandLine, APasswordIsNotedAndWipedFromTheArguments) {
    Arguments arguments({"-i", "-l", "vantrel", "-p", "s3cret"});
    ServiceCommandLine line = ParseServiceCommandLine(arguments.Count(), arguments.Vector());
    EXPECT_TRUE(line.passwordGiven);
    EXPECT_EQ(line.account, "vantrel");
    // Index 5 is the password: 0 is the program name, then -i, -l, vantrel and -p.
    EXPECT_EQ(std::strlen(arguments.Vector()[5]), 0u);
    // The string still has its six characters, now nulls, so this search also covers what lies
    // behind the first null, where strlen stops.
    EXPECT_EQ(arguments.texts[5].find("s3cret"), std::string::npos);
}

TEST(ServiceCommandLine, UsageNamesEverySwitch) {
    std::string usage = ServiceUsageText("vntsample", "Vantrel Sample Service");
    // rfind with position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(usage.rfind("Usage: vntsample ", 0), 0u);
    for (const char* item : {"-i", "-l ACCOUNT", "-u", "-s", "-e", "-d", "Vantrel Sample Service"})
        EXPECT_NE(usage.find(item), std::string::npos) << item;
}
