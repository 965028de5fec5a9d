#pragma once
// The statements that keep the per-computer tables current (COMPUTERS and
// COMPUTER_ADMINISTRATORS), and the look-up of actions aimed at computer
// groups. A list of rows goes to the server in one statement, its columns as
// array parameters (ArrayParameters.h).

#include <sql.h>
#include <sqltypes.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Rows of the lists; IDPairRow and RelayFlagRow are also parameter-array rows
// that the driver reads in place (ExecuteIDPairArray, ExecuteRelayFlagArray).
struct ReportedComputerRow {
    std::int32_t ComputerID = 0;
    TIMESTAMP_STRUCT LastReportTime{};  // UTC
    std::int64_t ReportNumber = 0;
};

struct RelayFlagRow {
    std::uint8_t IsRelay = 0;
    std::int32_t ComputerID = 0;
};

struct IDPairRow {
    std::int32_t First = 0;
    std::int32_t Second = 0;
};

// ComputerID -> the UserIDs of the operators who may administer it.
using ComputerAdministrators = std::map<std::int32_t, std::set<std::int32_t>>;

// update_computersArray over the list (update_computers for every row).
void UpdateComputers(SQLHDBC connection, const std::vector<ReportedComputerRow>& rows);

// (ComputerID, flag) pairs: IsRelay becomes 1 for any non-zero flag.
void UpdateRelayFlags(SQLHDBC connection, const std::vector<std::pair<std::int32_t, std::uint8_t>>& flags);

// Each listed computer becomes administerable by exactly its listed operators
// (a computer with an empty set by none). Rows are never deleted, only
// switched off. An empty map touches nothing.
void UpdateComputerAdministrators(SQLHDBC connection, const ComputerAdministrators& administrators);

// Adds to the set the IDs of actions changed since lastRowVersion whose
// SelectedGroups field is not empty, and moves lastRowVersion to the
// database's current row version. The set is not cleared.
void GetSelectedGroupActions(SQLHDBC connection, std::set<std::int32_t>& actions, std::int64_t& lastRowVersion);
