#pragma once
// Reads of site objects: the action site's objects and actions changed in a
// row-version range, every Patchel of an external site, and the action site's
// changed actions and multiple-action groups. Each hands out DatabaseObjects;
// the stores build their records from them.
//
// Incremental reads run from RowVersionRangeStart(last) to the committed
// row-version mark (GetDatabaseTimestamp) read just before the query, and
// return the mark, which the caller keeps as its new last sequence only when
// the call succeeded.

#include <sql.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "Database/Objects/DatabaseObject.h"

using ObjectVisitor = std::function<void(DatabaseObject&&)>;

// The action site's objects (content types 0, 2, 5 and 6) whose latest
// version changed in the range, stored under (ID, IsPatchel) with IsPatchel
// set for content type 0 and an ID other than 0, replacing what is stored.
// An object whose Fields cannot be read is skipped when it lies in the trash
// (parent 1) and raises otherwise. With `withActions`, then the actions not
// flagged deleted that changed in the same range (an error always raises).
std::uint64_t GetActionSiteObjects(SQLHDBC connection, DatabaseObjectMap& objects, std::uint64_t lastSequence,
                                   bool withActions);

// The latest version of every Patchel of an external site, one object per
// row (asking for "ActionSite" is reported as a failed requirement and run
// all the same). The caller holds the site's SiteLockTransaction.
void ReadSitePatchelObjects(SQLHDBC connection, const std::string& siteName, const ObjectVisitor& visit);

// The changed actions (content type 7) and multiple-action groups (8) of the
// action site not flagged deleted; other rows are reported as failed
// requirements and skipped. Returns the new sequence.
std::uint64_t ReadChangedActionObjects(SQLHDBC connection, std::uint64_t lastSequence, const ObjectVisitor& visit);

// The same into maps of records built from the objects, keyed by the
// record's identity; an identity already present keeps its first record.
template <class Patchel>
void GetPatchels(SQLHDBC connection, const std::string& siteName, std::unordered_map<VNTPatchelID, Patchel>& patchels) {
    ReadSitePatchelObjects(connection, siteName, [&](DatabaseObject&& object) {
        const VNTPatchelID id{object.GetSiteID(), static_cast<std::int32_t>(object.ID)};
        patchels.try_emplace(id, object);
    });
}
