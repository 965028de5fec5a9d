#pragma once
// The parts of LoginAttemptLimits that only its own file and its tests use; not
// for other production code.

#include "WebReports/Login/LoginAttemptLimits.h"

// The key of a user name: lower case (names compare without regard to case),
// at most 128 bytes (no longer name exists).
std::string LoginNameKey(std::string_view name);
