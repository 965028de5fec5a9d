#pragma once
// The console operators as the administration tool sees them. An operator
// exists twice: as a row of the user table with a database login, and as an
// entry of the operator list of the action site's masthead (the admin field
// "Masthead"), which tells agents whose signatures count. The manager joins
// the two into one set of records keyed by exact name, creates operators
// (key pair, publisher certificate issued by the site key, login and row,
// masthead entry), edits and repairs them, numbers them by the admin field
// "MaxMastheadSerialNumber" and removes them (OperatorRemoval.cpp). Every
// change of the operator list is published as a new masthead signed with
// the site key and stored in the database; the next propagation of the
// action site carries it to the agents.
//
// Every changing operation reloads the records first, so two tools working
// on one database see each other's changes at their next operation.
// Failures are exceptions with their own text.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AdminTool/Masthead/MastheadParameters.h"
#include "AdminTool/UserManagement/CompoundPropagationTask.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Trust/MastheadItem.h"

// One operator.
struct UserRecord {
    std::string name;
    bool isMaster = false;
    bool canCreateCustomContent = false;
    std::string emailAddress;
    bool inMasthead = false;
    bool inDatabase = false;
    bool hasUniquePublisherName = true;
    bool isDatabaseIdentified = false;
    std::uint32_t serialNumber = 0;
    std::int32_t unmanagedAssetPrivilege = 2;

    bool operator==(const UserRecord&) const = default;
};

// Ordered and found by exact name.
using UserRecordMap = std::map<std::string, UserRecord>;

// "Unable to delete currently logged in user."
class UnableToDeleteLoggedInUser : public ExceptionPL {
public:
    UnableToDeleteLoggedInUser() : ExceptionPL("Unable to delete currently logged in user.") {}
};

class VNTUserManager {
public:
    // Loads the records and reads the site certificate of the admin field
    // "SiteCertificate".
    VNTUserManager(DatabaseConnection& connection, FileLocation siteKeyLocation);

    // Rebuilds the records and the current masthead from the database.
    void LoadUsers();
    const UserRecordMap& GetUsers() const { return users_; }
    const MastheadItem& GetMasthead() const { return masthead_; }
    // The record of a name compared without regard to case; null when none.
    const UserRecord* FindUserIgnoringCase(const std::string& name) const;

    // Throws when a new operator may not have these values.
    void ValidateNewUser(const std::string& name, const std::string& password, bool isMaster);
    // The next serial number, stored at once and never handed out again.
    std::uint32_t NextSerialNumber();

    // Makes the operator: its key (of the length, encrypted with the
    // operator's password into the key file) and publisher certificate
    // (into the certificate file), then `keysWritten` (which puts them where
    // the operator keeps them, OperatorKeyPlacement; a failure there stores
    // nothing), then its login and row, and its masthead entry.
    void CreateUser(const std::string& name, const std::string& emailAddress, const std::string& password,
                    std::uint32_t keyLength, const FileLocation& privateKeyOutput,
                    const FileLocation& certificateOutput, bool isMaster, bool canCreateCustomContent,
                    std::int32_t unmanagedAssetPrivilege, const std::string& siteKeyPassword,
                    const std::function<void()>& keysWritten);
    void EditUser(const std::string& name, const std::string& emailAddress, bool canCreateCustomContent,
                  std::int32_t unmanagedAssetPrivilege, const std::string& siteKeyPassword);
    // Gives an operator that is only in the masthead a login and a row.
    void RepairUserInDatabase(const std::string& name, const std::string& password, const std::string& siteKeyPassword);
    // Removes the operator: its content signed again by a replacement
    // identity, its rights revoked, a masthead without it published.
    void DeleteUser(const std::string& name, const std::string& siteKeyPassword);

    // Whether the masthead carries the newest revocation list this process
    // holds for the site certificate's issuer.
    bool IsRevocationListCurrent();
    // The base name with dashes added until it matches no record (ignoring
    // case).
    std::string MakeUniqueUserName(const std::string& baseName) const;

    // Propagation work that removals queue for the next propagation of the
    // action site.
    CompoundPropagationTask& GetPendingTasks() { return *pendingTasks_; }
    std::shared_ptr<CompoundPropagationTask> GetPendingTasksHolder() const { return pendingTasks_; }
    void ResetPendingTasks() { pendingTasks_ = std::make_shared<CompoundPropagationTask>(); }

private:
    void LoadMastheadFromDatabase();
    void ResignDeletedUserContent(X509* signingCertificate, const MastheadOperator& entry,
                                  const std::string& siteKeyPassword);
    void RemoveFromCustomSites(const std::string& name, const std::string& siteKeyPassword, bool isMaster);
    void QueueManagementRightsRevocation(const std::string& name);

    DatabaseConnection& connection_;
    FileLocation siteKeyLocation_;
    AutoX509 siteCertificate_;
    UserRecordMap users_;
    std::uint32_t highestSerialNumber_ = 0;
    ActionSiteMastheadItem masthead_;
    std::shared_ptr<CompoundPropagationTask> pendingTasks_ = std::make_shared<CompoundPropagationTask>();
};

// Publishes a new masthead with the operator list: the current masthead's
// parameters, the site key, the newest revocation list.
void PublishOperatorList(DatabaseConnection& connection, const FileLocation& siteKeyLocation,
                         const std::string& siteKeyPassword, const std::vector<OperatorListEntry>& operators);
// One entry per record in the masthead, in record order.
std::vector<OperatorListEntry> OperatorListFromUserRecords(const UserRecordMap& users);
// The records of a masthead's operator list alone.
void UserRecordsFromMasthead(UserRecordMap& users, const MastheadOperatorList& operators);
// The checks of a new operator's name that every way of making one shares:
// letters, digits, "_" and "-" only; the first character outside those, or
// none (every character allowed).
std::optional<char> FindInvalidUserNameCharacter(const std::string& name);
