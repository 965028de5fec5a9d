#include "Windows/System/UserLogon.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Sharewell/SystemError/Error.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"
#include "Windows/System/ProcessLaunch.h"

namespace {

// The supplementary groups of the account, or just its group when the user
// database does not know it.
std::vector<gid_t> GroupsOf(const UserToken& token) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(token.GetUserId(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {token.GetGroupId()};
    }
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    while (getgrouplist(found->pw_name, token.GetGroupId(), groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count) + 16);
        count = static_cast<int>(groups.size());
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

// Runs in the new child between fork and exec: only system calls from here on.
[[noreturn]] void BecomeProgram(const ProcessLaunch::Plan& plan, const std::vector<gid_t>& groups,
                                const UserToken& token, char** argv, char** envp, int reportPipe) {
    int error = 0;
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(token.GetGroupId()) != 0 ||
        setuid(token.GetUserId()) != 0) {
        error = errno == EPERM ? EACCES : errno;
    } else if (!plan.currentFolder.empty() && chdir(plan.currentFolder.c_str()) != 0) {
        error = errno;
    } else {
        if (!plan.inheritHandles) {
            // Keep the report pipe open until exec closes it.
            if (reportPipe > 3) close_range(3, static_cast<unsigned>(reportPipe) - 1, 0);
            close_range(static_cast<unsigned>(reportPipe) + 1, ~0u, 0);
        }
        if (plan.searchPath) {
            execvpe(plan.program.c_str(), argv, envp);
        } else {
            execve(plan.program.c_str(), argv, envp);
        }
        error = errno;
    }
    ssize_t written = write(reportPipe, &error, sizeof error);
    (void)written;
    _exit(127);
}

}  // namespace

UserToken LogOnUser(const char*, const char*, const char*, std::uint32_t, std::uint32_t) {
    WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::LogonFailure);
    throw Windows::Error(WindowsPlatform::Win32Code::LogonFailure);
}

ProcessHolder StartProcessAsUser(const UserToken& token, const char* applicationName, const char* commandLine,
                                 const ProcessStartOptions& options) {
    if (token.GetUserId() == geteuid() && token.GetGroupId() == getegid()) {
        return StartProcess(applicationName, commandLine, options);
    }
    ProcessLaunch::Plan plan = ProcessLaunch::MakePlan(applicationName, commandLine, options);
    std::vector<char*> argv = ProcessLaunch::PointersTo(plan.arguments);
    std::vector<char*> envp = ProcessLaunch::EnvironmentFor(plan);
    std::vector<gid_t> groups = GroupsOf(token);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) ProcessLaunch::RaiseErrno(errno);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        BecomeProgram(plan, groups, token, argv.data(), envp.data(), report[1]);
    }
    int forkError = errno;
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        ProcessLaunch::RaiseErrno(forkError);
    }
    int childError = 0;
    ssize_t got;
    do {
        got = read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        ProcessLaunch::RaiseErrno(childError, plan.searchPath ? std::string() : plan.program);
    }
    return ProcessLaunch::Adopt(child);
}
