/*
 * Connects the process to its reporting database and runs statements on the connections it keeps.
 * A ReportingStatement borrows a statement for its SQL text, takes the bound values, executes and
 * gives a prepared statement back when it is destroyed; RunWithTexts wraps these steps for
 * statements that return no rows. Connect checks the schema version before a connection becomes
 * available to others. Operations hold a lease on the connections while they use GetHandle, and
 * separate mutexes guard connecting and the building of the stored-report store.
 */
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Time/Instant.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Db/VNTReporting/ReportingStatement.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"

std::string ToDatabaseText(std::string_view pageText) { return ConvertAnsiToUTF8(pageText); }

std::string FromDatabaseText(std::string_view databaseText) { return ConvertUTF8ToAnsi(databaseText); }

void LogStatement(std::string_view sql) { LogDebugLine(sql); }

// LendStatement also sets `prepared`, which later decides how Execute runs the text and whether
// the destructor has a statement to give back.
ReportingStatement::ReportingStatement(WebReportsODBCDatabase& database, std::string text)
    : sql(std::move(text)),
      connections(database.GetLock()),
      statement(connections.LendStatement(sql, prepared)),
      parameters(statement) {
    LogStatement(sql);
}

ReportingStatement::~ReportingStatement() {
    if (!prepared) return;
    bool healthy = !failed;
    try {
        // The statement will be lent again for the same text, so its open cursor and bound values
        // must go first. A failure here must not leave the destructor, because that would end the
        // program.
        statement.CloseCursor();
        statement.ResetParameters();
    } catch (...) {
        healthy = false;  // prepared afresh next time
    }
    connections.ReturnStatement(sql, healthy);
}

void ReportingStatement::Execute() {
    try {
        if (prepared)
            statement.Execute();
        else
            statement.ExecuteDirect(sql);
    } catch (...) {
        // Remembered for the destructor, which then returns the statement as unhealthy. The
        // exception itself still reaches the caller.
        failed = true;
        throw;
    }
}

void RunWithTexts(WebReportsODBCDatabase& database, const std::string& sql,
                  std::initializer_list<std::string_view> texts) {
    ReportingStatement s(database, sql);
    // Values are bound in list order, so the list must match the "?" markers of the statement in
    // number and order.
    for (std::string_view text : texts) s.parameters.Text(ToDatabaseText(text));
    s.Execute();
}

WebReportsODBCDatabase::WebReportsODBCDatabase()
    : environment_(SQL_OV_ODBC2),
      connections_(environment_, kReportingConnectionLimit),
      scheduledActivities_(std::make_unique<ScheduledActivityStore>(*this)) {}

WebReportsODBCDatabase::WebReportsODBCDatabase(const std::string& connectionString) : WebReportsODBCDatabase() {
    try {
        Connect(connectionString);
    } catch (...) {
        // The server starts without its reporting database; every request
        // tries to connect again and shows why it cannot.
    }
}

WebReportsODBCDatabase::~WebReportsODBCDatabase() = default;

WebReportsODBCDatabase& WebReportsODBCDatabase::Instance() {
    static std::once_flag once;
    static std::unique_ptr<WebReportsODBCDatabase> instance;
    // Concurrent first callers wait here until one of them has built the object. With an empty
    // connection string the object is built without a connection, and a later Connect has to
    // supply one.
    std::call_once(once, [] {
        std::string connectionString;
        try {
            connectionString = WebReportsConfiguration::Instance().GetDSNConnectionString();
        } catch (...) {
            // The database of the default data source is used instead.
            LogIgnoredFailure("Could not read the reporting database's connection settings");
        }
        instance = connectionString.empty() ? std::make_unique<WebReportsODBCDatabase>()
                                            : std::make_unique<WebReportsODBCDatabase>(connectionString);
    });
    return *instance;
}

void WebReportsODBCDatabase::Connect(const std::string& connectionString) {
    if (connected_) return;
    std::lock_guard lock(connectLock_);
    // Tested again under the lock, since another thread may have connected while this one was
    // waiting.
    if (connected_) return;
    auto connection = std::make_unique<ODBCConnection>(environment_, connectionString, TimeInterval::Seconds(15));
    {
        // The inner block ends the reader and the statement before the connection they use is
        // handed over. Until then the connection is held locally, so a failed query or version
        // check drops it.
        ODBCStatement statement(connection->GetHandle());
        statement.ExecuteDirect("select Value from DBINFO where Name = 'Version'");
        ODBCColumnReader columns(statement);
        if (columns.Fetch()) {
            const std::optional<std::string> version = columns.OptionalText();
            // The version must be equal, so a newer schema is refused just like an older one.
            if (ParseLeadingInteger(ConstData(version.value_or(""))) != kReportingDatabaseVersion) {
                connections_.Clear();
                throw WebReportsODBCDatabaseBadVersion(
                    "VNTReporting database is too old to use with this version of WebReports.  Please upgrade "
                    "your VNTReporting database or configure the LocalVNTReportingServer DSN to a valid database.");
            }
        }
    }
    connections_.Install(std::move(connection), connectionString);
    // Set last, so that a thread that sees it without the lock finds the connection already
    // installed.
    connected_ = true;
}

void WebReportsODBCDatabase::SetConnected(bool connected) {
    connected_ = connected;
    if (!connected) connections_.Reset();
}

bool WebReportsODBCDatabase::IsConnected() { return connected_; }

SQLHDBC WebReportsODBCDatabase::GetHandle() { return connections_.CurrentHandle(); }

std::int32_t WebReportsODBCDatabase::TakeNextNumber(std::string_view counter) {
    // The lease must be held before GetHandle and until the number has been read from the row.
    std::lock_guard lease(connections_);
    const std::string sql = "select issue_number(?)";
    LogStatement(sql);
    ODBCStatement statement(GetHandle());
    ODBCParameters parameters(statement);
    parameters.Text(counter);
    statement.ExecuteDirect(sql);
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw ExceptionPL("The reporting database gave no number.");
    return columns.Integer();
}

StoredReportStore& WebReportsODBCDatabase::GetStoredReportStore() {
    // The lock keeps two first callers from building two stores. If building throws, the pointer
    // stays empty and the next call tries again.
    std::lock_guard lock(storesLock_);
    if (!storedReports_)
        storedReports_ =
            std::make_unique<StoredReportStore>(*this, WebReportsConfiguration::Instance().GetReportFilesPath());
    return *storedReports_;
}

ScheduledActivityStore& WebReportsODBCDatabase::GetScheduledActivityStore() { return *scheduledActivities_; }
