#pragma once
// Test support: the VNTRootServer program run in the console with a private
// installation root, talked to over loopback. The test target defines
// VNT_ROOTSERVER_PATH (the program's path) and depends on the program.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace rootserver_program_test {

inline void SetAgentSetting(const char* section, const char* subsection, const char* name, const std::string& text) {
    ASSERT_TRUE(WriteConfigurationString(2, section, subsection, name, ConstData(text)));
}

// The program in the console, its status lines on standard error.
class RunningRootServer {
public:
    // Runs in an installation root of its own.
    RunningRootServer() : RunningRootServer(std::make_unique<TemporaryInstallationRoot>()) {}
    // Runs in the given installation root (which the caller keeps).
    explicit RunningRootServer(const TemporaryInstallationRoot& root)
        : RunningRootServer(root, test_support::UnusedPort()) {}
    // The same on a port of the caller's choice; with a log file, the status
    // lines go there instead (standard error is read only as the test reads
    // it, so a test that makes many lines gives them a file).
    RunningRootServer(const TemporaryInstallationRoot& root, std::uint32_t port, const std::string& logFile = "")
        : root_(root), port_(port) {
        root_.Use();
        SetAgentSetting("VNTRelay", "HTTPServer", "PortNumber", std::to_string(port_));
        SetAgentSetting("VNTRelay", "HTTPServer", "HostName", "127.0.0.1");
        SetAgentSetting("VNTRelay", "HTTPServer", "LogFilePath", logFile);
        SetAgentSetting("VNTRelay", "HTTPServer", "ServerRootPath", root_.Path() + "/wwwrootvnt");
        std::filesystem::create_directories(root_.Path() + "/wwwrootvnt");
        std::ofstream(root_.Path() + "/wwwrootvnt/index.html") << "hello";
        child_ = std::make_unique<service_test::ChildProcess>(
            std::string(VNT_ROOTSERVER_PATH), std::vector<std::string>{"-d"},
            std::map<std::string, std::string>{{"NOTIFY_SOCKET", ""}, {"VNT_INSTALL_ROOT", root_.Path()}});
        if (logFile.empty()) {
            running_ = child_->WaitForLineContaining("HTTPServer: Run");
        } else {
            running_ = http_test::WaitFor(
                [this] {
                    try {
                        return Get("/index.html").body == "hello";
                    } catch (const std::exception&) {
                        return false;  // not listening yet
                    }
                },
                std::chrono::seconds(60));
        }
    }
    ~RunningRootServer() {
        if (child_ && !finished_) {
            child_->Signal(SIGKILL);
            child_->Finish();
        }
    }

    bool IsRunning() const { return running_; }
    std::uint32_t Port() const { return port_; }
    const std::string& Root() const { return root_.Path(); }
    service_test::ChildProcess& Child() { return *child_; }
    http_test::ParsedResponse Get(const std::string& target) {
        return http_test::Exchange(port_, "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    http_test::ParsedResponse Post(const std::string& target, const std::string& body) {
        return http_test::Exchange(port_, "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    // Sends the signal and waits for the program to end; its wait status.
    int StopWith(int signalNumber) {
        child_->Signal(signalNumber);
        finished_ = true;
        return child_->Finish();
    }

private:
    // The root is made before the server starts in it, then kept with it.
    explicit RunningRootServer(std::unique_ptr<TemporaryInstallationRoot> own)
        : RunningRootServer(*own, test_support::UnusedPort()) {
        ownRoot_ = std::move(own);
    }

    // Destroyed last, after the program has ended.
    std::unique_ptr<TemporaryInstallationRoot> ownRoot_;
    const TemporaryInstallationRoot& root_;
    std::uint32_t port_;
    std::unique_ptr<service_test::ChildProcess> child_;
    bool running_ = false;
    bool finished_ = false;
};

}  // namespace rootserver_program_test
