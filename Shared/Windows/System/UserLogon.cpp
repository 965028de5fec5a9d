/*
 * Starts a program under another account by forking, switching the child's identity and then
 * replacing it with exec. A token for the account already in use takes the plain launch functions
 * instead. Everything that allocates memory or looks up accounts is prepared before the fork,
 * because the child may only make async-signal-safe calls. A close-on-exec pipe links the two
 * sides: the child writes an errno into it on failure, and a successful exec closes it, so the
 * parent knows the outcome before it returns.
 */
#include "Windows/System/UserLogon.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/SystemError/Error.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"
#include "Windows/System/ProcessLaunch.h"
#include "Windows/System/UserLogonInternal.h"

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
    // If 64 entries are too few, getgrouplist fails and sets count to the number needed. With 100
    // groups the list grows to 116, the second call succeeds with count 100, and the list is cut
    // to 100. The 16 spare entries allow for groups added between the calls.
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    while (getgrouplist(found->pw_name, token.GetGroupId(), groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count) + 16);
        count = static_cast<int>(groups.size());
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

// Runs in the new child between fork and exec: only async-signal-safe calls
// from here on.
[[noreturn]] void BecomeProgram(const ProcessLaunch::Plan& plan, const ProcessLaunch::HandedDescriptors& handed,
                                const std::vector<gid_t>& groups, const UserToken& token, char** argv, char** envp,
                                int reportPipe) {
    int error = 0;
    sigset_t none;
    sigemptyset(&none);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    // Ignored signals and the signal mask survive exec, so both are reset for the program.
    // Handlers go first: a signal held back by the mask must not run one of the parent's handlers
    // in the child. Numbers that cannot be changed, such as SIGKILL, just make sigaction fail.
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The order matters: once setuid has given up root, setgroups and setgid would be refused. The
    // folder is entered last, so the account's own permissions decide whether it can be.
    if (plan.newProcessGroup && setpgid(0, 0) != 0) {
        error = errno;
    } else if (setgroups(groups.size(), groups.data()) != 0 || setgid(token.GetGroupId()) != 0 ||
               setuid(token.GetUserId()) != 0) {
        // A missing privilege is reported as access denied; other errors keep their own number.
        error = errno == EPERM ? EACCES : errno;
    } else if (!plan.currentFolder.empty() && chdir(plan.currentFolder.c_str()) != 0) {
        error = errno;
    } else {
        if (plan.nullStandardInput) {
            DescriptorHandle input(open("/dev/null", O_RDONLY));
            if (input.Get() == 0) {
                // If descriptor 0 was closed, open returns 0 itself. Releasing it keeps the
                // destructor from closing the new standard input.
                input.Release();  // it is standard input already
            } else if (!input.IsOpen() || dup2(input.Get(), 0) < 0 || input.Close() != 0) {
                error = errno;
            }
        }
        for (const auto& [copy, target] : handed.Get()) {
            // The target of dup2 does not inherit close-on-exec, so it stays open in the program.
            if (error == 0 && dup2(copy, target) < 0) error = errno;
        }
        if (error == 0 && !plan.inheritHandles) {
            // Closes everything from 3 up that was not handed over, except the report pipe. If the
            // highest given number is 5 and the pipe is 300, the loop covers 3 to 5 and the two
            // ranges cover 6 to 299 and 301 upwards.
            const int highest = handed.HighestGiven();
            for (int number = 3; number <= highest; ++number) {
                if (!handed.IsGiven(number)) DescriptorHandle(number).Close();
            }
            // Keep the report pipe open until exec closes it.
            if (reportPipe > highest + 1)
                close_range(static_cast<unsigned>(highest) + 1, static_cast<unsigned>(reportPipe) - 1, 0);
            close_range(static_cast<unsigned>(reportPipe) + 1, ~0u, 0);
        }
        if (error == 0) {
            if (plan.searchPath) {
                // The search uses the PATH of this process, not the one in envp. Either exec call
                // returns only when it failed.
                execvpe(plan.program.c_str(), argv, envp);
            } else {
                execve(plan.program.c_str(), argv, envp);
            }
            error = errno;
        }
    }
    ssize_t written = write(reportPipe, &error, sizeof error);
    (void)written;
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(127);
}

ProcessHolder StartAsAccount(const UserToken& token, const ProcessLaunch::Plan& plan) {
    std::vector<char*> argv = ProcessLaunch::PointersTo(plan.arguments);
    std::vector<char*> envp = ProcessLaunch::EnvironmentFor(plan);
    std::vector<gid_t> groups = GroupsOf(token);
    const ProcessLaunch::HandedDescriptors handed(plan);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) ProcessLaunch::RaiseErrno(errno);
    DescriptorHandle reportRead(report[0]);
    DescriptorHandle reportWrite;
    {
        const DescriptorHandle firstWrite(report[1]);
        // Above every number the program may be given, so that no dup2 replaces it.
        reportWrite.Reset(fcntl(report[1], F_DUPFD_CLOEXEC, ProcessLaunch::kFirstCopiedDescriptor));
        if (!reportWrite.IsOpen()) ProcessLaunch::RaiseErrno(errno);
    }
    pid_t child = fork();
    if (child == 0) {
        reportRead.Close();
        BecomeProgram(plan, handed, groups, token, argv.data(), envp.data(), reportWrite.Get());
    }
    // Saved at once, since closing the pipe may change errno.
    const int forkError = errno;
    // The parent's write end must be closed before the read, or the end of the pipe would never be
    // seen.
    reportWrite.Close();
    if (child < 0) ProcessLaunch::RaiseErrno(forkError);
    int childError = 0;
    ssize_t got;
    do {
        got = read(reportRead.Get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    reportRead.Close();
    // A full int means the child failed before or at exec and is exiting, so it is reaped here to
    // leave no zombie. After a successful exec the read returns 0.
    if (got == static_cast<ssize_t>(sizeof childError)) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        ProcessLaunch::RaiseErrno(childError, plan.searchPath ? std::string() : plan.program);
    }
    return ProcessLaunch::Adopt(child);
}

// Both effective ids must match; the same user with another group still goes through
// StartAsAccount. The plain launch needs no privilege, whereas setgroups does even for unchanged
// groups.
bool IsOwnAccount(const UserToken& token) { return token.GetUserId() == geteuid() && token.GetGroupId() == getegid(); }

}  // namespace

UserToken LogOnUser(const char*, const char*, const char*, std::uint32_t, std::uint32_t) {
    WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::LogonFailure);
    throw Windows::Error(WindowsPlatform::Win32Code::LogonFailure);
}

ProcessHolder StartProcessAsUser(const UserToken& token, const char* applicationName, const char* commandLine,
                                 const ProcessStartOptions& options) {
    if (IsOwnAccount(token)) return StartProcess(applicationName, commandLine, options);
    return StartAsAccount(token, ProcessLaunch::MakePlan(applicationName, commandLine, options));
}

ProcessHolder StartProcessAsUserWithArguments(const UserToken& token, const std::string& path,
                                              const std::vector<std::string>& arguments,
                                              const ProcessStartOptions& options) {
    if (IsOwnAccount(token)) return StartProcessWithArguments(path, arguments, options);
    return StartAsAccount(token, ProcessLaunch::MakeArgumentPlan(path, arguments, options));
}

UserToken UserTokenForAccount(const char* accountName) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // Null and empty names are refused before the lookup. A failed lookup gives the same error as
    // an unknown name.
    if (accountName == nullptr || *accountName == '\0' ||
        getpwnam_r(accountName, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::NoneMapped);
        throw Windows::Error(WindowsPlatform::Win32Code::NoneMapped);
    }
    return UserToken(found->pw_uid, found->pw_gid);
}

std::string GetAccountHomeFolder(const UserToken& token) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(token.GetUserId(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return std::string();
    // pw_dir points into the local buffer, so the text is copied into the returned string.
    return found->pw_dir;
}
