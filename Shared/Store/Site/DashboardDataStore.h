#pragma once
// The named values that dashboards keep in the database (DASHBOARDDATA),
// public or private to one user, for the relevance inspectors that read a
// dashboard's value by name. Reloaded whole on the refresh rounds the
// session treats as full; every completion replaces the values and fires
// the changed signal.

#include <memory>
#include <optional>
#include <string>

#include "Database/Queries/Sites/Dashboards.h"
#include "Sharewell/Base/Exceptions.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

VNT_DECLARE_EXCEPTION(NoSuchNamedValue, DebuggableException);

class DashboardDataStore {
public:
    DashboardDataStore() = default;
    DashboardDataStore(const DashboardDataStore&) = delete;
    DashboardDataStore& operator=(const DashboardDataStore&) = delete;

    // The public values only.
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);
    void ProcessRefreshComplete(DashboardMap& dashboards);

    // Public values only; exact, case-sensitive look-ups.
    bool HasNamedValue(const std::string& dashboard, const std::string& name) const;
    // NoSuchNamedValue when the dashboard or the value is missing.
    const std::string& GetNamedValue(const std::string& dashboard, const std::string& name) const;

    const DashboardMap& GetDashboards() const { return dashboards_; }
    bool IsLoaded() const { return loaded_; }
    StoreSignal& GetChangedSignal() { return changed_; }

private:
    const std::string* Find(const std::string& dashboard, const std::string& name) const;

    DashboardMap dashboards_;
    StoreSignal changed_;
    bool loaded_ = false;
};

namespace DashboardDataRefresh {

class RefreshTask : public DatabaseBackgroundTask {
public:
    // With a user name, the user's private values are read too.
    RefreshTask(DatabaseConnection& connection, DashboardDataStore& store,
                std::optional<std::string> userName = std::nullopt)
        : DatabaseBackgroundTask(connection), store_(store), userName_(std::move(userName)) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    DashboardDataStore& store_;
    std::optional<std::string> userName_;
};

class Complete : public ForegroundTask {
public:
    Complete(DashboardDataStore& store, DashboardMap dashboards) : store_(store), dashboards_(std::move(dashboards)) {}
    void Run() override {
        changed_ = !store_.IsLoaded() || store_.GetDashboards() != dashboards_;
        store_.ProcessRefreshComplete(dashboards_);
    }
    bool ChangedStores() const override { return changed_; }

private:
    DashboardDataStore& store_;
    DashboardMap dashboards_;
    bool changed_ = true;
};

}  // namespace DashboardDataRefresh
