#pragma once
// Changes of Patchel visibility (for everybody, and per console user) and
// the actions flagged deleted, read by row-version range.

#include <sql.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Database/Objects/StoreIdentities.h"

struct PatchelVisibilityRow {
    std::int32_t SiteID = 0;
    std::int32_t PatchelID = 0;
    bool IsVisible = false;

    bool operator==(const PatchelVisibilityRow&) const = default;
};

// Append the rows changed from RowVersionRangeStart(last) to the committed
// mark, in the order read, and only then set `lastSequence` to the mark.
void GetPatchelVisibilityChanges(SQLHDBC connection, std::vector<PatchelVisibilityRow>& rows,
                                 std::uint64_t& lastSequence);
void GetUserPatchelVisibilityChanges(SQLHDBC connection, std::vector<PatchelVisibilityRow>& rows,
                                     const std::string& userName, std::uint64_t& lastSequence);

// Clears the set and fills it with the actions whose flag row changed in the
// range and says deleted now. The caller takes its new sequence from the
// changed-actions read made just before with the same last sequence.
void GetDeletedActions(SQLHDBC connection, std::set<ActionID>& deleted, std::uint64_t lastSequence);
