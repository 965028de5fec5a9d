/*
 * Builds relevance expressions by joining strings, without parsing or checking the clauses. The
 * public AND and OR functions are thin wrappers over two private joins: JoinPair drops neutral
 * clauses, JoinAll keeps everything it is given.
 */
#include "AdminTool/ActionMIME/RelevanceCombinators.h"

#include "AdminTool/ActionMIME/RelevanceCombinatorsInternal.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"

namespace {

// Compares characters directly, so the result does not depend on the locale and bytes above 127
// are no problem.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Neutral clauses are recognised on trimmed copies, but the surviving clause is returned as passed
// in: " a " AND "TRUE" gives " a ", blanks included. If both are neutral the second one comes
// back, so "true" with an empty text gives the empty text.
std::string JoinPair(const std::string& a, const std::string& b, const char* neutral, const char* join) {
    const std::string left = TrimRelevance(a);
    const std::string right = TrimRelevance(b);
    if (left.empty() || EqualsIgnoringCase(left, neutral)) return b;
    if (right.empty() || EqualsIgnoringCase(right, neutral)) return a;
    return "(" + left + join + right + ")";
}

// No clauses give "false" for AND as well as for OR. A single clause gets no parentheses, so a
// lone "a OR b" stays open to whatever the caller puts next to it.
std::string JoinAll(const std::vector<std::string>& clauses, const char* join) {
    if (clauses.empty()) return "false";
    if (clauses.size() == 1) return clauses.front();
    std::string text = "(";
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        if (i > 0) text += join;
        text += clauses[i];
    }
    return text + ")";
}

// Blank and "%" are in the set and pass unchanged; a"b is written as a%22b. The set is built once,
// on first use.
const CharacterSet& LiteralCharacters() {
    static const CharacterSet set = CharacterSet().AddRange(32, 126).Remove('"');
    return set;
}

}  // namespace

std::string TrimRelevance(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string RelevanceAnd(const std::string& a, const std::string& b) { return JoinPair(a, b, "true", ") AND ("); }
std::string RelevanceOr(const std::string& a, const std::string& b) { return JoinPair(a, b, "false", ") OR ("); }
std::string RelevanceAndAll(const std::vector<std::string>& clauses) { return JoinAll(clauses, ") AND ("); }
std::string RelevanceOrAll(const std::vector<std::string>& clauses) { return JoinAll(clauses, ") OR ("); }

std::string RelevanceNot(const std::string& clause) { return "not (" + clause + ")"; }

std::string RelevanceIfThenElse(const std::string& condition, const std::string& thenClause,
                                const std::string& elseClause) {
    return "if (" + condition + ") then (" + thenClause + ") else (" + elseClause + ")";
}

std::string RelevanceParenthesize(const std::string& clause) { return "(" + clause + ")"; }
std::string RelevanceAsString(const std::string& clause) { return "(" + clause + ") as string"; }

std::string RelevanceStringLiteral(const std::string& text) {
    return "\"" + URLEncodeToString(ConstData(text), LiteralCharacters()) + "\"";
}

std::string RelevanceExistsTrueWhose(const std::string& clause) {
    const std::string trimmed = TrimRelevance(clause);
    if (trimmed.empty()) return std::string();
    return "exists true whose (if true then (" + trimmed + ") else false)";
}

std::string EscapeSubstitutionBraces(const std::string& text) {
    return StringPL(text).ReplaceAll("{", "{{").ReplaceAll("}", "}}").str();
}

// Pairs are taken from the left, so "{{{" becomes "{{".
std::string UnescapeSubstitutionBraces(const std::string& text) {
    return StringPL(text).ReplaceAll("{{", "{").ReplaceAll("}}", "}").str();
}

// The length test comes first and keeps the index accesses in range. "{a}" qualifies; "{}" and
// "{{a}}" do not.
bool IsWholeSubstitution(const std::string& text) {
    const std::size_t n = text.size();
    return n >= 3 && text[0] == '{' && text[1] != '{' && text[n - 1] == '}' && text[n - 2] != '}';
}

// Does not look at what it removes: "{a}" gives "a", but "abc" gives "b". Check with
// IsWholeSubstitution first.
std::string StripSubstitutionBraces(const std::string& text) {
    if (text.size() < 2) return std::string();
    return text.substr(1, text.size() - 2);
}
