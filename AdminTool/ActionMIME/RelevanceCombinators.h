#pragma once
// Text functions that build relevance expressions out of clauses: joins that
// drop neutral clauses, negation and conditionals, quoting of string
// literals, and the brace syntax of action scripts (a text in single braces
// is a relevance substitution, a doubled brace a literal brace). Pure
// functions: they evaluate nothing and never fail.

#include <string>
#include <vector>

// "(a) AND (b)" of the trimmed clauses; an empty or "true" (ASCII case
// ignored) clause is dropped: the other one comes back untouched.
std::string RelevanceAnd(const std::string& a, const std::string& b);
// The same with "false" as the neutral clause and ") OR (".
std::string RelevanceOr(const std::string& a, const std::string& b);
// "false" for no clause, the clause itself for one, else every clause in
// parentheses joined by ") AND (" (or ") OR ("), nothing trimmed or dropped.
std::string RelevanceAndAll(const std::vector<std::string>& clauses);
std::string RelevanceOrAll(const std::vector<std::string>& clauses);

std::string RelevanceNot(const std::string& clause);
std::string RelevanceIfThenElse(const std::string& condition, const std::string& thenClause,
                                const std::string& elseClause);
std::string RelevanceAsString(const std::string& clause);
// The text in double quotes, bytes outside 32..126 and the double quote
// written as "%" and two lower-case hexadecimal digits ("%" itself stays).
std::string RelevanceStringLiteral(const std::string& text);
// "exists true whose (if true then (<trimmed clause>) else false)", or the
// empty text for a clause of white space only.
std::string RelevanceExistsTrueWhose(const std::string& clause);

// Every "{" doubled, then every "}" doubled.
std::string EscapeSubstitutionBraces(const std::string& text);
// Every "{{" made "{", then every "}}" made "}" (left to right, no overlap).
std::string UnescapeSubstitutionBraces(const std::string& text);
// At least three characters, "{" first but not "{{", "}" last but not "}}".
bool IsWholeSubstitution(const std::string& text);
// The text without its first and last character.
std::string StripSubstitutionBraces(const std::string& text);

// A copy without leading and trailing white space (space, tab, LF, VT, FF,
// CR).
std::string TrimRelevance(const std::string& text);
