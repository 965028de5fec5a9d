/*
 * Loads dashboard values from the database and answers look-ups by dashboard and name. The refresh
 * task reads a whole new map and posts it, and the completion swaps it in; both public look-ups go
 * through Find, which searches the public values.
 */
#include "Store/Site/DashboardDataStore.h"

std::unique_ptr<DatabaseBackgroundTask> DashboardDataStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<DashboardDataRefresh::RefreshTask>(connection, *this);
}

void DashboardDataStore::ProcessRefreshComplete(DashboardMap& dashboards) {
    // The caller's map receives the old values, so any comparison of old and new has to come
    // before this call.
    dashboards_.swap(dashboards);
    loaded_ = true;
    changed_();
}

// Null stands for a missing dashboard as well as a missing value. The pointer leads into the
// stored map, so it should not be kept across a refresh.
const std::string* DashboardDataStore::Find(const std::string& dashboard, const std::string& name) const {
    auto found = dashboards_.find(dashboard);
    if (found == dashboards_.end()) return nullptr;
    auto value = found->second.Public.find(name);
    return value == found->second.Public.end() ? nullptr : &value->second;
}

bool DashboardDataStore::HasNamedValue(const std::string& dashboard, const std::string& name) const {
    return Find(dashboard, name) != nullptr;
}

const std::string& DashboardDataStore::GetNamedValue(const std::string& dashboard, const std::string& name) const {
    const std::string* value = Find(dashboard, name);
    if (value == nullptr) throw NoSuchNamedValue();
    return *value;
}

namespace DashboardDataRefresh {

void RefreshTask::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    DashboardMap dashboards;
    if (userName_)
        FetchDashboardData(connection, dashboards, *userName_);
    else
        FetchPublicDashboardData(connection, dashboards);
    receiver.Post(std::make_unique<Complete>(store_, std::move(dashboards)), typeid(*this));
}

}  // namespace DashboardDataRefresh
