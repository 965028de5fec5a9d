#pragma once
// What one run of the administration tool is asked to do: the members the
// command line fills, the scanner of the installers' command line
// ("/word" mode words and "/name:value" parameters) and the choice of the one
// run mode that runs.
//
// The scanner reads the text character by character: "/" starts a word; a
// blank ends a mode word; ":" or "=" ends a parameter name, whose value runs
// to the next blank or, when it starts with a double quote, to the next
// double quote (a quote never closed records nothing). Mode words and names
// are compared without regard to case; unknown ones are ignored. The pairs
// are applied in command-line order, so a later value wins.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Database/Interface/ConnectionString.h"
#include "Sharewell/Files/FileLocation.h"

// The one thing a run does.
enum class AdminRunMode {
    DetachDatabase,
    MastheadCreation,
    Installer,
    DeleteAllTables,
    ClearComputerData,
    CreateUser,
    DeleteUser,
    EditUser,
    FindInvalidSignatures,
    ResetDatabaseEpoch,
    AdminUI,
};

// The unmanaged-asset privilege of an operator.
inline constexpr std::int32_t kUnmanagedAssetsNone = 0;
inline constexpr std::int32_t kUnmanagedAssetsAll = 1;
inline constexpr std::int32_t kUnmanagedAssetsScanPoint = 2;

struct AdminRunSettings {
    std::string fileToAttach;
    bool quietDetach = false;
    bool silent = false;
    bool upgradeOnly = false;
    bool clearComputerData = false;
    bool createUser = false;
    bool deleteUser = false;
    bool editUser = false;
    bool findInvalidSignatures = false;
    bool resignInvalidSignatures = false;
    std::string databaseName = "VIVazododuvo";
    std::string databasePassword;
    std::string databaseUserName = "sa";
    std::string dataSourceName = "vnt_vivazododuvo";
    bool installer = false;
    bool mastheadCreation = false;
    bool deleteAllTables = false;
    bool propagateAllOperatorSites = false;
    FileLocation mastheadLocation;
    std::string operatorName;
    std::string operatorPassword;
    std::string operatorEmail;
    std::int32_t unmanagedAssetPrivilege = kUnmanagedAssetsScanPoint;
    std::uint32_t keyLength = 2048;
    FileLocation operatorKeysOutputFolder;
    bool masterOperator = false;
    bool customContent = false;
    std::string siteKeyPassword;
    FileLocation sitePrivateKeyFile;
    bool replicated = false;
    std::string databaseDNS;
    std::string serverURL;
    bool resetDatabaseEpoch = false;
    // An upgrade that asks before it creates a database or changes a schema
    // that is not at the current version (the command "upgrade"; the
    // installers' mode words run as their scripts expect).
    bool confirmUpgrade = false;
    // Whether such an upgrade may create a database that does not exist
    // (--create-database): a mistyped name would make an empty server
    // database that the services and the web-reports server are then
    // pointed at.
    bool createDatabase = false;
    // Whether an upgrade may list a database the web-reports server does not
    // list yet among its databases (an installation lists its own always).
    bool listInWebReports = false;

    // The connection to use in place of the data source, user name and
    // password above (the tools' database options); the database is set as
    // each connection of the run asks.
    std::optional<DatabaseConnectionSettings> connection;

    // Secrets given on the command line itself, where other users of the
    // machine can read them; the run warns about each.
    std::vector<std::string> secretsOnCommandLine;
};

using AdminArgumentPairs = std::vector<std::pair<std::string, std::string>>;

// The scanner's result: the mode words as they ended, and the (name, value)
// pairs in command-line order.
struct ScannedAdminArguments {
    std::vector<std::string> modeWords;
    AdminArgumentPairs parameters;
};

// Sets the member of a mode word; false for a word that names none.
bool ApplyAdminModeWord(AdminRunSettings& settings, std::string_view word);
// Sets the member of a parameter; false for a name that names none. A
// "keyLength" that is no numeral raises NotANumeral, one over 32 bits
// NumeralTooLarge.
bool ApplyAdminParameter(AdminRunSettings& settings, std::string_view name, const std::string& value);

// Scans the text (the command line without the program's name) and applies
// what it holds in order.
AdminRunSettings ParseAdminArguments(std::string_view commandLine);

// The first mode whose member is set, in the fixed order: detach, masthead
// creation, installer, delete all tables, clear computer data, create,
// delete and edit user, find invalid signatures, reset the epoch; otherwise
// the main dialog.
AdminRunMode ChooseAdminRunMode(const AdminRunSettings& settings);
// The method name of a run mode, as the "Entering ..." log line names it.
const char* AdminRunModeMethod(AdminRunMode mode);
