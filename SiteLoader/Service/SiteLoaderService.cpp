/*
 * Runs the site loader service: each pass logs into the server database, loads the deployment's
 * masthead and certificates, and then verifies, gathers and imports every subscribed site in turn.
 * RunMainLoop repeats RunPass until a stop is requested and chooses the wait after each result or
 * exception; RunPass hands each site to GatherSite. RunPass also fills rootURL_,
 * actionSiteMasthead_ and certificates_, which the later steps read, so it has to come before
 * them. A stop is cooperative: RequestStop sets its signals, and the loops, mirror requests,
 * gathering and import notice them at their next check.
 */
#include "SiteLoader/Service/SiteLoaderService.h"

#include <thread>

#include "Database/Interface/DataSources.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Propagation/PropagationSite.h"
#include "Database/Propagation/SubscriptionVerification.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Platform/ServiceControl/DebuggerPresence.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"
#include "SiteLoader/Digest/SiteLoaderDigestReceiver.h"
#include "SiteLoader/Gather/SiteGather.h"
#include "SiteLoader/Import/SiteImport.h"
#include "SiteLoader/Mirror/GatherMirrorClient.h"
#include "SiteLoader/Settings/SiteLoaderSettings.h"
#include "Windows/ClientNotification/ClientNotificationRequest.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/RevocationStore/RevocationStoreFile.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceStartError.h"
#include "Windows/Service/ServiceStatus.h"

namespace {

// The kinds a site's masthead and the deployment's masthead are accepted as.
constexpr unsigned kSiteMastheadKinds = MastheadKindEnterprise;
constexpr unsigned kActionSiteMastheadKinds = MastheadKindActionSite | MastheadKindActionSiteEvaluation;

constexpr const char* kActionSiteName = "ActionSite";

using Clock = std::chrono::steady_clock;

// Checks one signed subscription text; false after the "critical" line.
bool VerifySubscriptionText(const std::string& text, const char* what, const SiteRecord& site,
                            const MastheadItem& siteMasthead, const MastheadItem& actionSiteMasthead,
                            const AutoX509Stack& certificates) {
    // A site need not carry both texts; an empty one has nothing to verify and does not hold the
    // site back.
    if (text.empty()) return true;
    try {
        VerifySubscriptionAction(ConstData(text), siteMasthead, actionSiteMasthead, certificates);
        return true;
    } catch (...) {
        LogStream("critical") << "Unable to verify " << what << " for site " << site.UndecoratedName << ": "
                              << DescribeCurrentException();
        return false;
    }
}

// "1.2 s": the time an import took, to a tenth of a second.
std::string FormatImportSeconds(Clock::duration elapsed) {
    // Cut off, not rounded: 1290 ms becomes 12 tenths and prints as "1.2 s", and 99 ms prints as
    // "0.0 s".
    const long long tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// A loader without a database to load into would only fail to connect,
// every 10 s: without a data source set, the default one is used only where
// the machine defines it.
void CheckSiteLoaderDatabaseNamed() {
    if (!ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kSiteLoaderDatabaseKey, "DSN", "").empty()) return;
    // A fresh settings object supplies the name of the default data source.
    const std::string fallback = SiteLoaderSettings().DSN;
    if (IsDataSourceDefined(fallback)) return;
    throw ServiceStartError(std::string("The site loader cannot start: DSN of HKLM\\") + kSiteLoaderDatabaseKey +
                            " (the server database's data source, with Database and User beside it; the default, " +
                            fallback + ", is not a data source here) is not set. " + kSettingsMadeByInstallGuide);
}

}  // namespace

// Turns the abort flag into an exception, so that work which calls this between its steps unwinds
// at the next call.
void SiteLoaderProgress::Check() {
    if (aborted_.load()) throw StopRequest();
}

// The readiness callbacks report through this object. The running state is reported by the ready
// callback, so it waits for a successful login instead of following directly from the start.
SiteLoaderService::SiteLoaderService(const SiteLoaderSettings& settings)
    : CNTService(kSiteLoaderServiceName, kSiteLoaderDisplayName),
      settings_(settings),
      readiness_(kSiteLoaderServiceName, {.ready = [this] { ReportStatus(SERVICE_RUNNING, 3000, 0); },
                                          .statusLine = [this](const std::string& text) { ReportStatusText(text); },
                                          .log = [](const std::string& text) { LogStream("critical") << text; }}) {}

SiteLoaderService::~SiteLoaderService() = default;

void SiteLoaderService::Run() {
    // Ready once a pass has logged into the database.
    try {
        CheckSiteLoaderDatabaseNamed();
        // Only this outer wrapping is left out under a debugger; RunMainLoop still wraps every
        // pass.
        if (IsDebuggerAttached()) {
            RunMainLoop();
        } else {
            RunWithCrashHandling([this] { RunMainLoop(); });
        }
    } catch (const ServiceStartError& error) {
        ReportFailure(error.GetMessage());
    } catch (...) {
        // Only what the main loop does before its first pass gets here: the
        // service could not start.
        ReportFailure("Unexpected exception: " + DescribeCurrentException());
    }
}

// Both signals are needed: stopFlag_ is handed to the digest reading and progress_ to the
// gathering, and neither of these is given the other.
void SiteLoaderService::RequestStop() {
    stopFlag_ = true;
    progress_.Abort();
}

// Returns without waiting for the pass in progress, which ends at its own next check.
bool SiteLoaderService::Stop() {
    ReportStatus(SERVICE_STOP_PENDING, 30000, 0);
    RequestStop();
    return true;
}

void SiteLoaderService::Shutdown() { Stop(); }

void SiteLoaderService::SetTimingForTests(std::chrono::microseconds waitStep, std::chrono::microseconds checkStep,
                                          std::chrono::microseconds reconnectWait) {
    waitStep_ = waitStep;
    checkStep_ = checkStep;
    reconnectWait_ = reconnectWait;
}

// Sleeps in slices of at most waitStep_, so a stop is noticed within about one slice. The last
// slice is shortened to what is left, and an interval of zero returns at once.
void SiteLoaderService::WaitWhileRunning(std::chrono::microseconds interval) {
    const Clock::time_point end = Clock::now() + interval;
    while (!IsStopRequested()) {
        const Clock::time_point now = Clock::now();
        if (now >= end) return;
        std::this_thread::sleep_for(std::min<Clock::duration>(waitStep_, end - now));
    }
}

// Waits for the next pass, but asks the mirror after each check step whether one is wanted sooner.
// It uses the rootURL_ set by RunPass, and so is called only after a pass that returned.
void SiteLoaderService::WaitForNextPass(std::chrono::microseconds wait) {
    const Clock::time_point start = Clock::now();
    GatherMirrorClient mirror(rootURL_, [this] { return IsStopRequested(); });
    while (!IsStopRequested()) {
        // The time is compared between check steps only, so the wait can overrun: 25 s with a step
        // of 10 s ends after about 30 s.
        if (Clock::now() - start >= wait) return;
        WaitWhileRunning(checkStep_);
        if (IsStopRequested() || mirror.CheckLoaderTrigger()) return;
    }
}

std::string SiteLoaderService::DatabaseText() const {
    return "the server database " + settings_.Database + " as " + settings_.User + " (data source " + settings_.DSN +
           ", " + DatabasePasswordSource(settings_.Password) + ")";
}

FileLocation SiteLoaderService::GatherFolder() const {
    return FileLocation::FileLocationJoin(FileLocation(settings_.DataDirectoryPath), "gather");
}

void SiteLoaderService::RunMainLoop() {
    RevocationStoreFile revocationStore(
        FileLocation::FileLocationJoin(FileLocation(settings_.DataDirectoryPath), kSiteLoaderRevocationStoreName),
        CRLStore::GetInstance());
    // Past what can stop it at its start: whoever started it knows it runs.
    LogStream("critical") << "SiteLoader starting: it gathers the subscribed sites every "
                          << settings_.GatherIntervalSeconds << " s.";
    // Carried from pass to pass: NextPassWait takes the current value and gives back the next. A
    // pass that ends in an exception leaves it unchanged and waits reconnectWait_ instead.
    std::uint64_t backOffSeconds = settings_.RetryIntervalSeconds;
    // The handlers below catch every exception a pass throws, so a failed pass is followed by
    // another and only a stop ends the loop.
    while (!IsStopRequested()) {
        try {
            const bool succeeded = RunWithCrashHandling([this] { return RunPass(); });
            const PassWait wait = NextPassWait(succeeded, backOffSeconds, settings_);
            backOffSeconds = wait.nextBackOffSeconds;
            WaitForNextPass(std::chrono::seconds(wait.waitSeconds));
        } catch (const NoActionSiteFound&) {
            // Logged without touching the readiness, unlike the failures that go through
            // WaitAfterFailedPass.
            LogStream("critical") << "Action site not yet initialized; will reconnect in 10 seconds.";
            WaitWhileRunning(reconnectWait_);
        } catch (const DatabaseConnectionError&) {
            // These beginnings end in a space because DatabaseText() is appended to them. The last
            // handler passes null, since its exception says nothing about whether the database can
            // be used.
            WaitAfterFailedPass("it cannot log into ");
        } catch (const BadDatabaseVersion&) {
            WaitAfterFailedPass("it cannot use ");
        } catch (const DatabaseNotInitialized&) {
            WaitAfterFailedPass("it cannot use ");
        } catch (...) {
            WaitAfterFailedPass(nullptr);
        }
    }
}

// Must be called from inside a catch block, as it describes the exception being handled. A
// non-null text marks the service not ready; with null, a service that is already ready stays so,
// and the failure is only logged.
void SiteLoaderService::WaitAfterFailedPass(const char* unusable) {
    const std::string reason = DescribeCurrentException();
    if (unusable)
        readiness_.NotReady(unusable + DatabaseText() + ": " + reason);
    else if (!readiness_.IsReady())  // while not ready: why
        readiness_.NotReady("its pass with " + DatabaseText() + " failed: " + reason);
    LogStream("critical") << "ERROR: " << reason;
    LogStream("critical") << "Disconnecting from database; will reconnect in 10 seconds.";
    WaitWhileRunning(reconnectWait_);
}

// Opens a connection of its own for each pass, which goes away when the pass returns or throws.
// The result is false when at least one site failed, and NextPassWait uses it to choose the wait.
bool SiteLoaderService::RunPass() {
    DatabaseConnectionSettings connectionSettings =
        DatabaseConnectionSettings::ForDSN(settings_.DSN, settings_.User, settings_.Password);
    connectionSettings.Database = settings_.Database;
    connectionSettings.APP = kSiteLoaderServiceName;
    DatabaseConnection connection(connectionSettings);
    connection.SetConnectionTimeout(TimeInterval::Seconds(settings_.QueryTimeOutSeconds));
    // Comes before the ready report: a database of the wrong version has to end the pass while the
    // service still counts as not ready.
    CheckDatabaseVersion(connection.GetODBCHandle());
    readiness_.Ready(DatabaseText());
    // The time itself is not used; what matters is that an exception here ends the pass before any
    // site is touched.
    GetActionSiteCreationTime(connection.GetODBCHandle());
    // Read afresh in each pass, so a changed URL takes effect with the next one. GatherSite and
    // WaitForNextPass build their mirror clients on it.
    rootURL_ = connection.GetReplicationServerURL().ToString();

    TemporaryFile mastheadFile;
    SaveAdminFieldToFile(connection, "Masthead", mastheadFile.GetLocation());
    MastheadItem actionSiteMasthead;
    actionSiteMasthead.Load(mastheadFile.GetLocation(), kActionSiteMastheadKinds);
    // Assigned after Load has succeeded, so a masthead that is not accepted does not replace the
    // one held.
    actionSiteMasthead_ = actionSiteMasthead;
    // Emptied first because the member outlives the pass; otherwise the certificates of earlier
    // passes would stay in it.
    certificates_.clear();
    GetCertificateStoreCollection(connection, certificates_);

    SiteRecordMap sites;
    GetSites(connection, sites, false);
    bool succeeded = true;
    for (const auto& [siteID, site] : sites) {
        // A stop leaves the remaining sites out without marking the pass as failed.
        if (IsStopRequested()) break;
        // The deployment's own site is in the table too, but is not gathered here.
        if (site.UndecoratedName == kActionSiteName) continue;
        // A site that returns false does not keep the others from being tried. An exception that
        // leaves GatherSite does end the pass.
        if (!GatherSite(connection, siteID, site)) succeeded = false;
    }
    return succeeded;
}

// Takes one site through all its steps: verify, gather, import, notify, acknowledge. False means
// the site is not up to date and should be tried again; true covers both a finished import and a
// version the database already has.
bool SiteLoaderService::GatherSite(DatabaseConnection& connection, SiteID siteID, const SiteRecord& site) {
    // Has to outlive the start request below, which posts this file to the mirror.
    TemporaryFile mastheadFile;
    MastheadItem masthead;
    try {
        WriteBytesToFile(ConstData(site.Masthead), mastheadFile.GetLocation());
        masthead.Load(mastheadFile.GetLocation(), kSiteMastheadKinds);
    } catch (...) {
        LogStream("critical") << "Unable to verify masthead for site " << site.UndecoratedName << ": "
                              << DescribeCurrentException();
        return false;
    }
    const std::shared_ptr<AutoX509Stack> certificates =
        GetSupportingCertificates(certificates_, PropagationSite::MasterActionSite());
    // Both texts are checked before the mirror is asked for anything, so a site that fails either
    // one causes no request.
    if (!VerifySubscriptionText(site.SubscribeSMIME, "subscription", site, masthead, actionSiteMasthead_,
                                *certificates) ||
        !VerifySubscriptionText(site.UnsubscribeSMIME, "unsubscription", site, masthead, actionSiteMasthead_,
                                *certificates)) {
        return false;
    }

    const std::string& gatherURL = masthead.GetGatherURL();
    const std::string siteName = masthead.GetSiteName();
    GatherMirrorClient mirror(rootURL_, [this] { return IsStopRequested(); });
    // A result of 0 does not end the work: the prefix then lacks "listnew=1" and the files are
    // still gathered through the mirror.
    const std::uint32_t started = mirror.StartMirrorGather(mastheadFile.GetLocation(), gatherURL);
    mirror.SetMirrorPrefix(started);
    // For the log lines only, with the gather URL left readable; the requests use the escaped
    // form.
    const std::string source = MakeMirrorPrefixPath(started) + gatherURL;
    LogStream("debug") << "Gathering " << siteName << " from " << source;
    const FileLocation gatherFolder = GatherFolder();
    const std::uint32_t held = GatherSiteFiles(mirror, masthead, gatherFolder, progress_);
    LogStream("debug") << "Gather returned version " << held;
    // Version 0 means there is nothing to import, so the site counts as failed.
    if (held == 0) return false;

    // With version 12 held, a database at suffix 12 with 40 Patchels skips the import. At suffix
    // 12 with none it imports again, as it does at suffix 11.
    if (site.NameSuffix >= held && site.PatchelCount > 0) {
        LogStream("debug") << "Database already has version " << held << "; skipping import.";
    } else {
        LogStream("critical") << "Beginning import of version " << held << " of site '" << siteName << "' from "
                              << source << ".";
        const Clock::time_point importStart = Clock::now();
        const FileLocation dataFolder = SiteFolder(gatherFolder, siteName).currentData;
        try {
            // The import checks for a stop through the first callback and passes each digest file
            // to the second. The second also gets stopFlag_, so that reading one large digest can
            // be interrupted as well.
            ImportSiteVersion(
                connection, siteID, siteName, held, gatherFolder, [this] { return IsStopRequested(); },
                [this, &dataFolder](DatabaseConnection& target, const FileLocation& digest, const std::string& name,
                                    const std::string& decoratedName) {
                    ReadSiteDigestFile(target, digest, name, decoratedName, stopFlag_, dataFolder);
                });
        } catch (const UserCancelled&) {
            // The version is not complete in the database: the agents are not
            // told, and the site is not up to date.
            LogStream("critical") << "Site import stopped by user.";
            return false;
        } catch (...) {
            LogStream("critical") << "ERROR: Import aborted: " << DescribeCurrentException();
            return false;
        }
        LogStream("critical") << "Finished import of version " << held << " of site '" << siteName << "' in "
                              << FormatImportSeconds(Clock::now() - importStart) << ".";
        // Sent only after a complete import, because agents that were told earlier would gather a
        // version the database does not fully hold. The second message carries the version and the
        // checksum of the gather URL.
        SendClientNotificationRequest(rootURL_, "Gather", 0, 0, std::nullopt);
        SendClientNotificationRequest(rootURL_, "GatherHash", held, SiteURLChecksum(gatherURL), std::nullopt);
    }

    // Acknowledges the mirror's gather only if the version it finished is the one now held: 57 and
    // 57 sends "-update", while 57 and 56, or a start that gave 0, sends nothing. This also
    // happens when the import was skipped. The reply is ignored, so a failed acknowledgement does
    // not make the site count as failed.
    if (started != 0 && started == held) {
        GatherMirrorStatus ignored;
        mirror.ReadGatherMirrorStatus("-update", gatherURL, ignored);
    }
    return true;
}
