#pragma once
// The data context of one request (or one scheduled run): the global state,
// the reporting database, the user the pages act for and the two filters
// (the user's restriction and the report's own). Pages never reach the
// sessions but through it.
//
// The session code derives from this class for the operations over its
// stores; this base gives the answers of a server with no database loaded.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Sharewell/Files/FileLocation.h"
#include "WebReports/Context/WebReportsGlobalState.h"
#include "WebReports/Filters/WebReportsFilter.h"
#include "WebReports/Request/URLParameters.h"

class WebReportsDataContext : public LongURLStore {
public:
    // The reporting database may be null where no page reaches it (tests of pages).
    WebReportsDataContext(WebReportsGlobalState& globalState, WebReportsODBCDatabase* reportingDatabase)
        : globalState_(globalState), reportingDatabase_(reportingDatabase) {}
    ~WebReportsDataContext() override;

    WebReportsGlobalState& GetGlobalState() { return globalState_; }
    WebReportsODBCDatabase& GetReportingDatabase();

    // The user the request acts for (its login name and session key).
    void SetUser(std::string userName, std::string sessionKey) {
        userName_ = std::move(userName);
        sessionKey_ = std::move(sessionKey);
    }
    const std::string& GetUserName() const { return userName_; }
    const std::string& GetSessionKey() const { return sessionKey_; }

    // The first filter decides what the user may see; the second is the
    // report filter that the filter box shows.
    WebReportsFilter& GetRestrictionFilter() { return restrictionFilter_; }
    WebReportsFilter& GetReportFilter() { return reportFilter_; }

    virtual std::int32_t GetDatabaseID(std::string_view name) { return globalState_.GetDatabaseID(name); }
    virtual std::string GetDatabaseName(std::int32_t id) { return globalState_.GetDatabaseName(id); }
    // The databases both filters let through.
    virtual std::set<std::int32_t> CollectVisibleDatabaseIDs();
    std::int32_t CountVisibleDatabases() { return static_cast<std::int32_t>(CollectVisibleDatabaseIDs().size()); }
    // Sites: the display name of a site ("" when unknown), the site of a
    // display name, whether a site of that display name is visible, and the
    // folder of a site's files in a database's session (empty when none).
    virtual std::string GetSiteDisplayName(std::int32_t /*siteID*/) { return std::string(); }
    virtual std::optional<std::int32_t> FindSiteByDisplayName(std::string_view /*name*/) { return std::nullopt; }
    virtual bool HasSiteNamed(std::string_view name) { return FindSiteByDisplayName(name).has_value(); }
    virtual FileLocation GetSiteFolder(std::int32_t /*databaseID*/, std::int32_t /*siteID*/) { return FileLocation(); }
    // Computes what the user may see under the filters (the per-user stores).
    virtual void PrepareVisibleSets() {}
    // Forgets the user's recent-report history.
    virtual void ClearHistory() {}

    std::int32_t StoreLongURL(const std::string& queryText) override {
        return globalState_.StoreLongURL(queryText, userName_);
    }
    std::string GetLongURL(std::int32_t urlID) { return globalState_.GetLongURL(urlID, userName_); }

private:
    WebReportsGlobalState& globalState_;
    WebReportsODBCDatabase* reportingDatabase_;
    std::string userName_;
    std::string sessionKey_;
    WebReportsFilter restrictionFilter_;
    WebReportsFilter reportFilter_;
};
