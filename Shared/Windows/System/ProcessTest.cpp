#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sharewell/SystemError/Error.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Threads/Event.h"
#include "Sharewell/Threads/TestWaiting.h"
#include "Sharewell/Threads/TestWaitingInternal.h"
#include "Windows/System/ExecutableDirectory.h"
#include "Windows/System/Process.h"
#include "Windows/System/UserLogon.h"
#include "Windows/System/UserLogonInternal.h"

using namespace WindowsPlatform;

namespace {

// A fresh folder for one test, removed with its files afterwards.
class WindowsSystemProcess : public ::testing::Test {
protected:
    void SetUp() override {
        chmod(folder_.c_str(), 0777);  // the child may run as another account
        child_ = std::string(GetExecutableDirectory().GetText()) + "/windows_system_test_child";
        report_ = folder_ + "/report";
    }

    // The child's environment: its report file and the given extra entries.
    std::vector<std::string> Environment(std::vector<std::string> extra = {}) const {
        extra.push_back("CHILD_REPORT=" + report_);
        return extra;
    }

    // What the child reported, entry by entry.
    std::vector<std::string> Report() const {
        std::ifstream in(report_, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> entries;
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
            entries.push_back(all.substr(start, end - start));
        }
        return entries;
    }

    // A copy of the child in the test's own folder (mode 0755), which another
    // account can run even when the build tree sits under a folder only its
    // owner may enter (a build in a home folder).
    std::string ChildAnyAccountCanRun() const {
        const std::string copy = folder_ + "/windows_system_test_child";
        std::filesystem::copy_file(child_, copy, std::filesystem::copy_options::overwrite_existing);
        chmod(copy.c_str(), 0755);
        return copy;
    }

    // Starts the child with the options, waits without limit and returns the exit code.
    std::uint32_t Run(const std::string& commandLine, ProcessStartOptions options) {
        ProcessHolder process = StartProcess(child_.c_str(), commandLine.c_str(), options);
        EXPECT_GT(process.GetProcessId(), 0);
        EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
        return GetProcessExitCode(process);
    }

    test_support::TemporaryFolder temporary_{"vnt-process"};
    const std::string folder_ = temporary_.Path();
    std::string child_;
    std::string report_;
};

std::uint32_t ErrorCodeOf(void (*action)()) {
    try {
        action();
    } catch (const Windows::Error& error) {
        return error.GetCode();
    }
    return 0;
}

}  // namespace

TEST_F(WindowsSystemProcess, ChildGetsTheSplitArgumentsAndItsExitCodeIsRead) {
    std::vector<std::string> environment = Environment({"CHILD_EXIT=3"});
    ProcessStartOptions options;
    options.environment = &environment;
    EXPECT_EQ(Run("\"child\" \"two words\" \"C:\\out\\\" \"\"", options), 3u);
    std::vector<std::string> report = Report();
    ASSERT_GE(report.size(), 4u);
    // The command line's first word, not the program path, is argv[0].
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + 4),
              (std::vector<std::string>{"child", "two words", "C:\\out\\", ""}));
}

TEST_F(WindowsSystemProcess, ExitCodeZeroAndTheGivenWorkingFolder) {
    std::vector<std::string> environment = Environment();
    ProcessStartOptions options;
    options.environment = &environment;
    options.currentFolder = folder_;
    EXPECT_EQ(Run("child", options), 0u);
    std::vector<std::string> report = Report();
    ASSERT_EQ(report.size(), 3u);
    char real[4096] = {};
    ASSERT_NE(realpath(folder_.c_str(), real), nullptr);
    EXPECT_EQ(report[1], std::string("cwd=") + real);
}

TEST_F(WindowsSystemProcess, DescriptorsAreInheritedOnlyWhenAsked) {
    int open = ::open("/dev/null", O_RDONLY);  // without close-on-exec
    ASSERT_GE(open, 3);
    std::vector<std::string> environment = Environment({"CHILD_CHECK_FD=" + std::to_string(open)});
    ProcessStartOptions options;
    options.environment = &environment;
    Run("child", options);
    EXPECT_EQ(Report().back(), "fd=closed");
    options.inheritHandles = true;
    Run("child", options);
    EXPECT_EQ(Report().back(), "fd=open");
    close(open);
}

TEST_F(WindowsSystemProcess, ApplicationPathMayUseBackslashes) {
    std::string backslashed = child_;
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    std::vector<std::string> environment = Environment({"CHILD_EXIT=7"});
    ProcessStartOptions options;
    options.environment = &environment;
    ProcessHolder process = StartProcess(backslashed.c_str(), "child", options);
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetProcessExitCode(process), 7u);
}

TEST_F(WindowsSystemProcess, WithoutApplicationNameTheFirstWordIsLookedUp) {
    ProcessHolder process = StartProcess(nullptr, "sh -c \"exit 5\"");
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetProcessExitCode(process), 5u);
}

TEST_F(WindowsSystemProcess, RunningProcessTimesOutAndASignalSetsTheExitCode) {
    ProcessHolder process = StartProcess("/bin/sleep", "sleep 600");
    EXPECT_EQ(WaitForObject(process, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForObject(process, 1), WAIT_TIMEOUT);
    EXPECT_EQ(GetProcessExitCode(process), STILL_ACTIVE);
    ASSERT_EQ(kill(process.GetProcessId(), SIGKILL), 0);
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetProcessExitCode(process), 128u + SIGKILL);
    EXPECT_EQ(WaitForObject(process, 0), WAIT_OBJECT_0);  // an ended process stays signalled
}

TEST_F(WindowsSystemProcess, ClosedHolderLeavesNoZombieBehind) {
    pid_t id = 0;
    {
        ProcessHolder process = StartProcess("/bin/sleep", "sleep 600");
        id = process.GetProcessId();
    }  // closed while the program runs: it keeps running
    EXPECT_EQ(kill(id, 0), 0);
    ASSERT_EQ(kill(id, SIGKILL), 0);
    // Once reaped the id no longer names a process (a zombie would still answer).
    EXPECT_TRUE(EventuallyTrue([id] { return kill(id, 0) != 0; }));
}

TEST_F(WindowsSystemProcess, WaitingOnAClosedHolderFails) {
    ProcessHolder process = StartProcess("/bin/sh", "sh -c \"exit 0\"");
    process.Close();
    EXPECT_THROW(process.WaitMilliseconds(0), Windows::Error);
    try {
        GetProcessExitCode(process);
        FAIL();
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 6u);
    }
}

TEST_F(WindowsSystemProcess, MissingProgramRaisesFileNotFound) {
    std::string missing = folder_ + "/no-such-program";
    try {
        StartProcess(missing.c_str(), "x");
        FAIL() << "a missing program was started";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 2u);
        EXPECT_EQ(GetLastError(), 2u);
    }
}

TEST_F(WindowsSystemProcess, WaitForObjectWaitsForEventsToo) {
    ManualResetEvent event;
    EXPECT_EQ(WaitForObject(event, 0), WAIT_TIMEOUT);
    event.Set();
    EXPECT_EQ(WaitForObject(event, INFINITE), WAIT_OBJECT_0);
}

TEST_F(WindowsSystemProcess, LogOnIsRefusedWithLogonFailure) {
    EXPECT_EQ(ErrorCodeOf([] {
                  LogOnUser("someone", "DOMAIN", "secret", LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT);
              }),
              1326u);
    EXPECT_EQ(GetLastError(), 1326u);
}

TEST_F(WindowsSystemProcess, StartAsTheOwnAccountIsAPlainStart) {
    std::vector<std::string> environment = Environment({"CHILD_EXIT=4"});
    ProcessStartOptions options;
    options.environment = &environment;
    ProcessHolder process = StartProcessAsUser(UserToken(geteuid(), getegid()), child_.c_str(), "child", options);
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetProcessExitCode(process), 4u);
    EXPECT_EQ(Report().at(2), "uid=" + std::to_string(geteuid()));
}

TEST_F(WindowsSystemProcess, StartAsAnotherAccount) {
    const uid_t nobody = 65534;
    std::vector<std::string> environment = Environment({"CHILD_EXIT=6"});
    ProcessStartOptions options;
    options.environment = &environment;
    options.currentFolder = folder_;
    if (geteuid() != 0) {
        try {
            StartProcessAsUser(UserToken(nobody, nobody), child_.c_str(), "child", options);
            FAIL() << "started a program as another account without the right to";
        } catch (const Windows::Error& error) {
            EXPECT_EQ(error.GetCode(), 5u);
        }
        return;
    }
    const std::string child = ChildAnyAccountCanRun();
    ProcessHolder process = StartProcessAsUser(UserToken(nobody, nobody), child.c_str(), "child \"an arg\"", options);
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetProcessExitCode(process), 6u);
    std::vector<std::string> report = Report();
    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report[1], "an arg");
    EXPECT_EQ(report[3], "uid=65534");
}

TEST_F(WindowsSystemProcess, StartAsAnotherAccountReportsAMissingProgram) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the right to act for another account";
    std::string missing = folder_ + "/no-such-program";
    try {
        StartProcessAsUser(UserToken(65534, 65534), missing.c_str(), "x");
        FAIL() << "a missing program was started";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 2u);
    }
}

// ---- Argument vectors, handed descriptors, signals and process groups ----

TEST_F(WindowsSystemProcess, ArgumentVectorArrivesExactlyAsGiven) {
    // Nothing is split, unquoted or read by a shell.
    const std::vector<std::string> arguments = {
        "given-name", "two words",  "",     "say \"hi\"",    "semi;colon | pipe & bg",
        "new\nline",  "$(touch x)", "`id`", "back\\slash\\", "'single'"};
    std::vector<std::string> environment = Environment({"CHILD_EXIT=9"});
    ProcessStartOptions options;
    options.environment = &environment;
    options.currentFolder = folder_;
    ProcessHolder process = StartProcessWithArguments(child_, arguments, options);
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetProcessExitCode(process), 9u);
    std::vector<std::string> report = Report();
    ASSERT_GE(report.size(), arguments.size());
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + arguments.size()), arguments);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/x"));
}

TEST_F(WindowsSystemProcess, ArgumentVectorStartsRefuseAnEmptyPathAndReportAMissingProgram) {
    EXPECT_THROW(StartProcessWithArguments("", {"x"}), Windows::Error);
    try {
        StartProcessWithArguments(folder_ + "/no-such-program", {});
        FAIL() << "a missing program was started";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 2u);
    }
}

TEST_F(WindowsSystemProcess, GivenDescriptorsArriveAtTheirNumbersAndOthersAreClosed) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    int other = ::open("/dev/null", O_RDONLY);  // without close-on-exec, not given
    ASSERT_GE(other, 3);
    // The write end goes to 4 and the read end of nothing to 3: a mapping that
    // would overwrite a source placed in the wrong order.
    std::vector<std::string> environment =
        Environment({"CHILD_WRITE_FD=4", "CHILD_CHECK_FD=" + std::to_string(other), "CHILD_REPORT_STDIN=1"});
    ProcessStartOptions options;
    options.environment = &environment;
    options.descriptors = {{pipeEnds[1], 4}, {pipeEnds[0], 3}};
    options.nullStandardInput = true;
    ProcessHolder process = StartProcessWithArguments(child_, {"child"}, options);
    close(pipeEnds[1]);
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    char buffer[16] = {};
    EXPECT_EQ(read(pipeEnds[0], buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "written");
    close(pipeEnds[0]);
    close(other);
    const std::vector<std::string> report = Report();
    EXPECT_NE(std::find(report.begin(), report.end(), "fd=closed"), report.end());
    EXPECT_NE(std::find(report.begin(), report.end(), "stdin=eof"), report.end());
}

TEST_F(WindowsSystemProcess, ProgramStartsWithNoBlockedOrIgnoredSignals) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    sigset_t previous;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction {};
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &previousAction), 0);
    std::vector<std::string> environment = Environment({"CHILD_REPORT_SIGNALS=1"});
    ProcessStartOptions options;
    options.environment = &environment;
    for (bool asAccount : {false, true}) {
        ProcessHolder process = asAccount ? StartProcessAsUserWithArguments(UserToken(65534, 65534),
                                                                            ChildAnyAccountCanRun(), {"child"}, options)
                                          : StartProcessWithArguments(child_, {"child"}, options);
        EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
        // The C library keeps two real-time signals of its own, so only the
        // three signals the test changed are looked at.
        const std::vector<std::string> report = Report();
        ASSERT_GE(report.size(), 2u);
        const std::uint64_t blockedMask = std::stoull(report[report.size() - 2].substr(8), nullptr, 16);
        const std::uint64_t ignoredMask = std::stoull(report.back().substr(8), nullptr, 16);
        const auto bit = [](int signal) { return std::uint64_t{1} << (signal - 1); };
        EXPECT_EQ(blockedMask & (bit(SIGUSR1) | bit(SIGTERM)), 0u) << asAccount << " " << report[report.size() - 2];
        EXPECT_EQ(ignoredMask & bit(SIGUSR2), 0u) << asAccount << " " << report.back();
        if (geteuid() != 0) break;  // acting for another account needs root
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    sigaction(SIGUSR2, &previousAction, nullptr);
}

namespace {

// Whether the process of that id has ended (gone, or a zombie nobody reaped).
bool HasEnded(pid_t id) {
    std::ifstream status("/proc/" + std::to_string(id) + "/stat");
    std::string pidText, name, state;
    if (!(status >> pidText >> name >> state)) return true;
    return state == "Z" || state == "X";
}

}  // namespace

TEST_F(WindowsSystemProcess, TerminateEndsTheProgramAndTheGroupItLeads) {
    const std::string pidFile = folder_ + "/background.pid";
    ProcessStartOptions options;
    options.newProcessGroup = true;
    ProcessHolder process =
        StartProcessWithArguments("/bin/sh", {"sh", "-c", "sleep 600 & echo $! > \"$0\"; wait", pidFile}, options);
    ASSERT_TRUE(EventuallyTrue([&] {
        std::ifstream in(pidFile);
        pid_t id = 0;
        return static_cast<bool>(in >> id) && id > 0;
    }));
    pid_t background = 0;
    std::ifstream(pidFile) >> background;
    EXPECT_EQ(WaitForObject(process, 0), WAIT_TIMEOUT);
    process.Terminate();
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetProcessExitCode(process), 128u + SIGKILL);
    EXPECT_TRUE(EventuallyTrue([background] { return HasEnded(background); }));
    process.Terminate();  // an ended process: nothing happens
}

TEST_F(WindowsSystemProcess, AccountsAreFoundByName) {
    const UserToken nobody = UserTokenForAccount("nobody");
    EXPECT_EQ(nobody.GetUserId(), 65534u);
    EXPECT_FALSE(GetAccountHomeFolder(UserTokenForAccount("root")).empty());
    for (const char* missing : {"no-such-account-here", ""}) {
        try {
            UserTokenForAccount(missing);
            FAIL() << missing;
        } catch (const Windows::Error& error) {
            EXPECT_EQ(error.GetCode(), 1332u);
        }
    }
}

TEST_F(WindowsSystemProcess, ArgumentVectorStartAsAnotherAccount) {
    std::vector<std::string> environment = Environment({"CHILD_EXIT=2"});
    ProcessStartOptions options;
    options.environment = &environment;
    const UserToken nobody = UserTokenForAccount("nobody");
    if (geteuid() != 0) {
        try {
            StartProcessAsUserWithArguments(nobody, child_, {"child"}, options);
            FAIL() << "started a program as another account without the right to";
        } catch (const Windows::Error& error) {
            EXPECT_EQ(error.GetCode(), 5u);
        }
        return;
    }
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    environment.push_back("CHILD_WRITE_FD=3");
    options.descriptors = {{pipeEnds[1], 3}};
    ProcessHolder process =
        StartProcessAsUserWithArguments(nobody, ChildAnyAccountCanRun(), {"child", "an arg; $(x)"}, options);
    close(pipeEnds[1]);
    EXPECT_EQ(WaitForObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetProcessExitCode(process), 2u);
    char buffer[16] = {};
    EXPECT_EQ(read(pipeEnds[0], buffer, sizeof buffer), 7);
    close(pipeEnds[0]);
    const std::vector<std::string> report = Report();
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(report[1], "an arg; $(x)");
    EXPECT_EQ(report[3], "uid=65534");
}
