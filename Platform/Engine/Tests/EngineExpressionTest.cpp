// The language case by case: each expression with its values, or the exact
// text a host shows for its failure.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Engine/Tests/EngineTestSupport.h"
#include "Platform/Engine/Tests/TestInspector.h"

namespace {

struct Case {
    const char* expression;
    const char* expected;  // values joined by "|", or "!" and the error text
};

std::string Joined(const Answer& answer) {
    if (!answer.ok) return "!" + answer.error;
    std::string text;
    for (std::size_t i = 0; i < answer.values.size(); ++i) text += (i ? "|" : "") + answer.values[i];
    return text;
}

class EngineExpressionTest : public ::testing::TestWithParam<Case> {
protected:
    TestInspector inspector_{10};
};

TEST_P(EngineExpressionTest, GivesValuesOrErrorText) {
    const Case& c = GetParam();
    EXPECT_EQ(Joined(EvaluateExpression(c.expression)), c.expected) << c.expression;
}

const Case kLiterals[] = {
    {"42", "42"},
    {"-7", "-7"},
    {"9223372036854775807", "9223372036854775807"},
    {"-9223372036854775808", "-9223372036854775808"},
    {"\"hello\"", "hello"},
    {"\"a%22b%25c\"", "a\"b%c"},
    {"\"\"", ""},
    {"true", "True"},
    {"FALSE", "False"},
    {"trues", "True"},
    {"(1, \"a\", true)", "1, a, True"},
    {"((1, 2), 3)", "( 1, 2 ), 3"},
    {"1; 2; 3", "1|2|3"},
    {"(1; 2), 3", "1, 3|2, 3"},
};
INSTANTIATE_TEST_SUITE_P(EngineLiterals, EngineExpressionTest, ::testing::ValuesIn(kLiterals));

const Case kOperators[] = {
    {"1 + 2 * 3", "7"},
    {"(1 + 2) * 3", "9"},
    {"7 / 2", "3"},
    {"7 mod 3", "1"},
    {"- (2 + 3)", "-5"},
    {"1 / 0", "!Singular expression refers to nonexistent object."},
    {"9223372036854775807 + 1", "!Singular expression refers to nonexistent object."},
    {"\"ab\" & \"cd\"", "abcd"},
    {"1 = 1", "True"},
    {"1 != 1", "False"},
    {"1 does not equal 2", "True"},
    {"1 < 2", "True"},
    {"2 <= 1", "False"},
    {"2 > 1", "True"},
    {"1 >= 1", "True"},
    {"\"abc\" contains \"b\"", "True"},
    {"\"abc\" starts with \"ab\"", "True"},
    {"\"abc\" ends with \"ab\"", "False"},
    {"\"b\" < \"a\"", "False"},
    {"true and false", "False"},
    {"true or false", "True"},
    {"not true", "False"},
    {"not 1 = 2", "True"},
    {"false and missing = 1", "False"},
    {"true or missing = 1", "True"},
    {"if 1 < 2 then \"yes\" else \"no\"", "yes"},
    {"if false then 1 else 2 + 3", "5"},
    {"1 + \"a\"", "!The operator \"+\" is not defined."},
    {"\"a\" contains 1", "!The operator \"contains\" is not defined."},
    {"- \"a\"", "!The operator \"-\" is not defined."},
    {"true < false", "!The operator \"<\" is not defined."},
    {"object 1 < object 2", "True"},
    {"object 2 > object 1", "True"},
    {"object 2 >= object 1", "True"},
    {"object 1 != object 1", "False"},
};
INSTANTIATE_TEST_SUITE_P(EngineOperators, EngineExpressionTest, ::testing::ValuesIn(kOperators));

const Case kCastsAndBuiltins[] = {
    {"12 as string", "12"},
    {"\"12\" as integer", "12"},
    {"\"x12\" as integer", "!Singular expression refers to nonexistent object."},
    {"\"-4\" as integer + 1", "-3"},
    {"3 as floating point", "3"},
    {"\"1.5\" as floating point", "1.5"},
    {"\"Sun, 13 Dec 2026 10:00:00 +0100\" as time", "Sun, 13 Dec 2026 09:00:00 +0000"},
    {"\"Sun, 13 Dec 2026 10:00:00 +0000\" as time - \"Sat, 12 Dec 2026 09:00:00 +0000\" as time", "1 day, 01:00:00"},
    {"\"00:15:00\" as time interval * 4", "01:00:00"},
    {"\"1 day\" as time interval / \"01:00:00\" as time interval", "24"},
    {"\"25 hours\" as time interval", "!Singular expression refers to nonexistent object."},
    {"\"13 Dec 2026\" as date", "Sun, 13 Dec 2026"},
    {"\"13 Dec 2026\" as date - \"1 Dec 2026\" as date", "12 days"},
    {"\"10:30:00\" as time of day + \"14:00:00\" as time interval", "00:30:00"},
    {"\"192.168.0.1\" as ipv4 address", "192.168.0.1"},
    {"\"10.0.0.1\" as ipv4 address < \"10.0.0.2\" as ipv4 address", "True"},
    {"\"Sun, 13 Dec 2026 10:00:00 +0100 to Sun, 13 Dec 2026 11:00:00 +0000\" as time range",
     "Sun, 13 Dec 2026 09:00:00 +0000 to Sun, 13 Dec 2026 11:00:00 +0000"},
    {"\"Sun, 13 Dec 2026 10:00:00 +0000\" as time range", "!Singular expression refers to nonexistent object."},
    {"\"Sun, 13 Dec 2026 10:00:00 +0000 to soon\" as time range", "!Singular expression refers to nonexistent object."},
    {"\"TRUE\" as boolean", "True"},
    {"(1, 2) as string", "1, 2"},
    {"1 as integer", "1"},
    {"1 as foo", "!The operator \"as foo\" is not defined."},
    {"\"abc\" as ipv4 address", "!Singular expression refers to nonexistent object."},
    {"(1; 2; 3) as string", "1|2|3"},
    {"first 2 of \"abcdef\"", "ab"},
    {"last 2 of \"abcdef\"", "ef"},
    {"first 7 of \"abcdef\"", "!Singular expression refers to nonexistent object."},
    {"first 1 of (\"ab\"; \"cd\")", "a|c"},
    {"first 1 of 5", "!The operator \"first\" is not defined."},
    {"item 1 of (1, \"b\", 3)", "b"},
    {"item 0 of 5", "5"},
    {"item 3 of (1, 2)", "!The tuple index 3 is out of range."},
    {"item -1 of (1, 2)", "!The tuple index -1 is out of range."},
    {"item (1) of (1, 2)", "!This expression contained a tuple index which was not an integer literal."},
    {"number of (1; 2; 3)", "3"},
    {"number of (1; 2; 3) whose (it > 1)", "2"},
    {"exists (1; 2) whose (it > 5)", "False"},
    {"exists 1", "True"},
    {"error \"stop\"", "!User-defined error: stop"},
    {"if true then 1 else error \"no\"", "1"},
    {"if false then 1 else error \"no\"", "!User-defined error: no"},
};
INSTANTIATE_TEST_SUITE_P(EngineCastsAndBuiltins, EngineExpressionTest, ::testing::ValuesIn(kCastsAndBuiltins));

const Case kPhrases[] = {
    {"number of objects", "10"},
    {"names of objects whose (id of it mod 4 = 0)", "object 4|object 8"},
    {"name of object 3", "object 3"},
    {"object 3 as string", "#3"},
    {"ids of objects whose (it > object 8)", "9|10"},
    {"NAMES OF OBJECTS WHOSE (ID OF IT < 3)", "object 1|object 2"},
    {"names whose (it ends with \"1\") of objects", "object 1"},
    {"(id of it, parity of it) of object 2", "2, even"},
    {"(id of it * 10) of objects whose (id of it > 8)", "90|100"},
    {"multiples of object 2", "2|4|6"},
    {"multiples of objects whose (id of it < 3)", "1|2|3|2|4|6"},
    {"total of multiples of object 2", "12"},
    {"total of (1; 2; 3)", "6"},
    {"total of ids of objects", "55"},
    {"joined \", \" of (\"a\"; \"b\"; \"c\")", "a, b, c"},
    {"texts of owneds of objects whose (id of it < 3)", "owned 1|owned 2"},
    {"text of owned of object 5", "owned 5"},
    {"label (7, \"x\")", "7:x"},
    {"ids of specials", "1|2|3"},
    {"names of specials whose (it < object 3)", "object 1|object 2"},
    {"exists object 11", "False"},
    {"exists objects whose (id of it = 11)", "False"},
    {"object 11", "!Singular expression refers to nonexistent object."},
    {"name of object 11", "!Singular expression refers to nonexistent object."},
    {"object", "!Singular expression refers to non-unique object."},
    {"multiple of object 1", "!Singular expression refers to non-unique object."},
    {"object whose (id of it = 4)", "#4"},
    {"missing", "!Singular expression refers to nonexistent object."},
    {"missings", ""},
    {"name of objects", "!A singular expression is required."},
    {"id of object 1 + ids of objects", "!A singular expression is required."},
    {"objects whose (ids of objects = 1)", "!A singular expression is required."},
    {"objects whose (id of it)", "!A boolean expression is required."},
    {"if 1 then 2 else 3", "!A boolean expression is required."},
    {"1 and true", "!A boolean expression is required."},
    {"not 5", "!A boolean expression is required."},
    {"if true then 1 else \"a\"", "!Incompatible types."},
    {"1; \"a\"", "!Incompatible types."},
    {"name of it", "!\"It\" used outside of \"whose\" clause."},
    {"name of 5", "!The operator \"name\" is not defined."},
    {"name", "!The operator \"name\" is not defined."},
    {"custom failure", "!custom failure text"},
    {"interruption", "!Inspector interrupted."},
    {"context name", "!No inspector context."},
    {"label (\"x\", 7)", "!The operator \"label\" is not defined."},
};
INSTANTIATE_TEST_SUITE_P(EnginePhrases, EngineExpressionTest, ::testing::ValuesIn(kPhrases));

const Case kLexicalAndSyntax[] = {
    {"", "!This expression could not be parsed."},
    {"1 +", "!This expression could not be parsed."},
    {"(1", "!This expression could not be parsed."},
    {"1)", "!This expression could not be parsed."},
    {"unknown words here", "!This expression could not be parsed."},
    {"1 == 1", "!This expression has strange punctuation."},
    {"1 =< 2", "!This expression has strange punctuation."},
    {"a.b", "!This expression has strange punctuation."},
    {"1 \x01 2", "!This expression contained a character which is not allowed."},
    {"\"caf\xc3\xa9\" = \"x\"", "False"},
    {"caf\xc3\xa9", "!This expression contained a character which is not allowed."},
    {"\"abc", "!A string constant had no ending quotation mark."},
    {"\"a%zz\"", "!A string constant had an improper %-sequence."},
    {"\"a%4\"", "!A string constant had an improper %-sequence."},
    {"9223372036854775808", "!An integer constant was too large."},
    {"-9223372036854775809", "!An integer constant was too large."},
    {"99999999999999999999999", "!An integer constant was too large."},
    {"3rd", "!This expression could not be parsed."},
};
INSTANTIATE_TEST_SUITE_P(EngineLexicalAndSyntax, EngineExpressionTest, ::testing::ValuesIn(kLexicalAndSyntax));

TEST(EngineLimits, LongWordsPhrasesAndStringsHaveTheirTexts) {
    TestInspector inspector;
    EXPECT_EQ(EvaluateExpression(std::string(256, 'w')).error, "This expression has a very long word.");
    EXPECT_TRUE(EvaluateExpression(std::string(255, 'w')).error == "This expression could not be parsed.");
    std::string phrase;
    for (int i = 0; i < 30; ++i) phrase += "wordy words ";
    EXPECT_EQ(EvaluateExpression(phrase).error, "This expression has a very long phrase.");
    std::string text = "\"" + std::string(1024 * 1024 + 1, 'x') + "\"";
    EXPECT_EQ(EvaluateExpression(text).error, "This expression has a very long string.");
}

}  // namespace
