/*
 * Runs a program as a child with its input on one pipe and its standard output and error merged on
 * another, so that a test can drive it and follow what it says. ReadLine does the reading of the
 * output pipe; WaitForLineContaining and Finish loop over it, so the lines they pass are gone for
 * later ReadLine calls but stay in output_. Finish also reaps the child, and the destructor kills
 * a child that was not finished before.
 */
#include "Windows/Service/ServiceTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace service_test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // An inherited variable is left out when the caller names it too, so the caller's value
        // replaces it and an empty value removes it: "HOME=/root" is looked up as "HOME".
        if (!environment.count(text.substr(0, text.find('=')))) entries.push_back(text);
    }
    for (const auto& [name, value] : environment)
        if (!value.empty()) entries.push_back(name + "=" + value);
    // The arrays point into the strings of words and entries, which must not change from here on.
    // They are made before the fork so that the child allocates nothing before execve.
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Close-on-exec keeps these descriptors out of the started program; the copies dup2 makes on
    // 0, 1 and 2 do not carry the flag and stay open.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The path is used as given, with no search in PATH. When execve fails the child ends with
    // status 127, and _exit skips the exit handlers copied from the parent.
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);  // crashing children leave no core files
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    // The parent has closed its copy of the write end, without which reading would never see the
    // end of the output.
    output_fd_ = out[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Finish();
    }
}

std::string ChildProcess::ReadLine() {
    for (;;) {
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        if (output_fd_ < 0) break;
        pollfd waiting{output_fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 30000) != 1) break;  // a hung child fails the test instead of hanging it
        char buffer[1024];
        ssize_t got = ::read(output_fd_, buffer, sizeof(buffer));
        if (got <= 0) break;
        pending_.append(buffer, static_cast<size_t>(got));
        output_.append(buffer, static_cast<size_t>(got));
    }
    // Text without a final line break still counts as a line, handed out before "<end>".
    if (!pending_.empty()) {
        std::string line = pending_;
        pending_.clear();
        return line;
    }
    return "<end>";
}

bool ChildProcess::WaitForLineContaining(const std::string& text) {
    // A child that keeps talking without ever saying it fails the test too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string line = ReadLine();
        if (line == "<end>") return false;
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void ChildProcess::CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void ChildProcess::Signal(int signalNumber) { ::kill(pid_, signalNumber); }

int ChildProcess::Finish() {
    CloseInput();
    // The output is read before the wait, since a child blocked on a full pipe could not exit.
    while (ReadLine() != "<end>") {}
    if (output_fd_ >= 0) ::close(output_fd_);
    output_fd_ = -1;
    int status = 0;
    if (pid_ > 0) {
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    // A second Finish now returns 0 without waiting, and the destructor signals no process number
    // that may have been reused.
    pid_ = -1;
    return status;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace service_test
