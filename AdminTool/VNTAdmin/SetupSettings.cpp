/*
 * Reads and writes setup's text settings in the machine's settings hive. Reads go through ReadText
 * and writes through WriteOnce, which decides whether a value already there is kept or replaced.
 * SetUpSettings works in two passes: it writes the ports the options gave, then reads the root
 * server's port back to build the addresses among the remaining settings. It returns the port
 * changes that concern a unit, so the caller knows which service had which port before.
 */
#include "AdminTool/VNTAdmin/SetupSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/SettingsStore/SettingsHiveFile.h"
#include "Sharewell/SettingsStore/SettingsStore.h"

namespace {

const std::string kProduct = "Software\\Vantrel\\Veroridira Dezovu";
const std::string kClient = "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client";

// One value to write, with its key path relative to the machine hive. The lists below fill the
// fields by position, so their order must stay and a new field belongs at the end with a default.
struct Setting {
    std::string key;
    std::string name;
    std::string value;
    // An option the administrator gave: it applies over a value set
    // already (the package's default or an earlier run's).
    const char* givenBy = nullptr;
    // The unit whose port this is (empty for other settings).
    std::string unit = {};
};

// Nothing is returned when the key cannot be opened or the value cannot be read, whatever the
// cause. A value that is set but empty comes back as an empty string, and WriteOnce relies on that
// difference: an empty Password that is there already counts as set.
std::optional<std::string> ReadText(const std::string& path, const std::string& name) {
    std::unique_ptr<SettingsKey> key;
    if (SettingsKey::Root(SettingsHive::LocalMachine).Open(path, SettingsAccess::Read, key) != SettingsResult::Success)
        return std::nullopt;
    SettingsValue value;
    if (key->QueryValue(name, value) != SettingsResult::Success) return std::nullopt;
    std::string text = value.data;
    // Stored text may end in a NUL. Left in place it would make equal values compare as different
    // in WriteOnce and make PortNumber reject a valid port.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// Writes the value unless one is set (or, for a value an option gave,
// unless it is set to that value); what happened, as a line. The value it
// replaced, if any.
std::optional<std::string> WriteOnce(const Setting& setting, std::ostream& out, std::ostream& err) {
    // Messages show only the last part of the key: a key ending in \Database with the name DSN
    // appears as Database\DSN. For a key without a backslash, rfind gives npos, adding 1 wraps to
    // 0, and the whole key is shown.
    const std::string shown = setting.key.substr(setting.key.rfind('\\') + 1) + "\\" + setting.name;
    const std::optional<std::string> present = ReadText(setting.key, setting.name);
    if (present && *present == setting.value) {
        out << "Setting " << shown << ": already set.\n";
        return std::nullopt;
    }
    // A kept value also returns nothing, so a returned value means that this call really replaced
    // something.
    if (present && !setting.givenBy) {
        err << "VNTAdmin: warning: the setting " << shown << " is \"" << *present << "\" already, not \""
            << setting.value << "\"; kept (vntreg set changes it).\n";
        return std::nullopt;
    }
    std::unique_ptr<SettingsKey> key;
    std::uint32_t result = SettingsKey::Root(SettingsHive::LocalMachine).Create(setting.key, SettingsAccess::All, key);
    // The value is set only when the key was opened, and `result` carries the first failure of the
    // two steps into the exception.
    if (result == SettingsResult::Success)
        result = key->SetValue(setting.name, SettingsType::String, ConstData(setting.value));
    if (result != SettingsResult::Success) {
        throw ExceptionPL("The setting " + shown + " cannot be written (settings store error " +
                          std::to_string(result) + ").");
    }
    out << "Setting " << shown << ": " << (setting.value.empty() ? "(empty)" : setting.value);
    // givenBy cannot be null at this point, because a value that was present without an option has
    // already returned above.
    if (present) out << " (" << setting.givenBy << "; it was " << *present << ")";
    out << ".\n";
    return present;
}

// The port a setting's text names; 0 for none.
unsigned PortNumber(const std::string& text) {
    // The limit of five digits comes before the conversion, so stoul cannot overflow. "443" gives
    // 443; "70000", "+80" and an empty text give 0.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const unsigned port = static_cast<unsigned>(std::stoul(text));
    return port <= 65535 ? port : 0;
}

// A setting that is missing, malformed, out of range or 0 gives the fallback, so callers get a
// usable port number whatever the store holds.
unsigned PortSetting(const std::string& key, const std::string& name, unsigned fallback) {
    const std::optional<std::string> text = ReadText(key, name);
    const unsigned port = text ? PortNumber(*text) : 0;
    return port != 0 ? port : fallback;
}

}  // namespace

// The key is the full path within the machine hive; the product key is not put in front of it.
// With givenBy null a different value already there is kept with a warning, and only a non-null
// givenBy lets this value replace it.
std::optional<std::string> WriteMachineSetting(const std::string& key, const std::string& name,
                                               const std::string& value, const char* givenBy, std::ostream& out,
                                               std::ostream& err) {
    return WriteOnce({key, name, value, givenBy}, out, err);
}

// ReadText reports a hive it cannot open as a missing value, so without this check, made first, an
// account lacking access would be treated as if nothing were set up.
void CheckSettingsAccess() {
    if (SettingsHiveFile::MayAccess(SettingsHive::LocalMachine, true)) return;
    const passwd* account = ::getpwuid(::geteuid());
    // An account without a passwd entry is shown by number, as in "uid 1001".
    const std::string who = account && account->pw_name ? account->pw_name : "uid " + std::to_string(::geteuid());
    // The program's whole path: sudo's own PATH leaves out the installation's.
    throw ExceptionPL("Setup reads and writes this installation's settings in " +
                      SettingsHiveFile::PathOf(SettingsHive::LocalMachine) + ", which this account (" + who +
                      ") may not read and write: run it as root (sudo " +
                      InstallationProgramPath("VNTAdmin", "AdminTool/VNTAdmin/VNTAdmin") +
                      " setup with this run's options), as the install guide does.");
}

// An empty subkey reads from the product key itself. A missing setting and an empty one both give
// "", so callers cannot tell them apart.
std::string ProductSetting(const std::string& subkey, const std::string& name) {
    return ReadText(subkey.empty() ? kProduct : kProduct + "\\" + subkey, name).value_or("");
}

// Gives the port as stored at the time of the call, so during setup the answer depends on whether
// the --root-port value has been written yet.
unsigned RootServerPort() { return PortSetting(kClient + "\\_VNTRelay_HTTPServer_PortNumber", "value", 52311); }

unsigned WebReportsPort() { return PortSetting(kClient + "\\_WebReports_HTTPServer_PortNumber", "value", 52380); }

unsigned GatherServicePort() { return PortSetting(kClient + "\\_GatherService_HTTPServer_PortNumber", "value", 52310); }

// The settings are written one by one, and a failure throws with the earlier ones already stored.
// A later run with the same options finds those equal and goes on past them.
std::vector<PortChange> SetUpSettings(const SetupValues& setup, std::ostream& out, std::ostream& err) {
    std::vector<Setting> settings;
    // The ports first: the addresses below name the root server's.
    // A port option applies over the package's defaults: the agents' UDP
    // port and the diagnostics tool's follow the root server's.
    if (setup.rootPort) {
        const std::string port = std::to_string(*setup.rootPort);
        // Of the settings that --root-port writes, only this one names a unit, so a new root port
        // is reported as one change and not once per setting.
        settings.push_back(
            {kClient + "\\_VNTRelay_HTTPServer_PortNumber", "value", port, "--root-port", "VNTRootServer"});
        settings.push_back(
            {kClient + "\\_Veroridira Dezovu_ClientRegister_UDPMessagePort", "value", port, "--root-port"});
        settings.push_back({kProduct, "Port", port, "--root-port"});
    }
    if (setup.reportsPort) {
        settings.push_back({kClient + "\\_WebReports_HTTPServer_PortNumber", "value",
                            std::to_string(*setup.reportsPort), "--reports-port", "VNTWebReportsServer"});
    }
    if (setup.gatherPort) {
        settings.push_back({kClient + "\\_GatherService_HTTPServer_PortNumber", "value",
                            std::to_string(*setup.gatherPort), "--gather-port", "GatherService"});
    }
    std::vector<PortChange> changes;
    for (const Setting& setting : settings) {
        const std::optional<std::string> replaced = WriteOnce(setting, out, err);
        // A first write and an unchanged value both give nothing here, so neither is reported as a
        // change.
        if (!replaced || setting.unit.empty()) continue;
        const unsigned before = PortNumber(*replaced);
        // An old value that was no valid port is left out, as there is no earlier port to name.
        // With 52311 stored and --root-port 443, the entry is VNTRootServer, 52311, 443.
        if (before != 0) changes.push_back({setting.unit, before, static_cast<unsigned>(std::stoul(setting.value))});
    }
    settings.clear();

    const std::string database = kProduct + "\\Database";
    const std::string aggregate = kProduct + "\\AggregateIngest";
    // This has to follow the loop above, because RootServerPort reads the store. With --root-port
    // 8443 and host "srv" it gives "srv:8443"; taken earlier, it would carry the previous port
    // into the gather address.
    const std::string root = setup.host + ":" + std::to_string(RootServerPort());
    // Apart from the gather address under --root-port, these entries have no givenBy, so values
    // from an earlier run stay as they are, even where this run's options differ, and WriteOnce
    // warns about each difference.
    settings = {
        // The password lives in the password files, never here.
        {database, "Password", ""},
        {aggregate, "Password", ""},
        {database, "DSN", setup.dataSource},
        {database, "Database", setup.database},
        {database, "User", setup.databaseUser},
        {aggregate, "LocalDBDSN", setup.dataSource},
        {aggregate, "LocalDBDatabase", setup.reportingDatabase},
        {aggregate, "Username", setup.databaseUser},
        // A new deployment's first agents show within a minute, not twenty.
        {aggregate, "RefreshSeconds", std::to_string(setup.refreshSeconds)},
        {kProduct + "\\Installer", "Hostname", setup.host},
        // The gather mirror's address follows a port --root-port gave.
        {kProduct + "\\GatherService", "HttpContentLocation", "http://" + root + "/vnmirror/vnsites",
         setup.rootPort ? "--root-port" : nullptr},
    };
    // The replaced values are not needed here, since none of these settings belongs to a unit's
    // port.
    for (const Setting& setting : settings) WriteOnce(setting, out, err);
    return changes;
}
