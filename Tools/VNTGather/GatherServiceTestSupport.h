#pragma once
// Test support of the gather forwarding service: the VNTGather program run
// in the console with a private installation root, which the test process
// shares (the root server's side signs its requests with the secret of that
// root), an upstream file server, and raw requests from a chosen loopback
// address. The test target defines VNT_GATHER_PATH.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RootServer/DownloadTransfer/DownloadSettings.h"
#include "RootServer/DownloadTransfer/ForwardingCredentials.h"
#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace gather_test {

inline std::string Pattern(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 41 + seed + i / 7001) % 233);
    return data;
}

inline std::string Sha1(const std::string& data) { return ComputeHash(ConstData(data), GetSHA1Digest()).ToHex(); }

inline void SetGatherSetting(const char* subsection, const char* name, const std::string& value) {
    ASSERT_TRUE(WriteConfigurationString(2, "GatherService", subsection, name, ConstData(value)));
}

// The service's working folder in the current installation root.
inline std::string WorkingFolder() { return DataDirectory() + "/GatherService"; }

// VNTGather -d in the current installation root, listening on the port of
// its settings; stopped with SIGINT as the console's Ctrl-C does.
class RunningGatherService {
public:
    RunningGatherService() {
        child_ = std::make_unique<service_test::ChildProcess>(
            std::string(VNT_GATHER_PATH), std::vector<std::string>{"-d"},
            std::map<std::string, std::string>{{"NOTIFY_SOCKET", ""}, {"VNT_INSTALL_ROOT", InstallationRoot()}});
        running_ = child_->WaitForLineContaining("HTTPServer: Run");
    }
    ~RunningGatherService() {
        child_->Signal(SIGINT);
        child_->Finish();
    }
    bool IsRunning() const { return running_; }
    service_test::ChildProcess& Child() { return *child_; }

private:
    std::unique_ptr<service_test::ChildProcess> child_;
    bool running_ = false;
};

// Everything a client at the source address gets from the destination until
// it closes; "<refused>" when the connection is refused.
inline std::string ExchangeWith(const char* source, const char* destination, std::uint16_t port,
                                const std::string& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, destination, &to.sin_addr);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(socket);
        return "<refused>";
    }
    timeval limit{20, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(socket);
    return reply;
}

// The root server's signature line for a request to the plug-in.
inline std::string SignatureLine(const std::string& plugIn, const std::string& type, const std::string& url) {
    return std::string(kForwardingAuthorizationHeader) + ": " + SignForwardingRequest(plugIn, type, url) + "\r\n";
}

class GatherServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = test_support::UnusedPort();
        SetGatherSetting("HTTPServer", "PortNumber", std::to_string(port_));
        SetGatherSetting("HTTPServer", "HostName", "127.0.0.1");
        SetGatherSetting("HTTPServer", "LogFilePath", "");
        SetGatherSetting("ForwardGet", "ReplaceHostName", "updates.example.invalid:127.0.0.1");
        service_ = std::make_unique<RunningGatherService>();
        ASSERT_TRUE(service_->IsRunning()) << service_->Child().Output();
        SetUseUrlMoniker(false);
        SetUseDownloadService(false);
    }
    void TearDown() override { service_.reset(); }
    std::string Raw(const std::string& request, const char* source = "127.0.0.1") {
        return ExchangeWith(source, "127.0.0.1", port_, request);
    }
    service_test::ChildProcess& Child() { return service_->Child(); }

    TemporaryInstallationRoot root_;
    test_support::TemporaryFolder folder_;
    std::uint16_t port_ = 0;
    std::unique_ptr<RunningGatherService> service_;
    download_test::UpstreamServer upstream_;
};

}  // namespace gather_test
