/*
 * Reads changed comments for three kinds of object through one shared routine, FetchComments. Each
 * public function supplies its query and a callback that reads the key columns and picks the inner
 * map. The queries must therefore select the key columns first and then the same five comment
 * columns in the same order. The sequence mark carries progress from one call to the next.
 */
#include "Database/Queries/Computers/Comments.h"

#include <functional>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/RowVersion/RowVersionColumns.h"

namespace {

// Runs the query over the range; `key` reads the key columns of a row and
// gives the inner map to store its comment in.
void FetchComments(SQLHDBC connection, const char* query, std::uint64_t& lastSequence,
                   const std::function<CommentsByRow&(ODBCColumnReader&)>& key) {
    // The mark is taken before the query runs and becomes the next starting point, so changes
    // numbered above it are left for the next call.
    const std::uint64_t upper = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection));
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    // Fills the two markers of "BETWEEN ? AND ?", which includes both ends.
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), upper);
    statement.ExecuteDirect(query);
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        // Must come before the other reads: the reader moves through the columns in select order,
        // and the key columns lead.
        CommentsByRow& comments = key(columns);
        Comment comment;
        comment.Time = Instant::FromZonedTime(ConvertFromSQLTimeStamp(columns.Timestamp()));
        comment.UserName = MemoryText(columns.Text());
        comment.IsDeleted = columns.SmallInteger() != 0;
        comment.RowID = static_cast<std::uint32_t>(columns.Integer());
        comment.Text = MemoryText(columns.OptionalText());
        // Moving the comment leaves its integer RowID intact, so the key stays valid.
        comments.insert_or_assign(comment.RowID, std::move(comment));
    }
    // Reached only when every row was read. After an exception the old value makes the next call
    // read the range again, and rows already stored are just replaced.
    lastSequence = upper;
}

}  // namespace

void FetchActionComments(SQLHDBC connection, std::map<ActionID, CommentsByRow>& comments, std::uint64_t& lastSequence) {
    FetchComments(connection,
                  "select ActionID, CommentTime, Username, IsDeleted, RowID, Comment \nfrom ACTION_COMMENTS \n"
                  "where Sequence BETWEEN ? AND ? \n",
                  lastSequence, [&](ODBCColumnReader& columns) -> CommentsByRow& {
                      // Indexing creates an empty inner map for an action seen for the first time.
                      return comments[static_cast<ActionID>(columns.Integer())];
                  });
}

void FetchPatchelComments(SQLHDBC connection, std::map<VNTPatchelID, CommentsByRow>& comments,
                          std::uint64_t& lastSequence) {
    FetchComments(connection,
                  "select SiteID, ID, CommentTime, Username, IsDeleted, RowID, Comment \nfrom PATCHEL_COMMENTS \n"
                  "where Sequence BETWEEN ? AND ? \n",
                  lastSequence, [&](ODBCColumnReader& columns) -> CommentsByRow& {
                      // Read into a local first, because SiteID precedes ID in the select list.
                      const SiteID site = columns.Integer();
                      return comments[VNTPatchelID{site, columns.Integer()}];
                  });
}

void FetchComputerComments(SQLHDBC connection, std::map<ComputerID, CommentsByRow>& comments,
                           std::uint64_t& lastSequence) {
    FetchComments(connection,
                  "select ComputerID, CommentTime, Username, IsDeleted, RowID, Comment \nfrom COMPUTER_COMMENTS \n"
                  "where Sequence BETWEEN ? AND ? \n",
                  lastSequence, [&](ODBCColumnReader& columns) -> CommentsByRow& {
                      return comments[static_cast<ComputerID>(columns.Integer())];
                  });
}
