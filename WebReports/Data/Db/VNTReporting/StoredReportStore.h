#pragma once
// The stored reports of the reporting database, held in memory: read once,
// then every change goes to the cache and to the tables. The report files of
// stored reports are mirrored in the folder ReportFiles, one subfolder per
// report number.
//
// Report numbers come from the database's counter and are never given twice,
// also after a restart and after the highest report was deleted. A report is
// written with its files, and deleted with its files and favourites, in one
// transaction. File names are the leaf names of the files, so a stored file
// never leaves its report's folder.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "WebReports/Data/SavedReports/WebReport.h"

class WebReportsDataContext;
class WebReportsODBCDatabase;
class WebReportsUser;

// Whom a stored report is open to: a public report to every user, a private
// one to its owner alone (named byte for byte).
bool IsStoredReportOpenTo(const WebReport& report, const WebReportsUser& user);

class StoredReportStore {
public:
    StoredReportStore(WebReportsODBCDatabase& database, FileLocation reportFilesFolder)
        : database_(database), folder_(std::move(reportFilesFolder)) {}

    // The visible reports, ascending: public ones to the first list, the
    // user's own private ones (owner named byte for byte) to the second.
    void EnumerateReports(std::vector<WebReport>& publicReports, std::vector<WebReport>& privateReports,
                          const WebReportsUser& user);
    // The first visible report of the name (byte for byte), ascending, among
    // the public reports or among the user's own private ones; nullopt when
    // there is none.
    std::optional<WebReportID> FindReportIDByName(std::string_view name, const WebReportsUser& user, bool publicReport);
    bool HasReport(std::int32_t number);
    // A copy of the report; nullopt when absent (in one look, so a report
    // deleted meanwhile is simply not found).
    std::optional<WebReport> FindReport(std::int32_t number);
    // ExceptionPL "Could not find report." when absent.
    WebReport GetReport(std::int32_t number);
    // Gives the report a new number (its ID is set), makes the user its owner
    // and editor, copies the files of the report it was made from, and stores it.
    // The author of its HTML is the one the report names (htmlAuthor): the
    // page that stores it says whose the HTML is, the owner's or not.
    void AddReport(WebReport& report, const WebReportsUser& user, WebReportsDataContext& context);
    // Stores a changed report; the user becomes its last editor (the author of
    // its HTML, again, is the one the report names).
    void UpdateReport(WebReport& report, const WebReportsUser& user);
    void DeleteReport(const WebReportID& id);
    void DeleteReports(const std::vector<WebReportID>& ids);
    // The files of a report: a stored report's mirror, or a site report's folder.
    std::vector<FileLocation> ListReportFiles(const WebReportID& id, WebReportsDataContext& context);

    // Favourites of a user.
    std::set<WebReportID> GetFavoriteReports(std::string_view userName);
    void AddFavoriteReport(std::string_view userName, const WebReportID& id);
    void RemoveFavoriteReport(std::string_view userName, const WebReportID& id);

private:
    std::map<WebReportID, WebReport>& GetCache();
    void Load(std::map<WebReportID, WebReport>& reports);
    void ExtractReportFiles();
    std::vector<FileLocation> GetReportFileNames(std::int32_t number);
    void InsertWebReport(const WebReport& report, const std::vector<FileLocation>& files);
    void UpdateWebReport(const WebReport& report);
    void DeleteRows(const std::vector<WebReportID>& ids);
    FileLocation ReportFolder(std::int32_t number) const;

    WebReportsODBCDatabase& database_;
    FileLocation folder_;
    std::recursive_mutex lock_;
    std::optional<std::map<WebReportID, WebReport>> cache_;
};
