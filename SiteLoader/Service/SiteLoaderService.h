#pragma once
// The site loader service: a service of the service host whose work is the
// main loop. Each pass connects to the server database, checks it, reads the
// root server's URL, the deployment's masthead and the supporting
// certificates, and gathers every subscribed site but the action site
// through the root server's gather mirror, importing each new version. A
// pass that throws is retried 10 seconds later; one in which a site failed
// is followed by a back-off that doubles up to the gather interval; the
// gather mirror can ask for the next pass at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/StoreIdentities.h"
#include "Database/Propagation/CertificateStoreCollection.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/Threads/Interruptor.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "SiteLoader/Settings/SiteLoaderSettings.h"
#include "Windows/Service/CNTService.h"
#include "Windows/Service/ServiceReadiness.h"

inline constexpr const char* kSiteLoaderServiceName = "SiteLoader";
inline constexpr const char* kSiteLoaderDisplayName = "Vantrel Viravoziri SiteLoader";
inline constexpr const char* kSiteLoaderRevocationStoreName = "revocationStore";

// The stop check of the loader's long work (a file gather): StopRequest once
// aborted.
class SiteLoaderProgress : public Interruptor {
public:
    void Check() override;
    void Abort() { aborted_ = true; }
    bool IsAborted() const { return aborted_.load(); }

private:
    std::atomic<bool> aborted_{false};
};

class SiteLoaderService : public CNTService {
public:
    explicit SiteLoaderService(const SiteLoaderSettings& settings);
    ~SiteLoaderService() override;

    // Runs the main loop, which reports the service running (ready) once a
    // pass has logged into the database; an exception that escapes it is
    // logged as "Unexpected exception: " and ends the service.
    void Run() override;
    // Stop pending (30 s hint), then the stop flag and the progress's abort.
    bool Stop() override;
    void Shutdown() override;

    // Passes until the stop flag is set; the revocation lists are loaded
    // from the data directory first and written back at the end.
    void RunMainLoop();
    // One pass over the subscribed sites: true when every site was handled.
    // Database and request failures pass out.
    bool RunPass();
    // One site: verify its masthead and subscription texts, gather its newest
    // version through the mirror, import it unless the database holds it,
    // notify the agents and acknowledge. True when the site is up to date.
    bool GatherSite(DatabaseConnection& connection, SiteID siteID, const SiteRecord& site);

    bool IsStopRequested() const { return stopFlag_.load(); }
    const std::atomic<bool>& GetStopFlag() const { return stopFlag_; }
    // Sleeps in steps of the wait step (1 s) until the interval has passed
    // since the call or the stop flag is set.
    void WaitWhileRunning(std::chrono::microseconds interval);

    // Test seams: the step of WaitWhileRunning, the check step between
    // trigger checks (15 s) and the reconnect wait (10 s).
    void SetTimingForTests(std::chrono::microseconds waitStep, std::chrono::microseconds checkStep,
                           std::chrono::microseconds reconnectWait);

private:
    void RequestStop();
    // Waits the interval in check steps, leaving early when the gather
    // mirror asks for a pass.
    void WaitForNextPass(std::chrono::microseconds wait);
    FileLocation GatherFolder() const;
    // The database, login and password source the readiness lines name.
    std::string DatabaseText() const;
    // After a pass that threw (inside a catch block): the failure logged,
    // the service not ready when `unusable` is given (the database could not
    // be used: "it cannot log into "), then the reconnect wait.
    void WaitAfterFailedPass(const char* unusable);

    const SiteLoaderSettings& settings_;
    std::atomic<bool> stopFlag_{false};
    SiteLoaderProgress progress_;
    std::string rootURL_;
    MastheadItem actionSiteMasthead_;
    CertificateStoreCollection certificates_;
    ServiceReadiness readiness_;
    std::chrono::microseconds waitStep_ = std::chrono::seconds(1);
    std::chrono::microseconds checkStep_ = std::chrono::seconds(15);
    std::chrono::microseconds reconnectWait_ = std::chrono::seconds(10);
};
