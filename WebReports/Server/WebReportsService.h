#pragma once
// The service VNTWebReportsServer: the set-up that runs before the service
// (logging, the relevance engine, the router's pages) and the run and stop
// callbacks of the service host.

#include <functional>
#include <string>
#include <utility>

#include "Sharewell/Log/LogFileStatusUpdater.h"

// Registers the log writer of the web-reports key, loads the relevance engine
// and the inspector libraries (false, with "InitInstance:
// LoadEngineAndLibraries Failed." in "debug", when they cannot be loaded) and
// installs the pages of the router.
bool InitWebReportsInstance();

class WebReportsService {
public:
    explicit WebReportsService(LogFileStatusUpdater& status) : status_(status) {}
    // How the service tells the daemon manager that it is ready (it is once
    // it has logged into its reporting database) and its status line.
    void SetReadinessReporting(std::function<void()> ready, std::function<void(const std::string&)> statusLine) {
        ready_ = std::move(ready);
        statusLine_ = std::move(statusLine);
    }
    // Builds the server from the settings of section "WebReports", the
    // reporting database and the global state, and serves until stopped.
    void Run();
    void Stop();
    bool IsStopping() const { return stopping_; }

private:
    LogFileStatusUpdater& status_;
    bool stopping_ = false;
    std::function<void()> ready_;
    std::function<void(const std::string&)> statusLine_;
};

inline constexpr const char* kWebReportsServiceName = "VNTWebReportsServer";
inline constexpr const char* kWebReportsDisplayName = "VNT Web Reports Server";

int WebReportsServiceEntry(int argc, char** argv);
