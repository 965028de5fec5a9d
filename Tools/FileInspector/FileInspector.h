#pragma once
// vntfile, the file inspector: packs and unpacks compressed files, shows a
// compressed file's header and checksums, and shows the structure of a MIME
// message, for people who debug such files by hand.

#include <ostream>
#include <string>
#include <vector>

// Runs one command line (without the program name); returns the exit code:
// 0 success, 1 a failed command, 2 a command line that is not understood
// (the usage goes to `err`).
int RunFileInspector(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The usage text.
const char* FileInspectorUsage();
