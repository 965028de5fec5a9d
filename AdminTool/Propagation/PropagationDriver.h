#pragma once
// Propagation tasks and the run that propagates what they change. A task's
// Do writes its objects into the database; then every site of the run's site
// collection has its revocation files brought up to date, is exported into
// a directory of its own and is sent to the root server as a new version,
// one site after the other. When the task, an export or a propagation fails,
// the task's Undo runs and the failure reaches the caller; sites already
// propagated stay propagated.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/CustomSiteName.h"
#include "Database/Propagation/PropagationSite.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadOperatorList.h"

class PropagationDataProvider;
class PropagationHelper;

template <class T>
class PropagationTask {
public:
    virtual ~PropagationTask() = default;
    virtual T Do(PropagationHelper& context) = 0;
    // Nothing unless a task undoes what its Do wrote.
    virtual void Undo(PropagationHelper&) {}
};

// Where the site credentials are: the site's private key, the site
// certificate and the extra certificates that go with every signature.
class CredentialSet {
public:
    virtual ~CredentialSet();
    virtual FileLocation GetSiteKeyFile() const = 0;
    virtual FileLocation GetSiteCertificateFile() const = 0;
    virtual FileLocation GetExtraCertificateFile() const = 0;
};

class SimpleCredentialSet : public CredentialSet {
public:
    SimpleCredentialSet(FileLocation key, FileLocation certificate, FileLocation extra)
        : key_(std::move(key)), certificate_(std::move(certificate)), extra_(std::move(extra)) {}
    FileLocation GetSiteKeyFile() const override { return key_; }
    FileLocation GetSiteCertificateFile() const override { return certificate_; }
    FileLocation GetExtraCertificateFile() const override { return extra_; }

private:
    FileLocation key_;
    FileLocation certificate_;
    FileLocation extra_;
};

// The sites a run propagates, in their order (master action site, operator
// sites, custom sites), and the writers' certificates of each custom site.
class PropagationSiteCollection {
public:
    void AddSite(const PropagationSite& site) { sites_.insert(site); }
    // The master action site for an administrator, else the operator's site.
    void AddUserSite(const MastheadOperator& user);
    // A later call for the same site replaces the certificates.
    void AddCustomSite(const CustomSiteName& site, std::shared_ptr<AutoX509Stack> writers);
    // Null when the collection holds none for the site.
    const AutoX509Stack* GetCustomSiteWriters(const CustomSiteName& site) const;
    const std::set<PropagationSite>& GetSites() const { return sites_; }

private:
    std::set<PropagationSite> sites_;
    std::map<std::string, std::shared_ptr<AutoX509Stack>> writers_;
};

// A status updater without a window: it keeps the last status text, the
// first "ERROR:" message (without the prefix) and every other message (what
// the run found and did, such as a restored database repaired), and never
// asks to stop.
class DummyStatusUpdater : public StatusUpdater {
public:
    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override { status_ = text; }
    void SetFlag() { flag_ = true; }

    bool HasError() const { return hasError_; }
    std::string GetErrorText() const { return error_; }
    std::string GetStatusText() const { return status_; }
    const std::vector<std::string>& GetNotes() const { return notes_; }
    void Reset();

private:
    std::string status_;
    std::string error_;
    std::vector<std::string> notes_;
    bool hasError_ = false;
    bool flag_ = false;
};

// The context a task and the propagation share.
class PropagationHelper {
public:
    PropagationHelper(StatusUpdater& status, ConstData siteKeyPassword, MastheadItem masthead, MastheadOperator user,
                      const CredentialSet& credentials, const ZonedTime& time, PropagationSiteCollection sites,
                      DatabaseConnection& connection);

    StatusUpdater& GetStatus() const { return *status_; }
    ConstData GetSiteKeyPassword() const { return password_; }
    const MastheadItem& GetMasthead() const { return masthead_; }
    const MastheadOperator& GetUser() const { return user_; }
    const CredentialSet& GetCredentials() const { return *credentials_; }
    const ZonedTime& GetTime() const { return time_; }
    PropagationSiteCollection& GetSites() { return sites_; }
    DatabaseConnection& GetConnection() const { return *connection_; }

    // Runs the task and propagates every site of the collection with the
    // provider's picture of the database. On a failure the task's Undo runs
    // (with a status updater of its own; what it throws is dropped) and the
    // first failure goes on.
    template <class T>
    T Do(PropagationTask<T>& task, PropagationDataProvider& provider);

    // The rest of a run: load the provider, then export and propagate each
    // site.
    void DoPostPropagationTaskStuff(PropagationDataProvider& provider);
    // The seconds each wait of a propagation request may last.
    void SetRequestTimeout(int seconds) { requestTimeout_ = seconds; }

private:
    void PropagateSite(const PropagationSite& site, PropagationDataProvider& provider);

    StatusUpdater* status_;
    ConstData password_;
    MastheadItem masthead_;
    MastheadOperator user_;
    const CredentialSet* credentials_;
    ZonedTime time_;
    PropagationSiteCollection sites_;
    DatabaseConnection* connection_;
    int requestTimeout_ = 0;
};

// "/vnpropserver" resolved against this database's root server URL.
std::string GetPropagationURL(DatabaseConnection& connection);
// This database's root server URL, which the propagation goes to.
std::string GetPropagationServerURL(DatabaseConnection& connection);

// Runs the task as the user and propagates the user's site and every site
// the task adds: the site certificate from the admin field
// "SiteCertificate", the masthead from "Masthead", the site key from the
// file with the password (an ExceptionPL "Incorrect password or error
// reading private key file" when it cannot be read, before anything else).
bool RunPropagationTask(DatabaseConnection& connection, const FileLocation& siteKeyFile, ConstData siteKeyPassword,
                        PropagationTask<bool>& task, const MastheadOperator& user);
// The same, reporting to the status updater, whose abort request stops the
// run between requests to the root server (UserCancelled, the task undone).
bool RunPropagationTask(DatabaseConnection& connection, const FileLocation& siteKeyFile, ConstData siteKeyPassword,
                        PropagationTask<bool>& task, const MastheadOperator& user, StatusUpdater& status);

// The same signed with other credentials: an operator's key (opened with
// the password), its certificate, and the site certificate with its
// authority as the extra certificates; the operator's site is propagated
// (the master action site for an administrator).
bool RunPropagationTask(DatabaseConnection& connection, const CredentialSet& credentials, ConstData keyPassword,
                        PropagationTask<bool>& task, const MastheadOperator& user, StatusUpdater& status);

// The runs' masthead of the action site as the database holds it.
MastheadItem LoadDatabaseMasthead(DatabaseConnection& connection);
