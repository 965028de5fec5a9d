#pragma once
// The one-time set-up code that the first-user form asks for. The server
// makes one at start and prints it on its console and in its status log while
// no user exists; only someone who can read those can create the first
// administrator, so a page that another site makes a browser on the server
// machine open cannot. The code ends with the first administrator.
//
// A code is 16 lower-case hexadecimal digits (64 random bits) in groups of
// four; the form takes it with or without the dashes and blanks, in any case.

#include <string>
#include <string_view>

// Makes a new code (ending any earlier one) and returns it.
std::string StartFirstUserSetupCode();
// Whether a code is in force and the text is it.
bool MatchesFirstUserSetupCode(std::string_view typed);
// No code is in force any more.
void EndFirstUserSetupCode();
