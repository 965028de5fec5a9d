/*
 * Runs the queries for changed computers, for computers that are present again and for user
 * accounts. The two computer queries select by a range of row-version sequence numbers, while the
 * user query reads all accounts not marked deleted. Columns are read strictly in the order they
 * are selected, so a query and its read loop must change together.
 */
#include "Database/Queries/Computers/ComputerQueries.h"

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/RowVersion/RowVersionColumns.h"

ComputersRowReceiver::~ComputersRowReceiver() = default;

std::uint64_t FetchComputerChanges(SQLHDBC connection, ComputersRowReceiver& receiver, std::uint64_t lastSequence,
                                   std::int32_t operatorID) {
    // Fixes the upper end before the query runs. It is returned so that the caller can pass it as
    // the next lastSequence.
    const std::uint64_t upper = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection));
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), upper);
    // Operator ID 0 selects the master procedure with two parameters. Any other ID is bound third,
    // after the range, to match the third marker.
    if (operatorID != 0) {
        parameters.Integer(operatorID);
        statement.ExecuteDirect("{call fetch_computersAdmin(?,?,?)}");
    } else {
        statement.ExecuteDirect("{call fetch_computersMaster(?,?)}");
    }
    ODBCColumnReader columns(statement);
    // One row object is refilled on each pass, so a reference kept by the receiver would show
    // later rows.
    ComputerRow row;
    while (columns.Fetch()) {
        row.ComputerID = columns.Integer();
        row.IsDeleted = columns.TinyInteger();
        row.LastReportTime = columns.Timestamp();
        receiver.ReceiveRow(row);
    }
    return upper;
}

std::set<ComputerID> FindComputersBack(SQLHDBC connection, const std::set<ComputerID>& computers,
                                       std::uint64_t lastSequence, std::uint64_t mark) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    // The upper end comes from the caller rather than a new timestamp, so the search can cover
    // exactly the range of an earlier fetch.
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), mark);
    statement.ExecuteDirect("SELECT ComputerID FROM COMPUTERS WHERE Sequence BETWEEN ? AND ? AND IsDeleted = 0");
    ODBCColumnReader columns(statement);
    std::set<ComputerID> back;
    while (columns.Fetch()) {
        const auto computer = static_cast<ComputerID>(columns.Integer());
        // The query returns every undeleted computer in the range, and the filter is applied here:
        // asked for 1 and 2 with rows 2 and 3, the result is 2.
        if (computers.count(computer) != 0) back.insert(computer);
    }
    return back;
}

void FetchUserInfos(SQLHDBC connection, std::vector<UserInfo>& users, bool readPasswordState) {
    std::string query = "select UserID, Username, IsMaster, UserCreationTime, LastLoginTime, UnmanagedAssetPrivilege";
    // Only whether a password is stored is read, never the password.
    if (readPasswordState) query += ", CASE WHEN SignedEncryptedPassword IS NULL THEN 1 ELSE 0 END";
    // Comes after the optional column, which has to be in the select list before "from".
    query += " from USERINFO where IsDeleted = 0";
    ODBCStatement statement(connection);
    statement.ExecuteDirect(query);
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        // Each column gets its own statement because C++ does not fix the order in which function
        // arguments are evaluated; reads inside the emplace_back call could take the wrong
        // columns.
        const std::int32_t id = columns.Integer();
        std::string name = MemoryText(columns.Text());
        const bool isMaster = columns.SmallInteger() != 0;
        const ZonedTime created = ConvertFromSQLTimeStamp(columns.Timestamp());
        const ZonedTime lastLogin = ConvertFromSQLTimeStamp(columns.Timestamp());
        const std::int32_t privilege = columns.SmallInteger();
        // The short circuit avoids reading a seventh column that was not selected. False therefore
        // also means that the state was not asked for.
        const bool passwordAbsent = readPasswordState && columns.Integer() != 0;
        // Appends, so entries already in the vector stay.
        users.emplace_back(id, std::move(name), isMaster, created, lastLogin, privilege, passwordAbsent);
    }
}
