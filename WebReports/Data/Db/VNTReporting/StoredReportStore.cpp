/*
 * Serves stored reports from a map that GetCache fills from the tables on first use, and sends
 * changes to the database before the map, so a failed statement leaves the map as it was. Methods
 * that touch the map hold lock_, and the database's lock is taken inside it, in that order. Report
 * files exist twice: as bytes in WEBREPORTS_FILES and as copies under folder_, which filling the
 * cache rebuilds from the table. Favourites have no cache; they are read from and written to their
 * table directly.
 */
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"

#include <filesystem>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingStatement.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStoreInternal.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

// Zone offset 0 keeps the times that AddReport and UpdateReport stamp independent of the server's
// own time zone.
ZonedTime NowAtUTC() { return ZonedTime::FromInstant(GetCurrentInstant(), 0); }

// The site clause of a favourite: "SiteID = ?" or "SiteID IS NULL".
void BindSite(ReportingStatement& s, const WebReportID& id) {
    // Goes with SiteClause: without a site the clause has no placeholder, so nothing may be bound.
    // The clause stands last in its statements, so this must be the last parameter bound.
    if (id.Site) s.parameters.Integer(*id.Site);
}
// SQL never finds "SiteID = NULL" true, so a stored report needs the IS NULL form. Site 12 gives
// "SiteID = ?" with 12 bound; stored report 3 gives "SiteID IS NULL" with nothing bound.
std::string SiteClause(const WebReportID& id) { return id.Site ? "SiteID = ?" : "SiteID IS NULL"; }

// The author of the report's HTML; NULL for nobody.
void BindAuthor(ReportingStatement& s, const WebReport& report) {
    // Load turns NULL back into an empty string, so a report with no author survives a round trip
    // unchanged.
    if (report.htmlAuthor.empty())
        s.parameters.Text(std::nullopt);
    else
        s.parameters.Text(ToDatabaseText(report.htmlAuthor));
}

}  // namespace

// Both separators count on every platform. In "../../escaped.txt" the last one is at index 5,
// which leaves "escaped.txt"; "dir/" leaves nothing. Callers must skip an empty result, since
// joining it to a folder would not name a file.
std::string ReportFileLeafName(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    const std::string leaf(separator == std::string_view::npos ? name : name.substr(separator + 1));
    // Joined to a report's folder, "." would mean the folder itself and ".." its parent, so
    // neither can serve as a file name.
    if (leaf.empty() || leaf == "." || leaf == "..") return std::string();
    return leaf;
}

// Works out the path only, for example folder_/7 for number 7; ExtractReportFiles and AddReport
// create the folder.
FileLocation StoredReportStore::ReportFolder(std::int32_t number) const {
    return FileLocation::FileLocationJoin(folder_, std::to_string(number).c_str());
}

// ---- Statements ----

void StoredReportStore::Load(std::map<WebReportID, WebReport>& reports) {
    // Declared first and so released last, after the reader and the statement are destroyed; no
    // other holder of this lock runs in the middle of the fetch.
    std::lock_guard lock(database_.GetLock());
    ReportingStatement s(
        database_,
        "select ID, ReportName, Username, IsPublic, IsVisible, LastModified, LastEditedBy, HTMLAuthor, ReportXML "
        "from WEBREPORTS");
    s.Execute();
    ODBCColumnReader columns(s.statement);
    while (columns.Fetch()) {
        // The reader hands out columns in the order of the select list, so these reads must keep
        // that order. The values wait in locals because the XML that creates the report is the
        // last column.
        const std::int32_t id = columns.Integer();
        const std::string name = FromDatabaseText(columns.Text());
        const std::string owner = FromDatabaseText(columns.Text());
        const bool isPublic = columns.Integer() != 0;
        const bool isVisible = columns.Integer() != 0;
        const std::optional<TIMESTAMP_STRUCT> modified = columns.OptionalTimestamp();
        const std::string editor = FromDatabaseText(columns.OptionalText().value_or(""));
        // A report stored before authors were kept has none: nobody's own.
        const std::string author = FromDatabaseText(columns.OptionalText().value_or(""));
        // Parsing comes before the assignments below, so the row's columns win over whatever the
        // XML says about the same fields.
        WebReport report = ParseWebReportXML(FromDatabaseText(columns.Text()));
        report.id = StoredReportID(id);
        report.name = name;
        report.username = owner;
        report.isPublic = isPublic;
        report.isVisible = isVisible;
        // A row with no LastModified gets a default ZonedTime rather than failing the whole load.
        report.lastModified = modified ? ConvertFromSQLTimeStamp(*modified) : ZonedTime();
        report.lastEditedBy = editor;
        report.htmlAuthor = author;
        reports[report.id] = std::move(report);
    }
}

// Empties folder_ and writes it anew from the table, so files without a row disappear and nothing
// else may be kept there. A report without file rows gets no folder.
void StoredReportStore::ExtractReportFiles() {
    std::lock_guard lock(database_.GetLock());
    EnsureDirectoryExists(folder_);
    DeleteDirectoryContents(folder_);
    ReportingStatement s(database_, "select ReportID, Filename, Data from WEBREPORTS_FILES");
    s.Execute();
    ODBCColumnReader columns(s.statement);
    while (columns.Fetch()) {
        const std::int32_t id = columns.Integer();
        const std::string leaf = ReportFileLeafName(FromDatabaseText(columns.Text()));
        const std::string data = columns.Bytes();
        // A name with no usable leaf, such as "..", is left out of the mirror, while its row stays
        // in the table.
        if (leaf.empty()) continue;
        const FileLocation folder = ReportFolder(id);
        EnsureDirectoryExists(folder);
        WriteBytesToFile(ConstData(data), FileLocation::FileLocationJoin(folder, leaf.c_str()));
    }
}

// Builds the paths from the table, not from a directory listing, with the same leaf rule as
// ExtractReportFiles, so they match what that method wrote. Whether the files are on disk is not
// checked.
std::vector<FileLocation> StoredReportStore::GetReportFileNames(std::int32_t number) {
    std::lock_guard lock(database_.GetLock());
    ReportingStatement s(database_, "select Filename from WEBREPORTS_FILES where ReportID = ?");
    s.parameters.Integer(number);
    s.Execute();
    ODBCColumnReader columns(s.statement);
    std::vector<FileLocation> files;
    while (columns.Fetch()) {
        const std::string leaf = ReportFileLeafName(FromDatabaseText(columns.Text()));
        if (!leaf.empty()) files.push_back(FileLocation::FileLocationJoin(ReportFolder(number), leaf.c_str()));
    }
    return files;
}

// Writes the report row and its file rows in one transaction, committed only after the last file.
// The bytes are read from disk here, so the files must already be in place, as AddReport arranges.
void StoredReportStore::InsertWebReport(const WebReport& report, const std::vector<FileLocation>& files) {
    std::lock_guard lock(database_.GetLock());
    ODBCTransaction transaction(database_.GetHandle());
    {
        ReportingStatement s(
            database_,
            "insert into WEBREPORTS( ID, ReportName, Username, IsPublic, IsVisible, LastModified, LastEditedBy, "
            "HTMLAuthor, ReportXML ) values( ?, ?, ?, ?, 1, ?, ?, ?, ? )");
        // Parameters are bound by position: nine columns, but eight placeholders, because
        // IsVisible is the literal 1. A new column needs its placeholder and its bind call at the
        // same position.
        s.parameters.Integer(StoredReportNumber(report.id));
        s.parameters.Text(ToDatabaseText(report.name));
        s.parameters.Text(ToDatabaseText(report.username));
        s.parameters.Integer(report.isPublic ? 1 : 0);
        s.parameters.Timestamp(report.lastModified);
        s.parameters.Text(ToDatabaseText(report.lastEditedBy));
        BindAuthor(s, report);
        s.parameters.LongText(ToDatabaseText(WriteWebReportXML(report)));
        s.Execute();
    }
    for (const FileLocation& file : files) {
        ReportingStatement s(database_, "insert into WEBREPORTS_FILES( ReportID, Filename, Data ) values( ?, ?, ? );");
        s.parameters.Integer(StoredReportNumber(report.id));
        s.parameters.Text(ToDatabaseText(file.GetLeafName()));
        s.parameters.Bytes(ReadFileToString(file));
        s.Execute();
    }
    transaction.Commit();
}

// Username and IsVisible are not in the set list, so the row keeps its owner and its visibility
// whoever edits it. File rows are not touched either.
void StoredReportStore::UpdateWebReport(const WebReport& report) {
    std::lock_guard lock(database_.GetLock());
    ReportingStatement s(
        database_,
        "update WEBREPORTS set ReportName = ?, IsPublic = ?, LastModified = ?, LastEditedBy = ?, HTMLAuthor = ?, "
        "ReportXML = ? where ID = ?");
    s.parameters.Text(ToDatabaseText(report.name));
    s.parameters.Integer(report.isPublic ? 1 : 0);
    s.parameters.Timestamp(report.lastModified);
    s.parameters.Text(ToDatabaseText(report.lastEditedBy));
    BindAuthor(s, report);
    s.parameters.LongText(ToDatabaseText(WriteWebReportXML(report)));
    // Bound last because the ID's placeholder stands in the where clause, after those of the set
    // list.
    s.parameters.Integer(StoredReportNumber(report.id));
    s.Execute();
}

void StoredReportStore::DeleteRows(const std::vector<WebReportID>& ids) {
    std::lock_guard lock(database_.GetLock());
    ODBCTransaction transaction(database_.GetHandle());
    for (const WebReportID& id : ids) {
        // A site report has no row in these two tables; for such an ID only the favourites below
        // are deleted.
        if (!id.Site) {
            ReportingStatement report(database_, "delete from WEBREPORTS where ID = ?");
            report.parameters.Integer(StoredReportNumber(id));
            report.Execute();
            ReportingStatement files(database_, "delete from WEBREPORTS_FILES where ReportID = ?");
            files.parameters.Integer(StoredReportNumber(id));
            files.Execute();
        }
        // No user name in the condition: the favourite goes for every user who had it.
        ReportingStatement favourites(database_, "delete from FAVORITE_WEBREPORTS where ID = ? AND " + SiteClause(id));
        favourites.parameters.Integer(static_cast<std::int32_t>(id.ObjectID));
        BindSite(favourites, id);
        favourites.Execute();
    }
    transaction.Commit();
    // The mirror follows the committed rows.
    for (const WebReportID& id : ids) {
        if (id.Site) continue;
        const FileLocation folder = ReportFolder(StoredReportNumber(id));
        // A report without files has no folder after a reload, so a missing one is normal. With
        // the error argument is_directory returns false where it could otherwise throw.
        std::error_code error;
        if (std::filesystem::is_directory(folder.GetSystemPath(), error)) DeleteDirectoryTree(folder);
    }
}

// ---- The store ----

std::map<WebReportID, WebReport>& StoredReportStore::GetCache() {
    // The caller must hold lock_. Both steps finish before cache_ is set, so if either throws,
    // cache_ stays empty and the next call starts again.
    if (!cache_) {
        std::map<WebReportID, WebReport> reports;
        Load(reports);
        ExtractReportFiles();
        cache_ = std::move(reports);
    }
    return *cache_;
}

bool IsStoredReportOpenTo(const WebReport& report, const WebReportsUser& user) {
    // Says nothing about isVisible; callers that list or search test that separately.
    return report.isPublic || report.username == user.GetName();
}

// Appends copies to the two lists without clearing them, so the results stay usable once the lock
// is released. The order is that of the map's keys.
void StoredReportStore::EnumerateReports(std::vector<WebReport>& publicReports, std::vector<WebReport>& privateReports,
                                         const WebReportsUser& user) {
    std::lock_guard lock(lock_);
    for (const auto& [id, report] : GetCache()) {
        if (!report.isVisible || !IsStoredReportOpenTo(report, user)) continue;
        (report.isPublic ? publicReports : privateReports).push_back(report);
    }
}

std::optional<WebReportID> StoredReportStore::FindReportIDByName(std::string_view name, const WebReportsUser& user,
                                                                 bool publicReport) {
    std::lock_guard lock(lock_);
    for (const auto& [id, report] : GetCache()) {
        // With publicReport false, the open-to test narrows the search to the user's own reports.
        // Where several match, the first in map order wins.
        if (report.isVisible && report.isPublic == publicReport && IsStoredReportOpenTo(report, user) &&
            report.name == name)
            return report.id;
    }
    return std::nullopt;
}

bool StoredReportStore::HasReport(std::int32_t number) {
    std::lock_guard lock(lock_);
    return GetCache().count(StoredReportID(number)) != 0;
}

std::optional<WebReport> StoredReportStore::FindReport(std::int32_t number) {
    std::lock_guard lock(lock_);
    const auto found = GetCache().find(StoredReportID(number));
    if (found == GetCache().end()) return std::nullopt;
    return found->second;
}

WebReport StoredReportStore::GetReport(std::int32_t number) {
    std::optional<WebReport> report = FindReport(number);
    if (!report) throw ExceptionPL("Could not find report.");
    return std::move(*report);
}

void StoredReportStore::AddReport(WebReport& report, const WebReportsUser& user, WebReportsDataContext& context) {
    std::lock_guard lock(lock_);
    // Must come first. A later first fill would wipe folder_ together with the files copied below,
    // the source files are in place only once the mirror is built, and cache_ is dereferenced at
    // the end.
    GetCache();
    // The incoming ID names the report this one is made from. Its files are listed now, because
    // the ID is replaced just below.
    const WebReportID source = report.id;
    const std::vector<FileLocation> sourceFiles = ListReportFiles(source, context);
    report.id = StoredReportID(database_.TakeNextNumber("WEBREPORTS"));
    report.username = user.GetName();
    report.lastEditedBy = user.GetName();
    report.lastModified = NowAtUTC();
    const FileLocation folder = ReportFolder(StoredReportNumber(report.id));
    EnsureDirectoryExists(folder_);
    EnsureDirectoryExists(folder);
    // Emptied so that the folder holds just the files that are also recorded in the table.
    DeleteDirectoryContents(folder);
    std::vector<FileLocation> targets;
    for (const FileLocation& file : sourceFiles) {
        const std::string leaf = ReportFileLeafName(file.GetLeafName());
        if (leaf.empty()) continue;
        const FileLocation target = FileLocation::FileLocationJoin(folder, leaf.c_str());
        CopyFileNew(file, target);
        // The insert reads these copies, not the originals, so table and mirror get the same
        // bytes. Copying "logo.png" from report 3 to a new report 5 records folder_/5/logo.png.
        targets.push_back(target);
    }
    InsertWebReport(report, targets);
    (*cache_)[report.id] = report;
}

void StoredReportStore::UpdateReport(WebReport& report, const WebReportsUser& user) {
    std::lock_guard lock(lock_);
    // Makes sure cache_ holds a map before it is dereferenced below.
    GetCache();
    report.lastEditedBy = user.GetName();
    report.lastModified = NowAtUTC();
    UpdateWebReport(report);
    (*cache_)[report.id] = report;
}

void StoredReportStore::DeleteReport(const WebReportID& id) { DeleteReports({id}); }

void StoredReportStore::DeleteReports(const std::vector<WebReportID>& ids) {
    // Returns before the cache is built or a transaction is opened.
    if (ids.empty()) return;
    std::lock_guard lock(lock_);
    GetCache();
    DeleteRows(ids);
    for (const WebReportID& id : ids) {
        // The key is rebuilt from the number, as Load makes it, so nothing else the given ID
        // carries affects the match. Site reports are never in the cache.
        if (!id.Site) cache_->erase(StoredReportID(StoredReportNumber(id)));
    }
}

std::vector<FileLocation> StoredReportStore::ListReportFiles(const WebReportID& id, WebReportsDataContext& context) {
    // Three cases: no site means a stored report, listed from the table; a site without a
    // DatabaseID gives an empty list; with both, the site's folder is read below.
    if (!id.Site || !id.DatabaseID)
        return id.Site ? std::vector<FileLocation>() : GetReportFileNames(StoredReportNumber(id));
    const FileLocation folder = context.GetSiteFolder(*id.DatabaseID, *id.Site);
    std::vector<FileLocation> files;
    if (folder.IsEmpty()) return files;
    for (DirectoryIterator entry(folder); entry.IsValid(); entry.Next()) {
        // Takes the files directly in the folder; subfolders are not entered.
        if (entry->IsFile()) files.push_back(entry->GetLocation());
    }
    return files;
}

std::set<WebReportID> StoredReportStore::GetFavoriteReports(std::string_view userName) {
    std::lock_guard lock(database_.GetLock());
    ReportingStatement s(database_, "select ID, SiteID from FAVORITE_WEBREPORTS where Username = ?");
    s.parameters.Text(ToDatabaseText(userName));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    std::set<WebReportID> favourites;
    while (columns.Fetch()) {
        // Read into a local first: C++ leaves the evaluation order of arguments open, so reading
        // both columns inside the constructor call could swap ID and SiteID.
        const std::int32_t id = columns.Integer();
        // A NULL SiteID becomes an empty Site, which marks a stored report. The set drops
        // duplicate rows.
        favourites.insert(WebReportID(columns.OptionalInteger(), static_cast<std::uint32_t>(id), std::nullopt, false));
    }
    return favourites;
}

void StoredReportStore::AddFavoriteReport(std::string_view userName, const WebReportID& id) {
    std::lock_guard lock(database_.GetLock());
    ReportingStatement s(database_, "insert into FAVORITE_WEBREPORTS( Username, ID, SiteID ) values( ?, ?, ? )");
    s.parameters.Text(ToDatabaseText(userName));
    s.parameters.Integer(static_cast<std::int32_t>(id.ObjectID));
    // An empty Site is stored as NULL, the form that SiteClause looks for when the favourite is
    // removed.
    s.parameters.Integer(id.Site);
    s.Execute();
}

// The site clause keeps equal numbers apart: removing report 7 of site 12 leaves stored report 7 a
// favourite.
void StoredReportStore::RemoveFavoriteReport(std::string_view userName, const WebReportID& id) {
    std::lock_guard lock(database_.GetLock());
    ReportingStatement s(database_,
                         "delete from FAVORITE_WEBREPORTS where Username = ? and ID = ? AND " + SiteClause(id));
    s.parameters.Text(ToDatabaseText(userName));
    s.parameters.Integer(static_cast<std::int32_t>(id.ObjectID));
    BindSite(s, id);
    s.Execute();
}
