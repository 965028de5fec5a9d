#pragma once
// VNUpdateConfigFiles: re-points a folder of site records at a new location.
// A record is a small text file whose first line is a version and whose
// second line is the folder or URL of that site version, ending in the sites
// folder "vnsites" (possibly below "vnmirror"), the version's folder and a
// final separator (the ".vng" records the action site's commit script
// writes). Each record keeps the part of its second line from the separator
// before "vnsites" (or "vnmirror") on and gets the new prefix in front.

#include <string>
#include <vector>

// The whole program (Sharewell/CommandLine/ToolRun.h): arguments without the
// program name; the exit code (2 and the usage for a wrong argument count, 1
// for a folder that is not a directory, 0 otherwise). The files whose names
// do not begin with "." are rewritten in the order the folder lists them; the
// first that fails stops the walk and is named on the error stream.
int RunUpdateConfigFiles(const std::vector<std::string>& arguments);
