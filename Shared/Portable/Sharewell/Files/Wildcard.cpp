/*
 * Matches a name against a pattern in two steps. Compile turns each pattern character into an
 * element whose token already reflects what follows it, so the matcher never looks ahead in the
 * pattern. Matcher then walks elements and name together: tokens with one way to go on advance in
 * place in MatchFrom, while those with a choice try each way through Match, which remembers dead
 * ends.
 */
#include "Sharewell/Files/Wildcard.h"

#include <vector>

#include "Sharewell/Base/TextCompare.h"

namespace {

// The pattern after the rewrite that gives "?", "*" and "." their meanings.
enum class Token : char {
    Literal,
    AnyRun,        // "*"
    RunToLastDot,  // "*" before "."
    OneOrNone,     // "?"
    DotOrEnd,      // "." before "?", "*" or the end
};

// The character counts only for Literal; the other tokens carry it along unused.
struct Element {
    Token token;
    char character;
};

// "*.?pxm" becomes RunToLastDot, DotOrEnd, OneOrNone and three Literals. In "a.txt" the "." stays
// a Literal, because "t" follows it, and needs a real dot in the name.
std::vector<Element> Compile(std::string_view pattern) {
    std::vector<Element> compiled;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const bool last = i + 1 == pattern.size();
        if (c == '?') {
            compiled.push_back({Token::OneOrNone, c});
        } else if (c == '*') {
            compiled.push_back({next == '.' ? Token::RunToLastDot : Token::AnyRun, c});
        } else if (c == '.' && (last || next == '?' || next == '*')) {
            compiled.push_back({Token::DotOrEnd, c});
        } else {
            compiled.push_back({Token::Literal, c});
        }
    }
    return compiled;
}

// Holds a reference to the pattern and a view of the name, so both must outlive it.
class Matcher {
public:
    Matcher(const std::vector<Element>& pattern, std::string_view name)
        : pattern_(pattern),
          name_(name),
          lastDot_(name.rfind('.')),
          failed_((pattern.size() + 1) * (name.size() + 1), false) {}

    // Whether pattern[p..] matches name[n..]. Positions known to fail are
    // remembered, so runs of "*" cost polynomial, not exponential, time.
    bool Match(std::size_t p, std::size_t n) {
        // One row per pattern position, each with a slot for every name position and the name's
        // end. For a name of 8 characters, p = 2 and n = 3 give 2 * 9 + 3 = 21. Successes need no
        // record, since the first one ends the search.
        const std::size_t state = p * (name_.size() + 1) + n;
        if (failed_[state]) {
            return false;
        }
        const bool matched = MatchFrom(p, n);
        if (!matched) {
            failed_[state] = true;
        }
        return matched;
    }

private:
    bool MatchFrom(std::size_t p, std::size_t n) {
        while (p < pattern_.size()) {
            const Element& element = pattern_[p];
            switch (element.token) {
                case Token::Literal:
                    if (n == name_.size() || AsciiLower(name_[n]) != AsciiLower(element.character)) {
                        return false;
                    }
                    ++p;
                    ++n;
                    break;
                case Token::AnyRun:
                    // Starts with the empty run and includes the name's end, so "*" can match
                    // nothing or all that is left.
                    for (std::size_t end = n; end <= name_.size(); ++end) {
                        if (Match(p + 1, end)) {
                            return true;
                        }
                    }
                    return false;
                case Token::RunToLastDot: {
                    // The run may not swallow the name's last dot.
                    const std::size_t limit =
                        (lastDot_ != std::string_view::npos && lastDot_ >= n) ? lastDot_ : name_.size();
                    for (std::size_t end = n; end <= limit; ++end) {
                        if (Match(p + 1, end)) {
                            return true;
                        }
                    }
                    return false;
                }
                case Token::OneOrNone:
                    // Before any other character "?" must take exactly one; if the rest then
                    // fails, the match fails.
                    if (n < name_.size() && name_[n] != '.' && Match(p + 1, n + 1)) {
                        return true;
                    }
                    // At a dot or the end it may match nothing.
                    if (n == name_.size() || name_[n] == '.') {
                        ++p;
                        break;
                    }
                    return false;
                case Token::DotOrEnd:
                    // At the end of the name the dot is matched by nothing, so "name." finds
                    // "name".
                    if (n == name_.size()) {
                        ++p;
                        break;
                    }
                    if (name_[n] != '.') {
                        return false;
                    }
                    ++p;
                    ++n;
                    break;
            }
        }
        // The pattern is used up, so leftover name characters mean no match; an empty pattern
        // matches only an empty name.
        return n == name_.size();
    }

    const std::vector<Element>& pattern_;
    std::string_view name_;
    std::size_t lastDot_;
    std::vector<bool> failed_;
};

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    const auto compiled = Compile(pattern);
    Matcher matcher(compiled, name);
    return matcher.Match(0, 0);
}
