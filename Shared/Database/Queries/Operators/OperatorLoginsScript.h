#pragma once
// The text of OperatorLogins.sql, built into the program.

#include <string_view>

extern const std::string_view kOperatorLoginsScript;
