/*
 * Runs external programs for setup and waits for their results, turning failures into exceptions
 * that name the command. RunProgram spawns a tool itself, while the unit functions go through
 * RunSystemctl, with ControlUnits as the shared path for start, restart and disable. The port
 * probes are separate: WaitUntilListening repeats IsListening until a connection succeeds or the
 * time is up.
 */
#include "AdminTool/VNTAdmin/SetupPrograms.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "Platform/ServiceControl/Systemctl.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Paths/InstallationRoot.h"

extern char** environ;

namespace {

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The verb may carry options, as {"disable", "--now"} does, and the units follow it in one call.
// An empty unit list returns before systemctl is run at all.
void ControlUnits(const std::vector<std::string>& verb, const std::vector<std::string>& units) {
    if (units.empty()) return;
    std::vector<std::string> arguments = verb;
    arguments.insert(arguments.end(), units.begin(), units.end());
    const int status = RunSystemctl(arguments);
    if (status == 0) return;
    std::string failure = "systemctl " + Joined(arguments) + " failed (exit status " + std::to_string(status) + ")";
    // A start fails when the service ends before it is ready (a port
    // another program holds, a database it cannot log into).
    if (verb.front() == "start" || verb.front() == "restart") {
        // With one unit the message can name its journal. With several, the exit status does not
        // tell which one failed, so the text sends the reader to systemctl status first.
        failure += units.size() == 1
                       ? ": the service did not start (journalctl -u " + units.front() + " says why)"
                       : ": one of them did not start (systemctl status names it, journalctl -u UNIT says why)";
    }
    throw ExceptionPL(failure + ".");
}

}  // namespace

void RunProgram(const std::string& name, const std::vector<std::string>& arguments) {
    const std::string installed = ProgramDirectory() + "/" + name;
    const bool inInstallation = ::access(installed.c_str(), X_OK) == 0;
    std::vector<std::string> words = {inInstallation ? installed : name};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, so words must be complete before this loop and stay
    // unchanged until the spawn; growing it later could move the strings.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Both spawn calls return the error number instead of setting errno, which is why strerror
    // gets `error` below.
    const int error = inInstallation ? ::posix_spawn(&child, installed.c_str(), nullptr, nullptr, argv.data(), environ)
                                     : ::posix_spawnp(&child, name.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        throw ExceptionPL("Cannot run " + name + " (" + installed + ", or on PATH): " + std::strerror(error) + ".");
    }
    int status = 0;
    // A signal handled in this process can interrupt the wait, so EINTR tries again; giving up
    // there would leave the child running unobserved.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw ExceptionPL("Cannot wait for " + name + ": " + std::strerror(errno) + ".");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw ExceptionPL(name + " " + Joined(arguments) + " failed (" +
                          (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                             : std::string("ended by a signal")) +
                          ").");
    }
}

void StartUnits(const std::vector<std::string>& units) { ControlUnits({"start"}, units); }

void RestartUnits(const std::vector<std::string>& units) { ControlUnits({"restart"}, units); }

void DisableUnits(const std::vector<std::string>& units) { ControlUnits({"disable", "--now"}, units); }

bool IsUnitActive(const std::string& unit) {
    try {
        return RunSystemctl({"is-active", "--quiet", unit}) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The port must fit in 16 bits. A refused connection and a probe socket that cannot be opened both
// give false.
bool IsListening(unsigned port) {
    const DescriptorHandle probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!probe.IsOpen()) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool WaitUntilListening(unsigned port, int seconds) {
    // The steady clock keeps the limit right when the system time is changed. The port is probed
    // before the deadline is looked at, so even 0 seconds makes one attempt.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!IsListening(port)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}
