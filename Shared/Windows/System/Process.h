#pragma once
// Starting programs and waiting for them.
//
// StartProcess splits the command line (CommandLine.h) into the new program's
// arguments - so its first word, not the application path, becomes argv[0] -
// and starts the program file named by the application path.
// StartProcessWithArguments takes the argument vector as it is: nothing is
// split, quoted or read by a shell. Failures raise Windows::Error with the
// mapped system error (2 for a missing program file, 5 when it may not be
// run).

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Threads/Waitable.h"

namespace WindowsPlatform {
// Results of WaitForObject and the exit code of a process that still runs.
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_TIMEOUT = 258;
inline constexpr std::uint32_t INFINITE = kWaitWithoutLimit;
inline constexpr std::uint32_t STILL_ACTIVE = 259;
}  // namespace WindowsPlatform

// A started process: its ids and a handle to wait for it and read its exit
// code. Closing (or destroying) the holder does not stop the process; one that
// still runs is reaped in the background when it ends.
class ProcessHolder : public Waitable {
public:
    ProcessHolder() = default;
    ProcessHolder(pid_t processId, int processDescriptor);
    ProcessHolder(ProcessHolder&& other) noexcept;
    ProcessHolder& operator=(ProcessHolder&& other) noexcept;
    ProcessHolder(const ProcessHolder&) = delete;
    ProcessHolder& operator=(const ProcessHolder&) = delete;
    ~ProcessHolder() override;

    bool IsOpen() const { return descriptor_.IsOpen(); }
    pid_t GetProcessId() const { return processId_; }
    // The id of the program's first thread, which on this system is the process id.
    pid_t GetThreadId() const { return processId_; }

    // True once the process has ended (within the limit). Windows::Error 6
    // when the holder is closed.
    bool WaitMilliseconds(std::uint32_t milliseconds) override;

    // The exit status (0..255) of an ended process; 128 + the signal number for
    // one that a signal ended; STILL_ACTIVE while it runs. Windows::Error 6 when
    // the holder is closed.
    std::uint32_t GetExitCode();

    // Ends a process that still runs with SIGKILL, and every process of the
    // group it leads when it was started as a group of its own
    // (ProcessStartOptions::newProcessGroup). Nothing for one that has ended.
    void Terminate();

    void Close();

private:
    // Reaps the process when it has ended; true when it has.
    bool TryReap();

    pid_t processId_ = 0;
    DescriptorHandle descriptor_;  // pidfd: readable once the process has ended
    bool ended_ = false;
    std::uint32_t exitCode_ = WindowsPlatform::STILL_ACTIVE;
    std::mutex reaping_;
};

// Where and how the new program runs.
struct ProcessStartOptions {
    // Whether the program inherits this process's open descriptors beyond
    // standard input, output and error.
    bool inheritHandles = false;
    // "NAME=value" entries; null gives the program this process's environment.
    const std::vector<std::string>* environment = nullptr;
    // The program's working folder; empty keeps this process's.
    std::string currentFolder;
    // Descriptors of this process the program gets, each at the number given
    // (0 to 63): {this process's descriptor, the program's}. They count as
    // inherited; without inheritHandles every other descriptor above 2 is
    // closed.
    std::vector<std::pair<int, int>> descriptors;
    // Standard input reads /dev/null instead of this process's.
    bool nullStandardInput = false;
    // The program leads a process group of its own, so that Terminate also
    // ends what it starts.
    bool newProcessGroup = false;
};

// Starts the program file at applicationName ("\" or "/" separators) with the
// arguments of commandLine. Without an application name the command line's
// first word names the program, searched along PATH when it holds no separator.
ProcessHolder StartProcess(const char* applicationName, const char* commandLine,
                           const ProcessStartOptions& options = {});

// Starts the program file at the path ("\\" or "/" separators; not looked up
// along PATH) with exactly the arguments given, argv[0] first (an empty list
// gives the path as argv[0]). The program starts with no blocked signals and
// every signal at its default action.
ProcessHolder StartProcessWithArguments(const std::string& path, const std::vector<std::string>& arguments,
                                        const ProcessStartOptions& options = {});

// The exit code of a process (see ProcessHolder::GetExitCode).
std::uint32_t GetProcessExitCode(ProcessHolder& process);

// Waits for a process, event or semaphore at most the given milliseconds
// (INFINITE: without limit): WAIT_OBJECT_0 when it was signalled, WAIT_TIMEOUT
// on the limit. Windows::Error when the wait fails.
std::uint32_t WaitForObject(Waitable& object, std::uint32_t milliseconds);
