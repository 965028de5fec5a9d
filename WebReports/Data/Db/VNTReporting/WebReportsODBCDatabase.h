#pragma once
// The web-reports server's own reporting database: users and their logins,
// user settings and e-mail contacts, stored reports and favourites, saved
// filters and scheduled activities. One process-wide object owns the ODBC
// environment and a few connections (ReportingConnections.h): each statement
// runs under a lease of one connection, which the calling thread keeps for
// nested statements and transactions, so request threads do not wait for one
// another's statements. It checks the schema version (DBINFO 'Version' = 17)
// when it connects, and connects again after a request failed on the
// database.
//
// Every value reaches a statement as a bound parameter; the "debug" log gets
// the statement texts with their "?" markers, never the values, so no
// password hash, session token or user text is ever logged. Texts are page
// text (the ANSI code page) in this program and UTF-8 in the database. Writes
// that change several rows run in one transaction.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Interface/ODBCHandles.h"
#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Data/Db/Schema/ReportingSchema.h"
#include "WebReports/Data/Db/VNTReporting/ReportingConnections.h"

class ODBCStatement;
class URLParameters;
class WebReportsUser;
class WebReportsDataContext;
class WebReportsFilter;
class StoredReportStore;
class ScheduledActivityStore;

// The reporting database's schema version is not the one this server uses.
class WebReportsODBCDatabaseBadVersion : public NonDumpableExceptionPL {
public:
    using NonDumpableExceptionPL::NonDumpableExceptionPL;
};

// The schema version this server reads and writes: the schema script's.
inline constexpr int kReportingDatabaseVersion = kReportingSchemaVersion;
// How long a saved-report code (a link in a scheduled e-mail) stays valid.
inline constexpr std::int64_t kMagicLoginLifetimeSeconds = 30 * 86400;
// How many connections to the reporting database may be open at once.
inline constexpr std::size_t kReportingConnectionLimit = 8;

// A user's stored password: the hash text and whether it was salted with the name.
struct StoredPassword {
    std::string hash;
    bool salted = false;
};

// A place a user logged in from (LOGIN_PLACES): its kind ("address", or
// "browser" for the digest of a browser's login cookie), its text and the
// last login from it (seconds since 1970).
struct LoginPlace {
    std::string kind;
    std::string place;
    std::int64_t lastLogin = 0;
};
// A place of a kind that changed its text (a browser given a new cookie):
// what the user who logged in from it logged in from as `from` is `to`, a
// text that no user has (the digest of a new random cookie).
struct LoginPlaceMove {
    std::string kind;
    std::string from;
    std::string to;
};

struct WebReportsEmailAddress {
    std::string address;
    std::string name;
};

class WebReportsODBCDatabase {
public:
    // Builds the object and tries to connect with the connection string (a
    // failure is dropped: the object exists unconnected).
    explicit WebReportsODBCDatabase(const std::string& connectionString);
    // Built unconnected.
    WebReportsODBCDatabase();
    WebReportsODBCDatabase(const WebReportsODBCDatabase&) = delete;
    WebReportsODBCDatabase& operator=(const WebReportsODBCDatabase&) = delete;
    ~WebReportsODBCDatabase();

    // The process's object, built on first use with the configuration's
    // connection string.
    static WebReportsODBCDatabase& Instance();

    // Connects (unless connected) with a 15-second login timeout and checks
    // the version: ODBC exceptions, or WebReportsODBCDatabaseBadVersion
    // "VNTReporting database is too old to use ..." (no statement then runs
    // until a Connect succeeds). A DBINFO without a 'Version' row passes.
    // Further connections are opened with the same string as leases need them.
    void Connect(const std::string& connectionString);
    // False makes the next Connect connect afresh and closes the open
    // connections (leased ones when given back).
    void SetConnected(bool connected);
    bool IsConnected();

    // ---- Users ----
    bool GetExistsUser(std::string_view name);
    // The stored hash and salt flag of a user; nullopt when there is no such user.
    std::optional<StoredPassword> GetStoredPassword(std::string_view name);
    bool IsUserSalted(std::string_view name);
    // Stores a new hash (from PasswordHashes.h) and marks the row salted.
    void SetPasswordHash(std::string_view name, std::string_view hash);
    // Fills the administrator flag and the settings of a user whose name is set.
    void GetUserInfo(WebReportsUser& user);
    // Every user, by name, with name and administrator flag (no settings).
    std::vector<WebReportsUser> GetAllUsers();
    // Inserts the user unless one of that name exists; whether it was inserted.
    bool AddUser(std::string_view name, std::string_view hash, bool administrator);
    void SetUserAdmin(std::string_view name, bool administrator);
    // Deletes the user's row and the places it logged in from, in one
    // transaction.
    void DeleteUserRecord(std::string_view name);
    // The database's UTC time at the server's local offset, "%04i-%02i-%02i %02i:%02i:%02i".
    std::string GetDatabaseTime();

    // ---- Login sessions ----
    void CreateSession(std::string_view name, std::int64_t expirationTime, std::string_view token);
    // A row of that user and token exists, its user exists and it expires after now.
    bool IsSessionValid(std::string_view name, std::string_view token);
    void DeleteSession(std::string_view token);
    // Deletes the user's sessions; their tokens are appended.
    void DeleteUserSessions(std::string_view name, std::vector<std::string>& tokens);
    // Deletes the sessions that expired before now; their tokens are appended.
    void PurgeExpiredSessions(std::vector<std::string>& tokens);

    // ---- Places users logged in from ----
    // Of the places (kind and text), those the name logged in from at or
    // after `since`, with their last logins.
    std::vector<LoginPlace> FindLoginPlaces(std::string_view name, const std::vector<LoginPlace>& places,
                                            std::int64_t since);
    // A login of the name from the places at `now`, after the moves (of
    // the name's own places); then the name keeps its latest `keptOfEachKind`
    // places of each kind whose last login is at or after `since`. One
    // transaction.
    void RecordLoginPlaces(std::string_view name, const std::vector<LoginPlace>& places, std::int64_t now,
                           std::int64_t since, std::size_t keptOfEachKind,
                           const std::vector<LoginPlaceMove>& moves = {});

    // ---- Saved-report codes (magic logins) ----
    // Replaces the parameters by the stored ones when the code is known and
    // has not expired, and gives the user it was made for ("" for a code of
    // an older server); whether it was.
    bool GetMagicLogin(std::int64_t token, URLParameters& parameters, std::string& userName);
    // Stores the parameters' query text under a new random code for the user
    // that expires after kMagicLoginLifetimeSeconds; expired codes are
    // deleted on the way.
    std::int64_t CreateMagicLogin(const URLParameters& parameters, std::string_view userName);
    // Revokes codes: one, or every code of a user.
    void DeleteMagicLogin(std::int64_t token);
    void DeleteMagicLoginsOfUser(std::string_view userName);

    // ---- User settings and contacts ----
    void LoadUserSettings(WebReportsUser& user);
    // ExceptionPL "Length of user setting: <name> exceeds maximum" for names
    // over 32 characters, before anything is written.
    void AddUserSetting(std::string_view name, std::string_view setting, std::string_view value);
    void AddUserSettingValues(std::string_view name, std::string_view setting, const std::set<std::string>& values);
    // Replaces every stored setting of the user with the record's, in one transaction.
    void ReplaceUserSettings(const WebReportsUser& user);
    // One row per setting (walked with the settings cursor of its own copy)
    // and one "ConsoleUserFilter" row per console operator; deletes nothing.
    void SaveUserSettings(WebReportsUser user);
    void DeleteUserSetting(std::string_view name, std::string_view setting);
    void DeleteUserSettings(std::string_view name);
    void DeleteSettingsWithValue(std::string_view value);
    bool GetUsersWithSettingValue(std::string_view value, std::vector<std::string>& names);
    void GetUserEmails(std::string_view name, std::vector<WebReportsEmailAddress>& contacts);
    void AddUserEmail(std::string_view name, std::string_view contact, std::string_view address);
    void DeleteUserEmails(std::string_view name, const std::vector<std::string>& addresses);

    // ---- Saved filters ----
    // Replaces the filter's rows (owner and name from the filter), in one transaction.
    void WriteSavedFilter(WebReportsDataContext& context, const WebReportsFilter& filter);
    // Fills the parts of a filter whose owner and name are set; the database
    // numbers of its database rows are appended.
    void ReadSavedFilter(WebReportsDataContext& context, WebReportsFilter& filter,
                         std::vector<std::int32_t>& databases);
    // Every saved filter, in the order of owner and name; a filter that names
    // a database that is not enabled is left out.
    void ReadAllSavedFilters(WebReportsDataContext& context, std::vector<WebReportsFilter>& filters);
    bool SavedFilterExists(std::string_view filterName, std::string_view userName);
    void RemoveSavedFilter(std::string_view userName, std::string_view filterName);
    void RemoveSavedFiltersOfUser(std::string_view userName);

    // ---- The stores of this object ----
    // The stored reports (built on first use, its files mirrored in the
    // configuration's ReportFiles folder) and the scheduled activities.
    StoredReportStore& GetStoredReportStore();
    ScheduledActivityStore& GetScheduledActivityStore();

    // ---- Numbers that are never handed out twice ----
    // The next number of a counter (kept in ISSUED_NUMBERS), above every ID
    // the table holds.
    std::int32_t TakeNextNumber(std::string_view counter);

    // The connection of the calling thread's lease, for an operation that
    // holds `std::lock_guard lease(GetLock())` (DatabaseConnectionError when
    // not connected). Every statement and transaction of one operation runs
    // on it.
    SQLHDBC GetHandle();
    ReportingConnections& GetLock() { return connections_; }

private:
    ODBCEnvironment environment_;
    ReportingConnections connections_;
    std::mutex connectLock_;
    std::atomic<bool> connected_ = false;
    std::mutex storesLock_;
    std::unique_ptr<ScheduledActivityStore> scheduledActivities_;
    std::unique_ptr<StoredReportStore> storedReports_;
};

// Texts between this program (page text, ANSI) and the database (UTF-8).
std::string ToDatabaseText(std::string_view pageText);
std::string FromDatabaseText(std::string_view databaseText);
// Logs a statement text (with its "?" markers) to "debug".
void LogStatement(std::string_view sql);
