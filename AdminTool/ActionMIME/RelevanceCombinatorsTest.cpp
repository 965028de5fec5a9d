/*
 * Pins down the exact text the relevance-building functions return for empty, neutral, padded and
 * special-character input. The two-clause joins run through a table that gives one input pair both
 * an AND and an OR result; the list joins, wrappers, literals and brace functions are checked call
 * by call.
 */
#include "AdminTool/ActionMIME/RelevanceCombinators.h"
#include "AdminTool/ActionMIME/RelevanceCombinatorsInternal.h"

#include <gtest/gtest.h>

namespace {

struct PairCase {
    const char* a;
    const char* b;
    const char* andResult;
    const char* orResult;
};

// Blank text and "true" are neutral to AND, blank text and "false" to OR, whatever the case or
// padding. A clause left alone comes back untouched: "a " AND "true" gives "a " with its space,
// while "a " OR "true" really joins and trims to "(a) OR (true)".
TEST(RelevanceCombinators, PairJoinsDropNeutralClausesAndTrimOnlyWhenJoining) {
    const PairCase cases[] = {
        {"", "", "", ""},
        {"TRUE", "x", "x", "(TRUE) OR (x)"},
        {"false", "  ", "false", "  "},
        {"x", "False", "(x) AND (False)", "x"},
        {"\tx", "y", "(x) AND (y)", "(x) OR (y)"},
        {"a ", "true", "a ", "(a) OR (true)"},
        {" true ", " b ", " b ", "(true) OR (b)"},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "|" + c.b);
        EXPECT_EQ(RelevanceOr(c.a, c.b), c.orResult);
        EXPECT_EQ(RelevanceAnd(c.a, c.b), c.andResult);
    }
}

// Unlike the pair joins, the list joins neither drop nor trim, and an empty list gives "false"
// even for AND.
TEST(RelevanceCombinators, ListJoinsKeepEveryClause) {
    EXPECT_EQ(RelevanceAndAll({}), "false");
    EXPECT_EQ(RelevanceOrAll({}), "false");
    EXPECT_EQ(RelevanceAndAll({"true"}), "true");
    EXPECT_EQ(RelevanceAndAll({"a", "b", "c"}), "(a) AND (b) AND (c)");
    EXPECT_EQ(RelevanceOrAll({" a", "true"}), "( a) OR (true)");
}

TEST(RelevanceCombinators, WrappersAndLiterals) {
    EXPECT_EQ(RelevanceNot("x"), "not (x)");
    EXPECT_EQ(RelevanceIfThenElse("c", "t", "e"), "if (c) then (t) else (e)");
    EXPECT_EQ(RelevanceParenthesize("x"), "(x)");
    EXPECT_EQ(RelevanceAsString("x"), "(x) as string");
    EXPECT_EQ(RelevanceStringLiteral("say \"50%\"\n\xe9~\x7f"), "\"say %2250%%22%0a%e9~%7f\"");
    EXPECT_EQ(RelevanceExistsTrueWhose("   "), "");
    EXPECT_EQ(RelevanceExistsTrueWhose(" x \n"), "exists true whose (if true then (x) else false)");
}

TEST(RelevanceCombinators, SubstitutionBraces) {
    EXPECT_EQ(EscapeSubstitutionBraces("{a}"), "{{a}}");
    // Doubled braces collapse from the left: "{{" becomes "{", the third "{" stays, and "}}"
    // becomes "}".
    EXPECT_EQ(UnescapeSubstitutionBraces("{{{a}}"), "{{a}");
    EXPECT_EQ(UnescapeSubstitutionBraces(EscapeSubstitutionBraces("x{y}}z")), "x{y}}z");
    struct Case {
        const char* text;
        bool whole;
    };
    for (const Case& c : {Case{"{x}", true}, Case{"{}", false}, Case{"{{x}}", false}, Case{"{x}}", false},
                          Case{"a{x}", false}, Case{"{ value of it }", true}}) {
        EXPECT_EQ(IsWholeSubstitution(c.text), c.whole) << c.text;
    }
    EXPECT_EQ(StripSubstitutionBraces("{ x }"), " x ");
}

}  // namespace
