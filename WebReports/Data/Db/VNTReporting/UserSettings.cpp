// User settings and e-mail contacts of the reporting database.

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "WebReports/Data/Db/VNTReporting/ReportingStatement.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

// The length is measured on the page text as passed in, before RunWithTexts converts it for the
// database. A name of exactly 32 characters is accepted and one of 33 throws.
constexpr std::size_t kLongestSettingName = 32;
constexpr const char* kInsertSetting =
    "insert into USER_DEFAULT_MISC(Username, UserSetting, SettingValue) values (?, ?, ?)";

void CheckSettingName(std::string_view setting) {
    if (setting.size() > kLongestSettingName)
        throw ExceptionPL("Length of user setting: " + std::string(setting) + " exceeds maximum");
}

}  // namespace

void WebReportsODBCDatabase::LoadUserSettings(WebReportsUser& user) {
    // The lease is taken first so that the statement and the reading of its rows stay on one
    // connection of this thread.
    std::lock_guard lease(connections_);
    const std::string sql = "SELECT UserSetting, SettingValue FROM USER_DEFAULT_MISC WHERE Username = ?";
    ReportingStatement s(*this, sql);
    s.parameters.Text(ToDatabaseText(user.GetName()));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    while (columns.Fetch()) {
        // Each Text() call moves on to the next column, so the two reads must keep the order of
        // the select list: setting first, then value.
        const std::string setting = FromDatabaseText(columns.Text());
        std::string value = FromDatabaseText(columns.Text());
        // Console operators are stored one per row under the same setting name. They are collected
        // through AddConsoleUser, because SetSetting takes a single value for a name.
        if (setting == "ConsoleUserFilter")
            user.AddConsoleUser(value);
        else
            user.SetSetting(setting, std::move(value));
    }
}

void WebReportsODBCDatabase::AddUserSetting(std::string_view name, std::string_view setting, std::string_view value) {
    // Checking before the lease means that a name that is too long fails without occupying a
    // connection. What follows is a plain insert: an earlier row of the same setting is not
    // removed here.
    CheckSettingName(setting);
    std::lock_guard lease(connections_);
    RunWithTexts(*this, kInsertSetting, {name, setting, value});
}

void WebReportsODBCDatabase::AddUserSettingValues(std::string_view name, std::string_view setting,
                                                  const std::set<std::string>& values) {
    CheckSettingName(setting);
    std::lock_guard lease(connections_);
    // The rows stand or fall together. If one insert throws, Commit is not reached and the earlier
    // rows of the set are not kept.
    ODBCTransaction transaction(GetHandle());
    for (const std::string& value : values) RunWithTexts(*this, kInsertSetting, {name, setting, value});
    transaction.Commit();
}

void WebReportsODBCDatabase::SaveUserSettings(WebReportsUser user) {
    // Every name is checked before the first row is written.
    for (user.RewindSettings(); user.HasMoreSettings();) CheckSettingName(user.NextSetting().first);
    std::lock_guard lease(connections_);
    ODBCTransaction transaction(GetHandle());
    // The checking pass has left the cursor at the end, so it must be rewound or no setting would
    // be written.
    for (user.RewindSettings(); user.HasMoreSettings();) {
        const auto [setting, value] = user.NextSetting();
        RunWithTexts(*this, kInsertSetting, {user.GetName(), setting, value});
    }
    // These rows have the form that LoadUserSettings turns back into console operators.
    for (const std::string& consoleUser : user.GetConsoleUsers())
        RunWithTexts(*this, kInsertSetting, {user.GetName(), "ConsoleUserFilter", consoleUser});
    transaction.Commit();
}

void WebReportsODBCDatabase::ReplaceUserSettings(const WebReportsUser& user) {
    std::lock_guard lease(connections_);
    ODBCTransaction transaction(GetHandle());
    // Deleting comes first because SaveUserSettings just inserts. A setting name that is too long
    // makes SaveUserSettings throw after this delete, and the outer transaction, left without its
    // Commit, then brings the old rows back.
    DeleteUserSettings(user.GetName());
    SaveUserSettings(user);
    transaction.Commit();
}

void WebReportsODBCDatabase::DeleteUserSetting(std::string_view name, std::string_view setting) {
    std::lock_guard lease(connections_);
    RunWithTexts(*this, "delete from USER_DEFAULT_MISC where Username = ? and UserSetting = ?", {name, setting});
}

void WebReportsODBCDatabase::DeleteUserSettings(std::string_view name) {
    std::lock_guard lease(connections_);
    RunWithTexts(*this, "delete from USER_DEFAULT_MISC where Username = ?", {name});
}

void WebReportsODBCDatabase::DeleteSettingsWithValue(std::string_view value) {
    // The match is on the value alone, whichever user or setting the row belongs to, so callers
    // need a value that is distinctive enough.
    std::lock_guard lease(connections_);
    RunWithTexts(*this, "delete from USER_DEFAULT_MISC where SettingValue = ?", {value});
}

bool WebReportsODBCDatabase::GetUsersWithSettingValue(std::string_view value, std::vector<std::string>& names) {
    std::lock_guard lease(connections_);
    const std::string sql = "select Username from USER_DEFAULT_MISC where SettingValue = ?";
    ReportingStatement s(*this, sql);
    s.parameters.Text(ToDatabaseText(value));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    // Tells whether this call found a row. The names are appended without clearing the vector, so
    // its size could not answer that, and a user with two matching rows is appended twice.
    bool found = false;
    while (columns.Fetch()) {
        names.push_back(FromDatabaseText(columns.Text()));
        found = true;
    }
    return found;
}

void WebReportsODBCDatabase::GetUserEmails(std::string_view name, std::vector<WebReportsEmailAddress>& contacts) {
    std::lock_guard lease(connections_);
    const std::string sql = "select ContactName, Email from USER_EMAILS where Username = ?";
    ReportingStatement s(*this, sql);
    s.parameters.Text(ToDatabaseText(name));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    while (columns.Fetch()) {
        WebReportsEmailAddress contact;
        // The name is read before the address because the select lists ContactName first, although
        // the structure declares the address first.
        contact.name = FromDatabaseText(columns.Text());
        contact.address = FromDatabaseText(columns.Text());
        contacts.push_back(std::move(contact));
    }
}

void WebReportsODBCDatabase::AddUserEmail(std::string_view name, std::string_view contact, std::string_view address) {
    std::lock_guard lease(connections_);
    RunWithTexts(*this, "insert into USER_EMAILS( Username, ContactName, Email ) values( ?, ?, ? )",
                 {name, contact, address});
}

void WebReportsODBCDatabase::DeleteUserEmails(std::string_view name, const std::vector<std::string>& addresses) {
    if (addresses.empty()) return;
    std::lock_guard lease(connections_);
    ODBCTransaction transaction(GetHandle());
    // The owner is part of the condition, so the same address stored for another user stays.
    for (const std::string& address : addresses)
        RunWithTexts(*this, "delete from USER_EMAILS where Username = ? AND Email = ?", {name, address});
    transaction.Commit();
}
