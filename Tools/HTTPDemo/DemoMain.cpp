// vnthttpdemo: the HTTP server stack on its own, for tests and for trying it
// by hand. Serves a folder, the echo and slow plug-ins (DemoPlugIns.h), the
// throttling headers, and optionally writes the access log.
//
//   vnthttpdemo --root FOLDER [--port N] [--host ADDRESS] [--log FOLDER]
//               [--log-days N] [--max-connections N]
//
// Port 0 takes a free port. The line "vnthttpdemo: listening on HOST:PORT"
// goes to standard output once the server accepts; SIGINT or SIGTERM stop it.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "DemoPlugIns.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/HTTP/Server/AccessLog.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPServer.h"
#include "Sharewell/HTTP/Server/ThrottleHooks.h"
#include "Sharewell/Log/ConsoleStatusUpdater.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

const char kUsage[] =
    "usage: vnthttpdemo --root FOLDER [--port N] [--host ADDRESS] [--log FOLDER] [--log-days N]"
    " [--max-connections N]\n";

int ServeDemo(const std::vector<std::string>& arguments) {
    const CommandLine line(arguments, CommandLineGrammar{.values = {"--root", "--port", "--host", "--log", "--log-days",
                                                                    "--max-connections"},
                                                         .operands = CommandLineGrammar::Operands::Refused});
    const std::string root = line.Require("--root");
    const std::string host = line.Get("--host").value_or("127.0.0.1");
    const std::string logFolder = line.Get("--log").value_or("");
    const std::uint32_t port = line.Number<std::uint32_t>("--port", 0, 65535).value_or(8080);
    const std::uint32_t logDays = line.Number<std::uint32_t>("--log-days", 0, 0xFFFFFFFFu).value_or(3);
    const std::uint32_t maxConnections = line.Number<std::uint32_t>("--max-connections", 0, 0xFFFFFFFFu).value_or(1023);
    if (root.empty()) throw UsageError("--root needs a folder");

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    DemoEchoPlugIn echo;
    DemoSlowPlugIn slow;
    ConsoleStatusUpdater status(std::cerr, {.abortRequested = [] { return stopRequested != 0; }});
    ThrottleHooks throttling;
    std::unique_ptr<AccessLog> log;
    HTTPServer server(status, nullptr, std::max(maxConnections, HTTPProtocol::kDefaultConnectionLimit));
    HTTPProtocol& protocol = server.GetProtocol();
    protocol.SetPort(port);
    protocol.SetHostName(host.c_str());
    protocol.SetMaxConnections(maxConnections);
    protocol.GetSettings().serverRootPath = root;
    protocol.SetConnectionHooks(&throttling);
    if (!logFolder.empty()) {
        AccessLogPlace place;
        place.folder = logFolder;
        place.stem = "access";
        place.extension = ".log";
        place.expirationDays = logDays;
        log = std::make_unique<AccessLog>(place);
        protocol.SetRequestLog(log.get());
    }
    ExplainFailure("cannot listen on " + host + ":" + std::to_string(port), [&] { server.Initialize(); });
    HTTPPlugInRegistry::Instance().StartAll();
    std::cout << "vnthttpdemo: listening on " << host << ":" << protocol.GetPort() << std::endl;
    server.Run();
    HTTPPlugInRegistry::Instance().StopAllAndWait(status);
    server.Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"vnthttpdemo", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                   ServeDemo);
}
