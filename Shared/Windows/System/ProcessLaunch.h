#pragma once
// Internal to the process starters: what both of them prepare before a program
// is started, and the raising of their failures.

#include <sys/types.h>

#include <string>
#include <vector>

#include "Windows/System/Process.h"

namespace ProcessLaunch {

struct Plan {
    std::string program;                 // path to run, "/" separators
    bool searchPath = false;             // program is a bare name to look up in PATH
    std::vector<std::string> arguments;  // argv, never empty
    std::string currentFolder;           // "/" separators; empty: unchanged
    bool inheritHandles = false;
    const std::vector<std::string>* environment = nullptr;
};

Plan MakePlan(const char* applicationName, const char* commandLine, const ProcessStartOptions& options);

// NULL-terminated pointer arrays into strings that outlive them.
std::vector<char*> PointersTo(const std::vector<std::string>& texts);
// The environment the program gets: the plan's or this process's.
std::vector<char*> EnvironmentFor(const Plan& plan);

// A holder for a child that was just started (and not yet reaped).
ProcessHolder Adopt(pid_t child);

// Stores the mapped errno as the thread's last error and raises it.
[[noreturn]] void RaiseErrno(int errnoValue, const std::string& path = std::string());

}  // namespace ProcessLaunch
