#pragma once
// The fill service: a service of the service host whose work is the main
// loop. The loop connects to the server database, runs the connected fill
// run, and after any failure logs it and tries again 10 seconds later, until
// a stop request sets the stop flag and signals the stop event.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ReportIngest/Buffer/PollableEvent.h"
#include "ReportIngest/ClientRequests/ResendRequestQueue.h"
#include "ReportIngest/Settings/ReportIngestSettings.h"
#include "Windows/RevocationStore/RevocationStoreFile.h"
#include "Windows/Service/CNTService.h"

inline constexpr const char* kReportIngestServiceName = "ReportIngest";
inline constexpr const char* kReportIngestDisplayName = "Vantrel Viravoziri ReportIngest";
inline constexpr const char* kReportIngestVersion = "7.0.9.110";
inline constexpr const char* kRevocationStoreFileName = "__revocationStore";

class ReportIngestService : public CNTService {
public:
    explicit ReportIngestService(const ReportIngestSettings& settings);
    ~ReportIngestService() override;

    // Both take the buffer directory's lock first (BufferDirectoryLock.h)
    // and hold it until the service has ended; when another process holds
    // it, or the directory cannot be made or opened, they say so (standard
    // error, the log, the system log) and return 1 without starting.
    int RunInConsole() override;
    int RunDispatcher() override;

    // Runs the main loop, which reports the service running (ready) once a
    // connected run has logged into the database; an exception that escapes
    // it is logged as "Unexpected exception: " and ends the service.
    void Run() override;
    // Stop pending (30 s hint), then the stop flag and event.
    bool Stop() override;
    // The stop flag and event, without a status report.
    void Shutdown() override;

    // Returns when the stop flag is set; failures before the loop (the
    // revocation directory, a damaged revocation store file) pass out.
    void RunMainLoop();

    // How long the main loop waits after a connected run ended (10 s).
    void SetReconnectDelayForTests(std::uint32_t milliseconds) { reconnectDelay_ = milliseconds; }

private:
    void RequestStop();
    // Runs the host while the buffer directory's lock is held (see above).
    int RunHoldingBufferDirectory(const std::function<int()>& run);

    const ReportIngestSettings& settings_;
    std::atomic<bool> stopFlag_{false};
    PollableEvent stopEvent_;
    ResendRequestQueue resendQueue_;
    // The process-wide revocation lists bound to their file; kept until the
    // service object goes, whose destruction writes them back.
    std::unique_ptr<RevocationStoreFile> revocationStore_;
    std::uint32_t reconnectDelay_ = 10000;
};
