#pragma once
// Comments on actions, Patchels and computers, read by row-version range,
// deleted ones included (flagged) so that the store can drop them.

#include <sql.h>

#include <cstdint>
#include <map>
#include <string>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Time/Instant.h"

struct Comment {
    std::string Text;
    std::string UserName;
    Instant Time;
    std::uint32_t RowID = 0;
    bool IsDeleted = false;
};

using CommentsByRow = std::map<std::uint32_t, Comment>;

// Each stores the comments changed from RowVersionRangeStart(last) to the
// committed mark under their object and RowID (replacing what is there) and
// then sets `lastSequence` to the mark; on failure it is left unchanged.
void FetchActionComments(SQLHDBC connection, std::map<ActionID, CommentsByRow>& comments, std::uint64_t& lastSequence);
void FetchPatchelComments(SQLHDBC connection, std::map<VNTPatchelID, CommentsByRow>& comments,
                          std::uint64_t& lastSequence);
void FetchComputerComments(SQLHDBC connection, std::map<ComputerID, CommentsByRow>& comments,
                           std::uint64_t& lastSequence);
