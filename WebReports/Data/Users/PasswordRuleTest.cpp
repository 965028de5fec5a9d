/*
 * Tests the rule matcher with rules passed in directly, and the new-user checks with the rule and
 * description held by the shared configuration. The settings keys are created before each test and
 * the two password settings are put back after it, so the tests can run in any order.
 */
#include "WebReports/Data/Users/PasswordRuleInternal.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"

namespace {

class PasswordRuleTest : public ::testing::Test {
protected:
    void SetUp() override { CreateWebReportsSettingsKeys("localhost"); }
    void TearDown() override {
        // Instance() lives on between tests, so the values the last test changes would otherwise
        // reach the next one; TearDown also runs after a failed assertion.
        WebReportsConfiguration::Instance().SetReportsValue("PasswordComplexityRegex", ".{6,255}");
        WebReportsConfiguration::Instance().SetReportsValue("PasswordComplexityDescription",
                                                            "Password must be between 6 and 255 characters.");
    }
    // As a member it is made before SetUp writes the settings keys and goes only after TearDown
    // has written to them.
    TemporaryInstallationRoot root_;
};

TEST_F(PasswordRuleTest, RulesMatchTheWholePassword) {
    struct Case {
        const char* rule;
        std::string password;
        bool meets;
    };
    // The rows with 5, 6, 255 and 256 characters stand on both sides of the two limits of
    // ".{6,255}".
    const Case cases[] = {
        {".{6,255}", "12345", false},
        {".{6,255}", "123456", true},
        {".{6,255}", std::string(255, 'x'), true},
        {".{6,255}", std::string(256, 'x'), false},
        {"abc", "xxabcxx", false},  // a part is not enough
        {"abc", "abc", true},
        {"abc", "ABC", false},  // letters keep their case
        {"", "anything", true},
        {"(?=.*\\d).{6,}", "a", false},  // look-ahead is no RE2 syntax: refused
        {".*[0-9].*", "secret", false},
        {".*[0-9].*", "secret7", true},
        {".{3}", "\xe9t\xe9", true},  // page text: one byte a character
    };
    for (const Case& c : cases) {
        // A rule that does not compile must make the matcher throw, and its `meets` is not read; a
        // new row's rule has to compile for its `meets` to count.
        if (!IsValidPasswordRule(c.rule)) {
            EXPECT_THROW(PasswordMeetsRule(c.rule, c.password), BadPasswordRule) << c.rule;
            continue;
        }
        EXPECT_EQ(PasswordMeetsRule(c.rule, c.password), c.meets) << c.rule << " " << c.password;
    }
    std::string error;
    EXPECT_FALSE(IsValidPasswordRule("(unbalanced", &error));
    EXPECT_FALSE(error.empty());
    // The empty rule compiles, so it can be stored to mean that there is no rule.
    EXPECT_TRUE(IsValidPasswordRule(""));
}

TEST_F(PasswordRuleTest, ARuleThatWouldBacktrackWithoutBoundStillAnswers) {
    // Nested repetition that a backtracking matcher needs exponential time
    // for on a long password that fails at its end.
    const std::string password = std::string(50000, 'a') + "!";
    // The final "!" is the one character the rule cannot take, so the match fails only after 50000
    // fitting ones; the next two rules fail for want of a "b" and a "y".
    EXPECT_FALSE(PasswordMeetsRule("(a+)+", password));
    EXPECT_FALSE(PasswordMeetsRule("(a|aa)*b", password));
    EXPECT_FALSE(PasswordMeetsRule("(x+x+)+y", std::string(50000, 'x')));
    // A rule whose program is too large is refused, not built.
    EXPECT_FALSE(IsValidPasswordRule("((((.{1000}){1000}){1000}){1000})"));
}

TEST_F(PasswordRuleTest, NewUserChecksComeInTheirOrder) {
    // Each input here breaks more than one check, and the message shows which comes first: the
    // name is empty too, yet the differing passwords are reported.
    EXPECT_EQ(ValidateNewUser("", "a", "b"), "Unable to create user because passwords do not match.");
    // The password "x" is also shorter than six characters, but the empty name is found first.
    EXPECT_EQ(ValidateNewUser("", "x", "x"),
              "Insufficient information to create new user, username and password cannot be blank.");
    // 128 is the first length refused; 127 below is the last one accepted.
    EXPECT_EQ(ValidateNewUser(std::string(128, 'a'), "secret1", "secret1"),
              "Username is too long.  It must be shorter than 128 characters.");
    EXPECT_EQ(ValidateNewUser(std::string(127, 'a'), "secret1", "secret1"), "");
    // The name is 201 bytes long, but only "a" is left after filtering, so the message is about
    // its characters and not its length.
    EXPECT_EQ(ValidateNewUser(std::string(200, ' ') + "a", "secret1", "secret1"),
              "Usernames can only contain alphanumeric characters and '_'.");
    EXPECT_EQ(ValidateNewUser("a b", "secret1", "secret1"),
              "Usernames can only contain alphanumeric characters and '_'.");
    EXPECT_EQ(ValidateNewUser("a-b_9", "secret1", "secret1"), "");
    EXPECT_EQ(ValidateNewUser("ann", "12345", "12345"),
              "Unable to create new user \"ann\" because the password does not meet the following requirement: "
              "Password must be between 6 and 255 characters.");
    // With no description the message quotes the rule itself; "abc" has three of the eight letters
    // it asks for.
    WebReportsConfiguration::Instance().SetReportsValue("PasswordComplexityDescription", "");
    WebReportsConfiguration::Instance().SetReportsValue("PasswordComplexityRegex", "[a-z]{8}");
    EXPECT_EQ(ValidateNewUser("ann", "abc", "abc"),
              "Unable to create new user \"ann\" because the password does not meet the following requirement: "
              "[a-z]{8}");
    EXPECT_EQ(FilterUsernameCharacters("a b-c_d!"), "ab-c_d");
}

}  // namespace
