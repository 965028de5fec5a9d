/*
 * Runs the control program as a child process and waits for it, turning its end into one integer.
 * The start, stop and reload calls all go through RunSystemctl; the first two check the service
 * name beforehand, so a bad name throws before a process exists.
 */
#include "Platform/ServiceControl/Systemctl.h"

#include "Platform/ServiceControl/ServiceControlError.h"
#include "Platform/ServiceControl/UnitFile.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

std::string ControlProgram() {
    const char* overridden = std::getenv("VNT_SYSTEMCTL");
    // An empty variable counts as unset.
    if (overridden && *overridden) return overridden;
    return "systemctl";
}

}  // namespace

int RunSystemctl(const std::vector<std::string>& arguments) {
    const std::string program = ControlProgram();
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into words, which must not grow or change from here until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // Searches PATH for a name without a slash, and returns the error number instead of setting
    // errno.
    int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) throw ServiceControlError("\"" + program + "\" cannot be started: " + std::strerror(error));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw ServiceControlError("\"" + program + "\" cannot be waited for: " + std::strerror(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // As shells report it: SIGTERM (15) gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

int StartServiceUnit(const std::string& serviceName) {
    ServiceUnitPath(serviceName);  // checks the name
    return RunSystemctl({"start", serviceName + ".service"});
}

int StopServiceUnit(const std::string& serviceName) {
    ServiceUnitPath(serviceName);
    return RunSystemctl({"stop", serviceName + ".service"});
}

int ReloadServiceManager() { return RunSystemctl({"daemon-reload"}); }

bool IsServiceManagerRunning() {
    // systemd makes this directory at boot; lstat does not accept a symbolic link in its place.
    struct stat status {};
    return ::lstat("/run/systemd/system", &status) == 0 && S_ISDIR(status.st_mode);
}
