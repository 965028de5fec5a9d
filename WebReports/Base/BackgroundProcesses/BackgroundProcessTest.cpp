/*
 * Runs small shell scripts through RunProcess and RunProcessWithArguments and checks how
 * arguments, environment, descriptors, standard input, exit codes, the time limit and the account
 * are handled. A script leaves what it saw as files in the fixture's temporary folder, and the
 * test reads them back after the call has returned, which relies on a run that is not in the
 * background waiting for the script's end. The first and last tests run no program: one checks the
 * quoting texts, the other the configuration getters for the time limit and the PDF program.
 */
#include "WebReports/Base/BackgroundProcesses/BackgroundProcessInternal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Sharewell/SystemError/Error.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"

namespace {

// The test child reports its arguments and what it was given into a file
// named by its environment; a clean environment has no such entry, so the
// programs here are small shell scripts run by path (no shell reads their
// arguments: the script's own "$@" is quoted).
class BackgroundProcessTest : public ::testing::Test {
protected:
    // Opened to all accounts because the script that RunningUnderAnotherAccount starts as nobody
    // must create its uid file here.
    void SetUp() override { chmod(folder_.c_str(), 0777); }

    // A script that writes each argument, NUL-ended, and its environment
    // to files beside it, then exits with the code given.
    FileLocation ReportingScript(int exitCode, const std::string& name = "reporter") {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. Linux refuses to execute a file that is still open for writing. The NUL after
        // each argument lets empty arguments and arguments with line breaks be told apart.
        std::ofstream(path) << "#!/bin/sh\n"
                            << "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > '" << folder_ << "/args'\n"
                            << "env > '" << folder_ << "/env'\n"
                            << "ls /proc/self/fd > '" << folder_ << "/fds'\n"
                            << "exit " << exitCode << "\n";
        chmod(path.c_str(), 0755);
        return FileLocation(path);
    }
    // Entry 0 is the script's own path ($0); the arguments passed follow it.
    std::vector<std::string> Arguments() const {
        std::ifstream in(folder_ + "/args", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> entries;
        std::size_t start = 0;
        // Cuts at each NUL, so "a", NUL, NUL, "b", NUL gives "a", "" and "b". Text after the last
        // NUL would be dropped, and a file that was never written gives an empty list.
        for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            entries.push_back(all.substr(start, end - start));
        return entries;
    }
    // A missing file reads as "" too, so an expected "" proves something only where the file held
    // text before.
    std::string Read(const std::string& name) const {
        std::ifstream in(folder_ + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Must stay declared before folder_, whose initializer reads it: members are initialized in
    // the order of declaration.
    test_support::TemporaryFolder temporary_{"vnt-background"};
    const std::string folder_ = temporary_.Path();
};

}  // namespace

TEST_F(BackgroundProcessTest, TextsAreQuotedOnlyByTheTildeRule) {
    EXPECT_EQ(QuoteSafeArgument("say \"hi\""), "say ~hi~");
    EXPECT_EQ(JoinProcessArguments({}), "");
    // The empty argument still gets its pair of quotes, otherwise it would vanish when the text is
    // split again.
    EXPECT_EQ(JoinProcessArguments({"a b", "c\"d", ""}), "\"a b\" \"c~d\" \"\"");
    // Only the leaf name is kept and changed; the argument text follows as it was given, quotes
    // included.
    EXPECT_EQ(MakeCommandLine("\"x\"", FileLocation("/opt/bin/my\"prog")), "\"my~prog\" \"x\"");
}

TEST_F(BackgroundProcessTest, ArgumentTextIsSplitByQuotesAndNothingElse) {
    const FileLocation program = ReportingScript(0);
    // A shell would run the command substitution, end the command at the
    // semicolon and the pipe, and expand the variable.
    RunProcess(program, "plain \"two words\" semi;colon 'apos' $(touch pwned) `id` $HOME \"line\nbreak\" \"\" a|b", {});
    // Double quotes group and disappear, while apostrophes, backquotes and dollar signs are plain
    // characters. Thus "two words" is one entry, but $(touch pwned) falls apart at its blank into
    // two.
    EXPECT_EQ(Arguments(),
              (std::vector<std::string>{program.GetSystemPath(), "plain", "two words", "semi;colon", "'apos'",
                                        "$(touch", "pwned)", "`id`", "$HOME", "line\nbreak", "", "a|b"}));
    // A relative name lands in the working directory of whoever runs the command, so both the
    // script's folder and the test's own directory are looked at.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(BackgroundProcessTest, ArgumentListArrivesWithTildesForQuotes) {
    const FileLocation program = ReportingScript(0);
    RunProcessWithArguments(program, {"http://127.0.0.1/x?a=1&b=2", "/tmp/out file.pdf", "He said \"no\"", ""}, {});
    EXPECT_EQ(Arguments(), (std::vector<std::string>{program.GetSystemPath(), "http://127.0.0.1/x?a=1&b=2",
                                                     "/tmp/out file.pdf", "He said ~no~", ""}));
}

TEST_F(BackgroundProcessTest, TheProgramGetsACleanEnvironmentAndNoDescriptorOfTheServer) {
    setenv("VNT_SECRET_OF_THE_SERVER", "do-not-pass", 1);
    const int open = ::open("/dev/null", O_RDONLY);  // without close-on-exec
    const FileLocation program = ReportingScript(0);
    RunProcess(program, "", {});
    ::close(open);
    // Removed again because the environment belongs to the whole test process and later tests
    // share it.
    unsetenv("VNT_SECRET_OF_THE_SERVER");
    const std::string environment = Read("env");
    EXPECT_EQ(environment.find("VNT_SECRET_OF_THE_SERVER"), std::string::npos);
    // The line break in the expected text pins the end of the value: a PATH with further folders
    // after /bin would fail.
    EXPECT_NE(environment.find("PATH=/usr/local/bin:/usr/bin:/bin\n"), std::string::npos);
    EXPECT_NE(environment.find("HOME="), std::string::npos);
    // The shell's own listing descriptor aside, only the standard three.
    std::istringstream fds(Read("fds"));
    std::vector<int> numbers;
    for (int n; fds >> n;) numbers.push_back(n);
    // With 0, 1 and 2 open, ls gets 3 for the directory it lists, which makes four. Had the
    // descriptor opened above been inherited as 3, the listing would be 0 to 4 and both checks
    // would fail.
    EXPECT_LE(numbers.size(), 4u);
    for (int n : numbers) EXPECT_TRUE(n <= 3) << n;
}

// A text for the program goes through its standard input, never its
// arguments (which every local user may read); without one it reads nothing.
TEST_F(BackgroundProcessTest, AnInputTextArrivesOnStandardInputAlone) {
    const std::string path = folder_ + "/reader";
    // cat ends only at the end of its input, so the run also shows that the writing end of the
    // pipe gets closed. The count file holds the number of arguments.
    std::ofstream(path) << "#!/bin/sh\ncat > '" << folder_ << "/input'\nprintf '%s' \"$#\" > '" << folder_
                        << "/count'\n";
    chmod(path.c_str(), 0755);
    BackgroundProcessOptions options;
    options.standardInput = "http://127.0.0.1:1/webreports?PDFToken=secret\n";
    RunProcessWithArguments(FileLocation(path), {"-"}, options);
    EXPECT_EQ(Read("input"), options.standardInput);
    EXPECT_EQ(Read("count"), "1");
    // The file still holds the text of the first run; it reads as "" only because this run's
    // redirection emptied it and cat then received nothing.
    RunProcessWithArguments(FileLocation(path), {}, {});
    EXPECT_EQ(Read("input"), "");
    options.standardInput = std::string(kLargestStandardInput + 1, 'x');
    EXPECT_THROW(RunProcessWithArguments(FileLocation(path), {}, options), ExceptionPL);
}

TEST_F(BackgroundProcessTest, ExitCodesBecomeNonZeroExitCode) {
    struct Case {
        int exitCode;
        bool raises;
    };
    // 255 is the largest exit code a process can hand to its parent, so the cases cover success, a
    // common failure and the upper end.
    for (const Case& c : {Case{0, false}, Case{3, true}, Case{255, true}}) {
        const FileLocation program = ReportingScript(c.exitCode, "code-" + std::to_string(c.exitCode));
        try {
            RunProcess(program, "", {});
            // Reached only when nothing was raised, which is right for exit code 0 alone.
            EXPECT_FALSE(c.raises) << c.exitCode;
        } catch (const NonZeroExitCode& error) {
            EXPECT_TRUE(c.raises) << c.exitCode;
            EXPECT_EQ(error.GetExitCode(), c.exitCode);
            EXPECT_EQ(error.GetMessage(), "Background process \"code-" + std::to_string(c.exitCode) +
                                              "\" returned non-zero exit code: " + std::to_string(c.exitCode));
        }
    }
    // In the background nothing waits, so nothing is raised.
    BackgroundProcessOptions background;
    background.background = true;
    EXPECT_NO_THROW(RunProcess(ReportingScript(7, "background"), "", background));
}

TEST_F(BackgroundProcessTest, AProgramPastItsTimeLimitIsStoppedWithWhatItStarted) {
    const std::string pidFile = folder_ + "/child.pid";
    const std::string path = folder_ + "/hanging";
    // The script starts a second process, records its id and waits for it, so stopping the shell
    // alone would leave the sleep running.
    std::ofstream(path) << "#!/bin/sh\nsleep 600 &\necho $! > '" << pidFile << "'\nwait\n";
    chmod(path.c_str(), 0755);
    BackgroundProcessOptions options;
    options.timeLimit = std::chrono::milliseconds(100);
    const auto started = std::chrono::steady_clock::now();
    try {
        RunProcess(FileLocation(path), "", options);
        FAIL() << "a hanging program was not stopped";
    } catch (const BackgroundProcessTimedOut& error) {
        // 128 plus the signal number is the shell's way to report a death by signal; 9 is SIGKILL,
        // which gives 137.
        EXPECT_EQ(error.GetExitCode(), 128 + 9);
        // The limit of 100 milliseconds appears as 1 in the message: a part of a second is rounded
        // up.
        EXPECT_EQ(std::string(error.GetMessage()),
                  "Background process \"hanging\" did not end within 1 seconds and was stopped.");
    }
    // Far below the 600 seconds of the sleep, yet generous enough for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // The sleep was in the program's group and went with it (a zombie that
    // nobody reaps counts as gone).
    bool gone = false;
    // Polls up to 200 times with 10 milliseconds between, about 2 seconds, since the process may
    // disappear a little after the call returns.
    for (int i = 0; i < 200 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string id, name, state;
        // The stat line starts with id, name in parentheses and state. If it can't be read, the
        // process no longer exists.
        gone = !(stat >> id >> name >> state) || state == "Z";
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
}

TEST_F(BackgroundProcessTest, MissingProgramRaisesTheStartError) {
    EXPECT_THROW(RunProcess(FileLocation(folder_ + "/missing"), "", {}), Windows::Error);
}

TEST_F(BackgroundProcessTest, RunningUnderAnotherAccount) {
    BackgroundProcessOptions options;
    options.account = "no-such-account-here";
    EXPECT_THROW(RunProcess(ReportingScript(0), "", options), BackgroundProcessAccountRefused);
    options.account = "nobody";
    // Only root may switch to another account, so without it even an existing account is refused
    // and the rest can't be tried.
    if (geteuid() != 0) {
        EXPECT_THROW(RunProcess(ReportingScript(0), "", options), BackgroundProcessAccountRefused);
        return;
    }
    const std::string path = folder_ + "/whoami";
    std::ofstream(path) << "#!/bin/sh\nid -u > '" << folder_ << "/uid'\n";
    chmod(path.c_str(), 0755);
    RunProcess(FileLocation(path), "", options);
    // 65534 is the usual user id of nobody on Linux; the line break comes from id.
    EXPECT_EQ(Read("uid"), "65534\n");
}

TEST_F(BackgroundProcessTest, TheTimeLimitComesFromTheConfiguration) {
    // Declared first so that it outlives the configuration and all registry access of this test.
    TemporaryInstallationRoot root;
    CreateWebReportsSettingsKeys("reports.example");
    WebReportsConfiguration configuration;
    configuration.Reload();
    EXPECT_EQ(configuration.GetProcessTimeLimit(), 600u);
    // A stored 0 is kept as 0, while text that is no number gives the default of 600.
    for (const auto& [text, seconds] :
         std::vector<std::pair<const char*, std::uint32_t>>{{"45", 45}, {"0", 0}, {"forever", 600}}) {
        configuration.SetReportsValue("ProcessTimeLimit", text);
        EXPECT_EQ(configuration.GetProcessTimeLimit(), seconds) << text;
    }
    EXPECT_EQ(configuration.GetPDFExe(), FileLocation("VNTMakePDF"));
    configuration.SetReportsValue("ExePath", "/opt/programs");
    // The relative default name is joined to ExePath; before ExePath was set, the name stood
    // alone.
    EXPECT_EQ(configuration.GetPDFExe(), FileLocation("/opt/programs\\VNTMakePDF"));
    configuration.SetReportsValue("PDFExe", "/usr/local/bin/maker");
    // ExePath is still set here, but a path that starts at the root ignores it.
    EXPECT_EQ(configuration.GetPDFExe(), FileLocation("/usr/local/bin/maker"));
}
