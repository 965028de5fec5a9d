// vnthttpdemo: the HTTP server stack on its own, for tests and for trying it
// by hand. Serves a folder, the echo and slow plug-ins (DemoPlugIns.h), the
// throttling headers, and optionally writes the access log.
//
//   vnthttpdemo --root FOLDER [--port N] [--host ADDRESS] [--log FOLDER]
//               [--log-days N] [--max-connections N]
//
// Port 0 takes a free port. The line "vnthttpdemo: listening on HOST:PORT"
// goes to standard output once the server accepts; SIGINT or SIGTERM stop it.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "DemoPlugIns.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/HTTP/Server/AccessLog.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPServer.h"
#include "Sharewell/HTTP/Server/ThrottleHooks.h"
#include "Sharewell/Log/StatusUpdater.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

class ConsoleStatusUpdater : public StatusUpdater {
public:
    void LogMessage(std::string_view text) override { std::cerr << text << '\n'; }
    void SetStatus(std::string_view text) override { LogMessage(text); }
    void Step() override {}
    void SetProgress(int) override {}
    void SetRange(int, int) override {}
    void SetValue(int) override {}
    bool IsAbortRequested() override { return stopRequested != 0; }
};

int Usage() {
    std::cerr << "usage: vnthttpdemo --root FOLDER [--port N] [--host ADDRESS] [--log FOLDER] [--log-days N]"
                 " [--max-connections N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, host = "127.0.0.1", logFolder;
    unsigned long port = 8080, logDays = 3, maxConnections = 1023;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (option == "--root")
            root = value;
        else if (option == "--port")
            port = std::strtoul(value, nullptr, 10);
        else if (option == "--host")
            host = value;
        else if (option == "--log")
            logFolder = value;
        else if (option == "--log-days")
            logDays = std::strtoul(value, nullptr, 10);
        else if (option == "--max-connections")
            maxConnections = std::strtoul(value, nullptr, 10);
        else
            return Usage();
    }
    if (root.empty() || port > 65535) return Usage();

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    try {
        DemoEchoPlugIn echo;
        DemoSlowPlugIn slow;
        ConsoleStatusUpdater status;
        ThrottleHooks throttling;
        std::unique_ptr<AccessLog> log;
        HTTPServer server(status);
        HTTPProtocol& protocol = server.GetProtocol();
        protocol.SetPort(static_cast<std::uint32_t>(port));
        protocol.SetHostName(host.c_str());
        protocol.SetMaxConnections(static_cast<std::uint32_t>(maxConnections));
        protocol.GetSettings().serverRootPath = root;
        protocol.SetConnectionHooks(&throttling);
        if (!logFolder.empty()) {
            AccessLogPlace place;
            place.folder = logFolder;
            place.stem = "access";
            place.extension = ".log";
            place.expirationDays = static_cast<unsigned>(logDays);
            log = std::make_unique<AccessLog>(place);
            protocol.SetRequestLog(log.get());
        }
        server.Initialize();
        HTTPPlugInRegistry::Instance().StartAll();
        std::cout << "vnthttpdemo: listening on " << host << ":" << protocol.GetPort() << std::endl;
        server.Run();
        HTTPPlugInRegistry::Instance().StopAllAndWait(status);
        server.Close();
    } catch (...) {
        std::cerr << "vnthttpdemo: " << DescribeCurrentException() << '\n';
        return 1;
    }
    return 0;
}
