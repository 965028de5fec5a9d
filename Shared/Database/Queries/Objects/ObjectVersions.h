#pragma once
// Writing site objects: every write adds a new version row (nothing is
// updated in place), under the site's exclusive lock and in one transaction
// with its version row and large binary. Check-in refuses a stale copy, with
// the version test and the write in the same transaction so that two writers
// cannot both pass the test.
//
// Placement: objects of "ActionSite" of content type 7, or 8, other than the
// site object go to ACTION_DEFS, other action-site objects to
// LOCAL_OBJECT_DEFS, objects of other sites to EXTERNAL_OBJECT_DEFS; all
// with a VERSIONS row.

#include <map>
#include <optional>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// The stored version moved on since the object was read.
class MergeRequired : public ExceptionPL {
public:
    MergeRequired();
};

// The latest version of an object with its field rows, under the site's
// shared lock. A site other than exactly "ActionSite" is read from
// EXTERNAL_OBJECT_DEFS; the action site from ACTION_DEFS, then
// LOCAL_OBJECT_DEFS. NothingReturnedFromQuery without a row,
// UnexpectedResultsException with two.
DatabaseObject FetchLatestObject(DatabaseConnection& connection, const std::string& siteName, std::uint32_t id,
                                 bool isPatchel);
// The same, then the "__FieldCount" check (ZIZFieldCountException).
DatabaseObject LoadObject(DatabaseConnection& connection, const std::string& siteName, std::uint32_t id,
                          bool isPatchel);

// The latest file object (content type 2, parent 0, not a Patchel) of the
// name, without its fields; none when there is no such file.
std::optional<DatabaseObject> FindSiteFile(DatabaseConnection& connection, const std::string& siteName,
                                           const std::string& fileName);
bool ActionSiteExists(DatabaseConnection& connection);
// Object ID to first version of every action-site object (entries present
// are overwritten).
void GetActionSiteFirstVersions(DatabaseConnection& connection, std::map<std::uint32_t, ManyVersion>& versions);

// A new object ID: one above the highest stored for an external site (1 for
// an empty one); this server's next identifier for the action site (the name
// compared ignoring case).
std::int32_t NewObjectID(DatabaseConnection& connection, const std::string& siteName);
ManyVersion CreateNewManyVersion(DatabaseConnection& connection);
// fixDatabaseBehindSites: given the greatest version vector and object
// identifier of the sites the deployment published, true when the database
// was behind them (restored from a backup) and its counters moved past them.
bool RepairIfBehindSites(DatabaseConnection& connection, const ManyVersion& siteVersions,
                         std::uint32_t highestObjectID);

// Stores the object as a new version (with the file's bytes as its large
// binary when a file is given) and returns the version.
ManyVersion WriteNewObjectVersion(DatabaseConnection& connection, const DatabaseObject& object,
                                  const std::optional<FileLocation>& blobFile = std::nullopt);
// Stamps the object (now, the connection's login, "__FieldCount") and stores
// it; its version becomes the new one.
void WriteObject(DatabaseConnection& connection, DatabaseObject& object,
                 const std::optional<FileLocation>& blobFile = std::nullopt);
// WriteObject, with the action's flags row for a new action (content type 7,
// or a first version of content type 8) in the same transaction.
void CreateObject(DatabaseConnection& connection, DatabaseObject& object,
                  const std::optional<FileLocation>& blobFile = std::nullopt);
// WriteObject when the stored version still equals the object's (or with
// `force`, on top of the stored one); MergeRequired otherwise, with nothing
// written. Test and write are one transaction under the exclusive lock.
void CheckInObject(DatabaseConnection& connection, DatabaseObject& object,
                   const std::optional<FileLocation>& blobFile = std::nullopt, bool force = false);
// Moves the object into the trash (parent 1), stamps it and checks it in.
void MoveObjectToTrash(DatabaseConnection& connection, DatabaseObject& object);

// Objects 0 (the site, named by it) and 1 ("Trash Can") of a site, in one
// transaction.
void CreateActionSiteRoot(DatabaseConnection& connection, const std::string& siteName);
// A site-file object with a new ID holding the file, in one transaction;
// returns it.
DatabaseObject CreateSiteFile(DatabaseConnection& connection, const std::string& siteName, const std::string& fileName,
                              const FileLocation& file);
