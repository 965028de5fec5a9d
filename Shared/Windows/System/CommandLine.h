#pragma once
// Splitting a command line into the argument vector of a new process.
//
// The program builds command lines in one way only: an argument is placed
// between double quotes after its own double quotes were replaced by "~", and
// there is no other escaping. Splitting is the exact inverse of that: a double
// quote opens or closes quoted text, blanks (space, tab) outside quoted text
// separate arguments, and every other character - a backslash included, also
// one before a quote - is taken as it stands. So a quoted folder name that ends
// in a backslash ("C:\out\") stays one argument, and "" gives an empty one.

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> SplitCommandLine(std::string_view commandLine);
