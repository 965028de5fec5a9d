// The real program under an X server (xvfb-run): started without a run mode
// on a deployment, it opens its main dialog, which is found among the
// server's windows by its title and closed as a window manager would.
//
// The test runs this program again under xvfb-run (the suite
// DISABLED_ProgramUnderDisplayChild, which only runs when asked for): that
// child starts VNTAdmin on the display, looks for the window and closes it.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "AdminTool/MainDialog/DisplayWindows.h"
#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "AdminTool/Propagation/PublishingRootServer.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

extern char** environ;

namespace {

constexpr char kProgramVariable[] = "VNT_ADMIN_UNDER_DISPLAY";
constexpr char kMainWindowTitle[] = "VNT Admin";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Starts the program with the environment but the offscreen platform the
// test program itself runs on, so that it shows its windows on the display.
pid_t StartOnDisplay(const std::vector<std::string>& arguments) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0) environment.emplace_back(*entry);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return child;
}

// The exit status once the child ended within the time; -1 otherwise.
int WaitFor(pid_t child, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

TEST(DISABLED_ProgramUnderDisplayChild, FindsAndClosesTheMainWindow) {
    const char* program = std::getenv(kProgramVariable);
    ASSERT_NE(program, nullptr);
    const pid_t child = StartOnDisplay(Lines(program));
    ASSERT_GT(child, 0);
    std::set<std::string> seen;
    // The program connects, checks the database and opens the dialog; a
    // sanitizer build takes its time.
    // The screen is kept as a picture in window-grabs/, with the dialog or
    // with what came in its place.
    std::filesystem::create_directories("window-grabs");
    bool found = false;
    int early = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!found && early < 0 && std::chrono::steady_clock::now() < end) {
        found = display_test::CloseWindowWhenShown(kMainWindowTitle, std::chrono::seconds(1), seen);
        int status = 0;
        if (!found && waitpid(child, &status, WNOHANG) == child) early = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    if (!found) display_test::SaveScreen("window-grabs/program-under-display.png");
    ASSERT_LT(early, 0) << "the program ended with " << early << " before its main dialog showed";
    std::string titles;
    for (const std::string& title : seen) titles += "\"" + title + "\" ";
    std::cout << "windows seen: " << titles << "\n";
    if (!found) {
        kill(child, SIGTERM);
        WaitFor(child, std::chrono::seconds(10));
        FAIL() << "no window \"" << kMainWindowTitle << "\"; the windows: " << titles;
    }
    EXPECT_EQ(WaitFor(child, std::chrono::seconds(60)), 0) << "closing the main dialog ends the run";
}

class ProgramUnderDisplay : public deployment_test::DeploymentTest {
protected:
    ProgramUnderDisplay() { parameters_.serverPort = server_.Port(); }

    void SetUp() override {
        DeploymentTest::SetUp();
        server_.Publish(mastheadFile_, pki_->Root().certificate.Get());
        // The program runs in the deployment's installation, whose anchors
        // trust its masthead.
        installation_.Use();
    }

    std::string Secret(const std::string& name, const std::string& text) {
        const std::string path = pki_->Path(name);
        deployment_test::WriteText(path, text + "\n");
        ::chmod(path.c_str(), 0600);
        return path;
    }

    deployment_test::PublishingRootServer server_;
};

TEST_F(ProgramUnderDisplay, OpensTheMainDialogWithoutARunMode) {
    // A run without a run mode in the installers' form: the main dialog.
    const std::vector<std::string> program = {VNT_ADMIN_PATH,
                                              "/dbname:" + role_->GetDatabase(),
                                              "--database",
                                              role_->GetDatabase(),
                                              "--user",
                                              role_->GetName(),
                                              "--password-file",
                                              Secret("db-password", role_->GetPassword()),
                                              "--site-key",
                                              siteKeyFile_,
                                              "--key-password-file",
                                              Secret("key-password", deployment_test::kSiteKeyPassword)};
    std::string lines;
    for (const std::string& argument : program) lines += argument + "\n";
    setenv(kProgramVariable, lines.c_str(), 1);
    std::string output;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status =
        RunProgram({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self, "--gtest_also_run_disabled_tests",
                    "--gtest_filter=DISABLED_ProgramUnderDisplayChild.*"},
                   output);
    unsetenv(kProgramVariable);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("\"VNT Admin\""), std::string::npos) << output;
}

}  // namespace
