#pragma once
// The global state of a server that keeps no database sessions: nothing is
// registered or loaded. It keeps what needs no session: the pending error
// text and the long-URL table.

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "WebReports/Context/WebReportsGlobalState.h"

class NoSessionsGlobalState : public WebReportsGlobalState {
public:
    void RethrowBackgroundFailures() override {}
    void SetBackgroundError(const std::string& text) override;
    std::string GetErrorBanner() override;
    std::vector<RemoteDatabaseEntry> EnumerateRemoteDatabases() override { return {}; }
    std::int32_t GetDatabaseID(std::string_view) override { return -1; }
    std::string GetDatabaseName(std::int32_t) override { return std::string(); }
    bool AreAllDatabasesLoaded() override { return true; }
    void ResetUserStores(const std::string&) override {}
    void DropUserStores(const std::vector<std::string>&) override {}
    std::int32_t StoreLongURL(const std::string& queryText, const std::string& userName) override;
    std::string GetLongURL(std::int32_t urlID, const std::string& userName) override;

private:
    std::mutex lock_;
    std::string pendingErrors_;
    std::vector<std::string> errorLines_;
    std::map<std::int32_t, std::pair<std::string, std::string>> longURLs_;  // number -> user, text
    std::int32_t nextURLID_ = 0;
};
