#include "Windows/System/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <utility>

#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/Error.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"
#include "Sharewell/Threads/ThreadStarter.h"
#include "Windows/System/CommandLine.h"
#include "Windows/System/ProcessLaunch.h"

extern char** environ;

namespace {

[[noreturn]] void RaiseInvalidHandle() {
    WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::InvalidHandle);
    ThrowLastWindowsError();
    throw Windows::Error(WindowsPlatform::Win32Code::InvalidHandle);  // not reached
}

std::string WithSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// The exit code a Windows caller expects from a wait status.
std::uint32_t ExitCodeFromStatus(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return static_cast<std::uint32_t>(info.si_status);
    return 128u + static_cast<std::uint32_t>(info.si_status);
}

}  // namespace

namespace ProcessLaunch {

Plan MakePlan(const char* applicationName, const char* commandLine, const ProcessStartOptions& options) {
    Plan plan;
    plan.arguments = SplitCommandLine(commandLine ? commandLine : "");
    if (applicationName && *applicationName) {
        plan.program = WithSlashes(applicationName);
        if (plan.arguments.empty()) plan.arguments.push_back(applicationName);
    } else {
        if (plan.arguments.empty()) {
            WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::InvalidParameter);
            ThrowLastWindowsError();
        }
        plan.program = WithSlashes(plan.arguments.front());
        plan.searchPath = plan.program.find('/') == std::string::npos;
    }
    plan.currentFolder = WithSlashes(options.currentFolder);
    plan.inheritHandles = options.inheritHandles;
    plan.environment = options.environment;
    plan.descriptors = options.descriptors;
    plan.nullStandardInput = options.nullStandardInput;
    plan.newProcessGroup = options.newProcessGroup;
    return plan;
}

Plan MakeArgumentPlan(const std::string& path, const std::vector<std::string>& arguments,
                      const ProcessStartOptions& options) {
    if (path.empty()) {
        WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::InvalidParameter);
        ThrowLastWindowsError();
    }
    Plan plan = MakePlan(path.c_str(), "", options);
    plan.arguments = arguments.empty() ? std::vector<std::string>{path} : arguments;
    return plan;
}

HandedDescriptors::HandedDescriptors(const Plan& plan) {
    for (const auto& [source, target] : plan.descriptors) {
        const int copy = target >= 0 && target < kFirstCopiedDescriptor
                             ? fcntl(source, F_DUPFD_CLOEXEC, kFirstCopiedDescriptor)
                             : (errno = EBADF, -1);
        // The copies made so far close with held_ when this throws.
        if (copy < 0) RaiseErrno(errno);
        held_.emplace_back(copy);
        copies_.emplace_back(copy, target);
    }
}

HandedDescriptors::~HandedDescriptors() = default;

bool HandedDescriptors::IsGiven(int number) const {
    return std::any_of(copies_.begin(), copies_.end(), [number](const auto& entry) { return entry.second == number; });
}

int HandedDescriptors::HighestGiven() const {
    int highest = 2;
    for (const auto& entry : copies_) highest = std::max(highest, entry.second);
    return highest;
}

SpawnAttributes::SpawnAttributes(const Plan& plan) {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (plan.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes_, 0);
    }
    posix_spawnattr_setflags(&attributes_, flags);
}

SpawnAttributes::~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<char*> EnvironmentFor(const Plan& plan) {
    if (plan.environment) return PointersTo(*plan.environment);
    std::vector<char*> pointers;
    for (char** entry = environ; entry && *entry; ++entry) pointers.push_back(*entry);
    pointers.push_back(nullptr);
    return pointers;
}

ProcessHolder Adopt(pid_t child) {
    int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (descriptor < 0) {
        int error = errno;
        // Without a descriptor the child could not be waited for: reap it
        // here rather than leave it behind, then report.
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(child), &info, WEXITED);
        RaiseErrno(error);
    }
    return ProcessHolder(child, descriptor);
}

void RaiseErrno(int errnoValue, const std::string& path) {
    WindowsPlatform::SetLastErrorFromErrno(errnoValue, path.empty() ? nullptr : path.c_str());
    ThrowLastWindowsError();
    throw Windows::Error(WindowsPlatform::Win32CodeFromErrno(errnoValue));  // not reached
}

}  // namespace ProcessLaunch

ProcessHolder::ProcessHolder(pid_t processId, int processDescriptor)
    : processId_(processId), descriptor_(processDescriptor) {}

ProcessHolder::ProcessHolder(ProcessHolder&& other) noexcept
    : processId_(other.processId_),
      descriptor_(std::move(other.descriptor_)),
      ended_(other.ended_),
      exitCode_(other.exitCode_) {}

ProcessHolder& ProcessHolder::operator=(ProcessHolder&& other) noexcept {
    if (this != &other) {
        Close();
        processId_ = other.processId_;
        descriptor_ = std::move(other.descriptor_);
        ended_ = other.ended_;
        exitCode_ = other.exitCode_;
    }
    return *this;
}

ProcessHolder::~ProcessHolder() { Close(); }

bool ProcessHolder::TryReap() {
    std::lock_guard guard(reaping_);
    if (ended_) return true;
    siginfo_t info{};
    if (waitid(P_PIDFD, static_cast<id_t>(descriptor_.Get()), &info, WEXITED | WNOHANG) != 0) {
        ProcessLaunch::RaiseErrno(errno);
    }
    if (info.si_pid == 0) return false;  // still running
    exitCode_ = ExitCodeFromStatus(info);
    ended_ = true;
    return true;
}

bool ProcessHolder::WaitMilliseconds(std::uint32_t milliseconds) {
    if (!IsOpen()) RaiseInvalidHandle();
    const bool unlimited = milliseconds == WindowsPlatform::INFINITE;
    std::uint64_t remaining = milliseconds;
    for (;;) {
        if (TryReap()) return true;
        if (!unlimited && remaining == 0) return false;
        pollfd ready{descriptor_.Get(), POLLIN, 0};
        int slice = unlimited ? -1 : static_cast<int>(std::min<std::uint64_t>(remaining, INT_MAX));
        int result = poll(&ready, 1, slice);
        if (result < 0 && errno != EINTR) ProcessLaunch::RaiseErrno(errno);
        // On the limit: one last look decides. After EINTR the full slice is
        // waited again, which can only lengthen a limited wait.
        if (result == 0 && !unlimited) remaining -= static_cast<std::uint64_t>(slice);
    }
}

std::uint32_t ProcessHolder::GetExitCode() {
    if (!IsOpen()) RaiseInvalidHandle();
    return TryReap() ? exitCode_ : WindowsPlatform::STILL_ACTIVE;
}

void ProcessHolder::Terminate() {
    if (!IsOpen()) RaiseInvalidHandle();
    if (TryReap()) return;
    // Not yet reaped, so neither the id nor a group of that id can have been
    // given to another process.
    if (getpgid(processId_) == processId_) {
        kill(-processId_, SIGKILL);
    } else {
        syscall(SYS_pidfd_send_signal, descriptor_.Get(), SIGKILL, nullptr, 0);
    }
}

void ProcessHolder::Close() {
    if (!IsOpen()) return;
    if (ended_) {
        descriptor_.Close();
        return;
    }
    // The process keeps running; a small thread reaps it when it ends, so it
    // does not stay behind as a zombie.
    auto held = std::make_shared<DescriptorHandle>(std::move(descriptor_));
    auto reap = [held] {
        siginfo_t info{};
        while (waitid(P_PIDFD, static_cast<id_t>(held->Get()), &info, WEXITED) != 0 && errno == EINTR) {}
    };
    try {
        StartDetachedThread(reap);
    } catch (...) {
        // No thread to spare: the descriptor closes with the last copy of
        // `held` here, and the child is reaped when this process ends.
    }
}

namespace {

ProcessHolder Spawn(const ProcessLaunch::Plan& plan) {
    std::vector<char*> argv = ProcessLaunch::PointersTo(plan.arguments);
    std::vector<char*> envp = ProcessLaunch::EnvironmentFor(plan);
    const ProcessLaunch::HandedDescriptors handed(plan);
    const ProcessLaunch::SpawnAttributes attributes(plan);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!plan.currentFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, plan.currentFolder.c_str());
    if (plan.nullStandardInput) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (const auto& [copy, target] : handed.Get()) posix_spawn_file_actions_adddup2(&actions, copy, target);
    if (!plan.inheritHandles) {
        for (int number = 3; number <= handed.HighestGiven(); ++number) {
            if (!handed.IsGiven(number)) posix_spawn_file_actions_addclose(&actions, number);
        }
        posix_spawn_file_actions_addclosefrom_np(&actions, handed.HighestGiven() + 1);
    }

    pid_t child = 0;
    int result = plan.searchPath
                     ? posix_spawnp(&child, plan.program.c_str(), &actions, attributes.Get(), argv.data(), envp.data())
                     : posix_spawn(&child, plan.program.c_str(), &actions, attributes.Get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) ProcessLaunch::RaiseErrno(result, plan.searchPath ? std::string() : plan.program);
    return ProcessLaunch::Adopt(child);
}

}  // namespace

ProcessHolder StartProcess(const char* applicationName, const char* commandLine, const ProcessStartOptions& options) {
    return Spawn(ProcessLaunch::MakePlan(applicationName, commandLine, options));
}

ProcessHolder StartProcessWithArguments(const std::string& path, const std::vector<std::string>& arguments,
                                        const ProcessStartOptions& options) {
    return Spawn(ProcessLaunch::MakeArgumentPlan(path, arguments, options));
}

std::uint32_t GetProcessExitCode(ProcessHolder& process) { return process.GetExitCode(); }

std::uint32_t WaitForObject(Waitable& object, std::uint32_t milliseconds) {
    return object.WaitMilliseconds(milliseconds) ? WindowsPlatform::WAIT_OBJECT_0 : WindowsPlatform::WAIT_TIMEOUT;
}
