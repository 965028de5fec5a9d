#pragma once
// Internal to the process starters: what both of them prepare before a program
// is started, and the raising of their failures.

#include <sys/types.h>

#include <spawn.h>

#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Windows/System/Process.h"

namespace ProcessLaunch {

struct Plan {
    std::string program;                 // path to run, "/" separators
    bool searchPath = false;             // program is a bare name to look up in PATH
    std::vector<std::string> arguments;  // argv, never empty
    std::string currentFolder;           // "/" separators; empty: unchanged
    bool inheritHandles = false;
    const std::vector<std::string>* environment = nullptr;
    std::vector<std::pair<int, int>> descriptors;  // {this process's, the program's}
    bool nullStandardInput = false;
    bool newProcessGroup = false;
};

Plan MakePlan(const char* applicationName, const char* commandLine, const ProcessStartOptions& options);
// The plan of a program given by its path and its whole argument vector.
Plan MakeArgumentPlan(const std::string& path, const std::vector<std::string>& arguments,
                      const ProcessStartOptions& options);

// The descriptors a plan hands on, each first copied above the numbers a
// program may be given (close-on-exec), so that putting one in place never
// overwrites another still to be placed. The copies close with the object.
class HandedDescriptors {
public:
    explicit HandedDescriptors(const Plan& plan);
    HandedDescriptors(const HandedDescriptors&) = delete;
    HandedDescriptors& operator=(const HandedDescriptors&) = delete;
    ~HandedDescriptors();

    // {copy, the program's number}.
    const std::vector<std::pair<int, int>>& Get() const { return copies_; }
    // Whether the program gets a descriptor of that number.
    bool IsGiven(int number) const;
    // The highest number the program gets (2 when none above the standard three).
    int HighestGiven() const;

private:
    std::vector<DescriptorHandle> held_;
    std::vector<std::pair<int, int>> copies_;
};
// The lowest number the copies of HandedDescriptors take.
inline constexpr int kFirstCopiedDescriptor = 64;

// The spawn attributes every start uses: no blocked signals, every signal at
// its default action, and the program's own process group when planned.
class SpawnAttributes {
public:
    explicit SpawnAttributes(const Plan& plan);
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes();
    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// NULL-terminated pointer arrays into strings that outlive them.
std::vector<char*> PointersTo(const std::vector<std::string>& texts);
// The environment the program gets: the plan's or this process's.
std::vector<char*> EnvironmentFor(const Plan& plan);

// A holder for a child that was just started (and not yet reaped).
ProcessHolder Adopt(pid_t child);

// Stores the mapped errno as the thread's last error and raises it.
[[noreturn]] void RaiseErrno(int errnoValue, const std::string& path = std::string());

}  // namespace ProcessLaunch
