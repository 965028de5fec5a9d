#pragma once
// The root server's in-process test bench: a private installation root, the
// process-wide objects (all plug-ins registered), and a relay server on a
// loopback port of its own, serving on a thread until the bench goes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RootServer/Server/RootServerProcessObjects.h"
#include "RootServer/Server/VNTRelayServer.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace rootserver_test {

inline void SetAgentSetting(const char* section, const char* subsection, const char* name, const std::string& text) {
    ASSERT_TRUE(WriteConfigurationString(2, section, subsection, name, ConstData(text)));
}

inline void SetMachineSetting(const char* section, const char* subsection, const char* name, const std::string& text) {
    ASSERT_TRUE(WriteConfigurationString(1, section, subsection, name, ConstData(text)));
}

// The relay listens on 127.0.0.1, any free port, with its server root, its
// download tree and the gather service's inbox below the temporary root.
inline void ConfigureLoopbackRelay(const std::string& root) {
    SetAgentSetting("VNTRelay", "HTTPServer", "PortNumber", "0");
    SetAgentSetting("VNTRelay", "HTTPServer", "HostName", "127.0.0.1");
    SetAgentSetting("VNTRelay", "HTTPServer", "ServerRootPath", root + "/wwwrootvnt");
    SetMachineSetting("Veroridira Dezovu", "GatherService", "DownloadContentLocation",
                      root + "/wwwrootvnt/vnmirror/downloads");
    SetMachineSetting("Veroridira Dezovu", "GatherService", "InboxLocation", root + "/inbox");
    std::filesystem::create_directories(root + "/wwwrootvnt/vnmirror/downloads/sha1");
    std::filesystem::create_directories(root + "/inbox");
}

class RelayBench {
public:
    // eventLoops: the server's event loops (0: its default, one per processor).
    explicit RelayBench(std::uint32_t eventLoops = 0) {
        ConfigureLoopbackRelay(root_.Path());
        if (eventLoops != 0) SetAgentSetting("VNTRelay", "HTTPServer", "EventLoops", std::to_string(eventLoops));
        objects_ = std::make_unique<RootServerProcessObjects>();
        server_ = std::make_unique<VNTRelayServer>(status_, objects_->GetServerContext());
        server_->Configure(objects_->GetRelayServerConfiguration());
        server_->Initialize();
        thread_ = std::make_unique<http_test::ServerThread>(*server_, status_);
    }
    RelayBench(const RelayBench&) = delete;
    RelayBench& operator=(const RelayBench&) = delete;
    ~RelayBench() {
        thread_.reset();
        server_.reset();
        objects_.reset();
    }

    std::uint32_t Port() { return server_->GetRelayProtocol().GetPort(); }
    // The subsystems behind the plug-ins: what this build installs, until a
    // test replaces a slot.
    RootServerSubsystems& Subsystems() { return objects_->GetSubsystems(); }
    const std::string& Root() const { return root_.Path(); }
    test_support::RecordingStatusUpdater& Status() { return status_; }

    http_test::ParsedResponse Get(const std::string& target, const std::string& headers = "") {
        return http_test::Exchange(Port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
    }
    http_test::ParsedResponse Post(const std::string& target, const std::string& body) {
        return http_test::Exchange(Port(), "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                               std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    bool HasLogLineContaining(const std::string& text) const {
        for (const std::string& line : status_.Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    TemporaryInstallationRoot root_;
    test_support::RecordingStatusUpdater status_;
    std::unique_ptr<RootServerProcessObjects> objects_;
    std::unique_ptr<VNTRelayServer> server_;
    std::unique_ptr<http_test::ServerThread> thread_;
};

}  // namespace rootserver_test
