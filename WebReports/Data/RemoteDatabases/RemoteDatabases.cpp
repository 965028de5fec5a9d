/*
 * Reads, writes and describes the remote databases held in the settings store, one key per
 * database. Readers that want the whole list use ReadRemoteDatabaseList, which shares a parsed
 * copy under a mutex and fills in database numbers for each call. SaveRemoteDatabase settles the
 * password file first and then lets WriteRemoteDatabase write the key's values together. The
 * describing functions turn an entry's state into advice for an administrator, with commands ready
 * to run.
 */
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/SettingsStore/SettingsValueCache.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabasePasswords.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabasesInternal.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

// The installation's server database: the one its root server serves.
constexpr const char* kServerDatabaseKeyPath = "Software\\Vantrel\\Veroridira Dezovu\\Database";

// Text that does not start with a number counts as 0, so "" and "yes" are false while "1" and "-1"
// are true.
bool NonZeroDecimal(const std::string& text) { return std::atoi(text.c_str()) != 0; }

// The text after key up to the next ";" (or the end); fallback when the key
// is not in the text. The search is case-sensitive, from the start.
std::string ConnectionPart(const std::string& text, const std::string& key, const char* fallback) {
    // With the key "Server=", the text "Driver=X;Server=db1;Database=d" gives "db1". A key with
    // nothing after it gives an empty text, not the fallback.
    const std::size_t start = text.find(key);
    if (start == std::string::npos) return fallback;
    const std::size_t valueStart = start + key.size();
    const std::size_t end = text.find(';', valueStart);
    return text.substr(valueStart, end == std::string::npos ? std::string::npos : end - valueStart);
}

bool WriteValue(const std::string& path, const char* name, const std::string& text) {
    return WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(path), StringPL(name), StringPL(text));
}

// A REG_DWORD read as a signed number.
std::int32_t SignedNumber(const std::string& path, std::int32_t fallback) {
    // A fallback of -1 goes in as 0xFFFFFFFF and is cast back to -1, so GetQueryTimeout can use it
    // as the mark for "not set".
    return static_cast<std::int32_t>(
        ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, path, "QueryTimeout", static_cast<std::uint32_t>(fallback)));
}

TimeInterval TimeoutSeconds(std::int32_t seconds) { return TimeInterval::Seconds(seconds < 0 ? 0 : seconds); }

// A text as one word of a shell command: as it is when it holds only
// characters no shell reads, else in single quotes.
std::string ShellWord(const std::string& text) {
    // An empty text is not plain: it has to become '' or the shell would see no word at all. The
    // cast is needed because isalnum is undefined for negative values.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("._/@:,=+-", c) != nullptr;
    });
    if (plain) return text;
    std::string word = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

// The database's own QueryTimeout wins, then the shared one on the parent key. An own value of -1
// means "use the shared one", and a shared value of -1 means 30 seconds. With neither set, the
// shared fallback of 0 gives a zero interval. Other negative numbers are raised to 0, so an own
// value of -5 also gives zero and does not reach the shared value.
TimeInterval GetQueryTimeout(const std::string& databaseName) {
    const std::string general = std::string(kWebReportsKeyPath) + "\\Database";
    const std::int32_t own = SignedNumber(general + "\\" + databaseName, -1);
    if (own != -1) return TimeoutSeconds(own);
    const std::int32_t shared = SignedNumber(general, 0);
    return shared != -1 ? TimeoutSeconds(shared) : TimeInterval::Seconds(30);
}

// Worked out from the configuration at each call, so the list can move while the server runs; that
// is why the kept list remembers the path it was read under.
std::string RemoteDatabasesKeyPath() {
    return WebReportsConfiguration::Instance().GetAggregateIngestKeyPath() + "\\RemoteDatabases";
}

std::string RemoteDatabaseKeyPath(const std::string& databaseName) {
    return RemoteDatabasesKeyPath() + "\\" + databaseName;
}

RemoteDatabaseEntry MakeRemoteDatabaseEntry(const std::string& name) {
    RemoteDatabaseEntry entry(name);
    // Only a default: ReadRemoteDatabase replaces it when the key has a WebReportsURL value.
    entry.webReportsURL = WebReportsConfiguration::Instance().GetWebReportsURL();
    return entry;
}

void EnumerateRemoteDatabases(const DatabaseNumberLookup& numbers, std::list<RemoteDatabaseEntry>& list) {
    ListPL<StringPL> names;
    EnumerateRegistrySubKeys(RemoteDatabasesKeyPath(), names);
    for (const StringPL& name : names) {
        RemoteDatabaseEntry entry = MakeRemoteDatabaseEntry(name.c_str());
        // The lookup may be empty, as it is when the kept list is filled. An answer of -1 leaves
        // the entry's number as it was.
        if (numbers) {
            const std::int32_t id = numbers(entry.name);
            if (id != -1) entry.databaseID = id;
        }
        ReadRemoteDatabase(entry);
        list.push_back(entry);
    }
}

namespace {

// The list as last read from the settings store, without database numbers:
// every page and the background pass every 10 ms ask for it, and reading
// it is a query of the store per database. Read again once the store (the
// machine hive's epoch) or the configuration it was read under changed.
struct KeptRemoteDatabaseList {
    std::mutex lock;
    bool valid = false;
    std::uint64_t epoch = 0;
    std::string keyPath;
    std::string webReportsURL;
    std::vector<RemoteDatabaseEntry> entries;
};

KeptRemoteDatabaseList& KeptList() {
    // Allocated once and never deleted, so a thread still asking for the list while the process
    // exits does not meet a destroyed mutex.
    static KeptRemoteDatabaseList* const kept = new KeptRemoteDatabaseList;
    return *kept;
}

}  // namespace

std::vector<RemoteDatabaseEntry> ReadRemoteDatabaseList(const DatabaseNumberLookup& numbers) {
    // Taken before the store is read. If the store changes during the reading, the list is kept
    // under the older epoch and the next call reads again; an epoch taken afterwards would mark
    // old entries as current.
    const std::uint64_t epoch = MachineSettingsEpoch();
    const std::string keyPath = RemoteDatabasesKeyPath();
    const std::string webReportsURL = WebReportsConfiguration::Instance().GetWebReportsURL();
    KeptRemoteDatabaseList& kept = KeptList();
    std::vector<RemoteDatabaseEntry> entries;
    bool found = false;
    {
        // The lock covers only the comparison and the copy. The slow reading below runs without
        // it, so two threads may both read the store; whichever finishes last leaves its list,
        // together with the epoch that belongs to it.
        const std::lock_guard guard(kept.lock);
        if (kept.valid && kept.epoch == epoch && kept.keyPath == keyPath && kept.webReportsURL == webReportsURL) {
            entries = kept.entries;
            found = true;
        }
    }
    if (!found) {
        std::list<RemoteDatabaseEntry> list;
        // Read without a lookup, because numbers come from the caller's own function and must not
        // reach other callers through the kept list.
        EnumerateRemoteDatabases(nullptr, list);
        entries.assign(list.begin(), list.end());
        const std::lock_guard guard(kept.lock);
        kept.valid = true;
        kept.epoch = epoch;
        kept.keyPath = keyPath;
        kept.webReportsURL = webReportsURL;
        kept.entries = entries;
    }
    // Changes only this caller's copy; the kept entries stay without numbers.
    if (numbers)
        for (RemoteDatabaseEntry& entry : entries) {
            const std::int32_t id = numbers(entry.name);
            if (id != -1) entry.databaseID = id;
        }
    return entries;
}

// Fills the entry from the string values of its key. Fields whose value is absent keep what the
// entry held before, so callers pass one with its defaults set. Value names are compared with
// regard to case, and unknown ones are passed over.
void ReadRemoteDatabase(RemoteDatabaseEntry& entry) {
    std::map<StringPL, StringPL> values;
    EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, RemoteDatabaseKeyPath(entry.name), values);
    // A key that yields no values counts as switched off. One that has values but no Disable among
    // them counts as on.
    entry.disabled = values.empty();
    for (const auto& [nameText, valueText] : values) {
        const std::string name = nameText.c_str();
        const std::string value = valueText.c_str();
        if (name == "Disable") {
            entry.disabled = NonZeroDecimal(value);
        } else if (name == "DSNName") {
            // A ";" marks the driver form. "Driver=PostgreSQL;Server=db1;Database=x" sets the
            // driver to PostgreSQL and the server to db1. Its Database part is not taken from
            // here: the separate Database value supplies that, so an entry that relies on the
            // default name still reads back with an empty database.
            if (value.empty() || value.find(';') == std::string::npos) {
                entry.isDSN = true;
                entry.dsnName = value;
            } else {
                entry.isDSN = false;
                entry.driver = ConnectionPart(value, "Driver=", "SQL Server");
                entry.server = ConnectionPart(value, "Server=", "127.0.0.1");
            }
        } else if (name == "Username") {
            entry.userName = value;
        } else if (name == "Password") {
            entry.password = value;
        } else if (name == "AggregationError") {
            entry.aggregationError = value;
        } else if (name == "WebReportsURL") {
            entry.webReportsURL = value;
        } else if (name == "TrustedConnection") {
            entry.trustedConnection = NonZeroDecimal(value);
        } else if (name == "ConnectionStatus") {
            entry.connectionStatus = std::atoi(value.c_str());
        } else if (name == "LastTimeCacheWritten") {
            entry.lastTimeCacheWritten = std::atoi(value.c_str());
        } else if (name == "Database") {
            entry.database = value;
        } else if (name == "DisabledReason") {
            entry.disabledReason = value;
        }
    }
}

// keyExists chooses the key that must already be there: the entry's own for an edit, the list's
// for a new entry. False can mean that this key could not be opened or that the writing failed.
bool WriteRemoteDatabase(const RemoteDatabaseEntry& entry, bool keyExists) {
    // An entry deleted meanwhile is not made again; a new one goes into a list
    // that exists.
    RegistryKey present;
    if (TryOpenRegistryKey(HKEY_LOCAL_MACHINE, keyExists ? RemoteDatabaseKeyPath(entry.name) : RemoteDatabasesKeyPath(),
                           SettingsAccess::Read, present) != SettingsResult::Success) {
        return false;
    }
    const auto text = [](const char* name, const std::string& value) {
        return SettingsValueWrite{name, SettingsType::String, value};
    };
    // The last field marks the value for removal, which lets removals travel in the same batch as
    // the new values.
    const auto removed = [](const char* name) { return SettingsValueWrite{name, SettingsType::String, "", true}; };
    // The password is never written here: it lives in the database's
    // password file (RemoteDatabasePasswords.h); a value an older server
    // left goes.
    std::vector<SettingsValueWrite> values{text("Name", entry.name), text("DSNName", entry.GetDSNNameText()),
                                           removed("Password")};
    // Each way of logging in removes the value of the other, or ReadRemoteDatabase would pick up a
    // leftover after a change.
    if (entry.trustedConnection) {
        values.insert(values.end(), {removed("Username"), text("TrustedConnection", "1")});
    } else {
        values.insert(values.end(), {text("Username", entry.userName), removed("TrustedConnection")});
    }
    values.push_back(text("Disable", entry.disabled ? "1" : "0"));
    // Three cases: an enabled entry loses its reason, a disabled one with a reason stores it, and
    // a disabled one without a reason leaves the stored value alone.
    if (!entry.disabled)
        values.push_back(removed("DisabledReason"));
    else if (!entry.disabledReason.empty())
        values.push_back(text("DisabledReason", entry.disabledReason));
    // The status goes back to -1, the default of a new entry, whatever the entry holds. An empty
    // database removes the value instead of storing an empty text.
    values.insert(values.end(), {text("ConnectionStatus", "-1"), text("WebReportsURL", entry.webReportsURL),
                                 entry.database.empty() ? removed("Database") : text("Database", entry.database)});
    // The web-reports server reads the list while others write it: written
    // at once, an entry is never read half-made (without its database, it
    // would be asked in the data source's own and found without a schema).
    return WriteRegistryKeyValues(HKEY_LOCAL_MACHINE, RemoteDatabaseKeyPath(entry.name), values);
}

// Throws when the value cannot be written, where WriteRemoteDatabase reports failure by its
// result.
void SetRemoteDatabaseValue(const std::string& valueName, const std::string& text, const std::string& databaseName) {
    if (!WriteValue(RemoteDatabaseKeyPath(databaseName), valueName.c_str(), text))
        throw ExceptionPL("Unable to set value data in the registry for a remote database... ");
}

void SetRemoteDatabaseNumber(const std::string& valueName, std::int32_t number, const std::string& databaseName) {
    // Stored as decimal text, since ReadRemoteDatabase goes through string values and converts
    // them with atoi.
    SetRemoteDatabaseValue(valueName, std::to_string(number), databaseName);
}

bool DeleteRemoteDatabase(const std::string& databaseName) {
    return DeleteRegistrySubKey(HKEY_LOCAL_MACHINE, RemoteDatabasesKeyPath(), databaseName);
}

void DeleteRemoteDatabaseValue(const std::string& valueName, const std::string& databaseName) {
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, RemoteDatabaseKeyPath(databaseName), valueName.c_str());
}

std::string EnableDatabaseCommand(const std::string& databaseName) {
    // Writes the "0" that ReadRemoteDatabase takes as switched on.
    return ShellWord(InstallationProgramPath("vntreg", "Tools/SettingsTool/vntreg")) + " set \"HKLM\\" +
           RemoteDatabaseKeyPath(databaseName) + "\" Disable REG_SZ 0";
}

// Gives a part of a sentence, with no capital at the start and no full stop at the end, for the
// caller to build into its message. The advice depends on the database this installation serves:
// the same one means running setup again; none, or a different one, means removing the entry or
// setting it up on another server.
std::string DescribeDatabaseWithoutDeployment(const RemoteDatabaseEntry& entry) {
    const std::string database = entry.database.empty() ? entry.name : entry.database;
    const std::string served = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kServerDatabaseKeyPath, "Database", "");
    // If the installation serves "plant", an entry whose database is "plant" matches, and so does
    // one named "plant" with no database set. The comparison regards case.
    if (!served.empty() && served == database) {
        return "it is this installation's server database, whose installation has not completed: run this "
               "installation's setup again (" +
               ShellWord(InstallationProgramPath("VNTAdmin", "AdminTool/VNTAdmin/VNTAdmin")) +
               " setup with the options of its first run; Packaging/INSTALL.md, \"Install on a server\", step 3), "
               "which installs the deployment and keeps everything that is set";
    }
    // The key path has backslashes in it, which ShellWord does not count as plain, so it comes out
    // in single quotes and the shell leaves them alone.
    const std::string remove = "remove it from the list (Delete on the Database Settings page, or " +
                               ShellWord(InstallationProgramPath("vntreg", "Tools/SettingsTool/vntreg")) + " delete " +
                               ShellWord("HKLM\\" + RemoteDatabaseKeyPath(entry.name)) + ")";
    const std::string ownServer =
        "set it up on a server of its own (there the install guide's VNTAdmin setup "
        "--database " +
        ShellWord(database) + " makes its own certificates, masthead and action site; Packaging/INSTALL.md)";
    if (served.empty()) {
        return "no server database is set up on this installation, so " + remove + ", or " + ownServer;
    }
    return "the root server of this installation serves the action site of the database '" + served +
           "', and a root server serves one deployment's action site, so it is not set up on this server: " + remove +
           ", or " + ownServer;
}

// Gives an empty text for a database that is on, so it can be called for any entry.
std::string DescribeDisabledDatabase(const RemoteDatabaseEntry& entry) {
    if (!entry.disabled) return std::string();
    // Without a reason, "Sales" gives "The database 'Sales' is switched off in its settings." A
    // reason such as "Login failed." brings its own full stop, and no second one is added.
    const std::string who = entry.disabledReason.empty()
                                ? "is switched off in its settings"
                                : "was switched off by the web-reports server: " + entry.disabledReason;
    // A reason may end its own sentence (the failure of a test connection).
    const char* const stop = !who.empty() && who.back() == '.' ? "" : ".";
    return "The database '" + entry.name + "' " + who + stop +
           "  It is not connected and its computers are not shown.  To switch it on again: on the Database "
           "Settings page, Edit it, clear \"Disable database\" and save (the connection is tested first); or run " +
           EnableDatabaseCommand(entry.name) + " (the server tries it at once).";
}

// The password is settled before the entry is written, because WriteRemoteDatabase removes the
// registry's Password value. If the password file cannot be changed, the exception leaves the key
// as it was.
bool SaveRemoteDatabase(const RemoteDatabaseEntry& entry, bool keyExists) {
    if (entry.trustedConnection) {
        // A trusted connection sends no password, so a file left from an earlier setting goes.
        DeleteRemoteDatabasePassword(entry.name);
    } else if (!entry.password.empty()) {
        StoreRemoteDatabasePassword(entry.name, entry.password);
    } else if (keyExists) {
        // An empty password on an existing entry means "unchanged". One still held in the registry
        // is moved to the file now, before the write below removes it; when there is none, the
        // file stays as it is.
        RemoteDatabaseEntry registered(entry.name);
        ReadRemoteDatabase(registered);
        if (!registered.password.empty()) StoreRemoteDatabasePassword(entry.name, registered.password);
    }
    return WriteRemoteDatabase(entry, keyExists);
}
