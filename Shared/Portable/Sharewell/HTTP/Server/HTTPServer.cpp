/*
 * Runs one HTTP protocol on one or more event loops. Configure copies the settings into the
 * protocol and must come before Initialize, which reads the number of loops while it sets them up.
 * Run serves the first loop on the caller's thread and each entry of loops_ on its own; when one
 * loop ends, for whatever reason, the rest are stopped and joined before Run returns. Close then
 * closes the managers, the first one last.
 */
#include "Sharewell/HTTP/Server/HTTPServer.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/Log/StatusUpdater.h"

namespace {

// The processors this process may run on (its affinity); 1 when unknown.
std::size_t UsableProcessors() {
    // With cpu_set_t's fixed size the call can fail, for example on a kernel whose mask covers
    // more than 1024 processors; one loop is then the fallback.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<std::size_t>(count) : 1;
}

// More loops than this gain nothing on any machine the server runs on and
// would only hold threads.
constexpr std::size_t kMostEventLoops = 64;

}  // namespace

HTTPServer::HTTPServer(StatusUpdater& status, void* context, std::uint32_t connectionLimit)
    : status_(status), connectionManager_(status), protocol_(status, context, connectionLimit) {}

// Empties loops_ while protocol_, which the loops' protocols may have joined, still exists. A
// subclass's own members are already gone when this body runs, so it cannot do this for a protocol
// held there.
HTTPServer::~HTTPServer() { DestroyEventLoops(); }

std::unique_ptr<HTTPProtocol> HTTPServer::CreateLoopProtocol() { return nullptr; }

// The first loop counts towards the total, so i starts at 1: a setting of 4 adds three loops, 0 on
// eight processors adds seven, 100 is cut to 64 and adds 63, and 1 adds none.
void HTTPServer::InitializeEventLoops(HTTPProtocol& first) {
    loops_.clear();
    const std::uint32_t asked = first.GetSettings().eventLoops;
    const std::size_t count = std::min(asked == 0 ? UsableProcessors() : asked, kMostEventLoops);
    for (std::size_t i = 1; i < count; ++i) {
        std::unique_ptr<HTTPProtocol> protocol = CreateLoopProtocol();
        // A null protocol ends the search for good, whereas a loop that throws is skipped and the
        // next one still tried.
        if (!protocol) break;
        EventLoop loop{std::make_unique<TCPConnectionManager>(status_), std::move(protocol)};
        try {
            // Joining comes before Initialize, so that the protocol is already a member of first's
            // group when it initialises.
            loop.protocol->JoinLoopGroup(first);
            loop.manager->AddProtocol(*loop.protocol);
            // The result is not used. Calling it here puts an exception from it inside this try,
            // where it costs one loop; thrown from Run it would end them all.
            loop.manager->GetPoller();
            loop.protocol->Initialize();
            // Moving the entry moves only the two pointers, so the protocol the manager was given
            // by reference keeps its address, even when the vector grows.
            loops_.push_back(std::move(loop));
        } catch (...) {
            // The server serves on the loops it has; the group forgets this
            // one, so that nothing is asked of a loop that never runs.
            loop.protocol->LeaveLoopGroup();
            // Numbers count from 1 with the caller's loop as the first, so i = 1 is reported as
            // event loop 2.
            status_.LogMessage("HTTPServer: event loop " + std::to_string(i + 1) +
                               " could not be set up: " + DescribeCurrentException());
        }
    }
    if (!loops_.empty()) status_.LogMessage("HTTPServer: " + std::to_string(GetEventLoopCount()) + " event loops");
}

// The log file and HTTP log settings are not copied here; whoever wants them reads them from the
// configuration.
void HTTPServer::ApplyConfiguration(const HTTPServerConfiguration& configuration, HTTPProtocol& protocol) {
    constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
    protocol.SetPort(configuration.PortNumber);
    protocol.SetHostName(configuration.HostName.GetText());
    protocol.SetMaxConnections(configuration.MaxConnections);
    HTTPConnectionSettings& settings = protocol.GetSettings();
    settings.maxRequestLineLength = configuration.MaxRequestLineLength;
    // The product is formed in 64 bits: 60 seconds become 60,000,000, but 4,295 seconds would
    // already pass the 32-bit range.
    settings.readTimeOut = static_cast<std::int64_t>(configuration.ReadTimeOut.GetValue()) * kMicrosecondsPerSecond;
    settings.writeTimeOut = static_cast<std::int64_t>(configuration.WriteTimeOut.GetValue()) * kMicrosecondsPerSecond;
    settings.serverRootPath = configuration.ServerRootPath.GetText();
    settings.throttleKBPS = configuration.ThrottleKBPS;
    settings.useSSL = configuration.UseSSLFlag != 0;
    settings.sslCertificateFilePath = configuration.SSLCertificateFilePath.GetText();
    // The marker for the library's own level is translated by name, so the two constants need not
    // share a number; other values pass as they are.
    settings.sslSecurityLevel = configuration.SSLSecurityLevel == HTTPServerConfiguration::kLibraryDefaultSecurityLevel
                                    ? TLSContext::kLibraryDefaultSecurityLevel
                                    : static_cast<int>(configuration.SSLSecurityLevel.GetValue());
    settings.dynamicThrottleEnabled = configuration.DynamicThrottleEnabled != 0;
    settings.dynamicThrottleMaxKBPS = configuration.DynamicThrottleMaxKBPS;
    settings.dynamicThrottleMinKBPS = configuration.DynamicThrottleMinKBPS;
    // Dividing by 100.0 keeps the fraction: 25 becomes 0.25, where integer division would give 0.
    settings.dynamicThrottlePercentage = configuration.DynamicThrottlePercentage / 100.0;
    settings.maxHeaderCount = configuration.MaxHeaderCount;
    settings.requestTimeOut =
        static_cast<std::int64_t>(configuration.RequestTimeOut.GetValue()) * kMicrosecondsPerSecond;
    settings.minReceiveRate = configuration.MinReceiveRate;
    settings.minSendRate = configuration.MinSendRate;
    settings.receiveRateWindow =
        static_cast<std::int64_t>(configuration.ReceiveRateWindow.GetValue()) * kMicrosecondsPerSecond;
    settings.receiveRateGrace =
        static_cast<std::int64_t>(configuration.ReceiveRateGrace.GetValue()) * kMicrosecondsPerSecond;
    // The configuration speaks of threads, the protocol of requests; both mean the plug-in
    // requests under way at once.
    settings.maxPlugInRequests = configuration.MaxPlugInThreads;
    settings.maxPlugInRequestsPerAddress = configuration.MaxPlugInThreadsPerAddress;
    settings.bodySpoolPath = configuration.BodySpoolPath.GetText();
    settings.maxSpooledBodySize = configuration.MaxSpooledBodySize;
    settings.bodySpoolLimit = configuration.BodySpoolLimit;
    settings.refusalLogInterval =
        static_cast<std::int64_t>(configuration.RefusalLogInterval.GetValue()) * kMicrosecondsPerSecond;
    settings.requestHeadTimeOut =
        static_cast<std::int64_t>(configuration.RequestHeadTimeOut.GetValue()) * kMicrosecondsPerSecond;
    settings.connectionSharePerAddress = configuration.ConnectionSharePerAddress;
    settings.eventLoops = configuration.EventLoops;
    settings.maxFreeMemoryKept = configuration.MaxFreeMemoryKept;
}

void HTTPServer::Configure(const HTTPServerConfiguration& configuration) {
    ApplyConfiguration(configuration, protocol_);
}

// The first protocol must be registered and its manager initialised before other loops join its
// group. An exception from either passes to the caller, and the closing log line is then not
// written.
void HTTPServer::Initialize() {
    status_.LogMessage("HTTPServer: Initialize");
    connectionManager_.AddProtocol(protocol_);
    connectionManager_.Initialize();
    InitializeEventLoops(protocol_);
    status_.LogMessage("HTTPServer: Initialize Complete");
}

void HTTPServer::Run() {
    status_.LogMessage("HTTPServer: Run");
    std::mutex failureMutex;
    std::exception_ptr failure;
    // Call only inside a catch block, where current_exception has something to return. Several
    // loops may fail together, so the lock lets the first failure win and later ones are dropped.
    auto fail = [&] {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
    };
    auto stopAll = [&] {
        connectionManager_.RequestStop();
        for (EventLoop& loop : loops_) loop.manager->RequestStop();
    };
    // Stop requests are cleared before any thread starts; clearing later could wipe out the stop
    // of a loop that failed at once and leave the others running.
    connectionManager_.ClearStopRequest();
    for (EventLoop& loop : loops_) loop.manager->ClearStopRequest();
    // Declared outside the try, so that threads already started are still joined when starting a
    // later one throws; destroying a joinable std::thread would terminate the process.
    std::vector<std::thread> threads;
    try {
        for (EventLoop& loop : loops_) {
            TCPConnectionManager* manager = loop.manager.get();
            threads.emplace_back([manager, &fail, &stopAll] {
                try {
                    // An exception leaving a thread's function would terminate the process, so it
                    // is stored here and rethrown on the caller's thread.
                    manager->Run();
                } catch (...) {
                    fail();
                    stopAll();
                }
            });
        }
        connectionManager_.Run();
    } catch (...) {
        fail();
    }
    // Needed after a normal return as well: without it the joins below could wait for loops that
    // were never told to end.
    stopAll();
    for (std::thread& thread : threads) thread.join();
    connectionManager_.ClearStopRequest();
    for (EventLoop& loop : loops_) loop.manager->ClearStopRequest();
    // No lock is needed now, since every thread that could write failure has been joined.
    if (failure) std::rethrow_exception(failure);
    status_.LogMessage("HTTPServer: Run Complete");
}

void HTTPServer::Close() {
    status_.LogMessage("HTTPServer: Close");
    // The other loops first: the first loop's protocol owns the listening
    // socket and the plug-in slots they share.
    for (EventLoop& loop : loops_) loop.manager->Close();
    connectionManager_.Close();
    status_.LogMessage("HTTPServer: Close Complete");
}
