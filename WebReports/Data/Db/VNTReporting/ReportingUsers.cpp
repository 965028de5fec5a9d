// Users, login sessions and saved-report codes of the reporting database.

#include <cstdio>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Db/VNTReporting/ReportingStatement.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {}  // namespace

// The lease is declared before the statement, here and in the methods below, so that it is
// released last: the statement gives its prepared handle back while the thread still holds the
// connection. Inside a caller's lease the lock is nested and the query joins the caller's
// transaction.
bool WebReportsODBCDatabase::GetExistsUser(std::string_view name) {
    std::lock_guard lease(connections_);
    ReportingStatement s(*this, "select count(*) from USERS where Username = ?");
    // Names pass through this conversion wherever they are stored or compared. A method that left
    // it out could miss rows the others wrote.
    s.parameters.Text(ToDatabaseText(name));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    return columns.Fetch() && columns.BigInteger() > 0;
}

std::optional<StoredPassword> WebReportsODBCDatabase::GetStoredPassword(std::string_view name) {
    std::lock_guard lease(connections_);
    ReportingStatement s(*this, "select PasswordHash, Salted from USERS where Username = ?");
    s.parameters.Text(ToDatabaseText(name));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    // No row means no such user, which callers can tell from a user with a stored hash.
    if (!columns.Fetch()) return std::nullopt;
    StoredPassword stored;
    // The reader hands out columns from left to right, so the reads must follow the order of the
    // select list.
    stored.hash = columns.Text();
    stored.salted = columns.Integer() != 0;
    return stored;
}

// False for an unknown user as well as for one whose hash is not salted.
bool WebReportsODBCDatabase::IsUserSalted(std::string_view name) {
    const std::optional<StoredPassword> stored = GetStoredPassword(name);
    return stored && stored->salted;
}

void WebReportsODBCDatabase::SetPasswordHash(std::string_view name, std::string_view hash) {
    std::lock_guard lease(connections_);
    // The hash and its flag change in one statement, so no reader can meet the new hash with the
    // old flag. The hash must already be a salted one. An unknown name changes no row and raises
    // no error.
    ReportingStatement s(*this, "update USERS set PasswordHash = ?, Salted = 1 where Username = ?");
    s.parameters.Text(hash);
    s.parameters.Text(ToDatabaseText(name));
    s.Execute();
}

void WebReportsODBCDatabase::GetUserInfo(WebReportsUser& user) {
    std::lock_guard lease(connections_);
    {
        // The inner block ends this statement, and so gives it back, before the settings are
        // loaded on the same connection.
        ReportingStatement s(*this, "select IsAdmin from USERS where Username = ?");
        s.parameters.Text(ToDatabaseText(user.GetName()));
        s.Execute();
        ODBCColumnReader columns(s.statement);
        // Without a row the user object keeps the administrator flag it came with; the settings
        // are loaded in either case.
        if (columns.Fetch()) user.SetAdmin(columns.Integer() != 0);
    }
    LoadUserSettings(user);
}

std::vector<WebReportsUser> WebReportsODBCDatabase::GetAllUsers() {
    std::lock_guard lease(connections_);
    ReportingStatement s(*this, "select Username, IsAdmin from USERS order by Username");
    s.Execute();
    ODBCColumnReader columns(s.statement);
    std::vector<WebReportsUser> users;
    while (columns.Fetch()) {
        // Read into locals first because C++ does not fix the order in which arguments are
        // evaluated, and the name has to be read before the flag.
        std::string name = FromDatabaseText(columns.Text());
        const bool administrator = columns.Integer() != 0;
        users.push_back(WebReportsUser::ForNameAndAdmin(std::move(name), administrator));
    }
    return users;
}

bool WebReportsODBCDatabase::AddUser(std::string_view name, std::string_view hash, bool administrator) {
    std::lock_guard lease(connections_);
    // One statement: two servers adding the same name cannot both succeed.
    ReportingStatement s(*this,
                         "insert into USERS(Username, PasswordHash, IsAdmin, Salted) values(?, ?, ?, 1) "
                         "on conflict (Username) do nothing");
    s.parameters.Text(ToDatabaseText(name));
    s.parameters.Text(hash);
    s.parameters.Integer(administrator ? 1 : 0);
    s.Execute();
    // A name already taken inserts nothing and gives a count of 0, so the result is false and the
    // existing user's hash and flag stay as they were.
    return s.statement.GetRowCount() == 1;
}

void WebReportsODBCDatabase::SetUserAdmin(std::string_view name, bool administrator) {
    std::lock_guard lease(connections_);
    ReportingStatement s(*this, "update USERS set IsAdmin = ? where Username = ?");
    s.parameters.Integer(administrator ? 1 : 0);
    s.parameters.Text(ToDatabaseText(name));
    s.Execute();
}

void WebReportsODBCDatabase::DeleteUserRecord(std::string_view name) {
    std::lock_guard lease(connections_);
    // A later user of the name starts with no place of this one's.
    ODBCTransaction transaction(GetHandle());
    // RunWithTexts runs under this method's lease and so on the transaction's connection; both
    // deletions take effect together at the commit. Sessions and saved-report codes are not
    // touched here but have deletions of their own below.
    RunWithTexts(*this, "delete from LOGIN_PLACES where Username = ?", {name});
    RunWithTexts(*this, "delete from USERS where Username = ?", {name});
    transaction.Commit();
}

std::string WebReportsODBCDatabase::GetDatabaseTime() {
    std::lock_guard lease(connections_);
    // The time comes from the database server's clock, as UTC without a zone, and is then shifted
    // to the local offset of this process for display.
    ReportingStatement s(*this, "select now() at time zone 'UTC'");
    s.Execute();
    ODBCColumnReader columns(s.statement);
    if (!columns.Fetch()) return std::string();
    ZonedTime time = ConvertFromSQLTimeStamp(columns.Timestamp());
    time.ConvertToOffset(GetLocalUTCOffset());
    return FormatDateTimeSeconds(time);
}

// ---- Login sessions ----

void WebReportsODBCDatabase::CreateSession(std::string_view name, std::int64_t expirationTime, std::string_view token) {
    // The expiry is in seconds on the same clock as CurrentTimeInSeconds, against which
    // IsSessionValid compares it. The token is bound without the name conversion, as in every
    // lookup and deletion of sessions here.
    std::lock_guard lease(connections_);
    ReportingStatement s(*this, "insert into SESSION(Username, ExpirationTime, SessionToken) values(?, ?, ?)");
    s.parameters.Text(ToDatabaseText(name));
    s.parameters.BigInteger(expirationTime);
    s.parameters.Text(token);
    s.Execute();
}

bool WebReportsODBCDatabase::IsSessionValid(std::string_view name, std::string_view token) {
    std::lock_guard lease(connections_);
    // The join with USERS makes a session worthless once its user is gone, even while the session
    // row remains.
    ReportingStatement s(
        *this,
        "select S.ExpirationTime from SESSION S, USERS U where S.Username = ? and U.Username = S.Username "
        "and S.SessionToken = ?");
    s.parameters.Text(ToDatabaseText(name));
    s.parameters.Text(token);
    s.Execute();
    ODBCColumnReader columns(s.statement);
    // The end itself is excluded: a session expiring at 1000 is valid at 999 and no longer at
    // 1000. PurgeExpiredSessions removes its row from 1001 on, so it never takes a session that is
    // still valid.
    return columns.Fetch() && columns.BigInteger() > CurrentTimeInSeconds();
}

void WebReportsODBCDatabase::DeleteSession(std::string_view token) {
    std::lock_guard lease(connections_);
    ReportingStatement s(*this, "delete from SESSION where SessionToken = ?");
    s.parameters.Text(token);
    s.Execute();
}

void WebReportsODBCDatabase::DeleteUserSessions(std::string_view name, std::vector<std::string>& tokens) {
    std::lock_guard lease(connections_);
    // Deleting and reporting in one statement makes the tokens exactly those removed; a separate
    // select could miss a session created in between. They are appended to what the caller's
    // vector already holds.
    ReportingStatement s(*this, "delete from SESSION where Username = ? returning SessionToken");
    s.parameters.Text(ToDatabaseText(name));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    while (columns.Fetch()) tokens.push_back(columns.Text());
}

void WebReportsODBCDatabase::PurgeExpiredSessions(std::vector<std::string>& tokens) {
    std::lock_guard lease(connections_);
    // Covers the sessions of all users, and appends the removed tokens as DeleteUserSessions does.
    ReportingStatement s(*this, "delete from SESSION where ExpirationTime < ? returning SessionToken");
    s.parameters.BigInteger(CurrentTimeInSeconds());
    s.Execute();
    ODBCColumnReader columns(s.statement);
    while (columns.Fetch()) tokens.push_back(columns.Text());
}

// ---- Saved-report codes ----

bool WebReportsODBCDatabase::GetMagicLogin(std::int64_t token, URLParameters& parameters, std::string& userName) {
    std::lock_guard lease(connections_);
    // An expired code is treated like an unknown one: the result is false and both output
    // arguments stay untouched. Reading a code does not use it up; it works until it expires or is
    // deleted.
    ReportingStatement s(*this, "select Parameters, Username from MAGIC_LOGINS where Token = ? and ExpirationTime > ?");
    s.parameters.BigInteger(token);
    s.parameters.BigInteger(CurrentTimeInSeconds());
    s.Execute();
    ODBCColumnReader columns(s.statement);
    if (!columns.Fetch()) return false;
    // The parameters come first in the select list, so they must be read before the user name.
    parameters.ParseFormData(FromDatabaseText(columns.Text()), "");
    userName = FromDatabaseText(columns.Text());
    return true;
}

std::int64_t WebReportsODBCDatabase::CreateMagicLogin(const URLParameters& parameters, std::string_view userName) {
    std::lock_guard lease(connections_);
    // Taken once, so that the purge and the new code's expiry count from the same moment.
    const std::int64_t now = CurrentTimeInSeconds();
    {
        // Removes exactly the codes GetMagicLogin would no longer accept, which also frees their
        // numbers for the draw below.
        ReportingStatement purge(*this, "delete from MAGIC_LOGINS where ExpirationTime <= ?");
        purge.parameters.BigInteger(now);
        purge.Execute();
    }
    // Inserting and looking at the row count leaves the choice to the database, so two servers
    // that draw the same number cannot both get it. The statement is made anew in each turn and
    // given back before the next.
    while (true) {
        const std::int64_t token = NewRandomInt64();
        ReportingStatement s(*this,
                             "insert into MAGIC_LOGINS(Token, Parameters, ExpirationTime, Username) values(?, ?, ?, ?) "
                             "on conflict (Token) do nothing");
        s.parameters.BigInteger(token);
        s.parameters.LongText(ToDatabaseText(parameters.ToQueryString()));
        s.parameters.BigInteger(now + kMagicLoginLifetimeSeconds);
        s.parameters.Text(ToDatabaseText(userName));
        s.Execute();
        if (s.statement.GetRowCount() == 1) return token;  // else the number is taken: draw again
    }
}

void WebReportsODBCDatabase::DeleteMagicLogin(std::int64_t token) {
    std::lock_guard lease(connections_);
    // An unknown or already deleted code removes no row and is no error.
    ReportingStatement s(*this, "delete from MAGIC_LOGINS where Token = ?");
    s.parameters.BigInteger(token);
    s.Execute();
}

void WebReportsODBCDatabase::DeleteMagicLoginsOfUser(std::string_view userName) {
    std::lock_guard lease(connections_);
    // Compares the name in the converted form in which CreateMagicLogin stored it, and removes the
    // user's codes whether expired or not.
    ReportingStatement s(*this, "delete from MAGIC_LOGINS where Username = ?");
    s.parameters.Text(ToDatabaseText(userName));
    s.Execute();
}
