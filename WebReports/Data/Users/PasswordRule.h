#pragma once
// The password rule and the checks of a new user's name and passwords.
//
// The rule is a regular expression of the configuration
// (PasswordComplexityRegex, default ".{6,255}"; empty means no rule) that a
// whole password must match, with a text that describes it to users
// (PasswordComplexityDescription; empty means messages show the rule). It is
// evaluated by RE2, whose matching takes time in step with the password's
// length whatever the rule, so a configured rule cannot stall a request
// thread; RE2 takes the usual syntax of such rules but no backreferences or
// look-around, and the User Options page refuses a rule it cannot compile.
// Passwords are page text (one byte a character), matched byte by byte.

#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"

// The rule could not be compiled (the text is RE2's reason).
class BadPasswordRule : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Whether the rule text compiles; the reason in `error` when it does not.
bool IsValidPasswordRule(std::string_view rule, std::string* error = nullptr);
// The whole password matches the rule (always true for an empty rule).
bool PasswordMeetsRule(std::string_view rule, std::string_view password);
// The same with the configured rule; BadPasswordRule for a rule that does not
// compile.
bool PasswordMeetsRule(std::string_view password);
// The configured description, or the rule when the description is empty.
std::string GetPasswordRuleDescription();

// The message of the first failed check of a new user's name and passwords,
// or "" when they are acceptable: the passwords differ; the name or the
// password is empty; the name (its allowed characters) has 128 characters or
// more; the name has other characters; the password breaks the rule.
std::string ValidateNewUser(std::string_view name, std::string_view password, std::string_view password2);
