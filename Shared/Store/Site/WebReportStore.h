#pragma once
// The web reports the sites of one enterprise database hold (objects named
// "*.vntwrpt" whose blob is a web-report document), reloaded whole on every
// refresh. It has no change signal.

#include <map>
#include <memory>
#include <vector>

#include "Database/Queries/Sites/Dashboards.h"
#include "Store/Site/WebReport.h"
#include "Store/Task/Tasks.h"

using WebReportMap = std::map<WebReportID, WebReport, WebReportIDLess>;

class WebReportStore {
public:
    WebReportStore() = default;
    WebReportStore(const WebReportStore&) = delete;
    WebReportStore& operator=(const WebReportStore&) = delete;

    // `databaseID` is the session's database number, kept in every ID.
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection, NullableID databaseID);
    // Replaces every report: each file's reports under the file's ID (a
    // later report of one file replaces an earlier one). A file that is not
    // a web-report document is logged to "debug" and skipped.
    // Reads the files again unless they are the ones read last; whether it
    // did.
    bool ProcessRefreshComplete(const std::vector<WebReportFile>& files);

    const WebReportMap& GetReports() const { return reports_; }

private:
    WebReportMap reports_;
    std::vector<WebReportFile> files_;
    bool read_ = false;
};

namespace WebReportRefresh {

class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, WebReportStore& store, NullableID databaseID)
        : DatabaseBackgroundTask(connection), store_(store), databaseID_(databaseID) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    WebReportStore& store_;
    NullableID databaseID_;
};

class Complete : public ForegroundTask {
public:
    Complete(WebReportStore& store, std::vector<WebReportFile> files) : store_(store), files_(std::move(files)) {}
    void Run() override { changed_ = store_.ProcessRefreshComplete(files_); }
    bool ChangedStores() const override { return changed_; }

private:
    WebReportStore& store_;
    std::vector<WebReportFile> files_;
    bool changed_ = true;
};

}  // namespace WebReportRefresh
