#pragma once
// The program's "/" switches: "/name" is a flag, "/name:value" and
// /name:"quoted value" a name with its value.

#include <string>
#include <utility>
#include <vector>

struct CommandLineSwitches {
    std::vector<std::string> flags;
    std::vector<std::pair<std::string, std::string>> values;
};

// Scans the command line with a blank appended: "/" starts a name, a blank
// ends a flag, ":" starts its value, a double quote opens a quoted value that
// only a double quote ends; other characters outside a switch are skipped.
// A quoted value still open at the end is dropped.
CommandLineSwitches ParseCommandLineSwitches(const std::string& commandLine);

// The minimal interface is asked for by the flag "minimalUI", in any case.
bool AsksForMinimalInterface(const CommandLineSwitches& switches);
