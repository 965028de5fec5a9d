/*
 * Loads the server's settings from the registry into one Settings value and hands out copies of
 * it. Reload and the setters share a pattern: copy the current settings, change the copy through
 * ApplyReportsValue or ApplyDatabaseValue without holding the lock, then move it into settings_
 * under the exclusive lock. An error on the way therefore leaves settings_ as it was. Some getters
 * compute paths, URLs or the connection string from the settings when called; the image and style
 * URLs are computed once and kept under a lock of their own. A configuration holds only defaults
 * until its first Reload, which Instance does for the server's shared object.
 */
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"

#include <filesystem>
#include <map>

#include "Database/Interface/ConnectionString.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/SettingsStore/SettingsValueCache.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "Windows/Registry/RegistryKeyReader.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

constexpr int kAgentScope = 2;
const std::string kPathsKey = std::string(kWebReportsKeyPath) + "\\Paths";
const std::string kPreferencesKey = std::string(kWebReportsKeyPath) + "\\Preferences";

// Any number but 0 is true, so a negative one is as well.
bool ReadFlag(std::string_view text) { return ParseLeadingInteger(ConstData(text)) != 0; }
std::int32_t ReadInteger(std::string_view text) { return ParseLeadingInteger(ConstData(text)); }
// Digits only; an empty, non-numeric or too large text reads as 0.
std::uint32_t ReadNumeral(std::string_view text) { return ParseUInt32NumeralWithDefault(ConstData(text), 0); }

using ValueMap = std::map<StringPL, StringPL>;

// The host name of the installer's Hostname: after a "://" when there is
// one, up to the next ":".
std::string DeriveHostName(const std::string& hostname) {
    std::string name = hostname;
    const std::size_t scheme = name.find("://");
    if (scheme != std::string::npos) name = name.substr(scheme + 3);
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos) name = name.substr(0, colon);
    return name;
}

}  // namespace

// Looks the name up in the two tables and then among the settings with rules of their own. Names
// match exactly, including case. The text is converted before the member is assigned, so a
// conversion that raises leaves that setting alone. AllowReadOnlyUsers is not known here, because
// Reload reads it as a number.
bool ApplyReportsValue(WebReportsConfiguration::Settings& s, std::string_view name, std::string_view text) {
    using S = WebReportsConfiguration::Settings;
    // Pairs a value name with a pointer to the member it fills, so a further plain text setting
    // needs only a row in the table.
    struct TextSetting {
        const char* name;
        std::string S::*member;
    };
    static const TextSetting texts[] = {
        {"Path", &S::path},
        {"GraphsPath", &S::graphsPath},
        {"GraphsURL", &S::graphsURL},
        {"ArchivePath", &S::archivePath},
        {"EmailExe", &S::emailExe},
        {"EmailServer", &S::emailServer},
        {"EmailDomain", &S::emailDomain},
        {"EmailSender", &S::emailSender},
        {"PasswordComplexityRegex", &S::passwordComplexityRegex},
        {"PasswordComplexityDescription", &S::passwordComplexityDescription},
        {"ExePath", &S::exePath},
        {"Language", &S::language},
        {"XLateFile", &S::translationFile},
        {"PDFExe", &S::pdfExe},
        {"PDFDefaultHeader", &S::pdfDefaultHeader},
        {"PDFDefaultFooter", &S::pdfDefaultFooter},
    };
    struct FlagSetting {
        const char* name;
        bool S::*member;
        // Chooses the reader: true for ReadNumeral, which takes digits only, false for ReadFlag.
        bool numeral;
    };
    static const FlagSetting flags[] = {
        {"AllowUserReport", &S::allowUserReport, false},         {"AllowUserCustom", &S::allowUserCustom, false},
        {"AllowUserViewCustom", &S::allowUserViewCustom, false}, {"AllowUserFilter", &S::allowUserFilter, false},
        {"AllowAllOperators", &S::allowAllOperators, false},     {"AllowAllAnalyses", &S::allowAllAnalyses, false},
        {"ShowScheduling", &S::showScheduling, false},           {"PDFEnable", &S::pdfEnable, true},
        {"PDFUseUnprivileged", &S::pdfUseUnprivileged, true},
    };
    for (const TextSetting& setting : texts) {
        if (name == setting.name) {
            s.*setting.member = std::string(text);
            return true;
        }
    }
    for (const FlagSetting& setting : flags) {
        if (name == setting.name) {
            s.*setting.member = setting.numeral ? ReadNumeral(text) != 0 : ReadFlag(text);
            return true;
        }
    }
    if (name == "SOAPRequestLimit") {
        const std::uint32_t limit = ReadNumeral(text);
        // 0 stands for both a stored 0 and unusable text, and a limit of 0 would leave no room for
        // a request. Either becomes 65536, while "100000" stays 100000.
        s.soapRequestLimit = limit == 0 ? kDefaultSOAPRequestLimit : limit;
        return true;
    }
    if (name == "ProcessTimeLimit") {
        // Text that is no number keeps the default rather than lifting the limit.
        s.processTimeLimit = ParseUInt32NumeralWithDefault(ConstData(text), kDefaultProcessTimeLimit);
        return true;
    }
    if (name == "LargeRequestWaitSeconds") {
        const std::uint32_t wait = ParseUInt32NumeralWithDefault(ConstData(text), kDefaultLargeRequestWait);
        // The parser's default covers text that is no number; this test covers a stored 0. Both
        // end at 60 seconds.
        s.largeRequestWait = wait == 0 ? kDefaultLargeRequestWait : wait;
        return true;
    }
    if (name == "ScheduleActivityFileSize") {
        s.scheduleActivityFileSize = ReadInteger(text);
        return true;
    }
    if (name == "PatchelResultBeginDate") {
        // Raises for a text that is no valid date. During a reload this abandons the whole reload,
        // not just this one value.
        ZonedTime begin = ParseHistoryDate(text);
        // Moved to offset 0 before the seconds are taken, so the stored number is based on UTC
        // whatever offset the text carried.
        begin.ConvertToOffset(0);
        s.patchelResultBeginDate = ZonedTimeToSeconds(begin);
        return true;
    }
    return false;
}

// Works like ApplyReportsValue for the database key: false means an unknown name and an untouched
// s. The signed numbers share a table in the last branch, which returns on its own; the other
// branches meet at the final return.
bool ApplyDatabaseValue(WebReportsConfiguration::Settings& s, std::string_view name, std::string_view text) {
    using S = WebReportsConfiguration::Settings;
    if (name == "LocalDBDSN")
        s.localDBDSN = std::string(text);
    else if (name == "LocalDBDatabase")
        s.localDBDatabase = std::string(text);
    else if (name == "Username")
        s.userName = std::string(text);
    else if (name == "Password")
        s.password = std::string(text);
    else if (name == "NumberOfUserStores")
        s.numberOfUserStores = ReadNumeral(text);
    else if (name == "WriteCacheToDisk")
        s.writeCacheToDisk = ReadFlag(text);
    else if (name == "DisableRelevance")
        s.disableRelevance = ReadFlag(text);
    else {
        static const std::pair<const char*, std::int32_t S::*> integers[] = {
            {"RefreshSeconds", &S::refreshSeconds},           {"FullRefreshCycles", &S::fullRefreshCycles},
            {"UserStoreExpiration", &S::userStoreExpiration}, {"CacheWritePeriod", &S::cacheWritePeriod},
            {"ConnectionRetries", &S::connectionRetries},
        };
        for (const auto& [settingName, member] : integers) {
            if (name == settingName) {
                s.*member = ReadInteger(text);
                return true;
            }
        }
        return false;
    }
    return true;
}

FileLocation WebReportsConfiguration::GetPDFExe() const {
    const std::string exe = Read(&Settings::pdfExe);
    // Either slash in front marks a full path, which is used as it stands. Any other name, such as
    // the default "VNTMakePDF", is placed inside ExePath.
    if (!exe.empty() && (exe.front() == '/' || exe.front() == '\\')) return FileLocation(exe);
    return FileLocation::FileLocationJoin(GetExePath(), exe.c_str());
}

WebReportsConfiguration& WebReportsConfiguration::Instance() {
    // Built under a once-flag-like guard; a failed first reload leaves no
    // object, and the next call builds again.
    static std::mutex guard;
    static std::unique_ptr<WebReportsConfiguration> instance;
    // Held during the first Reload too, so threads that arrive meanwhile wait and then get the
    // finished object.
    std::lock_guard lock(guard);
    if (!instance) {
        auto built = std::make_unique<WebReportsConfiguration>();
        built->Reload();
        instance = std::move(built);
    }
    // The pointer is set once and not replaced afterwards, so the reference stays usable after the
    // guard is released.
    return *instance;
}

// Reads nothing from the registry. Until a Reload succeeds, the getters return the defaults, among
// them an empty host URL, for which GetHostScheme raises.
WebReportsConfiguration::WebReportsConfiguration() {
    settings_.passwordComplexityDescription = LocalizeText("Password must be between 6 and 255 characters.");
}

void WebReportsConfiguration::Reload() {
    // Every request reloads; nothing is read while the store is unchanged
    // since the last reload and no value was applied in memory meanwhile.
    const std::uint64_t epoch = MachineSettingsEpoch();
    // The epoch was taken before any value is read. A change to the store during this reload then
    // leaves an older epoch recorded, and the next call reads again instead of missing it.
    if (reloaded_.load() && reloadedEpoch_.load() == epoch) return;
    // Starting from the current settings is what lets an absent value keep its last one.
    Settings next = GetSettings();

    ValueMap reports;
    if (!EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, reports))
        throw ExceptionPL("Could not open Web Reports registry key...");
    // These five must be reset before the values are applied, or a stored "0" would stay in force
    // after its removal from the registry.
    next.allowUserReport = next.allowUserCustom = next.allowUserViewCustom = next.allowUserFilter =
        next.allowAllOperators = true;
    // The result is ignored on purpose of the loop: a name that is no setting is passed over and
    // does not stop the reload.
    for (const auto& [name, value] : reports) ApplyReportsValue(next, name.str(), value.str());

    ValueMap paths;
    // The paths and preferences keys are optional. Without them the four folder settings keep
    // their values, whereas a missing reports or database key raises.
    if (EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, kPathsKey, paths)) {
        for (const auto& [name, value] : paths) {
            if (name.str() == "sitesweb") next.sitesWeb = value.str();
            if (name.str() == "wsdl") next.wsdl = value.str();
        }
    }
    ValueMap preferences;
    if (EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, kPreferencesKey, preferences)) {
        for (const auto& [name, value] : preferences) {
            if (name.str() == "Data Directory") next.dataDirectory = value.str();
            if (name.str() == "Private Data Directory") next.privateDataDirectory = value.str();
        }
    }

    ValueMap database;
    if (!EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, kWebReportsDatabaseKeyPath, database))
        throw ExceptionPL("Could not open the database registry key...");
    for (const auto& [name, value] : database) ApplyDatabaseValue(next, name.str(), value.str());

    next.useSSLFlag = ConfigurationNumber(kAgentScope, "WebReports", "HTTPServer", "UseSSLFlag", 0).GetValue();
    next.portNumber = ConfigurationString(kAgentScope, "WebReports", "HTTPServer", "PortNumber", "80").GetText();
    const std::string hostname =
        RegistryKeyReader(HKEY_LOCAL_MACHINE, kWebReportsInstallerKeyPath).ReadString("Hostname");
    next.hostName = DeriveHostName(hostname);
    next.hostURL = std::string(next.useSSLFlag != 0 ? "https" : "http") + "://" + next.hostName + ":" + next.portNumber;
    next.webReportsURL = next.hostURL + "/webreports";

    std::uint32_t allowReadOnly = 0;
    // Needs a read of its own because it is stored as a number, not as text like the values
    // collected above. If it is absent, the earlier setting stays.
    if (ReadRegistryNumber(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, "AllowReadOnlyUsers", allowReadOnly))
        next.allowReadOnlyUsers = allowReadOnly != 0;

    // Taken only now, so readers are not held up by the registry access above, and they see either
    // all old or all new settings.
    std::unique_lock lock(lock_);
    settings_ = std::move(next);
    // Stored before reloaded_, so that a thread which finds reloaded_ true also finds the epoch
    // that belongs to it.
    reloadedEpoch_ = epoch;
    reloaded_ = true;
}

// One copy holds values that belong together. Two separate getter calls may fall on either side of
// a reload and mix old and new.
WebReportsConfiguration::Settings WebReportsConfiguration::GetSettings() const {
    std::shared_lock lock(lock_);
    return settings_;
}

FileLocation WebReportsConfiguration::GetServerRootPath() const {
    const std::filesystem::path path(GetPath().GetSystemPath());
    // For "/opt/server/web/reports" the normalized text is "/opt/server/"; the loop below drops
    // the slash at the end but leaves a lone "/" alone.
    std::string root = (path / ".." / "..").lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return FileLocation(root);
}

FileLocation WebReportsConfiguration::GetReportFilesPath() const {
    return FileLocation::FileLocationJoin(GetServerRootPath(), "ReportFiles");
}

std::string WebReportsConfiguration::GetDSNConnectionString() const {
    // A single copy, so data source, user name and password come from the same state even if a
    // reload runs meanwhile.
    const Settings s = GetSettings();
    DatabaseConnectionSettings connection = DatabaseConnectionSettings::ForDSN(s.localDBDSN, s.userName, s.password);
    connection.Database = s.localDBDatabase;
    connection.APP = "VNTWebReportsServer";
    return BuildConnectionString(connection);
}

std::string WebReportsConfiguration::GetHostScheme() const {
    const std::string url = GetHostURL();
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) throw ExceptionPL(LocalizeText("Invalid host URL specified in the registry."));
    return url.substr(0, colon);
}

std::string WebReportsConfiguration::GetHostURLAsReached(std::string_view host) const {
    if (host.empty()) return GetHostURL();
    return GetHostScheme() + "://" + std::string(host);
}

std::string WebReportsConfiguration::FolderURL(const char* base, std::string& cache, bool& computed) const {
    // GetLanguage and GetServerRootPath take lock_ while this lock is held. Code that took the two
    // in the opposite order could deadlock.
    std::lock_guard lock(folderLock_);
    if (!computed) {
        const std::string language = GetLanguage();
        const std::string candidate = std::string(base) + (language.empty() ? "ENU" : language) + "/";
        // The leading slash is cut off because joining a path that starts at the root would
        // replace the server root instead of extending it.
        const std::filesystem::path folder =
            std::filesystem::path(GetServerRootPath().GetSystemPath()) / candidate.substr(1);
        std::error_code error;
        // With the error code overload, a folder that can't be examined counts as absent and leads
        // to ENU rather than to an exception.
        cache = std::filesystem::is_directory(folder, error) ? candidate : std::string(base) + "ENU/";
        computed = true;
    }
    return cache;
}

std::string WebReportsConfiguration::GetImagesURL() const {
    return FolderURL("/images/vntreports/", imagesURL_, imagesComputed_);
}

std::string WebReportsConfiguration::GetStylesURL() const {
    return FolderURL("/css/vntreports/", stylesURL_, stylesComputed_);
}

std::uint32_t WebReportsConfiguration::NextChartNumber() {
    std::lock_guard lock(chartLock_);
    const std::uint32_t number = nextChartNumber_;
    // After 999 comes (999 + 1) % 1000 = 0. Numbers recur after 1000 calls, so they are no lasting
    // identifiers.
    nextChartNumber_ = (nextChartNumber_ + 1) % 1000;
    return number;
}

// Asks the registry itself, not settings_. It therefore also finds names that are no setting, and
// does not see what ApplyReportsValueInMemory changed.
std::string WebReportsConfiguration::ReadReportsValue(std::string_view name) const {
    StringPL value;
    if (!ReadRegistryString(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, name, value))
        throw WebReportsConfigurationValueNotFound(
            LocalizeTextWithArgument("VNTReports value \"{x}\" not found.", name));
    return value.str();
}

void WebReportsConfiguration::SetReportsValue(std::string_view name, std::string_view text) {
    // The registry comes first: if the write fails, the settings in memory stay unchanged as well.
    if (!WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(kWebReportsKeyPath), StringPL(std::string(name)),
                             StringPL(std::string(text))))
        throw ExceptionPL(std::string("Unable to write value data in the registry: ") + kWebReportsKeyPath);
    Settings next = GetSettings();
    // A name that is no setting has been written to the registry by now but changes nothing in
    // memory.
    ApplyReportsValue(next, name, text);
    std::unique_lock lock(lock_);
    settings_ = std::move(next);
}

// Since a reload starts from the current settings, a value applied here survives it when the
// registry holds none of that name, apart from the five permissions that go back to true.
void WebReportsConfiguration::ApplyReportsValueInMemory(std::string_view name, std::string_view text) {
    Settings next = GetSettings();
    ApplyReportsValue(next, name, text);
    std::unique_lock lock(lock_);
    settings_ = std::move(next);
    // The next reload reads the store again, which may hold its own value.
    reloaded_ = false;
}

// Same order as SetReportsValue, with the database key. GetDSNConnectionString builds its text
// anew at each call, so a changed user name or password appears in the next one.
void WebReportsConfiguration::SetDatabaseValue(std::string_view name, std::string_view text) {
    if (!WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(kWebReportsDatabaseKeyPath), StringPL(std::string(name)),
                             StringPL(std::string(text))))
        throw ExceptionPL(std::string("Unable to set value data in the registry for ") + kWebReportsDatabaseKeyPath);
    Settings next = GetSettings();
    ApplyDatabaseValue(next, name, text);
    std::unique_lock lock(lock_);
    settings_ = std::move(next);
}
