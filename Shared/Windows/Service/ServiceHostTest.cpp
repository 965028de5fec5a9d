// The service host seen from outside: the probe service runs as a child
// process, with the unit directory, the control program and the notification
// socket pointed at temporary stand-ins.

#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Service/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include "Sharewell/TestSupport/BuildPath.h"

using service_test::ChildProcess;
using test_support::TemporaryFolder;

namespace {

const std::string kServiceProbe = VNT_SERVICE_PROBE;

// A death by signal is moved above the range of exit codes, 0 to 255, so the two cannot be
// confused: SIGABRT (6) gives 1006.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status); }

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Holds the temporary unit directory and the output of the latest RunProbe call. Each call
// replaces output_, so a test has to look at it before it runs the probe again.
class ServiceHost : public ::testing::Test {
protected:
    std::string UnitDirectory() const { return directory_.Path(); }
    std::string UnitPath() const { return directory_.Path() + "/VntProbe.service"; }

    // Runs the probe to its end with the arguments; the exit code.
    int RunProbe(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {}) {
        // emplace leaves an existing entry alone, so these are defaults and a value passed by the
        // test wins. The install test relies on this to give its own VNT_INSTALL_ROOT.
        environment.emplace("VNT_SYSTEMD_UNIT_DIR", UnitDirectory());
        environment.emplace("VNT_INSTALL_ROOT", "");
        environment.emplace("NOTIFY_SOCKET", "");
        ChildProcess probe(kServiceProbe, arguments, environment);
        int status = probe.Finish();
        output_ = probe.Output();
        return ExitCode(status);
    }

    TemporaryFolder directory_;
    std::string output_;
};

}  // namespace

TEST_F(ServiceHost, ConsoleRunCallsStopOnceWhateverTheSignals) {
    // SIGTERM and SIGINT each take a turn as the first stop request, with a fresh probe, since a
    // process takes only one.
    for (int first : {SIGTERM, SIGINT}) {
        ChildProcess probe(kServiceProbe, {"-d"}, {{"NOTIFY_SOCKET", ""}});
        ASSERT_TRUE(probe.WaitForLineContaining("probe run started")) << probe.Output();
        probe.Signal(first);
        ASSERT_TRUE(probe.WaitForLineContaining("stop called")) << probe.Output();
        ASSERT_TRUE(probe.WaitForLineContaining("run saw stop")) << probe.Output();
        // The probe is still alive here: after "run saw stop" its run callback goes on reading
        // standard input until that ends. Two different signals are sent because a second one of
        // the same number could merge with one still pending, and then only one line would appear.
        probe.Signal(SIGINT);
        probe.Signal(SIGTERM);
        // Both later signals are taken by the host, which says so, and nothing else.
        ASSERT_TRUE(probe.WaitForLineContaining("stop already requested")) << probe.Output();
        ASSERT_TRUE(probe.WaitForLineContaining("stop already requested")) << probe.Output();
        int status = probe.Finish();
        EXPECT_EQ(ExitCode(status), 0) << probe.Output();
        EXPECT_EQ(Count(probe.Output(), "stop called"), 1u) << probe.Output();
        EXPECT_NE(probe.Output().find("running in the console"), std::string::npos);
    }
}

TEST_F(ServiceHost, RunEndingByItselfEndsTheProgram) {
    ChildProcess probe(kServiceProbe, {"-d"}, {{"VNT_PROBE_MODE", "run-throws"}});
    int status = probe.Finish();
    // Code 1 rather than 1006 shows that the host caught the exception from the run callback and
    // reported it, instead of letting it abort the process. No stop request is involved.
    EXPECT_EQ(ExitCode(status), 1) << probe.Output();
    EXPECT_NE(probe.Output().find("Unexpected exception: probe run failure"), std::string::npos) << probe.Output();
}

// A service that cannot start says why in its own words, on standard error
// and in its status log, and the program ends with status 1.
TEST_F(ServiceHost, AServiceThatCannotStartSaysWhyAndEndsWithStatusOne) {
    const std::string log = directory_.Path() + "/probe.log";
    ChildProcess probe(kServiceProbe, {"-d"},
                       {{"VNT_PROBE_MODE", "cannot-start"}, {"VNT_PROBE_LOG", log}, {"NOTIFY_SOCKET", ""}});
    const int status = probe.Finish();
    EXPECT_EQ(ExitCode(status), 1) << probe.Output();
    EXPECT_NE(probe.Output().find("probe setting is missing"), std::string::npos) << probe.Output();
    // The "Unexpected exception" prefix belongs to failures such as the one in the run-throws
    // test; a ServiceStartError must appear with its own text alone.
    EXPECT_EQ(probe.Output().find("Unexpected exception"), std::string::npos) << probe.Output();
    EXPECT_NE(test_support::ReadWholeFile(log).find("probe setting is missing"), std::string::npos)
        << test_support::ReadWholeFile(log);
}

// Without a switch and not started by systemd the program says that it runs
// as a service and how to run it in the console; under systemd it says
// nothing of the kind.
TEST_F(ServiceHost, RunWithoutASwitchOutsideSystemdSaysSo) {
    const std::string note = "not started by systemd; running as a service";
    const struct {
        // Goes into INVOCATION_ID, which systemd sets for the processes of a unit; its presence is
        // how the two cases differ.
        const char* invocation;
        bool said;
    } cases[] = {{"", true}, {"0123456789abcdef0123456789abcdef", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.invocation);
        // The run-throws mode lets the program end without a stop request, so exit code 1 is
        // expected in both cases and only the note tells them apart.
        EXPECT_EQ(RunProbe({}, {{"VNT_PROBE_MODE", "run-throws"}, {"INVOCATION_ID", c.invocation}}), 1) << output_;
        EXPECT_EQ(output_.find(note) != std::string::npos, c.said) << output_;
        if (c.said) {
            EXPECT_NE(output_.find("Give -d to run it in the console"), std::string::npos) << output_;
        }
    }
}

// The steps build on each other: install, a refused second install, remove, and a refused second
// remove, all on the same unit directory.
TEST_F(ServiceHost, InstallWritesTheUnitAndRemoveDeletesIt) {
    TemporaryFolder root;
    ASSERT_EQ(RunProbe({"-i", "-l", "vntsvc"}, {{"VNT_INSTALL_ROOT", root.Path()}}), 0) << output_;
    const std::string unit = test_support::ReadWholeFile(UnitPath());
    // The unit names the executable by its resolved path, so the expected path is made canonical
    // too; a symbolic link on the way to the build folder would otherwise make the texts differ.
    const std::string executable = std::filesystem::canonical(kServiceProbe).string();
    EXPECT_NE(unit.find("\nExecStart=\"" + executable + "\"\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nUser=vntsvc\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nDescription=Vantrel Probe Service\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nType=notify\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nEnvironment=\"VNT_INSTALL_ROOT=" + root.Path() + "\"\n"), std::string::npos) << unit;
    EXPECT_NE(output_.find("installed"), std::string::npos);

    // This second install gives no account and no root, so if it did overwrite the unit, the User=
    // and Environment= lines would be gone and the comparison below would fail.
    EXPECT_EQ(RunProbe({"-i"}), 1);
    EXPECT_NE(output_.find("already installed"), std::string::npos) << output_;
    EXPECT_EQ(test_support::ReadWholeFile(UnitPath()), unit);

    EXPECT_EQ(RunProbe({"-u"}), 0) << output_;
    EXPECT_FALSE(service_test::FileExists(UnitPath()));
    EXPECT_EQ(RunProbe({"-u"}), 1);
    EXPECT_NE(output_.find("not installed"), std::string::npos) << output_;
}

// The counterpart of the install above: without -l and with an empty root, the unit must leave
// both lines out entirely, not write them with empty values.
TEST_F(ServiceHost, InstallWithoutAccountOrRootWritesNeither) {
    ASSERT_EQ(RunProbe({"-i"}), 0) << output_;
    const std::string unit = test_support::ReadWholeFile(UnitPath());
    EXPECT_EQ(unit.find("User="), std::string::npos) << unit;
    EXPECT_EQ(unit.find("Environment="), std::string::npos) << unit;
}

// The whole command is refused with status 2, although "-i -l vntsvc" alone would install. The
// message has to name the switch but not repeat the password, and the empty directory shows that
// the refusal came before anything was written.
TEST_F(ServiceHost, APasswordIsRefusedAndNeverWritten) {
    EXPECT_EQ(RunProbe({"-i", "-l", "vntsvc", "-p", "s3cret-pass"}), 2);
    EXPECT_NE(output_.find("-p"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("s3cret-pass"), std::string::npos) << output_;
    EXPECT_TRUE(service_test::ListDirectory(UnitDirectory()).empty());
}

TEST_F(ServiceHost, BadCommandLinesShowTheUsage) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // The usage text is expected in each case, but only -h, which asks for it, ends with 0.
    const Case cases[] = {
        {{"-x"}, 2}, {{"-i", "-u"}, 2}, {{"-l", "vntsvc"}, 2}, {{"stray"}, 2}, {{"-h"}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunProbe(c.arguments), c.exitCode) << ::testing::PrintToString(c.arguments);
        EXPECT_NE(output_.find("Usage: "), std::string::npos) << output_;
    }
    // Looked at once after the loop: a unit written by one of the cases, such as "-i -u", would
    // still be there.
    EXPECT_TRUE(service_test::ListDirectory(UnitDirectory()).empty());
}

TEST_F(ServiceHost, StartAndEndGoThroughTheControlProgram) {
    TemporaryFolder tools;
    const std::string program = tools.Path() + "/systemctl";
    const std::string record = tools.Path() + "/arguments";
    {
        // The inner block closes the stream before the script is used. That flushes the text, and
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream script(program);
        script << "#!/bin/sh\necho \"$@\" >> \"" << record << "\"\n[ \"$1\" = stop ] && exit 4\nexit 0\n";
    }
    ::chmod(program.c_str(), 0755);
    EXPECT_EQ(RunProbe({"-s"}, {{"VNT_SYSTEMCTL", program}}), 0) << output_;
    // The control program's own exit status comes through as the probe's, so the 4 from the script
    // is expected here and not a general 1.
    EXPECT_EQ(RunProbe({"-e"}, {{"VNT_SYSTEMCTL", program}}), 4) << output_;
    EXPECT_NE(output_.find("could not be stopped"), std::string::npos) << output_;
    // The record proves that each command ran the program once, in this order, with the verb and
    // the unit name including ".service".
    EXPECT_EQ(test_support::ReadWholeFile(record), "start VntProbe.service\nstop VntProbe.service\n");
}

TEST_F(ServiceHost, UnderTheDaemonManagerTheStatesAreNotified) {
    const std::string socketPath = directory_.Path() + "/notify";
    // The socket is bound before the probe starts, so its first notification finds a receiver and
    // waits in the queue. SOCK_CLOEXEC keeps the descriptor out of the probe.
    int receiver = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(receiver, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied; the address was zeroed above, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    auto receive = [receiver] {
        pollfd waiting{receiver, POLLIN, 0};
        if (::poll(&waiting, 1, 30000) != 1) return std::string("<none>");
        char buffer[1024];
        ssize_t got = ::recv(receiver, buffer, sizeof(buffer), 0);
        return got < 0 ? std::string("<error>") : std::string(buffer, static_cast<size_t>(got));
    };

    ChildProcess probe(kServiceProbe, {}, {{"NOTIFY_SOCKET", socketPath}});
    // The extension is in microseconds, while ReportStatus takes milliseconds: 3000000 here is a
    // hint of 3000, or three seconds.
    EXPECT_EQ(receive(), "EXTEND_TIMEOUT_USEC=3000000\nSTATUS=Starting");
    EXPECT_EQ(receive(), "READY=1\nSTATUS=Running");
    ASSERT_TRUE(probe.WaitForLineContaining("probe run started")) << probe.Output();
    probe.Signal(SIGTERM);
    // The wait hint for stopping is longer than the one for starting: 30000000 microseconds are 30
    // seconds.
    EXPECT_EQ(receive(), "STOPPING=1\nEXTEND_TIMEOUT_USEC=30000000\nSTATUS=Stopping");
    ASSERT_TRUE(probe.WaitForLineContaining("run saw stop")) << probe.Output();
    // The run callback has seen the stop but is still reading standard input. Closing it lets Run
    // return, and only then can the final "Stopped" follow, this time without a timeout extension.
    probe.CloseInput();
    EXPECT_EQ(receive(), "STOPPING=1\nSTATUS=Stopped");
    EXPECT_EQ(ExitCode(probe.Finish()), 0) << probe.Output();
    EXPECT_EQ(Count(probe.Output(), "stop called"), 1u);
    // The console message must be missing, as the probe was started without -d;
    // ConsoleRunCallsStopOnceWhateverTheSignals expects it.
    EXPECT_EQ(probe.Output().find("running in the console"), std::string::npos);
    ::close(receiver);
}
