/*
 * Turns a request to run a task into signed site versions on the root server. The two shorter
 * RunPropagationTask overloads fill in a status updater and credentials and end in the last one,
 * which checks the key, loads the masthead and starts PropagationHelper::Do. Do runs the task and
 * then comes back here to DoPostPropagationTaskStuff, which loads the provider once and passes it
 * to PropagateSite for one site after another. Failures travel as exceptions, so a site that
 * throws keeps the later ones from being sent.
 */
#include "AdminTool/Propagation/PropagationDriver.h"

#include "AdminTool/Propagation/PropagationDataProvider.h"
#include "AdminTool/Propagation/PropagationDriverTemplates.h"
#include "AdminTool/Propagation/RevocationFiles.h"
#include "AdminTool/Propagation/SiteExport.h"
#include "AdminTool/PropagationClient/SitePropagator.h"
#include "Database/Interface/ServerURLs.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

CredentialSet::~CredentialSet() = default;

void PropagationSiteCollection::AddUserSite(const MastheadOperator& user) {
    if (user.GetType() == "Administrator") {
        AddSite(PropagationSite::MasterActionSite());
    } else {
        AddSite(PropagationSite::OperatorSite(user.GetDatabaseName()));
    }
}

// The decorated name is the key here and in GetCustomSiteWriters, so both must build it the same
// way. Adding a site twice still propagates it once, because the sites are a set.
void PropagationSiteCollection::AddCustomSite(const CustomSiteName& site, std::shared_ptr<AutoX509Stack> writers) {
    AddSite(PropagationSite::CustomSite(site));
    writers_[site.GetDecoratedName()] = std::move(writers);
}

// Null also comes back for a site that was added with an empty pointer. PropagateSite then signs
// without extra certificates.
const AutoX509Stack* PropagationSiteCollection::GetCustomSiteWriters(const CustomSiteName& site) const {
    const auto found = writers_.find(site.GetDecoratedName());
    return found != writers_.end() ? found->second.get() : nullptr;
}

void DummyStatusUpdater::LogMessage(std::string_view text) {
    // A text shorter than six characters is compared whole, so it counts as a note and does not
    // throw.
    if (text.substr(0, 6) != "ERROR:") {
        notes_.emplace_back(text);
        return;
    }
    if (hasError_) return;
    // The space after the colon stays: "ERROR: disk full" is kept as " disk full". A bare "ERROR:"
    // leaves an empty text, which is why hasError_ is kept separately.
    error_ = text.substr(6);
    hasError_ = true;
}

void DummyStatusUpdater::Reset() {
    status_.clear();
    error_.clear();
    notes_.clear();
    hasError_ = false;
    flag_ = false;
}

// The status updater, credentials and connection are borrowed and must outlive the helper. Being
// pointers, they also let Do copy the helper and give the copy another status updater for Undo.
PropagationHelper::PropagationHelper(StatusUpdater& status, ConstData siteKeyPassword, MastheadItem masthead,
                                     MastheadOperator user, const CredentialSet& credentials, const ZonedTime& time,
                                     PropagationSiteCollection sites, DatabaseConnection& connection)
    : status_(&status),
      password_(siteKeyPassword),
      masthead_(std::move(masthead)),
      user_(std::move(user)),
      credentials_(&credentials),
      time_(time),
      sites_(std::move(sites)),
      connection_(&connection) {}

std::string GetPropagationServerURL(DatabaseConnection& connection) {
    return QueryReplicationServerURL(connection.GetODBCHandle()).GetText();
}

std::string GetPropagationURL(DatabaseConnection& connection) {
    return ResolveURL(ConstData("/vnpropserver"), ConstData(GetPropagationServerURL(connection)));
}

void PropagationHelper::DoPostPropagationTaskStuff(PropagationDataProvider& provider) {
    PerformanceScope scope("DoPostPropagationTaskStuff");
    status_->SetStatus("Initializing propagation caches from database...");
    // Do gets here after the task has written its objects; a provider loaded before that would
    // miss them.
    provider.Load();
    for (const PropagationSite& site : sites_.GetSites()) PropagateSite(site, provider);
}

void PropagationHelper::PropagateSite(const PropagationSite& site, PropagationDataProvider& provider) {
    if (site.IsMasterActionSite()) {
        status_->SetStatus("Exporting master action site...");
    } else if (site.IsOperatorSite()) {
        status_->SetStatus("Exporting action site for operator '" + site.GetOperatorName() + "'...");
    } else {
        status_->SetStatus("Exporting custom site '" + site.GetCustomSiteName().GetDisplayName() + "'...");
    }
    const AutoX509 certificate = ReadX509File(credentials_->GetSiteCertificateFile());
    const AutoEVPKey key = ReadPrivateKeyFile(credentials_->GetSiteKeyFile(), password_);
    AutoX509Stack extra;
    // An operator's custom site takes its writers' certificates, or none when the collection has
    // none. An operator's own site, the master action site and whatever an administrator
    // propagates take the credentials' extra file, even if writers were registered.
    if (!site.IsCustomSite() || user_.GetType() == "Administrator") {
        extra = ReadX509FileCertificates(credentials_->GetExtraCertificateFile());
    } else if (const AutoX509Stack* writers = sites_.GetCustomSiteWriters(site.GetCustomSiteName())) {
        extra = *writers;
    }
    const MastheadOperatorList& operators = masthead_.GetOperatorList();
    // Must precede the export, since it can write new versions of the site's revocation files to
    // the database.
    MaybeUpdateRevocationFile(*connection_, certificate.Get(), key.Get(), &extra, site.GetSiteTag(operators));

    const TemporaryDirectory directory;
    // Collects the exporter's messages apart from the caller's updater, so that HasError can stop
    // the run before this site is sent.
    DummyStatusUpdater exportStatus;
    // Operator and custom sites also take their epoch from the action site's object.
    const ZonedTime epoch = FetchLatestObject(*connection_, kActionSiteName, kSiteObjectID, false).CreationTime;
    VNTMIMEExporter exporter(masthead_, site, *connection_, exportStatus, time_, epoch, directory.GetLocation(),
                             provider);
    exporter.ExportMIME();
    if (exportStatus.HasError()) {
        throw ExceptionPL("Errors were encountered during propagation; propagation aborted.\n\n" +
                          exportStatus.GetErrorText());
    }
    const std::string url = GetPropagationURL(*connection_);
    const std::string tag = site.IsCustomSite() ? site.GetCustomSiteName().GetDecoratedName() : std::string();
    // With sequence number 7 an operator site gives 7 and an empty tag; a custom site gives 0 and
    // its decorated name; the master action site gives 0 and an empty tag.
    const std::int32_t operatorNumber =
        site.IsOperatorSite() ? static_cast<std::int32_t>(
                                    operators.FindByDatabaseName(ConstData(site.GetOperatorName())).GetSequenceNumber())
                              : 0;
    SitePropagationCredentials credentials;
    // These pointers refer to the locals above, which keep ownership and must live until Propagate
    // returns.
    credentials.certificate = certificate.Get();
    credentials.key = key.Get();
    credentials.extraCertificates = &extra;
    SitePropagator propagator(*status_, url, credentials, masthead_.GetSiteName(), directory.GetLocation(),
                              exporter.GetVersionMap(), provider.GetNewSiteVersion(), exporter.GetEpoch(), 0,
                              operatorNumber, tag);
    // Zero, the initial value, leaves the propagator's own timeout in place.
    if (requestTimeout_ > 0) propagator.SetRequestTimeout(requestTimeout_);
    propagator.Propagate();
}

MastheadItem LoadDatabaseMasthead(DatabaseConnection& connection) {
    const TemporaryFile file;
    SaveAdminFieldToFile(connection, "Masthead", file.GetLocation());
    ActionSiteMastheadItem masthead;
    masthead.Load(file.GetLocation());
    return masthead;
}

bool RunPropagationTask(DatabaseConnection& connection, const FileLocation& siteKeyFile, ConstData siteKeyPassword,
                        PropagationTask<bool>& task, const MastheadOperator& user) {
    DummyStatusUpdater status;
    return RunPropagationTask(connection, siteKeyFile, siteKeyPassword, task, user, status);
}

bool RunPropagationTask(DatabaseConnection& connection, const FileLocation& siteKeyFile, ConstData siteKeyPassword,
                        PropagationTask<bool>& task, const MastheadOperator& user, StatusUpdater& status) {
    // PropagateSite reads this file again for each site, so it has to exist until the nested call
    // returns.
    const TemporaryFile certificateFile;
    SaveAdminFieldToFile(connection, "SiteCertificate", certificateFile.GetLocation());
    const SimpleCredentialSet credentials(siteKeyFile, certificateFile.GetLocation(), certificateFile.GetLocation());
    return RunPropagationTask(connection, credentials, siteKeyPassword, task, user, status);
}

bool RunPropagationTask(DatabaseConnection& connection, const CredentialSet& credentials, ConstData siteKeyPassword,
                        PropagationTask<bool>& task, const MastheadOperator& user, StatusUpdater& status) {
    // Taken once, so the provider and every site's export work with the same time.
    const ZonedTime now = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    // Without this check a wrong password would surface only in PropagateSite, after the task had
    // written to the database.
    if (!CheckPrivateKeyPassword(credentials.GetSiteKeyFile(), siteKeyPassword)) {
        throw ExceptionPL("Incorrect password or error reading private key file");
    }
    connection.SetConnectionTimeout(TimeInterval());
    // Read before the task runs, so a masthead the task stores is not used by this run.
    MastheadItem masthead = LoadDatabaseMasthead(connection);
    DatabaseConnectionPropagationDataProvider provider(connection, now);
    PropagationSiteCollection sites;
    sites.AddUserSite(user);
    PropagationHelper helper(status, siteKeyPassword, std::move(masthead), user, credentials, now, std::move(sites),
                             connection);
    return helper.Do(task, provider);
}
