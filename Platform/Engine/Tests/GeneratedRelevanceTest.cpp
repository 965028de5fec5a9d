// Every form of relevance the administration tool writes must parse and
// evaluate: the expressions below are the builders' outputs for typical
// actions, groups, subscriptions and settings, filled with sample values.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Engine/Tests/EngineTestSupport.h"
#include "Platform/Engine/Tests/TestInspector.h"

namespace {

// Adjacent literals are joined by the compiler, so only a comma ends an entry; losing one would
// silently merge two expressions into a single test. An entry need not be true, only parse and
// give one value: "first active count of action 123 > 0" compares 0 > 0, yields "False" and
// passes. Names such as "action" or "setting" come from CorpusInspector's tables, so an entry with
// a new property or type needs a row there as well, unless the engine already knows the word.
const char* const kCorpus[] = {
    // Status analysis headers and clauses.
    "exists last time of analysis",
    "first active count of action 123 > 0",
    "(not exists last time of analysis) OR (not exists last change time of action 123) OR "
    "(last time of analysis <= last change time of action 123) OR "
    "(0 = number of trues whose (if (0 < first active count of action 123) then (not exists active line number of "
    "action 123 or active line number of action 123 <= 7) else (exists site \"Updates for Servers\")))",
    "(active count of action 123 > 0) OR (first active count of action 123 < 4)",
    "((exists site \"Updates\") AND (true)) OR (exists last time of analysis) OR (first active count of action 123 > "
    "0)",
    // Status analysis body (without and with preceding actions).
    "(action 123) as string & \"notexpired=\" & (1 = number of trues whose (true)) as string & \":relevant=\" & "
    "(exists true whose (if true then (exists current user) else false)) as string & \":\"",
    "(action 123) as string & \"notexpired=\" & (1 = number of trues whose (apparent registration server time < "
    "local time \"13 Dec 2026 10:00:00\")) as string & \":relevant=\" & (exists true whose (if true then "
    "(exists site \"x\") else false)) as string & \":\"& \"adc=\" & (((exists system constraint of action 5) AND "
    "(system constraint of action 5 = 19))) as string & \":\"& \"adwu=\" & (((exists last active line number of "
    "action 5) AND (last active line number of action 5 = 0) AND (active of action 5))) as string & \":\"",
    // Retry waits.
    "(active count of action = 0) OR (not exists active start time of action) OR (boot time of operating system > "
    "active start time of action)",
    "(active count of action = 0) OR (not exists active start time of action) OR ((now - active start time of "
    "action) > (15 * minute))",
    "(active count of action = 0) OR (not exists active start time of action) OR ((now - active start time of "
    "action) > (1 * hour))",
    // Groups.
    "( ( true ) AND ( constrained of action 7 AND constraint of action 7 != 1 AND constraint of action 7 != 7 AND "
    "constraint of action 7 != 5 AND ( constraint of action 7 != 0 OR ( exists system constraint of action 7 AND "
    "exists (3; 6; 7; 8; 9 ) whose ( system constraint of action 7 = it ) ) ) ) )",
    "(exists true whose (if true then (exists current user) else false)) AND ( not exists first active count of "
    "action OR first active count of action = 0 OR ( exists first active count of action 9 AND first active count "
    "of action <= first active count of action 9 ) )",
    "(((not exists system constraint of action 7) or (system constraint of action 7 != 19)) ) AND (( not ( false ) ) "
    "AND ( ( first active count of action 5 > 0 AND ( first active count of action 6 = 0 OR last active time of "
    "action 6 < last active time of action 5 ) ) ))",
    "(( not active of action 7 and ( not pending of action 7 or ( exists constraint of action 7 and exists (5; 1; 7) "
    "whose ( constraint of action 7 = it ) ) or ( exists system constraint of action 7 AND not exists (3; 6; 7; 8; "
    "9; 17; 18; 19; 20; 21 ) whose ( system constraint of action 7 = it ) ) ) )) AND (( first active count of action "
    "5 > 0 AND ( first active count of action 6 = 0 OR last active time of action 6 < last active time of action 5 "
    ") ))",
    // Action relevance builders.
    "exists site \"Updates%20for%20Windows\"",
    "exists site \"caf%e9 %22quoted%22\"",
    "exists current user",
    "not exists current user",
    "not locked of action lock state",
    "not exists active line number of action 123 or active line number of action 123 <= 12",
    "not exists active line number of action  or active line number of action  <= 12",
    "first active count of action < 1",
    "first active count of action < 4",
    "active count of action <= 3",
    "(first active count of action < 1) OR ((active count of action > 0) AND (active count of action <= 0))",
    "apparent registration server time > local time \"13 Dec 2026 10:00:00\"",
    "apparent registration server time < local time \"Sun, 13 Dec 2026 10:00:00\"",
    "if ((active of action) OR ((pending of action) AND (active count of action > 0))) then (false) else ((not "
    "exists complete time of action) OR (now - complete time of action > time interval \"00:15:00\"))",
    "if ((active of action) OR ((pending of action) AND (active count of action > 0))) then (not exists active line "
    "number of action  or active line number of action  <= 3) else ((not exists complete time of action) OR (now - "
    "complete time of action > time interval \"2 days\"))",
    "(active count of action = 0 ) OR (active of action) OR (false)",
    "if (0 < first active count of action 123) then (exists current user) else (exists site \"x\")",
    "( ((now - local time \"1 jan 1970 00:00:00\") mod day >= (22 * hour + 0 * minute)) ) OR ( ((now - local time "
    "\"1 jan 1970 00:00:00\") mod day <= (6 * hour + 0 * minute)) )",
    "( ((now - local time \"1 jan 1970 00:00:00\") mod day >= (8 * hour + 30 * minute)) ) AND ( ((now - local time "
    "\"1 jan 1970 00:00:00\") mod day <= (17 * hour + 0 * minute)) ) AND (\"MonTueWedThuFri\" contains first 3 of "
    "(now as string))",
    "true AND (\"SunSat\" contains first 3 of (now as string))",
    "( first active count of action 5 > 0 AND ( first active count of action 6 = 0 OR last active time of action 6 "
    "< last active time of action 5 ) )",
    "version of client >= \"7.0.0.0\"",
    // Combinators.
    "exists true whose (if true then (version of client >= \"8.1.0.0\") else false)",
    "not (exists current user)",
    "(exists current user) AND (not exists site \"x\")",
    // Subscription actions.
    "(not exists site \"http://server:52311/cgi-bin/bfgather.exe/actionsite\")",
    "(not exists site \"http://server/site\")or (sha1 of file \"ActionSite.apxm\" of client folder of site "
    "\"http://server/site\" != sha1 of file \"masthead\" of folder \"__Local\" of client folder of site "
    "\"http://server/site\")",
    "(exists site \"http://server/site\") AND (not ((exists current user)))",
    "sha1 of file \"Updates.efxm\" of client folder of site \"http://server/actionsite\" = "
    "\"0123456789abcdef0123456789abcdef01234567\"",
    // Settings actions and properties.
    "((not exists setting \"__Group___AdminBy_op1\" of client) OR ((not exists effective date of it) OR ((effective "
    "date of it <= universal time \"Sun, 13 Dec 2026 10:00:00 +0000\") AND ((not exists value of it) OR (value of it "
    "does not equal ((false) as string))))) of setting \"__Group___AdminBy_op1\" of client)",
    "((not exists setting \"Level\" of client) OR ((not exists effective date of it) OR ((effective date of it <= "
    "universal time \"Sun, 13 Dec 2026 10:00:00 +0000\") AND ((not exists value of it) OR (value of it does not "
    "equal ((\"high%20value\") as string))))) of setting \"Level\" of client) OR ((not exists setting \"Other\" of "
    "client) OR ((not exists effective date of it) OR ((effective date of it <= universal time \"Sun, 13 Dec 2026 "
    "10:00:00 +0000\") AND ((not exists value of it) OR (value of it does not equal ((version of client >= "
    "\"7.0.0.0\") as string))))) of setting \"Other\" of client)",
    "value of setting \"__Group___AdminBy_op1\" of client = \"True\"",
    "if exist values of settings \"Level\" of client then value of setting \"Level\" of client else error \"not set\"",
    "(exists true whose (if true then (exists site \"a\") else false)) OR (exists true whose (if true then (exists "
    "current user) else false))",
    "false",
};

// GoogleTest builds a new fixture object for each entry, so the vocabulary is registered before
// the test body runs and unregistered after it. The parameter is a bare pointer, which is fine
// because the entries are string literals with static lifetime.
class EngineGeneratedRelevanceTest : public ::testing::TestWithParam<const char*> {
protected:
    // The test body does not mention this member; it matters through its constructor and
    // destructor. As a member it lives throughout the evaluation, and its destructor takes the
    // names out again so that the next fixture can register the same ones.
    CorpusInspector corpus_;
};

// Checks form, not truth: an entry passes with either "True" or "False". What the sample values
// lead to is checked for a few expressions in SampleAnswersFollowTheVocabulary.
TEST_P(EngineGeneratedRelevanceTest, ParsesAndEvaluates) {
    // The defaults apply here: the wanted type is "string" and the context is null. Boolean
    // results are thus coerced to text, and an entry that needed a context of its own could not be
    // listed in the corpus.
    Answer answer = EvaluateExpression(GetParam());
    // Prints the expression and the phase's failure text, since the test name identifies the entry
    // only by number. EXPECT lets the next check run too, so a failed evaluation is reported
    // twice, the second time with a size of 0.
    EXPECT_TRUE(answer.ok) << GetParam() << "\n" << answer.error;
    // Catches what ok alone would let through: a plural expression that evaluates without error
    // but gives no value or several. Each entry stands for one yes-or-no answer or one line of
    // text, so the count has to be exactly 1.
    EXPECT_EQ(answer.values.size(), 1u) << GetParam();
}

// Tests are named by position, from EngineCorpus/EngineGeneratedRelevanceTest.ParsesAndEvaluates/0
// upwards. An entry inserted in the middle shifts the numbers of all entries after it, which
// matters to anyone who filters by name.
INSTANTIATE_TEST_SUITE_P(EngineCorpus, EngineGeneratedRelevanceTest, ::testing::ValuesIn(kCorpus));

// GoogleTest does not let a plain TEST share a suite with a fixture class, hence the slightly
// different suite name and the local inspector. The first check divides intervals held in
// microseconds: 3,600,000,000 for the hour by 15 * 60,000,000 = 900,000,000 gives 4.
TEST(EngineGeneratedRelevance, SampleAnswersFollowTheVocabulary) {
    // Has to stay alive until the last check, because its destructor unregisters the words used
    // below.
    CorpusInspector corpus;
    // The corpus vocabulary gives 0 for counts, 19 for system constraints and
    // one minute, hour and day as named.
    EXPECT_EQ(EvaluateExpression("(1 * hour) / (15 * minute)").values, std::vector<std::string>{"4"});
    // An action's text is "corpus value" whatever its index, so 123 does not appear in the answer.
    // The number of trues is 1, which makes 1 = 1 "True". The & operator adds no separators, so
    // the pieces run together as "corpus value", "notexpired=", "True" and ":".
    EXPECT_EQ(EvaluateExpression("(action 123) as string & \"notexpired=\" & (1 = number of trues whose (true)) as "
                                 "string & \":\"")
                  .values,
              std::vector<std::string>{"corpus valuenotexpired=True:"});
    // The setting has a value of length 0, so the condition holds and the then branch is taken.
    // The expected list has one element of length 0, which is not the same as an empty list: had
    // the error branch run, values would have been cleared and the comparison would fail.
    EXPECT_EQ(EvaluateExpression("if exist values of settings \"x\" of client then value of setting \"x\" of client "
                                 "else error \"not set\"")
                  .values,
              std::vector<std::string>{""});
    // The system constraint is 19 in the vocabulary, so none of the five numbers matches, the
    // filtered set is empty and exists gives "False".
    EXPECT_EQ(EvaluateExpression("exists (3; 6; 7; 8; 9 ) whose ( system constraint of action 7 = it )").values,
              std::vector<std::string>{"False"});
    // Counterpart of the check above: 19 is now in the set, one element passes the filter and the
    // answer turns to "True". Together they show that "it" takes each element in turn.
    EXPECT_EQ(EvaluateExpression("exists (3; 19) whose ( system constraint of action 7 = it )").values,
              std::vector<std::string>{"True"});
}

}  // namespace
