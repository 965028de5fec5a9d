#pragma once
// Helpers for the service host's tests: child processes with piped input and
// merged output (temporary folders are in Sharewell/TestSupport).

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace service_test {

// A child process; environment entries given with an empty value are removed.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Pid() const { return pid_; }
    // The next line of standard output or error (without the line break);
    // "<end>" when the output ends or nothing comes for a long while.
    std::string ReadLine();
    // Reads lines until one contains the text; false at the end of output
    // or when none has come within a minute.
    bool WaitForLineContaining(const std::string& text);
    void CloseInput();
    void Signal(int signalNumber);
    // Closes the input, reads the rest of the output and waits; the wait
    // status as waitpid gives it.
    int Finish();
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_fd_ = -1;
    std::string pending_;
    std::string output_;
};

bool FileExists(const std::string& path);
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace service_test
