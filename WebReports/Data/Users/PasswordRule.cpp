/*
 * Matches whole passwords against a regular expression and runs the checks of a new user in a
 * fixed order. Validity test and match both compile through one helper, so a rule accepted by the
 * first is read the same way by the second. The compiled rule is not kept: each check compiles it
 * again, and the configured rule is fetched anew on each call.
 */
#include "WebReports/Data/Users/PasswordRuleInternal.h"

#include <re2/re2.h>

#include <memory>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"

namespace {

// A rule's compiled program may take this much memory; a larger one is
// refused as not compiling.
constexpr std::int64_t kLargestRuleMemory = 8 * 1024 * 1024;

// Latin-1 makes every byte one character, so a byte such as 0xE9, which alone is not valid UTF-8,
// still matches ".". A bad rule does not throw here: the object comes back with ok() false, and
// callers must test that before matching.
std::unique_ptr<RE2> Compile(std::string_view rule) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    options.set_max_mem(kLargestRuleMemory);
    return std::make_unique<RE2>(re2::StringPiece(rule.data(), rule.size()), options);
}

}  // namespace

bool IsValidPasswordRule(std::string_view rule, std::string* error) {
    const std::unique_ptr<RE2> compiled = Compile(rule);
    if (compiled->ok()) return true;
    if (error != nullptr) *error = compiled->error();
    return false;
}

bool PasswordMeetsRule(std::string_view rule, std::string_view password) {
    // An empty pattern would fully match only an empty password, so "no rule" has to be decided
    // before compiling.
    if (rule.empty()) return true;
    const std::unique_ptr<RE2> compiled = Compile(rule);
    // FullMatch with a rule that did not compile just returns false, which would look like a
    // password that breaks the rule.
    if (!compiled->ok()) throw BadPasswordRule(compiled->error());
    return RE2::FullMatch(re2::StringPiece(password.data(), password.size()), *compiled);
}

bool PasswordMeetsRule(std::string_view password) {
    return PasswordMeetsRule(WebReportsConfiguration::Instance().GetPasswordComplexityRegex(), password);
}

std::string GetPasswordRuleDescription() {
    const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    std::string description = configuration.GetPasswordComplexityDescription();
    if (description.empty()) description = configuration.GetPasswordComplexityRegex();
    return description;
}

std::string FilterUsernameCharacters(std::string_view name) {
    std::string filtered;
    for (const char c : name) {
        // The ranges are spelled out, so the result does not depend on the locale, and bytes above
        // 0x7F fail every test whether char is signed or not.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            filtered += c;
    }
    return filtered;
}

std::string ValidateNewUser(std::string_view name, std::string_view password, std::string_view password2) {
    if (password != password2) return LocalizeText("Unable to create user because passwords do not match.");
    if (name.empty() || password.empty())
        return LocalizeText("Insufficient information to create new user, username and password cannot be blank.");
    const std::string filtered = FilterUsernameCharacters(name);
    // The length is that of the allowed characters and is checked before the comparison: 130
    // letters and a space are reported as too long, not as having a wrong character.
    if (filtered.size() >= 128) return LocalizeText("Username is too long.  It must be shorter than 128 characters.");
    if (filtered != name) return LocalizeText("Usernames can only contain alphanumeric characters and '_'.");
    // A configured rule that does not compile leaves this function as BadPasswordRule, not as a
    // message.
    if (!PasswordMeetsRule(password))
        return LocalizeTextWithTwoArguments(
            "Unable to create new user \"{username}\" because the password does not meet the following requirement: "
            "{errorDescription}",
            name, GetPasswordRuleDescription());
    return std::string();
}
