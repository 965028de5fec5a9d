#pragma once
// Action results (ACTIONRESULTS: how far each computer got with each action)
// and Patchel results (PATCHELRESULTS: whether each computer is relevant and
// since when), streamed to a receiver row by row: the rows changed in a
// row-version range, or all rows of given computers below a row version.
// A row is valid only during the call; the receiver copies what it keeps.

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include "Database/Objects/StoreIdentities.h"

struct ActionResultRow {
    std::int32_t ComputerID = 0;
    std::int32_t ActionID = 0;
    std::int16_t TryCount = 0;
    std::int16_t RetryCount = 0;
    std::int16_t LineNumber = 0;
    std::int16_t State = 0;
};

class ActionResultsRowReceiver {
public:
    virtual ~ActionResultsRowReceiver();
    virtual void ReceiveRow(const ActionResultRow& row) = 0;
};

struct PatchelResultRow {
    std::int32_t SiteID = 0;
    std::int32_t ID = 0;
    std::int32_t ComputerID = 0;
    std::uint8_t IsRelevant = 0;
    // None for NULL.
    std::optional<TIMESTAMP_STRUCT> FirstBecameRelevant;
    std::optional<TIMESTAMP_STRUCT> LastBecameRelevant;
    std::optional<TIMESTAMP_STRUCT> LastBecameNonRelevant;
};

class PatchelResultsRowReceiver {
public:
    virtual ~PatchelResultsRowReceiver();
    virtual void ReceiveRow(const PatchelResultRow& row) = 0;
};

// A Patchel result with its times in seconds since 1970-01-01 00:00 UTC
// (each time taken as UTC, fractions of a second dropped), 0 for NULL.
struct PatchelResultSecondsRow {
    std::int32_t SiteID = 0;
    std::int32_t ID = 0;
    std::int32_t ComputerID = 0;
    std::uint8_t IsRelevant = 0;
    std::int64_t FirstBecameRelevant = 0;
    std::int64_t LastBecameRelevant = 0;
    std::int64_t LastBecameNonRelevant = 0;
};

class PatchelResultSecondsReceiver {
public:
    virtual ~PatchelResultSecondsReceiver();
    // A block of rows, in the order read.
    virtual void ReceiveRows(const PatchelResultSecondsRow* rows, std::size_t count) = 0;
};

// The action results changed from RowVersionRangeStart(last) to the
// committed mark, of computers not deleted, without actions flagged deleted
// (a missing flag counts as not deleted); user 0 sees every computer, another
// user those it may administer. Returns the mark.
std::uint64_t GetChangedActionResults(SQLHDBC connection, ActionResultsRowReceiver& receiver,
                                      std::uint64_t lastSequence, std::int32_t userID);
// The Patchel results changed up to the caller's mark, of computers and
// sites not deleted, read from the server in parts of partRows rows.
inline constexpr std::uint64_t kPatchelResultPartRows = 250000;
// The same rows with their times in seconds, fetched in blocks of bound
// columns: the whole first load of a large database is millions of rows,
// and a call per field was most of the time it took.
void GetChangedPatchelResultSeconds(SQLHDBC connection, PatchelResultSecondsReceiver& receiver,
                                    std::uint64_t lastSequence, std::uint64_t upperBound,
                                    std::uint64_t partRows = kPatchelResultPartRows);
// Every row of each computer below the bound, one query per computer in the
// set's order; action results only of actions with a flags row that is not
// deleted, Patchel results only of sites not deleted.
void GetActionResultsOfComputers(SQLHDBC connection, ActionResultsRowReceiver& receiver, std::uint64_t bound,
                                 const std::set<ComputerID>& computers);
void GetPatchelResultsOfComputers(SQLHDBC connection, PatchelResultsRowReceiver& receiver, std::uint64_t bound,
                                  const std::set<ComputerID>& computers);
