#pragma once
// The web-reports server's settings: its reporting database, the refresh and
// cache parameters of the database sessions, what ordinary users may do, the
// e-mail, archive and PDF settings, the user-interface language and the
// server's own address. They are read from the settings store again at the
// start of a request (Reload) once the store changed, so most changes need
// no restart.
//
// Keys under HKEY_LOCAL_MACHINE:
//   reports key   SOFTWARE\Vantrel\Veroridira Dezovu\VNTReports (REG_SZ values;
//                 AllowReadOnlyUsers is a REG_DWORD)
//   paths key     <reports key>\Paths
//   preferences   <reports key>\Preferences
//   database key  SOFTWARE\Vantrel\Veroridira Dezovu\AggregateIngest
//   installer key SOFTWARE\Vantrel\Veroridira Dezovu\Installer (Hostname)
// and the agent-style settings UseSSLFlag and PortNumber of section
// "WebReports", subsection "HTTPServer".
//
// A value that is absent keeps the value last applied, except the five
// permissions AllowUserReport, AllowUserCustom, AllowUserViewCustom,
// AllowUserFilter and AllowAllOperators, which return to true. A reload that
// fails changes nothing. Every getter returns a copy taken under the lock, so
// a reader never sees a text being replaced.
//
// SOAPRequestLimit (reports key, bytes) bounds the SOAP envelopes read;
// ProcessTimeLimit (reports key, seconds) the wait for an outside program;
// LargeRequestWaitSeconds (reports key) the wait of a long request body for
// its turn (Web/Router/RequestBodyTurns.h).
//
// The reporting database lives on PostgreSQL: besides LocalDBDSN, Username and
// Password the database key may name the database (LocalDBDatabase) that the
// data source does not name itself.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// A reports-key value that ReadReportsValue does not find.
class WebReportsConfigurationValueNotFound : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

inline constexpr const char* kWebReportsKeyPath = "SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports";
inline constexpr const char* kWebReportsDatabaseKeyPath = "SOFTWARE\\Vantrel\\Veroridira Dezovu\\AggregateIngest";
inline constexpr const char* kWebReportsInstallerKeyPath = "SOFTWARE\\Vantrel\\Veroridira Dezovu\\Installer";

inline constexpr std::uint32_t kDefaultSOAPRequestLimit = 64 * 1024;
inline constexpr std::uint32_t kDefaultProcessTimeLimit = 600;
inline constexpr std::uint32_t kDefaultLargeRequestWait = 60;

class WebReportsConfiguration {
public:
    // Every setting, as one value.
    struct Settings {
        // reports key
        std::string path;
        std::string graphsPath = "/images/VNTReports/Graphs";
        std::string graphsURL = "/images/VNTReports/Graphs";
        bool allowUserReport = true;
        bool allowUserCustom = true;
        bool allowUserViewCustom = true;
        bool allowUserFilter = true;
        bool allowAllOperators = true;
        bool allowAllAnalyses = true;
        bool showScheduling = false;
        std::string archivePath;
        std::string emailExe;
        std::string emailServer;
        std::string emailDomain;
        std::string emailSender;
        std::string passwordComplexityRegex = ".{6,255}";
        std::string passwordComplexityDescription;  // localized default, set at construction
        std::string exePath;
        std::int32_t scheduleActivityFileSize = 5;
        std::string language;
        std::string translationFile;  // XLateFile
        std::int64_t patchelResultBeginDate = 0;
        bool pdfEnable = false;
        // The PDF maker; a relative path is taken inside ExePath.
        std::string pdfExe = "VNTMakePDF";
        bool pdfUseUnprivileged = false;
        std::string pdfDefaultHeader;
        std::string pdfDefaultFooter;
        bool allowReadOnlyUsers = true;
        // The largest SOAP request body read, in bytes (SOAPRequestLimit;
        // absent, 0 or not a number: the default).
        std::uint32_t soapRequestLimit = kDefaultSOAPRequestLimit;
        // The longest wait for an outside program (the e-mail program, the
        // PDF maker, an activity's own program) in seconds; 0 waits without
        // limit (ProcessTimeLimit).
        std::uint32_t processTimeLimit = kDefaultProcessTimeLimit;
        // The longest wait of a long request body for its turn, in seconds
        // (LargeRequestWaitSeconds; absent, 0 or not a number: the default).
        std::uint32_t largeRequestWait = kDefaultLargeRequestWait;
        // paths and preferences keys
        std::string sitesWeb;
        std::string wsdl;
        std::string dataDirectory;
        std::string privateDataDirectory;
        // database key
        std::string localDBDSN = "LocalVNTReportingServer";
        std::string localDBDatabase;
        std::string userName;
        std::string password;
        std::int32_t refreshSeconds = 1200;
        std::int32_t fullRefreshCycles = 10;
        std::uint32_t numberOfUserStores = 2;
        std::int32_t userStoreExpiration = 120;
        bool writeCacheToDisk = true;
        std::int32_t cacheWritePeriod = 24;
        std::int32_t connectionRetries = 4;
        bool disableRelevance = false;
        // derived
        std::uint32_t useSSLFlag = 0;
        std::string portNumber = "80";
        std::string hostName;
        std::string hostURL;
        std::string webReportsURL;
    };

    // The one configuration; the first call builds it (defaults, then Reload;
    // a failing Reload leaves no object and the next call tries again).
    static WebReportsConfiguration& Instance();

    // A configuration of its own (tests); Instance is the one the server uses.
    WebReportsConfiguration();

    // Reads every setting again (see the header comment). Raises ExceptionPL
    // "Could not open Web Reports registry key..." or "Could not open the
    // database registry key..." for a missing key, the registry's errors for a
    // missing or unusable Hostname, and the history-date error for a bad
    // PatchelResultBeginDate; nothing changes then.
    void Reload();

    // A copy of every setting.
    Settings GetSettings() const;

    std::string GetVersion() const { return "7.0.9.110"; }
    std::string GetStylesheetName() const { return "layout.css"; }

    bool GetAllowUserReport() const { return Read(&Settings::allowUserReport); }
    bool GetAllowUserCustom() const { return Read(&Settings::allowUserCustom); }
    bool GetAllowUserViewCustom() const { return Read(&Settings::allowUserViewCustom); }
    bool GetAllowUserFilter() const { return Read(&Settings::allowUserFilter); }
    bool GetAllowAllOperators() const { return Read(&Settings::allowAllOperators); }
    bool GetAllowAllAnalyses() const { return Read(&Settings::allowAllAnalyses); }
    bool GetShowScheduling() const { return Read(&Settings::showScheduling); }
    bool GetPDFEnable() const { return Read(&Settings::pdfEnable); }
    bool GetPDFUseUnprivileged() const { return Read(&Settings::pdfUseUnprivileged); }
    std::string GetPDFDefaultHeader() const { return Read(&Settings::pdfDefaultHeader); }
    std::string GetPDFDefaultFooter() const { return Read(&Settings::pdfDefaultFooter); }
    bool GetAllowReadOnlyUsers() const { return Read(&Settings::allowReadOnlyUsers); }
    bool GetDisableRelevance() const { return Read(&Settings::disableRelevance); }
    std::uint32_t GetSOAPRequestLimit() const { return Read(&Settings::soapRequestLimit); }
    std::string GetGraphsPath() const { return Read(&Settings::graphsPath); }
    std::string GetGraphsURL() const { return Read(&Settings::graphsURL); }
    std::string GetLanguage() const { return Read(&Settings::language); }
    std::string GetTranslationFile() const { return Read(&Settings::translationFile); }
    std::string GetPasswordComplexityRegex() const { return Read(&Settings::passwordComplexityRegex); }
    std::string GetPasswordComplexityDescription() const { return Read(&Settings::passwordComplexityDescription); }
    std::string GetWSDLPath() const { return Read(&Settings::wsdl); }
    std::string GetSitesWebPath() const { return Read(&Settings::sitesWeb); }
    std::int64_t GetPatchelResultBeginDate() const { return Read(&Settings::patchelResultBeginDate); }
    std::uint32_t GetNumberOfUserStores() const { return Read(&Settings::numberOfUserStores); }
    std::int32_t GetUserStoreExpiration() const { return Read(&Settings::userStoreExpiration); }
    std::int32_t GetRefreshSeconds() const { return Read(&Settings::refreshSeconds); }
    std::int32_t GetFullRefreshCycles() const { return Read(&Settings::fullRefreshCycles); }
    std::int32_t GetConnectionRetries() const { return Read(&Settings::connectionRetries); }
    std::int32_t GetCacheWritePeriod() const { return Read(&Settings::cacheWritePeriod); }
    bool GetWriteCacheToDisk() const { return Read(&Settings::writeCacheToDisk); }
    FileLocation GetPath() const { return FileLocation(Read(&Settings::path)); }
    FileLocation GetArchivePath() const { return FileLocation(Read(&Settings::archivePath)); }
    FileLocation GetExePath() const { return FileLocation(Read(&Settings::exePath)); }
    FileLocation GetEmailExe() const { return FileLocation(Read(&Settings::emailExe)); }
    std::string GetEmailServer() const { return Read(&Settings::emailServer); }
    std::string GetEmailDomain() const { return Read(&Settings::emailDomain); }
    // The sender of every mail the server sends ("EmailSender"; "" for
    // "WebReportsSystem" with the default domain).
    std::string GetEmailSender() const { return Read(&Settings::emailSender); }
    // PDFExe, inside ExePath when it is a relative path.
    FileLocation GetPDFExe() const;
    std::uint32_t GetProcessTimeLimit() const { return Read(&Settings::processTimeLimit); }
    std::uint32_t GetLargeRequestWaitSeconds() const { return Read(&Settings::largeRequestWait); }
    FileLocation GetDataDirectory() const { return FileLocation(Read(&Settings::dataDirectory)); }
    FileLocation GetPrivateDataDirectory() const { return FileLocation(Read(&Settings::privateDataDirectory)); }
    std::string GetAggregateIngestKeyPath() const { return kWebReportsDatabaseKeyPath; }

    // The folder two levels above Path: the root the server's files lie under.
    FileLocation GetServerRootPath() const;
    // <server root>/ReportFiles, the mirror of the stored reports' files.
    FileLocation GetReportFilesPath() const;

    // The reporting database's ODBC connection string, every value placed so
    // that it cannot add settings of its own.
    std::string GetDSNConnectionString() const;
    std::string GetHostURL() const { return Read(&Settings::hostURL); }
    std::string GetWebReportsURL() const { return Read(&Settings::webReportsURL); }
    std::string GetHostName() const { return Read(&Settings::hostName); }
    // "http" or "https"; ExceptionPL "Invalid host URL specified in the
    // registry." when the host URL holds no ":".
    std::string GetHostScheme() const;
    // The host URL as a browser reached this server: its scheme with the
    // host (and port) the request named; the host URL itself for none.
    // ExceptionPL as GetHostScheme for a request that names a host.
    std::string GetHostURLAsReached(std::string_view host) const;
    bool IsSecureTransport() const { return Read(&Settings::useSSLFlag) != 0; }

    // "/images/vntreports/" + language + "/" when that folder exists under the
    // server root at the first call, else "/images/vntreports/ENU/"; fixed for
    // the life of the object. GetStylesURL the same under "/css/vntreports/".
    std::string GetImagesURL() const;
    std::string GetStylesURL() const;

    // 0 to 999, then 0 again; two callers never get the same number at once.
    std::uint32_t NextChartNumber();

    // A REG_SZ value of the reports key (up to 1024 bytes);
    // WebReportsConfigurationValueNotFound "VNTReports value "<name>" not found."
    std::string ReadReportsValue(std::string_view name) const;
    // Writes a REG_SZ value of the reports or the database key and applies it
    // as a reload would; ExceptionPL when the write fails.
    void SetReportsValue(std::string_view name, std::string_view text);
    void SetDatabaseValue(std::string_view name, std::string_view text);
    // Applies a value of the reports key in memory only (the registry keeps
    // its own; a reload that finds one there applies that).
    void ApplyReportsValueInMemory(std::string_view name, std::string_view text);

private:
    template <typename T>
    T Read(T Settings::*member) const {
        std::shared_lock lock(lock_);
        return settings_.*member;
    }
    std::string FolderURL(const char* base, std::string& cache, bool& computed) const;

    mutable std::shared_mutex lock_;
    Settings settings_;
    // The settings store's epoch the settings were last reloaded under.
    std::atomic<bool> reloaded_{false};
    std::atomic<std::uint64_t> reloadedEpoch_{0};
    mutable std::mutex folderLock_;
    mutable std::string imagesURL_;
    mutable std::string stylesURL_;
    mutable bool imagesComputed_ = false;
    mutable bool stylesComputed_ = false;
    std::mutex chartLock_;
    std::uint32_t nextChartNumber_ = 0;
};

// Applies one named value of the reports key (as a reload reads it) to the
// settings; false for a name that is no setting. Exposed for SetReportsValue.
bool ApplyReportsValue(WebReportsConfiguration::Settings& settings, std::string_view name, std::string_view text);
bool ApplyDatabaseValue(WebReportsConfiguration::Settings& settings, std::string_view name, std::string_view text);
