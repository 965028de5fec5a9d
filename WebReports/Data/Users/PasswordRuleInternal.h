#pragma once
// The parts of PasswordRule that only its own file and its tests use; not for
// other production code.

#include "WebReports/Data/Users/PasswordRule.h"

// The name without every byte that is not an ASCII letter, a digit, "_" or "-".
std::string FilterUsernameCharacters(std::string_view name);
