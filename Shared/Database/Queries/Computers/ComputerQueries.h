#pragma once
// The computers whose rows changed since a row version (all of them for the
// master operator, those an operator may administer otherwise), and the live
// console users.

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <set>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Database/Queries/Computers/UserInfo.h"

struct ComputerRow {
    std::int32_t ComputerID = 0;
    // Gone from this view: deleted, or no longer administered by the operator.
    std::uint8_t IsDeleted = 0;
    TIMESTAMP_STRUCT LastReportTime{};
};

class ComputersRowReceiver {
public:
    virtual ~ComputersRowReceiver();
    virtual void ReceiveRow(const ComputerRow& row) = 0;
};

// The rows from RowVersionRangeStart(last) to the committed mark; a first
// read (last 0) gives only computers that are not deleted. Operator 0 is the
// master operator. Returns the mark.
std::uint64_t FetchComputerChanges(SQLHDBC connection, ComputersRowReceiver& receiver, std::uint64_t lastSequence,
                                   std::int32_t operatorID);

// Those of the computers whose row changed from RowVersionRangeStart(last) to
// the mark and is not deleted: a removed computer that reported again, whose
// result rows kept the row versions they had, so a store reads it whole. The
// changed rows are read by the row-version index, as FetchComputerChanges
// reads them.
std::set<ComputerID> FindComputersBack(SQLHDBC connection, const std::set<ComputerID>& computers,
                                       std::uint64_t lastSequence, std::uint64_t mark);

// Appends every user not deleted. With `readPasswordState`, a user whose
// password is NULL is marked so; the password itself is never kept.
void FetchUserInfos(SQLHDBC connection, std::vector<UserInfo>& users, bool readPasswordState);
