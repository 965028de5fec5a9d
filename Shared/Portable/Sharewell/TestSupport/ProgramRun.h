#pragma once
// A program run as a child process the way a user runs it: its arguments,
// its standard input from a text, its standard output and errors kept whole.
// Both outputs go through files in a temporary folder, so a program that
// writes much before it reads its input cannot stall the test.

#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
    // The exit status; 128 + the signal's number when a signal ended the
    // program; -1 when it could not be started (err then says why).
    int status = -1;
    std::string out;
    std::string err;
};

// arguments[0] is the program's path; the child has the test's environment.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& input = "");

}  // namespace test_support
