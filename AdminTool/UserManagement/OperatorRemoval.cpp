// Removing an operator. What the operator signed stays valid for the agents
// only when it is signed again, so an unowned replacement identity (a
// "-deleted" name with a new key and a certificate issued by the site key)
// signs it again; the custom-site rights that rested on the operator are
// issued again under the site key; a non-master operator's management-rights
// actions are queued for stopping; the operator's certificate is revoked, and
// a masthead without the operator (carrying the new revocation list) is
// published.

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "AdminTool/ActionCreators/ActionSiteSetup.h"
#include "AdminTool/Resigning/ObjectResigner.h"
#include "AdminTool/UserManagement/OperatorSigning.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Propagation/PropagationSite.h"
#include "Database/Queries/Computers/ComputerQueries.h"
#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/Queries/Sites/CustomSites.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/RevocationLists.h"
#include "Windows/Certificates/CustomSiteCertificates.h"
#include "Windows/Certificates/OperatorCertificates.h"
#include "Windows/ClientNotification/ServerTime.h"

namespace {

// No mailbox answers at this domain: replacement identities own no mail.
constexpr char kReplacementMailDomain[] = "removed-operators.invalid";
constexpr int kReplacementKeyLength = 4096;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return EqualsIgnoringCase(ConstData(a), ConstData(b));
}

std::map<std::string, std::int32_t> UserIDsByName(DatabaseConnection& connection) {
    std::vector<UserInfo> rows;
    FetchUserInfos(connection.GetODBCHandle(), rows, false);
    std::map<std::string, std::int32_t> ids;
    // A name that occurs in two rows keeps the ID of the later one.
    for (const UserInfo& row : rows) ids[row.GetUserName()] = row.GetUserID();
    return ids;
}

// Issues a writer's right in a custom site again, resting on the site key
// alone: the old grants go, a new certificate for the writer's publisher
// certificate is recorded.
void ReissueWriterUnderSiteKey(DatabaseConnection& connection, const CustomSiteWriterEntry& writer,
                               std::int32_t writerID, bool owner, const SiteSigningCredentials& site) {
    AutoX509 publisher;
    try {
        publisher = GetPublisherCertificate(connection, writer.UserName);
    } catch (const UnableToFindCertificate&) {
        // Returning here comes before the delete below, so a writer without a certificate keeps
        // the old grants; only the log tells of it.
        LogStream("critical") << "The custom-site right of " << writer.UserName << " in " << writer.Site.GetName()
                              << " could not be issued again: it has no certificate.";
        return;
    }
    // The new certificate names the writer's publisher certificate as its subject's source and is
    // signed with the site key, so no operator's certificate stands between the two.
    const AutoX509 certificate = CreateCustomSiteCertificate(ConstData(writer.Site.GetDecoratedName()), owner,
                                                             publisher.Get(), site.GetCertificate(), site.GetKey());
    AutoX509Stack supporting;
    supporting.Push(site.GetCertificate());
    supporting.Push(certificate.Get());
    // The old rows go before the new one is inserted; the other way round, this delete by site and
    // writer would take the new right too.
    DeleteCustomSiteWriter(connection, writer.Site.GetName(), writerID);
    AddSupportingCertificate(connection, PropagationSite::CustomSite(writer.Site), certificate.Get());
    InsertCustomSiteWriter(connection, writer.Site.GetName(), writerID, owner, std::nullopt, std::nullopt,
                           certificate.Get(), supporting);
}

// The writers of a site whose grants the departing operator authorised get
// their rights again under the site key.
void ReauthorizeCustomSiteWriters(DatabaseConnection& connection,
                                  const std::map<std::string, CustomSiteWriterEntry, UserNameLess>& writers,
                                  std::int32_t departingID, const std::map<std::string, std::int32_t>& ids,
                                  const SiteSigningCredentials& site) {
    // The grants are kept per server, but a right is issued again once per writer. Take departing
    // ID 7 and a writer with two grants: one authorised by 7 without ownership, one authorised by
    // 3 with it. Then rests and owner both end up true, and one new right is issued, as owner.
    for (const auto& [name, entry] : writers) {
        const auto id = ids.find(name);
        // Names without a row in the users table have no ID to store a right under. The departing
        // operator is passed over as well, since its own right must not be renewed.
        if (id == ids.end() || id->second == departingID) continue;
        bool rests = false;
        bool owner = false;
        for (const auto& [server, grant] : entry.Grants) {
            owner = owner || grant.IsOwner;
            rests =
                rests || grant.AuthorizingMasterOperatorID == departingID || grant.AuthorizingOwnerID == departingID;
        }
        if (rests) ReissueWriterUnderSiteKey(connection, entry, id->second, owner, site);
    }
}

}  // namespace

// Collects the IDs of the management-rights actions that name this operator and queues one task
// for them. Nothing is stopped in this call: the work waits in pendingTasks_ for a propagation.
// With no matching action the task is still queued, with an empty set.
void VNTUserManager::QueueManagementRightsRevocation(const std::string& name) {
    DatabaseObjectMap objects;
    GetActionSiteObjects(connection_.GetODBCHandle(), objects, 0, true);
    std::set<ActionID> actions;
    for (const auto& [key, object] : objects) {
        if (object.ContentType != 7) continue;
        if (!SameIgnoringCase(object.GetFieldText("IsManagementRightsAction"), "Yes")) continue;
        if (SameIgnoringCase(object.GetFieldText("ManagementRightsUser"), name)) actions.insert(object.ID);
    }
    const ZonedTime time = GetServerTime(connection_.GetReplicationServerURL().ToString());
    pendingTasks_->Add(
        std::make_shared<ManagementRightsPropagationTask>(time, name, std::map<std::string, std::string>(), actions));
}

// Makes the replacement identity and has the operator's content signed by it. The order matters:
// the certificate must exist before it can be stored, be given custom-site roles and sign.
// signingCertificate is the departing operator's and goes to the policy; the replacement's
// certificate and key go to the resigner.
void VNTUserManager::ResignDeletedUserContent(X509* signingCertificate, const MastheadOperator& entry,
                                              const std::string& siteKeyPassword) {
    LoadUsers();
    std::string base = entry.GetDatabaseName();
    if (base.empty()) {
        std::srand(static_cast<unsigned>(std::clock() + std::time(nullptr)));
        base = std::to_string(std::rand()) + std::to_string(std::rand());
    }
    // The base is cut to 20 characters before the suffix: "northern-region-operator-2" gives
    // "northern-region-oper-deleted", 28 characters. Two long names can share those 20, hence the
    // call for a unique one.
    const std::string name = MakeUniqueUserName(base.substr(0, 20) + "-deleted");
    const SiteSigningCredentials site(connection_, siteKeyLocation_, siteKeyPassword);
    const AutoEVPKey key = CreatePrivateKey(kReplacementKeyLength);
    const std::string email = name + "@" + kReplacementMailDomain;
    const bool isMaster = entry.GetType() == "Administrator";
    const std::uint32_t serial = NextSerialNumber();
    const AutoX509 replacement =
        CreateOperatorCertificate(ConstData(name), ConstData(email), isMaster, static_cast<std::int32_t>(serial),
                                  key.Get(), site.GetCertificate(), site.GetKey());
    AddCertificate(connection_, replacement.Get());
    // The replacement takes over the operator's place: the master action site for an
    // "Administrator", otherwise the operator's own site. Its certificate and the issuing site
    // certificate are both added there, so that the chain can be built from that site.
    const PropagationSite operatorSite =
        isMaster ? PropagationSite::MasterActionSite() : PropagationSite::OperatorSite(entry.GetDatabaseName());
    AddSupportingCertificate(connection_, operatorSite, replacement.Get());
    AddSupportingCertificate(connection_, operatorSite, site.GetCertificate());

    // The custom sites the operator wrote to get the replacement as a writer.
    CustomSiteWriterMap writers;
    FetchCustomSiteWriters(writers, connection_);
    // customSiteCertificates holds bare pointers into these stacks, so the vector must live until
    // ResignAll returns. The unique_ptr keeps each stack at its address when the vector grows.
    std::vector<std::unique_ptr<AutoX509Stack>> stacks;
    CustomSiteCertificateMap customSiteCertificates;
    for (const auto& [siteName, entries] : writers) {
        if (entries.find(entry.GetDatabaseName()) == entries.end()) continue;
        // The false is the owner flag: the replacement becomes a plain writer even where the
        // operator owned the site.
        const AutoX509 role = CreateCustomSiteCertificate(ConstData(siteName.GetDecoratedName()), false,
                                                          replacement.Get(), site.GetCertificate(), site.GetKey());
        auto stack = std::make_unique<AutoX509Stack>();
        stack->Push(site.GetCertificate());
        stack->Push(role.Get());
        customSiteCertificates[siteName.GetDecoratedName()] = stack.get();
        stacks.push_back(std::move(stack));
    }

    SiteRecordMap sites;
    GetSites(connection_, sites, true);
    CertificateStoreCollection certificates;
    // Read after the replacement's certificates were added above, so that the collection given to
    // the resigner can include them.
    GetCertificateStoreCollection(connection_, certificates);
    DatabaseObjectMap objectMap;
    GetActionSiteObjects(connection_.GetODBCHandle(), objectMap, 0, true);
    std::vector<DatabaseObject> objects;
    for (auto& [objectKey, object] : objectMap) objects.push_back(object);
    ResignAllUserContent policy(signingCertificate);
    ObjectResigner resigner(policy, objects, sites, masthead_, certificates, customSiteCertificates);
    resigner.ResignAll(replacement.Get(), key.Get(), site.GetCertificate(), masthead_, connection_);
}

// A master may have authorised writers on sites it does not write to, so for a master every site's
// grants are looked through. For other operators only the sites they write to matter, and other
// writers are reissued only where the operator is an owner.
void VNTUserManager::RemoveFromCustomSites(const std::string& name, const std::string& siteKeyPassword, bool isMaster) {
    const std::map<std::string, std::int32_t> ids = UserIDsByName(connection_);
    const auto departing = ids.find(name);
    if (departing == ids.end()) throw ExceptionPL("Unable to find user '" + name + "' in users table.");
    const SiteSigningCredentials site(connection_, siteKeyLocation_, siteKeyPassword);
    CustomSiteWriterMap writers;
    // The loop works on this copy in memory, so deleting and inserting writer rows on the way does
    // not disturb it.
    FetchCustomSiteWriters(writers, connection_);
    for (const auto& [siteName, entries] : writers) {
        if (isMaster) {
            ReauthorizeCustomSiteWriters(connection_, entries, departing->second, ids, site);
            continue;
        }
        const auto own = entries.find(name);
        if (own == entries.end()) continue;
        bool owner = false;
        // Owning the site on one server is enough to count as its owner.
        for (const auto& [server, grant] : own->second.Grants) owner = owner || grant.IsOwner;
        if (owner) ReauthorizeCustomSiteWriters(connection_, entries, departing->second, ids, site);
        DeleteCustomSiteWriter(connection_, siteName.GetName(), departing->second);
    }
}

// Checks come first, then the operator's content and rights are moved to others, then its
// certificate is revoked, and its row and login go last. The earlier steps need the operator's
// certificate, masthead entry and user row, so they cannot come after the removal.
void VNTUserManager::DeleteUser(const std::string& name, const std::string& siteKeyPassword) {
    LoadUsers();
    const auto found = users_.find(name);
    if (found == users_.end()) throw ExceptionPL("Unable to delete user because user does not exist.");
    // A copy, because ResignDeletedUserContent calls LoadUsers again and an iterator into users_
    // may not survive that.
    const UserRecord record = found->second;
    if (IsLoginConnected(connection_, name)) throw UnableToDeleteLoggedInUser();
    // Built before the first change: a wrong password or a key that does not match the site
    // certificate throws here, with nothing queued, signed or revoked yet.
    const SiteSigningCredentials site(connection_, siteKeyLocation_, siteKeyPassword);
    const MastheadOperator entry = masthead_.GetOperatorList().FindByDatabaseName(ConstData(name));
    const bool isMaster = entry.GetType() == "Administrator";

    if (!isMaster) QueueManagementRightsRevocation(name);
    // Stays empty when the operator has no certificate. That is not an error: it skips the signing
    // below and selects revocation by serial number.
    AutoX509 signing;
    try {
        signing = GetPublisherCertificate(connection_, name);
    } catch (const UnableToFindCertificate&) {
        if (LogManager::IsLogEnabled("debug")) {
            LogStream("debug") << "No signing certificates could be found for this operator, probably because "
                               << "this operator has never propagated his/her operator site. VNTAdmin will "
                               << "delete this operator without attempting to resign custom content.";
        }
    }
    if (signing) ResignDeletedUserContent(signing.Get(), entry, siteKeyPassword);
    // Must run while the user row is still there, since it looks up the operator's ID by name and
    // throws when there is none. An operator that is not in the database has no such ID and is
    // skipped.
    if (record.inDatabase) RemoveFromCustomSites(name, siteKeyPassword, isMaster);

    // With a certificate at hand it is revoked directly; without one, the serial number from the
    // user record has to identify it. Both ways go through the shared CRLStore, and before
    // publishing, so that the new masthead can carry the result.
    if (signing) {
        IndirectlyRevokeCertificate(signing.Get(), site.GetCertificate(), site.GetKey(), CRLStore::GetInstance());
    } else {
        RevokeCertificate(static_cast<std::int32_t>(record.serialNumber), site.GetCertificate(), site.GetKey(),
                          CRLStore::GetInstance());
    }
    // The list is built from a copy, so users_ still holds the operator if publishing throws.
    UserRecordMap copy = users_;
    copy.erase(name);
    PublishOperatorList(connection_, siteKeyLocation_, siteKeyPassword, OperatorListFromUserRecords(copy));
    // The row is marked deleted with a signed record; the login goes too,
    // so that a removed operator can no longer reach the database.
    if (record.inDatabase) DeleteOperator(connection_, name, site.RecordSigner());
    users_.erase(name);
    LoadUsers();
}
